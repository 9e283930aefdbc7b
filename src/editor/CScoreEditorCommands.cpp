// Edit commands of the score view that work on the selection as a whole: Ctrl+Up and Ctrl+Down move what is
// selected one step up or down as one undo step.

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "editor/CScoreEditor.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "symbols/CMeasureSimplePosChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

namespace {

// The low part of a staff-position word that holds the step (shifted left by 8) and its fraction.
constexpr std::uint32_t kStepAndFraction = 0xFFFFFF;

}  // namespace

bool CScoreEditor::NudgeSelection(int steps, int staves) {
    EnsureInSync();
    CSystemManager* manager = m_part != nullptr ? m_part->GetSystemManager() : nullptr;
    if (manager == nullptr || (steps == 0 && staves == 0))
        return false;
    bool moved = false;
    m_recorder.Begin(kUndoEditShape);
    for (int s = 0; s < manager->GetStaffCount(); ++s) {
        CStaff* staff = manager->GetStaff(s);
        if (staff == nullptr)
            continue;
        for (int m = 0; m < staff->GetMeasureCount(); ++m) {
            CMeasure* measure = staff->GetMeasure(m);
            if (measure == nullptr)
                continue;
            for (CMeasureChunk* chunk : measure->GetChunks()) {
                if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk)) {
                    // The selected notes and rests of the event go up or down by the steps.
                    moved = event->ShiftSelectedWithUndo(&m_recorder, steps, staves) || moved;
                } else if (auto* mark = dynamic_cast<CMeasureSimplePosChunk*>(chunk);
                           mark != nullptr && mark->IsSelected()) {
                    // A bar mark keeps its staff flags; only its step moves.
                    const std::uint32_t position = mark->GetPitch();
                    const std::uint32_t low = (position & kStepAndFraction) + static_cast<std::uint32_t>(steps * 0x100);
                    moved = mark->SetPitchWithUndo(&m_recorder,
                                                   (position & ~kStepAndFraction) | (low & kStepAndFraction)) ||
                            moved;
                }
            }
        }
    }
    m_recorder.End();
    RequestRepaginateAndResync();
    return moved;
}

}  // namespace corv
