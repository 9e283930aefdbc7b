// The application's handlers of the small score-wide dialogs: each fills its dialog from the active score view's
// position, runs it, and applies the result to the score through the document's edit recorder (one undo step),
// then lays the part out again and refreshes the document's views.

#include "app/main/CAssociateDlg.h"
#include "app/main/CCorvanelle4App.h"
#include "app/main/CMainFrame.h"
#include "app/main/ScoreDialogCommands.h"
#include "app/main/SmallEditingDialogs.h"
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

constexpr std::int32_t kUndoChangeHeader = 44103;
constexpr std::int32_t kUndoUnifyScore = 44157;
constexpr std::int32_t kUndoAddEmptyPages = 44165;
constexpr std::int32_t kUndoFormatScore = 44166;
// The Go To field the status bar's panes leave in the request flags (kind + 1).
constexpr std::uint32_t kGoToFieldMask = 0x300;
constexpr int kGoToFieldShift = 8;
// The update hint that tells score views the page images changed.
constexpr int kHintPageImages = 3;

int BracketingKind(int command) {
    return command == kCmdBracketingBrace        ? CBracketDlg::kBrace
           : command == kCmdBracketingGrandStaff ? CBracketDlg::kGrandStaff
                                                 : CBracketDlg::kNone;
}

}  // namespace

void AddScoreDialogEditItems(CCommandRouter& router, QMenu& edit) {
    edit.addSeparator();
    router.Bind(edit.addAction(QStringLiteral("Score &Header...")), kCmdScoreHeader);
    QMenu* bracketing = edit.addMenu(QStringLiteral("&Bracketing"));
    router.Bind(bracketing->addAction(QStringLiteral("&None")), kCmdBracketingNone);
    router.Bind(bracketing->addAction(QStringLiteral("&Brace")), kCmdBracketingBrace);
    router.Bind(bracketing->addAction(QStringLiteral("&Grand Staff")), kCmdBracketingGrandStaff);
    QObject::connect(bracketing, &QMenu::aboutToShow, bracketing, [&router] { router.UpdateActions(); });
    router.Bind(edit.addAction(QStringLiteral("Add empty pages...")), kCmdAddEmptyPages);
    router.Bind(edit.addAction(QStringLiteral("&Unify Signatures")), kCmdUnifySignatures);
    router.Bind(edit.addAction(QStringLiteral("&Format Score")), kCmdFormatScore);
}

void AddScoreDialogViewItems(CCommandRouter& router, QMenu& view) {
    view.addSeparator();
    QAction* goTo = view.addAction(QStringLiteral("&Go To...\tCtrl+G"));
    goTo->setShortcut(QKeySequence(QStringLiteral("Ctrl+G")));
    router.Bind(goTo, kCmdGoTo);
    router.Bind(view.addAction(QStringLiteral("&Associate Image Files...")), kCmdAssociateImages);
}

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

int CCorvanelle4App::RunScoreDialog(CScoreDialog& dialog) {
    if (m_script == nullptr)
        return dialog.DoModal();
    dialog.OnInitDialog();
    if (m_script->ScoreDialog(dialog) != 1) {
        dialog.reject();
        return 2;
    }
    dialog.accept();
    return dialog.result() == QDialog::Accepted ? 1 : 2;
}

void CCorvanelle4App::SetUpScoreDialogCommands() {
    const auto scoreOpen = [this](CCmdUI& state) { state.Enable(ActiveScoreEditor() != nullptr); };
    m_documentCommands.On(
        kCmdGoTo, [this] { OnGoTo(); }, scoreOpen);
    m_documentCommands.On(
        kCmdScoreHeader, [this] { OnScoreHeader(); }, scoreOpen);
    m_documentCommands.On(
        kCmdAddEmptyPages, [this] { OnAddEmptyPages(); }, scoreOpen);
    m_documentCommands.On(
        kCmdUnifySignatures, [this] { OnUnifySignatures(); }, scoreOpen);
    m_documentCommands.On(
        kCmdFormatScore, [this] { OnFormatScore(); }, scoreOpen);
    m_documentCommands.On(
        kCmdAssociateImages, [this] { OnAssociateImages(); }, scoreOpen);
    for (const int command : {kCmdBracketingNone, kCmdBracketingBrace, kCmdBracketingGrandStaff})
        m_documentCommands.On(
            command, [this, command] { OnBracketing(BracketingKind(command)); },
            [this, command](CCmdUI& state) {
                CScoreEditor* editor = ActiveScoreEditor();
                const CStaffLayout* entry = editor != nullptr ? editor->GetCurrentStaff() : nullptr;
                state.Enable(entry != nullptr && entry->GetStaff() != nullptr);
                if (entry != nullptr && entry->GetStaff() != nullptr)
                    state.SetRadio(IsBracketingKind(static_cast<std::int32_t>(entry->GetStaff()->GetGrouping()),
                                                    BracketingKind(command)));
            });
}

