// The editor's score-wide commands through a scripted dialog: what each dialog is opened with, that Cancel
// changes nothing, that OK is one named undo step whose undo gives the part's bytes of before, and that the long
// ones keep the document busy while their worker runs.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/CMultiOperation.h"
#include "base/COperationHistory.h"
#include "editor/EditorScore.h"
#include "editor/IScoreCommandDialogs.h"
#include "layout/CPageTemplateList.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "properties/IPropertiesOwner.h"
#include "support/ScoreGridInvariants.h"

namespace corv::test {
namespace {

// The same id is used to set a bracketing and to ask whether its choice is the one checked.
constexpr int kCmdBracketingNone = 32951;
constexpr int kCmdBracketingBrace = 32952;
constexpr int kCmdBracketingGrandStaff = 32953;

// Preferences with the two ids these tests set: integer 48 picks the unit of the format dialog (1
// for cm, 0 for inches), and flag 530 reaches the unify dialog inverted, so true is shown there as
// a doNotLaunchAfterRecognition of 0.
class CPreferences : public IPropertiesOwner {
public:
    CPreferences() {
        NewPreferenceSet(false);
        AddInt(48, false, 0);
        AddBool(530, false, true);
    }
};

// Records what each dialog opened with and answers with the test's function (Cancel without one).
class CScriptedScoreDialogs : public IScoreCommandDialogs {
public:
    bool GoTo(CGotoValues& v) override { return Answer("go to", goTo, v); }
    bool ScoreHeader(CFirstPageValues& v) override { return Answer("header", header, v); }
    bool AddEmptyPages(TAddEmptyPagesValues& v) override { return Answer("add empty pages", addPages, v); }
    bool UnifyScore(CUnifyScoreValues& v) override { return Answer("unify", unify, v); }
    bool FormatScore(CFormatScoreValues& v) override { return Answer("format", format, v); }
    IPropertiesOwner& Preferences() override { return preferences; }
    CScoreEditor* OpenNewWindow() override {
        opened.push_back("new window");
        return newWindow;
    }
    int PageSetup(CPageTemplateList& templates, int parts, bool& all, bool automatic) override {
        opened.push_back(automatic ? "automatic page setup" : "page setup");
        // Without a script the result is 2, which the page setup test expects to change neither a
        // part nor the history.
        return pageSetup ? pageSetup(templates, parts, all) : 2;
    }
    bool DrumTrack(CDrumTrackList&, const std::vector<std::string>&, int&) override {
        opened.push_back("drum track");
        return false;
    }
    // Keeps the sequence of marks besides the latest state: a list of true, false shows that the
    // command raised the busy mark once and took it off again.
    void SetBusy(const CScore&, bool busy) override {
        busyMarks.push_back(busy);
        documentBusy = busy;
    }
    bool IsBusy(const CScore&) const override { return documentBusy; }

    // The values go to the script by reference, so one function can both check what the editor
    // filled in and write what a user would type. The name is logged before the script runs, so
    // cancelled dialogs are listed too.
    template <typename T>
    bool Answer(const std::string& name, const std::function<bool(T&)>& answer, T& values) {
        opened.push_back(name);
        return answer ? answer(values) : false;
    }

    CPreferences preferences;
    std::vector<std::string> opened;
    std::vector<bool> busyMarks;
    // Not owned: a test that sets it keeps that editor alive for as long as a command may ask for
    // a new window.
    CScoreEditor* newWindow = nullptr;
    std::function<bool(CGotoValues&)> goTo;
    std::function<bool(CFirstPageValues&)> header;
    std::function<bool(TAddEmptyPagesValues&)> addPages;
    std::function<bool(CUnifyScoreValues&)> unify;
    std::function<bool(CFormatScoreValues&)> format;
    std::function<int(CPageTemplateList&, int, bool&)> pageSetup;
    bool documentBusy = false;
};

// Two parts of two staves and twelve bars; each part has pages of its own.
class EditorScoreCommands : public ::testing::Test {
protected:
    // Has to stay declared before the editor reference, which is bound through it while the
    // fixture is constructed.
    CEditorScore s{2, 2, 12, 1};
    CScoreEditor& editor = s.Editor();
    CScriptedScoreDialogs dialogs;

