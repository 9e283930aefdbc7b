// The application's handlers of the small score-wide dialogs: each fills its dialog from the active score view's
// position, runs it, and applies the result to the score through the document's edit recorder (one undo step),
// then lays the part out again and refreshes the document's views.

#include "app/main/CAssociateDlg.h"
#include "app/main/CCorvanelle4App.h"
#include "app/main/CMainFrame.h"
#include "app/main/ScoreDialogCommands.h"
#include "app/main/ScoreEditorDialogs.h"
#include "app/main/SmallEditingDialogs.h"
#include "app/main/TextStylesDialogs.h"
#include "app/shell/CBracketDlg.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CStatusPaneStates.h"
#include "app/shell/CommandIds.h"
#include "app/ui/CCommandRouter.h"
#include "app/ui/CDIZFrame.h"
#include "app/ui/IDialogScript.h"
#include "base/COperationRecorder.h"
#include "base/UndoNames.h"
#include "editor/CScoreEditor.h"
#include "editor/CTextStylesEditor.h"
#include "imaging/CGear.h"
#include "layout/CScorePage.h"
#include "layout/CStaffGroupingTable.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/ScoreEdits.h"
#include "properties/PropertyIds.h"
#include "view/CCorvanelle4View.h"

#include <QMdiArea>
#include <QMenu>

#include <algorithm>

