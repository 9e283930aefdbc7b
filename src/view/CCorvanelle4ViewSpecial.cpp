// Edit > Special and its keys (B, S, H, L, F, G, Y): the score pane hands each to the editor, which changes the
// selected chords as one undo step; the image pane passes them to the score pane.

#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CPaletteManager.h"
#include "editor/CScoreEditor.h"
#include "model/CScore.h"
#include "view/CCorvanelle4View.h"

namespace corv {

namespace {

// The stem-direction bits of the edit-mode word, which new notes follow.
constexpr std::uint32_t kModeStemDirection = 0x3;

}  // namespace

bool CCorvanelle4View::IsSpecialCommand(int id) {
    switch (id) {
        case kCmdBeamNotes:
        case kCmdFlipStem:
        case kCmdSplitVoices:
        case kCmdSwapStems:
        case kCmdHalfBeamDirection:
        case kCmdDeleteSelectedArticulations:
        case kCmdApplyAutoBeaming:
        case kCmdApplyAutoSpacing:
        case kCmdVerticalAlignment:
            return true;
        default:
            return false;
    }
}

bool CCorvanelle4View::OnSpecialCommand(int id) {
    if (!m_editor || IsImagePane())
        return GetSiblingPane() != this && GetSiblingPane()->OnCommand(id);
    bool repaginate = true;
    switch (id) {
        case kCmdBeamNotes:
            m_editor->BeamSelectedNotes();
            repaginate = false;
            break;
        case kCmdFlipStem:
            // Nothing selected to flip: the stems of the notes to come turn instead.
            if (!m_editor->FlipStems()) {
                CPaletteManager& palettes = GetPaletteManager();
                palettes.SetEditModeFlags(kModeStemDirection,
                                          (palettes.EditMode() ^ kModeStemDirection) & kModeStemDirection);
                RefreshToolCursor(false);
                repaginate = false;
            }
            break;
        case kCmdSplitVoices:
            m_editor->SplitVoices();
            break;
        case kCmdSwapStems:
            m_editor->SwapStems();
            break;
        case kCmdHalfBeamDirection:
            m_editor->ChangeHalfBeamDirection();
            break;
        case kCmdDeleteSelectedArticulations:
            m_editor->DeleteSelectedArticulations();
            break;
        case kCmdApplyAutoBeaming:
            m_editor->ApplyAutoBeaming();
            repaginate = false;
            break;
        case kCmdApplyAutoSpacing:
            m_editor->ApplyAutoSpacing();
            repaginate = false;
            break;
        case kCmdVerticalAlignment:
            m_editor->AlignVertically();
            break;
        default:
            return false;
    }
    if (CScore* score = m_document->GetScore(); score != nullptr && repaginate)
        score->Repaginate();
    m_document->UpdateAllViews(nullptr, 0);
    viewport()->update();
    return true;
}

}  // namespace corv