bool CCorvanelle4App::FindScoreTarget(CScoreEditor*& editor, CPart*& part, CCorvanelle4Doc*& document) const {
    editor = ActiveScoreEditor();
    part = editor != nullptr ? editor->ResyncAndGetCurrent() : nullptr;
    document = ActiveDocument();
    return part != nullptr && document != nullptr;
}

void CCorvanelle4App::AfterScoreDialogEdit(CScoreEditor& editor, CPart* part) {
    if (part != nullptr)
        part->RequestRepaginate();
    editor.ResyncIfNeeded();
    if (CCorvanelle4Doc* document = ActiveDocument())
        document->UpdateAllViews(nullptr, 0);
}

void CCorvanelle4App::OnGoTo() {
    CScoreEditor* editor = nullptr;
    CPart* part = nullptr;
    CCorvanelle4Doc* document = nullptr;
    if (!FindScoreTarget(editor, part, document))
        return;
    if (const std::uint32_t field = (m_requestFlags & kGoToFieldMask) >> kGoToFieldShift; field != 0) {
        CGotoValues::RequestKind(static_cast<int>(field) - 1);
        m_requestFlags &= ~kGoToFieldMask;
    }
    CScore& score = editor->GetScore();
    const CSystemManager* manager = part->GetSystemManager();
    const std::int32_t firstBar = manager != nullptr ? manager->GetFirstBarNumber() : 1;
    const std::int32_t lastBar = manager != nullptr ? manager->GetLastBarNumber() : 1;
    const CSystemLayout* line = editor->GetCurrentLine();
    const CSystem* lineStart = line != nullptr ? line->GetFirstSystem() : nullptr;
    CGotoValues values;
    values.Range(CGotoValues::kPart) = {1, score.GetPartCount(), editor->GetCurrentPartIndex() + 1};
    values.Range(CGotoValues::kPage) = {1, score.GetPageCount(), editor->GetCurrentPageListIndex() + 1};
    values.Range(CGotoValues::kMeasure) = {firstBar, lastBar,
                                           lineStart != nullptr ? lineStart->GetBarNumber() : firstBar};
    CGotoDlg dialog(values, m_mainFrame.get());
    if (RunScoreDialog(dialog) != 1)
        return;
    if (values.newView) {
        NewWindow();
        if (CScoreEditor* opened = ActiveScoreEditor())
            editor = opened;
    }
    editor->GoToLocation(values.Kind(), values.Number());
}

void CCorvanelle4App::OnScoreHeader() {
    CScoreEditor* editor = nullptr;
    CPart* part = nullptr;
    CCorvanelle4Doc* document = nullptr;
    if (!FindScoreTarget(editor, part, document))
        return;
    CScore& score = editor->GetScore();
    CFirstPageValues values;
    values.texts = {score.GetTitle(), score.GetComposer(), part->GetName()};
    values.shown[CFirstPageValues::kTitle] = part->GetParam(0) != 0 ? 1 : 0;
    values.shown[CFirstPageValues::kComposer] = part->GetParam(1) != 0 ? 1 : 0;
    // The title's and composer's fonts and colours are the score's text styles 2 and 3.
    const CETextStyleMgr& styles = score.GetTextStyles();
    if (styles.GetSize() > kTextStyleTitle)
        values.titleStyle = styles.GetAt(kTextStyleTitle);
    if (styles.GetSize() > kTextStyleComposer)
        values.composerStyle = styles.GetAt(kTextStyleComposer);
    CFirstPageDlg dialog(values, m_mainFrame.get());
    if (RunScoreDialog(dialog) == 1) {
        COperationRecorder* recorder = document->GetOperationRecorder();
        recorder->Begin(kUndoChangeHeader);
        score.SetTitleComposerWithUndo(recorder, values.texts[CFirstPageValues::kTitle],
                                       values.texts[CFirstPageValues::kComposer]);
        part->SetNameWithUndo(recorder, values.texts[CFirstPageValues::kPartName]);
        part->SetParamWithUndo(recorder, 0, values.shown[CFirstPageValues::kTitle]);
        part->SetParamWithUndo(recorder, 1, values.shown[CFirstPageValues::kComposer]);
        CETextStyleMgr changed = styles;
        changed.SetAtGrow(kTextStyleTitle, values.titleStyle);
        changed.SetAtGrow(kTextStyleComposer, values.composerStyle);
        if (!(changed == styles))
            SetTextStylesWithUndo(score, recorder, changed);
        recorder->End();
    }
    AfterScoreDialogEdit(*editor, part);
}