namespace corv {

namespace {

// The Go To field the status bar's panes leave in the request flags (kind + 1).
constexpr std::uint32_t kGoToFieldMask = 0x300;
// The field takes two bits, so after the shift it ranges from 0 to 3. Zero means no pane has asked
// for a field, which leaves kinds 0 to 2 for real requests.
constexpr int kGoToFieldShift = 8;
// The update hint that tells score views the page images changed.
constexpr int kHintPageImages = 3;

// The score pane of the active score window, or null.
CCorvanelle4View* ActiveScoreView(CMainFrame* mainFrame) {
    // activeSubWindow() gives null when no window is active, and dynamic_cast passes null on, so
    // the one test below covers both no window and a window of another class.
    auto* frame = mainFrame != nullptr ? dynamic_cast<CDIZFrame*>(mainFrame->MdiArea()->activeSubWindow()) : nullptr;
    // The count is tested before it is used: an empty splitter would make the index below -1.
    if (frame == nullptr || frame->Splitter().PaneCount() == 0)
        return nullptr;
    return dynamic_cast<CCorvanelle4View*>(frame->Splitter().Pane(frame->Splitter().PaneCount() - 1));
}

}  // namespace

// The items carry only command ids here. What they do and when they are enabled is registered
// under the same ids in SetUpScoreDialogCommands, so a new item needs both halves.
void AddScoreDialogEditItems(CCommandRouter& router, QMenu& edit) {
    edit.addSeparator();
    router.Bind(edit.addAction(QStringLiteral("Score &Header...")), kCmdScoreHeader);
    router.Bind(edit.addAction(QStringLiteral("&Text Styles...")), kCmdTextStyles);
    QMenu* bracketing = edit.addMenu(QStringLiteral("&Bracketing"));
    router.Bind(bracketing->addAction(QStringLiteral("&None")), kCmdBracketingNone);
    router.Bind(bracketing->addAction(QStringLiteral("&Brace")), kCmdBracketingBrace);
    router.Bind(bracketing->addAction(QStringLiteral("&Grand Staff")), kCmdBracketingGrandStaff);
    // The radio marks follow the current staff, which can change between two openings, so they are
    // refreshed each time the submenu opens. The router is captured by reference and must outlive
    // the submenu.
    QObject::connect(bracketing, &QMenu::aboutToShow, bracketing, [&router] { router.UpdateActions(); });
    router.Bind(edit.addAction(QStringLiteral("Add empty pages...")), kCmdAddEmptyPages);
    router.Bind(edit.addAction(QStringLiteral("&Unify Signatures")), kCmdUnifySignatures);
    router.Bind(edit.addAction(QStringLiteral("&Format Score")), kCmdFormatScore);
}

void AddScoreDialogViewItems(CCommandRouter& router, QMenu& view) {
    view.addSeparator();
    QAction* goTo = view.addAction(QStringLiteral("&Go To...\tCtrl+G"));
    // The text after the tab is only what the menu displays; this call is what makes the key work.
    // The two must be changed together.
    goTo->setShortcut(QKeySequence(QStringLiteral("Ctrl+G")));
    router.Bind(goTo, kCmdGoTo);
    router.Bind(view.addAction(QStringLiteral("&Associate Image Files...")), kCmdAssociateImages);
}

// Each missing link (main frame, score window, pane, view) ends in null. The commands' enabling
// test relies on that, and the handlers test again for themselves.
CScoreEditor* CCorvanelle4App::ActiveScoreEditor() const {
    if (!m_mainFrame)
        return nullptr;
    auto* frame = dynamic_cast<CDIZFrame*>(m_mainFrame->MdiArea()->activeSubWindow());
    if (frame == nullptr || frame->Splitter().PaneCount() == 0)
        return nullptr;
    // The score pane is the last one; the image pane, when shown, the first.
    auto* view = dynamic_cast<CCorvanelle4View*>(frame->Splitter().Pane(frame->Splitter().PaneCount() - 1));
    return view != nullptr ? view->GetEditor() : nullptr;
}

// Gives 1 for an accepted dialog and 2 for anything else on the scripted path, so callers compare
// with 1 and never test for zero.
int CCorvanelle4App::RunScoreDialog(CScoreDialog& dialog) {
    if (m_script == nullptr)
        return dialog.DoModal();
    // With a script no modal loop runs, so the dialog is initialised by hand, before the script
    // gets to see or fill its fields.
    dialog.OnInitDialog();
    if (m_script->ScoreDialog(dialog) != 1) {
        dialog.reject();
        return 2;
    }
    dialog.accept();
    // accept() can be overridden to refuse the input, so the answer is read from the dialog's
    // result rather than assumed from the call.
    return dialog.result() == QDialog::Accepted ? 1 : 2;
}

void CCorvanelle4App::SetUpScoreDialogCommands() {
    const auto scoreOpen = [this](CCmdUI& state) { state.Enable(ActiveScoreEditor() != nullptr); };
    m_documentCommands.On(
        kCmdGoTo, [this] { OnGoTo(); }, scoreOpen);
    m_documentCommands.On(
        kCmdScoreHeader, [this] { OnScoreHeader(); }, scoreOpen);
    m_documentCommands.On(
        kCmdTextStyles,
        [this] {
            CScoreEditor* editor = ActiveScoreEditor();
            // Both pointers are tested before the text edit is committed, so a command that cannot
            // run leaves an edit in progress alone.
            ITextStylesWindows* windows =
                m_scoreCommandDialogs != nullptr ? m_scoreCommandDialogs->TextStylesWindows() : nullptr;
            if (editor == nullptr || windows == nullptr)
                return;
            editor->CommitTextEdit(true);
            // A negative result ends the command here, with no text remeasured and no new layout
            // requested; zero and above go on.
            if (CTextStylesEditor(editor->GetScore(), editor->GetRecorder(), *windows).Run(kTextStyleDefault, false) <
                0)
                return;
            // New fonts give the texts new sizes, and the part new pages.
            if (CCorvanelle4View* view = ActiveScoreView(m_mainFrame.get()))
                view->RemeasureTexts();
            // The current part is fetched again after the styles run, not held across it. It may
            // be null, which AfterScoreDialogEdit accepts.
            AfterScoreDialogEdit(*editor, editor->ResyncAndGetCurrent());
        },
        scoreOpen);
    m_documentCommands.On(
        kCmdAddEmptyPages, [this] { OnAddEmptyPages(); }, scoreOpen);
    m_documentCommands.On(
        kCmdUnifySignatures, [this] { OnUnifySignatures(); }, scoreOpen);
    m_documentCommands.On(
        kCmdFormatScore, [this] { OnFormatScore(); }, scoreOpen);
    m_documentCommands.On(
        kCmdPageSetup,
        [this] {
            if (CScoreEditor* editor = ActiveScoreEditor()) {
                editor->RunPageSetup(false);
                UpdateActiveViews();
            }
        },
        scoreOpen);
    m_documentCommands.On(
        kCmdAssociateImages, [this] { OnAssociateImages(); }, scoreOpen);
    // One pair of handlers serves the three commands. The id is captured by value, so each
    // registration keeps its own after the loop moves on.
    for (const int command : {kCmdBracketingNone, kCmdBracketingBrace, kCmdBracketingGrandStaff})
        m_documentCommands.On(
            command, [this, command] { OnBracketing(command); },
            [this, command](CCmdUI& state) {
                CScoreEditor* editor = ActiveScoreEditor();
                // A non-null entry implies a non-null editor, which is why the radio state below
                // can use the editor without another test.
                const CStaffLayout* entry = editor != nullptr ? editor->GetCurrentStaff() : nullptr;
                state.Enable(entry != nullptr && entry->GetStaff() != nullptr);
                if (entry != nullptr && entry->GetStaff() != nullptr)
                    state.SetRadio(editor->GetBracketing(command));
            });
}

// The three outputs are written even when the result is false, so they may be used only after
// true. A non-null part implies a non-null editor, so the editor needs no test of its own.
bool CCorvanelle4App::FindScoreTarget(CScoreEditor*& editor, CPart*& part, CCorvanelle4Doc*& document) const {
    editor = ActiveScoreEditor();
    part = editor != nullptr ? editor->ResyncAndGetCurrent() : nullptr;
    document = ActiveDocument();
    return part != nullptr && document != nullptr;
}

// The order matters: the layout request goes in before the resync, and the views are updated last
// so that they draw the outcome. A null part skips only the request.
void CCorvanelle4App::AfterScoreDialogEdit(CScoreEditor& editor, CPart* part) {
    if (part != nullptr)
        part->RequestRepaginate();
    editor.ResyncIfNeeded();
    if (CCorvanelle4Doc* document = ActiveDocument())
        document->UpdateAllViews(nullptr, 0);
}

void CCorvanelle4App::OnGoTo() {
    CScoreEditor* editor = ActiveScoreEditor();
    if (editor == nullptr)
        return;
    // For example, flags of 0x200 give field 2, which requests kind 1. The request must be made
    // before GoTo runs.
    if (const std::uint32_t field = (m_requestFlags & kGoToFieldMask) >> kGoToFieldShift; field != 0) {
        CGotoValues::RequestKind(static_cast<int>(field) - 1);
        // Only these two bits are cleared, so the next plain Go To does not reuse the pane's
        // choice and the other request flags stay as they were.
        m_requestFlags &= ~kGoToFieldMask;
    }
    editor->GoTo();
}

void CCorvanelle4App::OnScoreHeader() {
    if (CScoreEditor* editor = ActiveScoreEditor()) {
        editor->EditScoreHeader();
        UpdateActiveViews();
    }
}

void CCorvanelle4App::OnBracketing(int command) {
    // The views are refreshed only when the editor returns true; the three handlers below follow
    // the same pattern.
    if (CScoreEditor* editor = ActiveScoreEditor(); editor != nullptr && editor->SetBracketing(command))
        UpdateActiveViews();
}

void CCorvanelle4App::OnAddEmptyPages() {
    if (CScoreEditor* editor = ActiveScoreEditor(); editor != nullptr && editor->AddEmptyPages())
        UpdateActiveViews();
}

void CCorvanelle4App::OnUnifySignatures() {
    if (CScoreEditor* editor = ActiveScoreEditor(); editor != nullptr && editor->UnifySignatures())
        UpdateActiveViews();
}

void CCorvanelle4App::OnFormatScore() {
    if (CScoreEditor* editor = ActiveScoreEditor(); editor != nullptr && editor->FormatScore())
        UpdateActiveViews();
}

void CCorvanelle4App::UpdateActiveViews() {
    if (CCorvanelle4Doc* document = ActiveDocument())
        document->UpdateAllViews(nullptr, 0);
}

// Builds one row for each page of each part, lets the dialog edit the rows, then writes back only
// those that differ from a copy taken beforehand. Two parts of two pages give rows 0 to 3, where
// row 2 is part 1, page 0.
void CCorvanelle4App::OnAssociateImages() {
    CScoreEditor* editor = ActiveScoreEditor();
    CCorvanelle4Doc* document = ActiveDocument();
    if (editor == nullptr || document == nullptr)
        return;
    CScore& score = editor->GetScore();
    CImgList records;
    for (int partIndex = 0; partIndex < score.GetPartCount(); ++partIndex) {
        auto* part = dynamic_cast<CPart*>(score.GetPart(partIndex));
        // A skipped entry still uses up its index, so the part numbers in the rows remain the
        // score's own.
        if (part == nullptr)
            continue;
        for (int page = 0; page < part->GetPageCount(); ++page) {
            std::string path;
            int pageInFile = 0;
            int count = 0;
            // A file whose pages cannot be counted gets an empty row, like a page without an
            // image. The copy holds the same empty row, so unless the user changes it the score
            // keeps its stored path.
            if (part->GetPageImage(page, path, pageInFile) && CountFilePages(path, count) == kGearOk && count > 0)
                records.AddTail(path, pageInFile + 1, count, partIndex, page);
            else
                records.AddTail({}, 0, 0, partIndex, page);
        }
    }
    // The copy must be taken before the dialog can touch the records. The comparison below pairs
    // rows by index, so the dialog must keep their number and order.
    const CImgList before = records;
    CAssociateList list(records, score.GetPartCount());
    int preview = GetSettingBool(kSettingAssociatePreview) ? 1 : 0;
    CAssociateDlg dialog(
        list, [this] { return AskImageFiles(GetSettingString(kSettingLastImageFolder)); }, preview, m_mainFrame.get());
    if (RunScoreDialog(dialog) != 1)
        return;
    // Reached only after an accepted dialog, but saved even when no image was changed.
    SetSettingBool(kSettingAssociatePreview, preview != 0);
    bool changed = false;
    for (int row = 0; row < records.GetCount(); ++row) {
        const CImgItem& now = records.GetAt(row);
        const CImgItem& was = before.GetAt(row);
        // Unchanged rows are passed over, so accepting the dialog without an edit does not mark
        // the document as modified.
        if (now.path == was.path && now.page == was.page)
            continue;
        score.SetPageImage(now.part, now.pageIndex, now.HasImage() ? now.path : std::string(), now.page);
        changed = true;
    }
    if (!changed)
        return;
    document->SetModified(true);
    document->UpdateAllViews(nullptr, kHintPageImages);
}

}  // namespace corv