    void SetUp() override { s.host.scoreCommandDialogs = &dialogs; }
    CPart& Part() { return s.builder.Part(0); }
    COperationHistory& History() { return s.Document().m_history; }

    // Cancel first (no step, the same bytes), then OK: one step named `undoName`, undone to the bytes of before.
    void CheckCancelThenOneStep(std::int32_t undoName, const std::function<bool()>& command,
                                const std::function<void(bool)>& answerOk) {
        const std::vector<std::uint8_t> before = SavePartRecords(Part());
        // answerOk sets the flag that the test's dialog script returns. The script writes its
        // values in both runs, so the Cancel run also shows that values typed before cancelling
        // are dropped.
        answerOk(false);
        EXPECT_FALSE(command());
        // The counts are absolute, so this helper needs an empty history: call it once in a test,
        // before other edits.
        EXPECT_EQ(History().GetUndoCount(), 0);
        EXPECT_EQ(SavePartRecords(Part()), before);
        answerOk(true);
        EXPECT_TRUE(command());
        ASSERT_EQ(History().GetUndoCount(), 1);
        EXPECT_EQ(History().GetCurrent()->GetUndoNameId(), undoName);
        // Without a real change here, the comparison after Undo would pass for a command that did
        // nothing.
        EXPECT_NE(SavePartRecords(Part()), before);
        EXPECT_EQ(CheckScoreGrid(Part()), std::vector<std::string>{});
        // The helper ends with the step undone but ready to redo, so a test that looks at the
        // command's result calls Redo first.
        ASSERT_TRUE(History().Undo());
        // The bytes of before were taken from a paginated score, so the score is paginated again
        // before they are compared.
        s.Score().Repaginate();
        EXPECT_EQ(SavePartRecords(Part()), before);
    }
};

TEST_F(EditorScoreCommands, FormatScoreShowsCentimetresToThreeDecimalsAndRunsItsWorkerWhileBusy) {
    dialogs.preferences.SetPrefInt(48, 1);
    CFormatScoreValues shown;
    bool ok = false;
    dialogs.format = [&](CFormatScoreValues& v) {
        // Copied before the script writes its own values, so it holds what the dialog was opened
        // with.
        shown = v;
        v.setMeasures = 1;
        v.barsPerLine = 1000;  // typed past the spin: held to 10
        return ok;
    };
    CheckCancelThenOneStep(
        44166, [&] { return editor.FormatScore(); }, [&](bool answer) { ok = answer; });
    EXPECT_EQ(shown.unit, "cm");
    const CSystem* first = Part().GetSystemManager()->GetFirstSystem();
    // Rounding to thousandths of a centimetre: an inset of 9144 units, one inch, gives 2540 after
    // the division and so 2.54.
    EXPECT_DOUBLE_EQ(shown.firstIndent, std::round(first->GetLeftInset() / 3.6) / 1000);
    // Only the OK ran the worker, with the document busy around it.
    EXPECT_EQ(dialogs.busyMarks, (std::vector<bool>{true, false}));

    // The script still answers OK, so the call below formats the score again; the busy marks have
    // to be compared before it.
    dialogs.preferences.SetPrefInt(48, 0);
    editor.FormatScore();
    EXPECT_EQ(shown.unit, "inches");
    // The same inset of 9144 units gives 1000 after this division and so 1 inch.
    EXPECT_DOUBLE_EQ(shown.firstIndent, std::round(first->GetLeftInset() / 9.144) / 1000);
}

TEST_F(EditorScoreCommands, FormatScoreHoldsTheBarsPerLineToItsRange) {
    dialogs.format = [](CFormatScoreValues& v) {
        v.setMeasures = 1;
        v.barsPerLine = 1000;
        return true;
    };
    ASSERT_TRUE(editor.FormatScore());
    const CScorePage* page = s.Score().GetPageAt(0);
    ASSERT_NE(page, nullptr);
    // The part's twelve bars are enough to show the limit: with 1000 taken as typed, a line could
    // get more than ten of them.
    EXPECT_LE(page->GetLine(0)->GetSystemCount(), CFormatScoreValues::kMaxBars);
}

TEST_F(EditorScoreCommands, UnifySignaturesRunsWhileBusyAndKeepsTheLaunchPreferenceWhateverTheAnswer) {
    bool ok = false;
    dialogs.unify = [&](CUnifyScoreValues& v) {
        EXPECT_EQ(v.doNotLaunchAfterRecognition, 0);  // the preference is set
        v.doNotLaunchAfterRecognition = 1;
        v.timeSignatures = 1;
        return ok;
    };
    EXPECT_FALSE(editor.UnifySignatures());
    // The script ticked the box and then cancelled, yet the preference has changed: it is stored
    // apart from the answer, while the worker, as the empty busy marks show, did not run.
    EXPECT_FALSE(dialogs.preferences.GetPrefBool(530));
    EXPECT_TRUE(dialogs.busyMarks.empty());
    // Set back because the script expects to open with the box clear, and so that the check after
    // OK cannot pass on what the cancelled run stored.
    dialogs.preferences.SetPrefBool(530, true);
    ok = true;
    EXPECT_TRUE(editor.UnifySignatures());
    EXPECT_FALSE(dialogs.preferences.GetPrefBool(530));
    EXPECT_EQ(dialogs.busyMarks, (std::vector<bool>{true, false}));
}

TEST_F(EditorScoreCommands, AddEmptyPagesHoldsTypedNumbersToTheSpinsRanges) {
    bool ok = false;
    TAddEmptyPagesValues shown;
    dialogs.addPages = [&](TAddEmptyPagesValues& v) {
        shown = v;
        v.linesPerPage = 2;
        v.barsPerLine = 50;  // past the spin: held to 10
        return ok;
    };
    const int systems = Part().GetSystemManager()->GetSystemCount();
    CheckCancelThenOneStep(
        44165, [&] { return editor.AddEmptyPages(); }, [&](bool answer) { ok = answer; });
    // The dialog starts from the line count of the current page and the bar count of the current
    // line. Both can be read here because the helper has undone the new pages.
    EXPECT_EQ(shown.linesPerPage, editor.GetCurrentPage()->GetLineCount());
    EXPECT_EQ(shown.barsPerLine, editor.GetCurrentLine()->GetSystemCount());
    ASSERT_TRUE(History().Redo());
    // Two lines of the held 10 bars add 20 systems, so twelve become 32; the typed 50 would have
    // made 112.
    EXPECT_EQ(Part().GetSystemManager()->GetSystemCount(), systems + 2 * TAddEmptyPagesValues::kMaxBars);
}

TEST_F(EditorScoreCommands, TheScoreHeaderIsOneStepChangeHeader) {
    bool ok = false;
    dialogs.header = [&](CFirstPageValues& v) {
        v.texts[CFirstPageValues::kTitle] = "Nocturne";
        v.texts[CFirstPageValues::kComposer] = "Someone";
        v.shown[CFirstPageValues::kTitle] = 1;
        // Relative to the height the dialog opened with, so the style differs from before whatever
        // that height was.
        v.titleStyle.lfHeight += 20;
        return ok;
    };
    CheckCancelThenOneStep(
        44103, [&] { return editor.EditScoreHeader(); }, [&](bool answer) { ok = answer; });
    ASSERT_TRUE(History().Redo());
    EXPECT_EQ(s.Score().GetTitle(), "Nocturne");
    EXPECT_EQ(s.Score().GetComposer(), "Someone");
    EXPECT_NE(Part().GetParam(0), 0);
}

TEST_F(EditorScoreCommands, BracketingChecksFollowTheCurrentStaffsFlags) {
    struct TCase {
        int command;
        std::vector<bool> checked;  // None, Brace, Grand Staff
    };
    // The cases build on one another, as nothing is undone between them: None comes last so that
    // it has a bracketing to take off.
    const TCase cases[] = {
        {kCmdBracketingBrace, {false, true, false}},
        {kCmdBracketingGrandStaff, {false, false, true}},
        {kCmdBracketingNone, {true, false, false}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_TRUE(editor.SetBracketing(c.command));
        EXPECT_EQ(CheckScoreGrid(Part()), std::vector<std::string>{});
        const std::vector<bool> checked{editor.GetBracketing(kCmdBracketingNone),
                                        editor.GetBracketing(kCmdBracketingBrace),
                                        editor.GetBracketing(kCmdBracketingGrandStaff)};
        EXPECT_EQ(checked, c.checked);
    }
}

TEST_F(EditorScoreCommands, GoToMovesThisEditorOrTheNewWindowsToTheTarget) {
    CRecordingEditorHost otherHost;
    // Shares the score and the recorder with the first editor but has its own host and current
    // page, so the two can be told apart after a move.
    CScoreEditor other(s.Score(), s.Document().m_recorder, otherHost);
    other.SetZoom(100);
    dialogs.newWindow = &other;
    ASSERT_GT(s.Score().GetPageCount(), 1);
    bool newView = false;
    dialogs.goTo = [&](CGotoValues& v) {
        // The dialog counts pages from 1 through the whole score, while the editor's list index
        // counts from 0: page 2 is index 1.
        EXPECT_EQ(v.Range(CGotoValues::kPage).maximum, s.Score().GetPageCount());
        EXPECT_EQ(v.Range(CGotoValues::kPage).value, 1);
        v.Ok(CGotoValues::kPage, 2, newView);
        return true;
    };
    ASSERT_TRUE(editor.GoTo());
    EXPECT_EQ(editor.GetCurrentPageListIndex(), 1);
    EXPECT_EQ(dialogs.opened, (std::vector<std::string>{"go to"}));

    // Back to the first page, since the script expects to open on page 1 and the check below needs
    // this editor to stay at index 0 while the other one moves.
    editor.GoToLocation(CGotoValues::kPage, 1);
    newView = true;
    ASSERT_TRUE(editor.GoTo());
    EXPECT_EQ(dialogs.opened, (std::vector<std::string>{"go to", "go to", "new window"}));
    EXPECT_EQ(editor.GetCurrentPageListIndex(), 0);
    EXPECT_EQ(other.GetCurrentPageListIndex(), 1);
}

TEST_F(EditorScoreCommands, PageSetupGivesTheTemplatesToThePartOrEveryPartInOneStepWhileBusy) {
    CPart& second = s.builder.Part(1);
    const std::int32_t orientation = Part().GetPageTemplates().GetOrientation();
    // The orientation the part does not have, so that templates which reach a part show up as a
    // change.
    const std::int32_t turned = orientation == 1 ? 2 : 1;
    struct TCase {
        int result;
        bool allParts;
        // What RunPageSetup returns: it tells whether the dialog is finished, not whether
        // something changed, so result 2 gives true as well.
        bool answer;
        std::vector<std::int32_t> orientations;  // of both parts after
    };
    const TCase cases[] = {
        {2, false, true, {orientation, orientation}},
        {1, false, true, {turned, orientation}},
        {20900, true, false, {turned, turned}},  // Apply: the dialog stays open
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.result);
        const std::vector<std::uint8_t> before = SavePartRecords(Part());
        const int steps = History().GetUndoCount();
        dialogs.busyMarks.clear();
        dialogs.pageSetup = [&](CPageTemplateList& templates, int parts, bool& all) {
            EXPECT_EQ(parts, 2);
            // Turned in the case of result 2 too, which shows that edits made in the dialog stay
            // out of the parts until it is accepted.
            templates.SetPaper(templates.GetPaperKind(), turned);
            all = c.allParts;
            return c.result;
        };
        EXPECT_EQ(editor.RunPageSetup(false), c.answer);
        EXPECT_EQ((std::vector<std::int32_t>{Part().GetPageTemplates().GetOrientation(),
                                             second.GetPageTemplates().GetOrientation()}),
                  c.orientations);
        // No step was added, so there is nothing for the undo and redo below to work on.
        if (c.result == 2) {
            EXPECT_EQ(History().GetUndoCount(), steps);
            EXPECT_TRUE(dialogs.busyMarks.empty());
            continue;
        }
        ASSERT_EQ(History().GetUndoCount(), steps + 1);
        EXPECT_EQ(History().GetCurrent()->GetUndoNameId(), 44135);
        EXPECT_EQ(dialogs.busyMarks, (std::vector<bool>{true, false}));
        ASSERT_TRUE(History().Undo());
        s.Score().Repaginate();
        EXPECT_EQ(SavePartRecords(Part()), before);
        // Leaves the step in force for the next case: the last one starts with the first part
        // already turned and one step in the history, and has to turn the second part with one
        // more.
        ASSERT_TRUE(History().Redo());
    }
}

}  // namespace
}  // namespace corv::test