void CCorvanelle4App::OnBracketing(int kind) {
    CScoreEditor* editor = nullptr;
    CPart* part = nullptr;
    CCorvanelle4Doc* document = nullptr;
    if (!FindScoreTarget(editor, part, document) || part->GetSystemManager() == nullptr)
        return;
    CStaffGroupingTable table(*part->GetSystemManager());
    ApplyBracketingKind(table, kind);
    table.Apply(document->GetOperationRecorder());
    AfterScoreDialogEdit(*editor, part);
}

void CCorvanelle4App::OnAddEmptyPages() {
    CScoreEditor* editor = nullptr;
    CPart* part = nullptr;
    CCorvanelle4Doc* document = nullptr;
    if (!FindScoreTarget(editor, part, document))
        return;
    TAddEmptyPagesValues values;
    if (const CScorePage* page = editor->GetCurrentPage())
        values.linesPerPage = page->GetLineCount();
    if (const CSystemLayout* line = editor->GetCurrentLine())
        values.barsPerLine = line->GetSystemCount();
    CAddEmptyPagesDlg dialog(values, m_mainFrame.get());
    if (RunScoreDialog(dialog) != 1)
        return;
    values.HoldToRanges();
    COperationRecorder* recorder = document->GetOperationRecorder();
    recorder->Begin(kUndoAddEmptyPages);
    part->AddEmptyLines(recorder, values.linesPerPage, values.barsPerLine);
    recorder->End();
    AfterScoreDialogEdit(*editor, part);
}

void CCorvanelle4App::OnUnifySignatures() {
    CScoreEditor* editor = nullptr;
    CPart* part = nullptr;
    CCorvanelle4Doc* document = nullptr;
    if (FindScoreTarget(editor, part, document))
        UnifySignaturesOf(*editor, *part, *document);
}

void CCorvanelle4App::UnifySignaturesOf(CScoreEditor& target, CPart& targetPart, CCorvanelle4Doc& targetDocument) {
    CScoreEditor* editor = &target;
    CPart* part = &targetPart;
    CCorvanelle4Doc* document = &targetDocument;
    CUnifyScoreValues values;
    values.doNotLaunchAfterRecognition = GetPrefBool(kPrefLaunchUnifyScore) ? 0 : 1;
    const CSystemLayout* line = editor->GetCurrentLine();
    const CSystem* activeSystem = line != nullptr ? line->GetFirstSystem() : nullptr;
    CUnifyScoreDlg dialog(values, m_mainFrame.get());
    if (RunScoreDialog(dialog) == 1) {
        COperationRecorder* recorder = document->GetOperationRecorder();
        document->SetBusy(true);
        recorder->Begin(kUndoUnifyScore);
        part->RemoveRedundantKeySignatures(recorder);
        if (values.keySignatures != 0) {
            if (values.keyBasis == 1)
                part->UnifyKeySignaturesByStaff(recorder);
            else
                part->UnifyKeySignaturesBySystem(recorder);
        }
        part->RemoveUselessClefs(recorder);
        if (values.timeSignatures != 0)
            part->UnifyTimeSignatures(recorder);
        if (values.clefSigns != 0)
            part->UnifyClefs(recorder);
        if (values.spacing != 0) {
            const CSystem* model = values.spacingBasis == 1 && part->GetSystemManager() != nullptr
                                       ? part->GetSystemManager()->GetFirstSystem()
                                       : activeSystem;
            if (model != nullptr)
                part->CopySystemLayoutToAll(recorder, model);
        }
        recorder->End();
        document->SetBusy(false);
        AfterScoreDialogEdit(*editor, part);
    }
    SetPrefBool(kPrefLaunchUnifyScore, values.doNotLaunchAfterRecognition == 0);
}

