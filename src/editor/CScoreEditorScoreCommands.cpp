// The editor's score-wide commands that go through a dialog: Go To, Score Header, Bracketing, Add empty pages,
// Unify Signatures and Format Score. Each fills its dialog from the editor's current position, and on OK applies
// the result as one undo step. The long ones run their worker as a progress task while the document is marked
// busy, so that every view of it shows "Please Wait..." until the worker is done.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/shell/CBracketDlg.h"
#include "base/COperationRecorder.h"
#include "editor/CScoreEditor.h"
#include "editor/IScoreCommandDialogs.h"
#include "editor/IScoreEditorHost.h"
#include "layout/CPageTemplateList.h"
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
#include "progress/CProgressTask.h"
#include "properties/IPropertiesOwner.h"

namespace corv {

namespace {

// Runs the dialog commands on the current part or on the whole score, and also sets and reports
// how staves are bracketed. A typical command resyncs the editor, fills a value struct from the
// current page, line and staff, lets the dialog edit that struct, and records the changes through
// the shared m_recorder. Unify, Format and Page Setup hand the changes to a worker through
// RunBusy; the first two open the undo step inside the worker, Page Setup opens it outside.
// Commands that change the layout finish with a repagination and a resync, so the editor's current
// position must be fetched again after them.
constexpr std::int32_t kUndoChangeHeader = 44103;
constexpr std::int32_t kUndoUnifyScore = 44157;
constexpr std::int32_t kUndoAddEmptyPages = 44165;
constexpr std::int32_t kUndoFormatScore = 44166;
constexpr std::int32_t kUndoPageSettings = 44135;
constexpr std::int32_t kUndoChangeDrumTrack = 44156;
// Both results apply the templates. They differ only in what RunPageSetup returns: true for OK,
// false for Apply.
constexpr int kPageSetupOk = 1;
constexpr int kPageSetupApply = 20900;
// Document preference "Minimize reformating": new page templates keep the bars' widths within each line.
constexpr std::int32_t kPropMinimizeReformatting = 0x203B;
constexpr int kCmdBracketingBrace = 32952;
constexpr int kCmdBracketingGrandStaff = 32953;
// Must equal the number of Step calls in UnifyWorker, because it is the size given to PushStage
// there.
constexpr int kUnifyStages = 6;
// Likewise tied to the five Step calls in FormatWorker.
constexpr int kFormatStages = 5;
// The application's preferences the commands read: the unit lengths are shown in (1 centimetres), and whether
// Unify Signatures runs after every recognition.
constexpr std::int32_t kPrefDisplayUnits = 48;
constexpr std::int32_t kPrefLaunchUnifyScore = 530;
// The text styles of the title and the composer.
constexpr int kTitleStyle = 2;
constexpr int kComposerStyle = 3;

// A command that is neither brace nor grand staff counts as "no bracketing", so no command number
// is rejected here.
int BracketingKind(int command) {
    return command == kCmdBracketingBrace        ? CBracketDlg::kBrace
           : command == kCmdBracketingGrandStaff ? CBracketDlg::kGrandStaff
                                                 : CBracketDlg::kNone;
}

// The worker runs as a progress task while the document is marked busy; a mark set before stays.
bool RunBusy(IScoreCommandDialogs& dialogs, const CScore& score, const std::function<bool(CProgressTask&)>& worker) {
    // Remembers whether this call set the mark. If the document was already busy, the mark belongs
    // to an outer caller and must still be there when this returns.
    const bool marked = !dialogs.IsBusy(score);
    if (marked)
        dialogs.SetBusy(score, true);
    // The worker's bool passes through the task's integer result as 1 or 0, so RunBusy returns
    // false when the worker does.
    CProgressTask task([&](CProgressTask& running, void*) -> std::int32_t { return worker(running) ? 1 : 0; });
    const bool done = task.Run() != 0;
    if (marked)
        dialogs.SetBusy(score, false);
    return done;
}

}  // namespace

// The callers test the result for null and return before they open an undo step.
IScoreCommandDialogs* CScoreEditor::ScoreCommandDialogs() {
    return m_host.GetScoreCommandDialogs();
}

// The request is made before the resync, so that the editor takes up its position with the new
// pagination already asked for.
void CScoreEditor::AfterScoreCommand() {
    if (m_part != nullptr)
        m_part->RequestRepaginate();
    ResyncIfNeeded();
}

bool CScoreEditor::GoTo() {
    IScoreCommandDialogs* dialogs = ScoreCommandDialogs();
    CPart* part = ResyncAndGetCurrent();
    if (dialogs == nullptr || part == nullptr)
        return false;
    const CSystemManager* manager = part->GetSystemManager();
    // A part without a system manager offers the range 1 to 1, which leaves the dialog with a
    // usable number.
    const std::int32_t firstBar = manager != nullptr ? manager->GetFirstBarNumber() : 1;
    const std::int32_t lastBar = manager != nullptr ? manager->GetLastBarNumber() : 1;
    const CSystemLayout* line = GetCurrentLine();
    const CSystem* lineStart = line != nullptr ? line->GetFirstSystem() : nullptr;
    CGotoValues values;
    // Each range is minimum, maximum and current value. Indices count from 0 but the dialog counts
    // from 1, so the part at index 2 is shown as 3. Measures use the bar numbers themselves,
    // starting at the first bar of the current line.
    values.Range(CGotoValues::kPart) = {1, m_score.GetPartCount(), GetCurrentPartIndex() + 1};
    values.Range(CGotoValues::kPage) = {1, m_score.GetPageCount(), GetCurrentPageListIndex() + 1};
    values.Range(CGotoValues::kMeasure) = {firstBar, lastBar,
                                           lineStart != nullptr ? lineStart->GetBarNumber() : firstBar};
    if (!dialogs->GoTo(values))
        return false;
    // If no new window could be opened, the jump happens in this editor instead.
    CScoreEditor* target = this;
    if (values.newView)
        if (CScoreEditor* opened = dialogs->OpenNewWindow())
            target = opened;
    target->GoToLocation(values.Kind(), values.Number());
    return true;
}

bool CScoreEditor::EditScoreHeader() {
    IScoreCommandDialogs* dialogs = ScoreCommandDialogs();
    CPart* part = ResyncAndGetCurrent();
    if (dialogs == nullptr || part == nullptr)
        return false;
    CFirstPageValues values;
    // Filled by position, so the order must match the kTitle, kComposer and kPartName indices that
    // read the texts back below.
    values.texts = {m_score.GetTitle(), m_score.GetComposer(), part->GetName()};
    // Part parameters 0 and 1 say whether this part shows the title and the composer; they are
    // reduced to 0 or 1 for the dialog. The texts of both belong to the score, so only the
    // visibility and the part name are set per part.
    values.shown[CFirstPageValues::kTitle] = part->GetParam(0) != 0 ? 1 : 0;
    values.shown[CFirstPageValues::kComposer] = part->GetParam(1) != 0 ? 1 : 0;
    const CETextStyleMgr& styles = m_score.GetTextStyles();
    // The style list may be too short to hold these entries; then the dialog starts from the
    // default style of the value struct.
    if (styles.GetSize() > kTitleStyle)
        values.titleStyle = styles.GetAt(kTitleStyle);
    if (styles.GetSize() > kComposerStyle)
        values.composerStyle = styles.GetAt(kComposerStyle);
    const bool ok = dialogs->ScoreHeader(values);
    if (ok) {
        m_recorder.Begin(kUndoChangeHeader);
        m_score.SetTitleComposerWithUndo(&m_recorder, values.texts[CFirstPageValues::kTitle],
                                         values.texts[CFirstPageValues::kComposer]);
        part->SetNameWithUndo(&m_recorder, values.texts[CFirstPageValues::kPartName]);
        part->SetParamWithUndo(&m_recorder, 0, values.shown[CFirstPageValues::kTitle]);
        part->SetParamWithUndo(&m_recorder, 1, values.shown[CFirstPageValues::kComposer]);
        // The edit is made on a copy and compared with the score's list, so that styles left as
        // they were add nothing to the undo step.
        CETextStyleMgr changed = styles;
        changed.SetAtGrow(kTitleStyle, values.titleStyle);
        changed.SetAtGrow(kComposerStyle, values.composerStyle);
        if (!(changed == styles))
            SetTextStylesWithUndo(m_score, &m_recorder, changed);
        m_recorder.End();
    }
    // Runs after Cancel as well, when nothing was recorded.
    AfterScoreCommand();
    return ok;
}

bool CScoreEditor::SetBracketing(int command) {
    CPart* part = ResyncAndGetCurrent();
    if (part == nullptr || part->GetSystemManager() == nullptr)
        return false;
    // The table is built from the part's systems, changed as a whole, and then written back by
    // Apply. This method calls neither Begin nor End; the recorder is just handed on to Apply.
    CStaffGroupingTable table(*part->GetSystemManager());
    ApplyBracketingKind(table, BracketingKind(command));
    const bool done = table.Apply(&m_recorder);
    AfterScoreCommand();
    return done;
}

bool CScoreEditor::GetBracketing(int command) {
    // Asked on every update of the menu: a layout that is in step is read as it stands, never paginated again,
    // so that nothing held from it goes stale behind the user's back.
    if (!IsInSync())
        Resync();
    // The answer comes from the current staff alone. Without a current staff the result is false
    // for each kind, "none" included.
    const CStaffLayout* entry = GetCurrentStaff();
    return entry != nullptr && entry->GetStaff() != nullptr &&
           IsBracketingKind(static_cast<std::int32_t>(entry->GetStaff()->GetGrouping()), BracketingKind(command));
}

bool CScoreEditor::AddEmptyPages() {
    IScoreCommandDialogs* dialogs = ScoreCommandDialogs();
    CPart* part = ResyncAndGetCurrent();
    if (dialogs == nullptr || part == nullptr)
        return false;
    // The proposal copies the shape of the current page and line; where one of them is missing,
    // the struct's default stands.
    TAddEmptyPagesValues values;
    if (const CScorePage* page = GetCurrentPage())
        values.linesPerPage = page->GetLineCount();
    if (const CSystemLayout* line = GetCurrentLine())
        values.barsPerLine = line->GetSystemCount();
    if (!dialogs->AddEmptyPages(values))
        return false;
    // The numbers come from the user, so they are limited before the part builds lines from them.
    values.HoldToRanges();
    m_recorder.Begin(kUndoAddEmptyPages);
    part->AddEmptyLines(&m_recorder, values.linesPerPage, values.barsPerLine);
    const bool done = m_recorder.End();
    AfterScoreCommand();
    return done;
}

bool CScoreEditor::UnifySignatures() {
    IScoreCommandDialogs* dialogs = ScoreCommandDialogs();
    CPart* part = ResyncAndGetCurrent();
    if (dialogs == nullptr || part == nullptr)
        return false;
    IPropertiesOwner& preferences = dialogs->Preferences();
    CUnifyScoreValues values;
    // The preference says "launch" while the dialog asks "do not launch", so the value is inverted
    // here and inverted back when it is stored.
    values.doNotLaunchAfterRecognition = preferences.GetPrefBool(kPrefLaunchUnifyScore) ? 0 : 1;
    const CSystemLayout* line = GetCurrentLine();
    const CSystem* activeSystem = line != nullptr ? line->GetFirstSystem() : nullptr;
    const bool ok = dialogs->UnifyScore(values);
    if (ok) {
        // The worker's result is dropped: the command returns whether the dialog was confirmed,
        // not whether something changed.
        RunBusy(*dialogs, m_score, [&](CProgressTask& task) { return UnifyWorker(task, values, *part, activeSystem); });
        AfterScoreCommand();
    }
    // Written back however the dialog was closed. A value of 0 in doNotLaunchAfterRecognition
    // stores true.
    preferences.SetPrefBool(kPrefLaunchUnifyScore, values.doNotLaunchAfterRecognition == 0);
    return ok;
}

bool CScoreEditor::UnifyWorker(CProgressTask& task, const CUnifyScoreValues& values, CPart& part,
                               const CSystem* activeSystem) {
    // The progress advances once per stage even when its option is off, so that the bar always
    // covers all six. Removing redundant key signatures and useless clefs has no option and runs
    // each time.
    task.PushStage(kUnifyStages);
    m_recorder.Begin(kUndoUnifyScore);
    part.RemoveRedundantKeySignatures(&m_recorder);
    task.Step();
    if (values.keySignatures != 0) {
        // Basis 1 unifies staff by staff; any other value goes system by system.
        if (values.keyBasis == 1)
            part.UnifyKeySignaturesByStaff(&m_recorder);
        else
            part.UnifyKeySignaturesBySystem(&m_recorder);
    }
    task.Step();
    part.RemoveUselessClefs(&m_recorder);
    task.Step();
    if (values.timeSignatures != 0)
        part.UnifyTimeSignatures(&m_recorder);
    task.Step();
    if (values.clefSigns != 0)
        part.UnifyClefs(&m_recorder);
    task.Step();
    if (values.spacing != 0) {
        // Basis 1 takes the part's first system as the spacing model, otherwise the first system
        // of the line that was current when the command began. If that leaves no model, the
        // spacing stays as it is.
        const CSystem* model = values.spacingBasis == 1 && part.GetSystemManager() != nullptr
                                   ? part.GetSystemManager()->GetFirstSystem()
                                   : activeSystem;
        if (model != nullptr)
            part.CopySystemLayoutToAll(&m_recorder, model);
    }
    task.Step();
    task.PopStage();
    return m_recorder.End();
}

bool CScoreEditor::FormatScore() {
    IScoreCommandDialogs* dialogs = ScoreCommandDialogs();
    CPart* part = ResyncAndGetCurrent();
    if (dialogs == nullptr || part == nullptr)
        return false;
    const bool centimetres = dialogs->Preferences().GetPrefInt(kPrefDisplayUnits) == 1;
    CFormatScoreValues values;
    values.unit = centimetres ? "cm" : "inches";
    // The proposals describe the score as it stands: bars and line distance from the current line,
    // the indent from the part's first system, and the staff distances from the current staff.
    if (const CSystemLayout* line = GetCurrentLine()) {
        values.barsPerLine = line->GetSystemCount();
        if (const CSystem* lineStart = line->GetFirstSystem())
            values.betweenLines = PageUnitsToLength(lineStart->GetSpacingParam(0), centimetres);
    }
    if (const CSystem* first = part->GetSystemManager() ? part->GetSystemManager()->GetFirstSystem() : nullptr)
        values.firstIndent = PageUnitsToLength(first->GetLeftInset(), centimetres);
    if (const CStaffLayout* entry = GetCurrentStaff()) {
        values.overStaff = PageUnitsToLength(entry->GetSpaceAbove(), centimetres);
        values.belowStaff = PageUnitsToLength(entry->GetSpaceBelow(), centimetres);
    }
    // Width and height are maximised separately over all pages of the score. Pages of 100 x 200
    // and 150 x 120 give 150 x 200, a size no single page needs to have.
    std::int32_t widest = 0;
    std::int32_t tallest = 0;
    for (int index = 0; index < m_score.GetPageCount(); ++index)
        if (const CScorePage* page = m_score.GetPageAt(index)) {
            widest = std::max(widest, page->GetWidth());
            tallest = std::max(tallest, page->GetHeight());
        }
    values.optimalScale = ProposedScale(widest, tallest);
    if (!dialogs->FormatScore(values))
        return false;
    values.HoldToRanges();
    // The unit flag read before the dialog goes to the worker, so lengths are converted back in
    // the unit they were shown in.
    const bool done =
        RunBusy(*dialogs, m_score, [&](CProgressTask& task) { return FormatWorker(task, values, centimetres, *part); });
    AfterScoreCommand();
    return done;
}

bool CScoreEditor::FormatWorker(CProgressTask& task, const CFormatScoreValues& values, bool centimetres, CPart& part) {
    task.PushStage(kFormatStages);
    m_recorder.Begin(kUndoFormatScore);
    if (values.setupIndents != 0)
        part.SetFirstLineIndent(&m_recorder, LengthToPageUnits(values.firstIndent, centimetres));
    task.Step();
    // The system range is inclusive and counts from 0, so a part with 12 systems passes 0 and 11.
    if (values.setMeasures != 0 && part.GetSystemManager() != nullptr)
        part.SetMeasuresPerLine(&m_recorder, 0, part.GetSystemManager()->GetSystemCount() - 1, values.barsPerLine);
    task.Step();
    if (values.setupSpacing != 0)
        part.SetStaffGeometryAll(&m_recorder, LengthToPageUnits(values.betweenLines, centimetres),
                                 LengthToPageUnits(values.overStaff, centimetres),
                                 LengthToPageUnits(values.belowStaff, centimetres));
    task.Step();
    // A scale of 100 percent would change nothing and is skipped; smaller values are held at
    // kMinScale.
    if (values.scaleScore != 0 && values.scale != 100)
        part.ScaleAll(&m_recorder, std::max(values.scale, CFormatScoreValues::kMinScale));
    task.Step();
    if (values.applyPunctuation != 0)
        part.RespaceAll(&m_recorder);
    task.Step();
    // The score is laid out by hand from now on, no longer as it was scanned.
    if (m_score.GetParam(0))
        m_score.SetParamWithUndo(&m_recorder, 0, false);
    task.PopStage();
    return m_recorder.End();
}

// Returns true when the command is finished, which includes Cancel and the case where it could not
// start. Only Apply returns false.
bool CScoreEditor::RunPageSetup(bool automatic) {
    IScoreCommandDialogs* dialogs = ScoreCommandDialogs();
    CPart* part = ResyncAndGetCurrent();
    if (dialogs == nullptr || part == nullptr)
        return true;
    // The dialog works on this copy, so Cancel leaves the part's templates untouched.
    CPageTemplateList templates = part->GetPageTemplates();
    bool allParts = false;
    const int result = dialogs->PageSetup(templates, m_score.GetPartCount(), allParts, automatic);
    if (result != kPageSetupOk && result != kPageSetupApply)
        return true;
    // Opened before the worker runs and closed after the parameter change below, so that one undo
    // takes back both.
    m_recorder.Begin(kUndoPageSettings);
    RunBusy(*dialogs, m_score, [&](CProgressTask& task) { return PageSetupWorker(task, templates, allParts, *part); });
    // The score is laid out by hand from now on, no longer as it was scanned.
    if (m_score.GetParam(0))
        m_score.SetParamWithUndo(&m_recorder, 0, false);
    m_recorder.End();
    // The whole score is paginated here, not just the current part, because the templates may have
    // gone to all parts.
    m_score.Repaginate();
    ResyncIfNeeded();
    return result != kPageSetupApply;
}

bool CScoreEditor::PageSetupWorker(CProgressTask& task, const CPageTemplateList& templates, bool allParts,
                                   CPart& part) {
    task.PushStage(1);
    bool done = true;
    // The preference for keeping the bar widths is read only when all parts are changed; a score
    // without document properties counts as not having it set. A single part takes the templates
    // directly.
    if (allParts) {
        const IPropertiesOwner* document = m_score.GetDocumentProperties();
        const bool keepSpacing = document != nullptr && document->GetPrefBool(kPropMinimizeReformatting);
        done = m_score.ApplyPageTemplates(&m_recorder, templates, keepSpacing, nullptr);
    } else {
        done = part.SetPageTemplatesWithUndo(&m_recorder, templates);
    }
    task.Step();
    task.PopStage();
    return done;
}

bool CScoreEditor::ChooseDrumTrack() {
    IScoreCommandDialogs* dialogs = ScoreCommandDialogs();
    if (dialogs == nullptr)
        return false;
    // The dialog edits this copy; the score is changed only after it is confirmed.
    CDrumTrackList list = m_score.GetDrumTrack();
    std::vector<std::string> partNames;
    for (int index = 0; index < m_score.GetPartCount(); ++index) {
        // An entry that is not a CPart still gets an empty name, so that positions in the list
        // stay equal to part indices. The chosen position is used as a part index below.
        const auto* part = dynamic_cast<const CPart*>(m_score.GetPart(index));
        partNames.push_back(part != nullptr ? part->GetName() : std::string());
    }
    // Without a drum track part the first part is preselected.
    int chosen = m_score.GetDrumTrackPart() != nullptr ? m_score.GetPartIndex(m_score.GetDrumTrackPart()) : 0;
    if (!dialogs->DrumTrack(list, partNames, chosen))
        return false;
    m_recorder.Begin(kUndoChangeDrumTrack);
    SetDrumTrackWithUndo(m_score, &m_recorder, list, m_score.GetPart(chosen));
    return m_recorder.End();
}

}  // namespace corv
