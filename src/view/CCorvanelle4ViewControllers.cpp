// Playback > Graphical Controller and the controller buttons of the score tool box: the score pane chooses the
// controller drawn under its staves (velocity or tempo) and how it is shown, and hands the reset and normalise
// commands to its editor, which changes the whole score as one undo step.

#include "app/shell/CPaletteManager.h"
#include "app/ui/CCommandRouter.h"
#include "editor/CScoreEditor.h"
#include "view/CCorvanelle4View.h"

#include <QGuiApplication>

namespace corv {

namespace {

// The factor of a Normalize item: 20, 40, 60 or 80 percent by the item's place.
double NormalizeFactor(int id, int first) {
    return (id - first + 1) * 0.2;
}

}  // namespace

bool CCorvanelle4View::IsControllerCommand(int id) {
    return (id >= kCmdControllerInvisible && id <= kCmdControllerLineView) || id == kCmdVelocityController ||
           id == kCmdTempoController || id == kCmdResetVelocity || id == kCmdResetTempo ||
           (id >= kCmdNormalizeVelocity20 && id <= kCmdNormalizeTempo80);
}

bool CCorvanelle4View::OnControllerCommand(int id) {
    if (!m_editor || IsImagePane())
        return GetSiblingPane() != this && GetSiblingPane()->OnCommand(id);
    if (id >= kCmdControllerInvisible && id <= kCmdControllerLineView) {
        if (id - kCmdControllerInvisible != m_editor->GetControllerDisplay())
            m_editor->SetControllerDisplay(id - kCmdControllerInvisible);
    } else if (id == kCmdVelocityController || id == kCmdTempoController) {
        const bool velocity = id == kCmdVelocityController;
        CPaletteManager& palettes = GetPaletteManager();
        if (!velocity && (palettes.EditMode() & kModeTemporaryTool) != 0) {
            palettes.RestoreToolState();
            RefreshToolCursor(false);
        }
        const bool chosen = velocity ? m_editor->IsVelocityController() : m_editor->IsTempoController();
        const int display = m_editor->GetControllerDisplay();
        // The chosen controller shows and hides; another one is chosen and shown as a line if it was hidden.
        if (chosen) {
            m_editor->SetControllerDisplay(display == 0 ? 3 : 0);
        } else {
            if (velocity)
                m_editor->SelectVelocityController();
            else
                m_editor->SelectTempoController();
            if (display == 0)
                m_editor->SetControllerDisplay(3);
        }
    } else {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        if (id == kCmdResetVelocity)
            m_editor->ResetVelocities();
        else if (id == kCmdResetTempo)
            m_editor->ResetTempi();
        else if (id <= kCmdNormalizeVelocity80)
            m_editor->NormalizeVelocities(NormalizeFactor(id, kCmdNormalizeVelocity20));
        else
            m_editor->NormalizeTempi(NormalizeFactor(id, kCmdNormalizeTempo20));
        QGuiApplication::restoreOverrideCursor();
    }
    RefreshToolCursor(false);
    viewport()->update();
    return true;
}

bool CCorvanelle4View::OnUpdateControllerCommand(CCmdUI& state) {
    const int id = state.Id();
    CScoreEditor* editor = m_editor ? m_editor.get() : nullptr;
    if (editor == nullptr && GetSiblingPane() != this)
        return GetSiblingPane()->OnUpdateCommand(state);
    state.Enable(editor != nullptr);
    if (editor == nullptr)
        return true;
    if (id >= kCmdControllerInvisible && id <= kCmdControllerLineView)
        state.SetRadio(editor->GetControllerDisplay() + kCmdControllerInvisible == id);
    else if (id == kCmdVelocityController)
        state.SetRadio(editor->IsVelocityController() && !editor->IsControllerInvisible());
    else if (id == kCmdTempoController)
        state.SetRadio(editor->IsTempoController() && !editor->IsControllerInvisible());
    return true;
}

}  // namespace corv
