// The layout values the set-up dialogs read from the editor: which voices of each ordinary staff of the current
// part have content, in the part and in the current line, and showing a box in the window.

#include "editor/CScoreEditor.h"
#include "editor/IScoreEditorHost.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

// Marks the voices that hold a duration symbol in the measure.
void MarkVoices(const CMeasure& measure, std::array<std::int32_t, 4>& row) {
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
        if (!event)
            continue;
        for (int voice = 0; voice < 4; ++voice)
            if (event->GetVoiceChunk(voice))
                row[static_cast<std::size_t>(voice)] = 1;
    }
}

// A row of unused voices for each of the part's staves that is not an ossia; the part's staff manager, or null
// (and no rows) without a part.
const CSystemManager* StartVoiceUsage(const CPart* part, CScoreEditor::TStaffVoiceUsage& values) {
    if (!part)
        return nullptr;
    const CSystemManager& manager = *part->GetSystemManager();
    values.assign(static_cast<std::size_t>(manager.GetNonOssiaStaffCount()), {0, 0, 0, 0});
    return &manager;
}

}  // namespace

void CScoreEditor::ShowBoxInView(CLayoutBox* box, bool onlyCurrentPart, bool wholeLine) {
    const CRect visible = m_host.GetVisibleRect();
    ScrollToBox(box, onlyCurrentPart, &visible, wholeLine);
}

void CScoreEditor::GetPartLayoutValues(TStaffVoiceUsage& values) {
    values.clear();
    const CSystemManager* manager = StartVoiceUsage(ResyncAndGetCurrent(), values);
    if (!manager)
        return;
    for (int i = 0; i < manager->GetNonOssiaStaffCount(); ++i) {
        const CStaff* staff = manager->GetNonOssiaStaff(i);
        if (!staff)
            continue;
        for (const CMeasure* measure : staff->GetMeasures())
            if (measure)
                MarkVoices(*measure, values[static_cast<std::size_t>(i)]);
    }
}

void CScoreEditor::GetSystemLayoutValues(TStaffVoiceUsage& values) {
    values.clear();
    const CSystemManager* manager = StartVoiceUsage(ResyncAndGetCurrent(), values);
    if (!manager)
        return;
    const CSystemLayout* line = GetCurrentLine();
    if (!line)
        return;
    for (int i = 0; i < line->GetStaffCount(); ++i) {
        const CStaffLayout* entry = line->GetStaff(i);
        const int index = manager->IndexOfNonOssiaStaff(entry->GetStaff());
        if (index < 0 || index >= static_cast<int>(values.size()))
            continue;
        for (const CMeasure* measure : entry->GetMeasures())
            if (measure)
                MarkVoices(*measure, values[static_cast<std::size_t>(index)]);
    }
}

}  // namespace corv
