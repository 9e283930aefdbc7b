// Edit > System Manager..., Staff Spacing... and Part Linking...: the three set-up dialogs that work on the
// active score view's current line and walk through the score. The recognition summary's "Open Super System"
// asks for the System Manager under "Super" through RequestSuperSystem.

#include "app/main/CCorvanelle4App.h"
#include "app/main/CDIZSystemDlgWnd.h"
#include "app/main/CENFSpacingDlgWnd.h"
#include "app/main/CMainFrame.h"
#include "app/main/CRelinkDlgWnd.h"
#include "app/main/SetupDialogCommands.h"
#include "app/main/SetupDialogSupport.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/ui/CCommandRouter.h"
#include "editor/CDIZSystemDlg.h"
#include "editor/CRelinkDlg.h"
#include "editor/CScoreEditor.h"

#include <QKeySequence>
#include <QMenu>

namespace corv {

void AddSetupDialogEditItems(CCommandRouter& router, QMenu& edit) {
    edit.addSeparator();
    QAction* manager = edit.addAction(QStringLiteral("System &Manager...\tCtrl+M"));
    manager->setShortcut(QKeySequence(QStringLiteral("Ctrl+M")));
    router.Bind(manager, kCmdSystemManager);
    router.Bind(edit.addAction(QStringLiteral("Staff &Spacing...")), kCmdStaffSpacing);
    QAction* linking = edit.addAction(QStringLiteral("Part &Linking...\tCtrl+L"));
    linking->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    router.Bind(linking, kCmdPartLinking);
}

void CCorvanelle4App::SetUpSetupDialogCommands() {
    const auto scoreOpen = [this](CCmdUI& state) { state.Enable(ActiveScoreEditor() != nullptr); };
    m_documentCommands.On(
        kCmdStaffSpacing, [this] { OnStaffSpacing(); }, scoreOpen);
    m_documentCommands.On(
        kCmdPartLinking, [this] { OnPartLinking(); }, scoreOpen);
    m_documentCommands.On(
        kCmdSystemManager, [this] { OnSystemManager(); }, scoreOpen);
}

void CCorvanelle4App::RequestSuperSystem() {
    m_superSystemRequest = true;
    m_router.Route(kCmdSystemManager);
    // Without a score window to open it the request does not wait for a later one.
    m_superSystemRequest = false;
}

void CCorvanelle4App::OnSystemManager() {
    CScoreEditor* editor = nullptr;
    CPart* part = nullptr;
    CCorvanelle4Doc* document = nullptr;
    if (!FindScoreTarget(editor, part, document))
        return;
    CSetupDialogMessages messages(MessageBoxes());
    CDIZSystemDlg dialog(editor, this, &MessageBoxes(), &messages, DialogUnitsOf(*m_mainFrame), &m_superSystemRequest);
    CDIZSystemDlgWnd window(dialog, m_mainFrame.get());
    editor->SetLineDialogOpen(true);
    RunScoreDialog(window);
    editor->SetLineDialogOpen(false);
    if (dialog.GetResult() == CDIZSystemDlg::kResultApplyToNew) {
        // A score document made from this one's part cannot be created here yet; this score stays as it was.
        m_boxes.Show("Failed to create empty document.", "Corvanelle Studio", EMessageIcon::Exclamation);
    }
    AfterScoreDialogEdit(*editor, nullptr);
}

void CCorvanelle4App::OnStaffSpacing() {
    CScoreEditor* editor = nullptr;
    CPart* part = nullptr;
    CCorvanelle4Doc* document = nullptr;
    if (!FindScoreTarget(editor, part, document))
        return;
    CSetupDialogMessages messages(MessageBoxes());
    CENFSpacingDlg dialog(editor, this, &messages, DialogUnitsOf(*m_mainFrame));
    CENFSpacingDlgWnd window(dialog, m_mainFrame.get());
    editor->SetLineDialogOpen(true);
    RunScoreDialog(window);
    // However the window closed, no spacing transaction stays open.
    if (!dialog.HasEnded())
        dialog.OnCancel();
    editor->SetLineDialogOpen(false);
    AfterScoreDialogEdit(*editor, part);
}

void CCorvanelle4App::OnPartLinking() {
    CScoreEditor* editor = nullptr;
    CPart* part = nullptr;
    CCorvanelle4Doc* document = nullptr;
    if (!FindScoreTarget(editor, part, document))
        return;
    CSetupDialogMessages messages(MessageBoxes());
    CRelinkDlg dialog(editor, this, &MessageBoxes(), &messages, DialogUnitsOf(*m_mainFrame));
    CRelinkDlgWnd window(dialog, m_mainFrame.get());
    editor->SetLineDialogOpen(true);
    RunScoreDialog(window);
    editor->SetLineDialogOpen(false);
    AfterScoreDialogEdit(*editor, nullptr);
}

}  // namespace corv
