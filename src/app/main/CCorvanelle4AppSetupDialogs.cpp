// Edit > System Manager..., Staff Spacing... and Part Linking...: the three set-up dialogs that work on the
// active score view's current line and walk through the score. The recognition summary's "Open Super System"
// asks for the System Manager under "Super" through RequestSuperSystem.

#include "app/main/CCorvanelle4App.h"
#include "app/main/CDIZSystemDlgWnd.h"
#include "app/main/CENFSpacingDlgWnd.h"
#include "app/main/CInstrumentTemplatesDlg.h"
#include "app/main/CMainFrame.h"
#include "app/main/CRelinkDlgWnd.h"
#include "app/main/CTransposeSheet.h"
#include "app/main/SetupDialogCommands.h"
#include "app/main/SetupDialogSupport.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CInstrumentTemplatesDialog.h"
#include "app/shell/CommandIds.h"
#include "app/ui/CCommandRouter.h"
#include "editor/CDIZSystemDlg.h"
#include "editor/CRelinkDlg.h"
#include "editor/CScoreEditor.h"
#include "editor/CTransposeDlg.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/IScorePart.h"
#include "view/CCorvanelle4View.h"

#include <QKeySequence>
#include <QMenu>

namespace corv {

// Adds the set-up commands to the Edit menu and runs each one as a modal dialog over the active
// score. A menu item sends a command id through the router, and SetUpSetupDialogCommands binds
// that id to a handler. Each handler first looks up its editor, part and document and gives up if
// there are none, then runs its dialog and ends with AfterScoreDialogEdit. The System Manager can
// also send its changes to a new document: the pending-copy members hold the source score and part
// while OnFileNew runs, and CopyPendingPart clones from them.
void AddSetupDialogEditItems(CCommandRouter& router, QMenu& edit) {
    edit.addSeparator();
    // The text after the tab is just what the menu displays; setShortcut is what makes the key
    // work, so the two must be changed together.
    QAction* manager = edit.addAction(QStringLiteral("System &Manager...\tCtrl+M"));
    manager->setShortcut(QKeySequence(QStringLiteral("Ctrl+M")));
    router.Bind(manager, kCmdSystemManager);
    router.Bind(edit.addAction(QStringLiteral("Staff &Spacing...")), kCmdStaffSpacing);
    QAction* linking = edit.addAction(QStringLiteral("Part &Linking...\tCtrl+L"));
    linking->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    router.Bind(linking, kCmdPartLinking);
    QAction* transpose = edit.addAction(QStringLiteral("&Transpose...\tCtrl+T"));
    transpose->setShortcut(QKeySequence(QStringLiteral("Ctrl+T")));
    router.Bind(transpose, kCmdTranspose);
}

void CCorvanelle4App::SetUpSetupDialogCommands() {
    // One rule enables all four commands: a score editor must be active. The lambda asks for the
    // editor when it is called, so the answer follows the active window and not the state at
    // set-up.
    const auto scoreOpen = [this](CCmdUI& state) { state.Enable(ActiveScoreEditor() != nullptr); };
    m_documentCommands.On(
        kCmdStaffSpacing, [this] { OnStaffSpacing(); }, scoreOpen);
    m_documentCommands.On(
        kCmdPartLinking, [this] { OnPartLinking(); }, scoreOpen);
    m_documentCommands.On(
        kCmdSystemManager, [this] { OnSystemManager(); }, scoreOpen);
    // Transpose: the sheet, then on OK the whole transposition as one undo step. However the sheet closes, the
    // selection goes and the views show the score again.
    m_documentCommands.On(
        kCmdTranspose,
        [this] {
            constexpr int kStrTranspositionFailed = 24744;
            CScoreEditor* editor = nullptr;
            CPart* part = nullptr;
            CCorvanelle4Doc* document = nullptr;
            if (!FindScoreTarget(editor, part, document))
                return;
            CTransposeCommand command(*editor, this);
            command.Prepare();
            CTransposeSheet sheet(command, m_mainFrame.get());
            // The middle condition does the work. Result 1 from the sheet lets Apply run, and the
            // message needs both a true return from Apply and HasFailed; any other result skips
            // Apply. Finish stands outside the condition so that it also runs after a cancel.
            if (RunScoreDialog(sheet) == 1 && command.Apply() && command.HasFailed())
                MessageBoxes().ShowId(kStrTranspositionFailed, EMessageIcon::Exclamation);
            command.Finish();
            AfterScoreDialogEdit(*editor, part);
        },
        scoreOpen);
}

// The request travels as a flag because the route carries nothing but a command id.
// OnSystemManager gives the dialog the flag's address, so the flag has to be set before Route is
// called.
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
    // The order of these locals matters: the dialog is given the address of messages, and the
    // window keeps a reference to the dialog. Locals are destroyed in reverse order, so each one
    // outlives its user.
    CDIZSystemDlg dialog(editor, this, &MessageBoxes(), &messages, DialogUnitsOf(*m_mainFrame), &m_superSystemRequest);
    CDIZSystemDlgWnd window(dialog, m_mainFrame.get());
    // Runs the templates dialog on a copy of the table, parented to the System Manager window.
    // Anything but OK returns false and leaves table and chosen untouched. OK with nothing
    // selected still returns true, with the edited table and an empty name.
    dialog.SetTemplatesDialog([this, &window](CInstrumentTemplateTable& table, bool addNew, std::string& chosen) {
        CInstrumentTemplatesDialog model(m_folders ? *m_folders : CDataFolders({}, {}));
        model.Table() = table;
        model.SetAddAtStart(addNew);
        model.InitDialog();
        CInstrumentTemplatesDlg templates(model, &window);
        if (RunScoreDialog(templates) != 1)
            return false;
        table = model.Table();
        const auto [selected, name] = model.GetSelectedName();
        chosen = selected ? name : std::string();
        return true;
    });
    // The editor is told that a line dialog is open for the length of the modal run. Nothing
    // returns between the two calls, so the flag cannot be left set by an early exit.
    editor->SetLineDialogOpen(true);
    RunScoreDialog(window);
    editor->SetLineDialogOpen(false);
    if (dialog.GetResult() == CDIZSystemDlg::kResultApplyToNew) {
        // A new untitled score holding a copy of the current part (with this score's templates and styles)
        // takes the dialog's changes; this score stays as it was.
        CPart* sourcePart = editor->ResyncAndGetCurrent();
        // These members are set just for the OnFileNew call and cleared right after it, together
        // with the request bit. Left set, they would let a later CopyPendingPart clone from a
        // score that may be gone. With no current part OnFileNew is skipped, copy stays null and
        // the failure message follows.
        m_pendingCopyScore = &editor->GetScore();
        m_pendingCopyPart = sourcePart;
        CCorvanelle4Doc* copy = sourcePart != nullptr ? OnFileNew(corv::RequestFlags::kCopyOfPart, 0) : nullptr;
        m_pendingCopyScore = nullptr;
        m_pendingCopyPart = nullptr;
        m_requestFlags &= ~corv::RequestFlags::kCopyOfPart;
        IScorePart* first = copy != nullptr && copy->GetScore() != nullptr && copy->GetScore()->GetPartCount() > 0
                                ? copy->GetScore()->GetPart(0)
                                : nullptr;
        auto* newPart = first != nullptr ? dynamic_cast<CPart*>(&first->GetPartObject()) : nullptr;
        // newPart can be non-null only when copy is, so this test must stay on the left: it guards
        // the use of copy on its right.
        if (newPart == nullptr || copy->GetOperationRecorder() == nullptr) {
            m_boxes.Show("Failed to create empty document.", "Corvanelle Studio", EMessageIcon::Exclamation);
        } else {
            dialog.ApplyToNewDocument(*copy->GetOperationRecorder(), *newPart);
            // The new window's editor was made before its staves changed.
            for (IDocumentView* shown : copy->GetViews())
                if (auto* view = dynamic_cast<CCorvanelle4View*>(shown); view != nullptr && view->GetEditor())
                    view->GetEditor()->ResyncIfNeeded();
            copy->UpdateAllViews(nullptr, 0);
        }
    }
    AfterScoreDialogEdit(*editor, nullptr);
}

// Returns false and leaves the document's score alone when no copy is pending, or when the clone
// is null or has no parts. Otherwise the document takes ownership of the clone.
bool CCorvanelle4App::CopyPendingPart(CCorvanelle4Doc& document) {
    if (m_pendingCopyScore == nullptr || m_pendingCopyPart == nullptr)
        return false;
    std::unique_ptr<CScore> score = m_pendingCopyScore->Clone(&document, m_pendingCopyPart);
    if (!score || score->GetPartCount() == 0)
        return false;
    document.SetScore(std::move(score));
    return true;
}

// Follows the same course as OnSystemManager with one more step: a dialog that has not ended by
// the time its window closes is cancelled, before the editor's flag is lowered and the views are
// refreshed.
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

// The result of the run is not looked at, because the same two steps follow OK and Cancel: the
// editor's flag is lowered and AfterScoreDialogEdit runs.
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
