/*
 * Fills the parts with bars of quarter chords, finishes and paginates the score, and then puts an
 * editor on the result, so that the point helpers below can read staff positions from the layout
 * and answer in the device points the editor's mouse calls take.
 */
#include "editor/EditorScore.h"

#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "model/CMeasure.h"
#include "model/CScore.h"
#include "symbols/CDurationChunk.h"

namespace corv::test {

CEditorScore::CEditorScore(int parts, int staves, int bars, int chordsPerBar,
                           const std::function<void(CScoreBuilder&)>& extra) {
    for (int part = 0; part < parts; ++part) {
        builder.AddPart(staves, bars);
        for (int staff = 0; staff < staves; ++staff)
            for (int bar = 0; bar < bars; ++bar)
                for (int beat = 0; beat < chordsPerBar; ++beat)
                    builder.Chord(staff, bar, beat * 0x2000, CDurationChunk::kQuarter, {kG4}, 0, part);
    }
    if (extra)
        extra(builder);
    builder.Finish();
    Score().Repaginate();
    editor = std::make_unique<CScoreEditor>(Score(), Document().m_recorder, host);
    editor->SetZoom(100);
}

CPoint CEditorScore::Device(int pageListIndex, int x, int y) const {
    // Synced before the origin is read, so that the origin belongs to the score's present layout.
    editor->EnsureInSync();
    const CPoint origin = editor->GetPainter().GetPageOrigin(static_cast<std::size_t>(pageListIndex));
    return {origin.x + x, origin.y + y};
}

CPoint CEditorScore::OnStaff(int pageListIndex, const CStaffLayout& entry, int xInRow, int step) const {
    const int y = entry.StepToY(step < 0 ? (entry.GetTopStep() + entry.GetBottomStep()) / 2 : step);
    return Device(pageListIndex, entry.GetLeftX() + xInRow, y);
}

int CEditorScore::BarX(const CStaffLayout& entry, int index) {
    int x = 0;
    // Adding up stops at the last measure, so an index past the end gives the width of the whole
    // entry.
    for (int i = 0; i < index && i < static_cast<int>(entry.GetMeasures().size()); ++i)
        x += entry.GetMeasures()[static_cast<std::size_t>(i)]->GetSystemWidth();
    return x;
}

}  // namespace corv::test