void CCorvanelle4App::OnFormatScore() {
    CScoreEditor* editor = nullptr;
    CPart* part = nullptr;
    CCorvanelle4Doc* document = nullptr;
    if (!FindScoreTarget(editor, part, document))
        return;
    CScore& score = editor->GetScore();
    const bool centimetres = GetPrefInt(kPrefDisplayUnits) == 1;
    CFormatScoreValues values;
    values.unit = centimetres ? "cm" : "inches";
    const CSystemLayout* line = editor->GetCurrentLine();
    const CSystem* lineStart = line != nullptr ? line->GetFirstSystem() : nullptr;
    if (line != nullptr)
        values.barsPerLine = line->GetSystemCount();
    if (const CSystem* first = part->GetSystemManager() ? part->GetSystemManager()->GetFirstSystem() : nullptr)
        values.firstIndent = PageUnitsToLength(first->GetLeftInset(), centimetres);
    if (lineStart != nullptr)
        values.betweenLines = PageUnitsToLength(lineStart->GetSpacingParam(0), centimetres);
    if (const CStaffLayout* entry = editor->GetCurrentStaff()) {
        values.overStaff = PageUnitsToLength(entry->GetSpaceAbove(), centimetres);
        values.belowStaff = PageUnitsToLength(entry->GetSpaceBelow(), centimetres);
    }
    std::int32_t widest = 0;
    std::int32_t tallest = 0;
    for (int index = 0; index < score.GetPageCount(); ++index)
        if (const CScorePage* page = score.GetPageAt(index)) {
            widest = std::max(widest, page->GetWidth());
            tallest = std::max(tallest, page->GetHeight());
        }
    values.optimalScale = ProposedScale(widest, tallest);
    CFormatScoreDlg dialog(values, m_mainFrame.get());
    if (RunScoreDialog(dialog) != 1)
        return;
    values.HoldToRanges();
    COperationRecorder* recorder = document->GetOperationRecorder();
    document->SetBusy(true);
    recorder->Begin(kUndoFormatScore);
    if (values.setupIndents != 0)
        part->SetFirstLineIndent(recorder, LengthToPageUnits(values.firstIndent, centimetres));
    if (values.setMeasures != 0 && part->GetSystemManager() != nullptr)
        part->SetMeasuresPerLine(recorder, 0, part->GetSystemManager()->GetSystemCount() - 1, values.barsPerLine);
    if (values.setupSpacing != 0)
        part->SetStaffGeometryAll(recorder, LengthToPageUnits(values.betweenLines, centimetres),
                                  LengthToPageUnits(values.overStaff, centimetres),
                                  LengthToPageUnits(values.belowStaff, centimetres));
    if (values.scaleScore != 0 && values.scale != 100)
        part->ScaleAll(recorder, std::max(values.scale, CFormatScoreValues::kMinScale));
    if (values.applyPunctuation != 0)
        part->RespaceAll(recorder);
    // The score is laid out by hand from now on, no longer as it was scanned.
    if (score.GetParam(0))
        score.SetParamWithUndo(recorder, 0, false);
    recorder->End();
    document->SetBusy(false);
    AfterScoreDialogEdit(*editor, part);
}

void CCorvanelle4App::OnAssociateImages() {
    CScoreEditor* editor = ActiveScoreEditor();
    CCorvanelle4Doc* document = ActiveDocument();
    if (editor == nullptr || document == nullptr)
        return;
    CScore& score = editor->GetScore();
    CImgList records;
    for (int partIndex = 0; partIndex < score.GetPartCount(); ++partIndex) {
        auto* part = dynamic_cast<CPart*>(score.GetPart(partIndex));
        if (part == nullptr)
            continue;
        for (int page = 0; page < part->GetPageCount(); ++page) {
            std::string path;
            int pageInFile = 0;
            int count = 0;
            if (part->GetPageImage(page, path, pageInFile) && CountFilePages(path, count) == kGearOk && count > 0)
                records.AddTail(path, pageInFile + 1, count, partIndex, page);
            else
                records.AddTail({}, 0, 0, partIndex, page);
        }
    }
    const CImgList before = records;
    CAssociateList list(records, score.GetPartCount());
    int preview = GetSettingBool(kSettingAssociatePreview) ? 1 : 0;
    CAssociateDlg dialog(
        list, [this] { return AskImageFiles(GetSettingString(kSettingLastImageFolder)); }, preview, m_mainFrame.get());
    if (RunScoreDialog(dialog) != 1)
        return;
    SetSettingBool(kSettingAssociatePreview, preview != 0);
    bool changed = false;
    for (int row = 0; row < records.GetCount(); ++row) {
        const CImgItem& now = records.GetAt(row);
        const CImgItem& was = before.GetAt(row);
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
