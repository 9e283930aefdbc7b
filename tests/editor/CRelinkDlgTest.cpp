// The Part Linking dialog on laid-out scores without windows: the count rule and its messages, moving a line's
// bars to the ticked staves for this line or onward, merging lines, and the boxes following the list.

#include <gtest/gtest.h>

#include <functional>

#include "base/CMultiOperation.h"
#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "base/StringTable.h"
#include "editor/CRelinkDlg.h"
#include "editor/EditorScore.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/ScoreGridInvariants.h"

namespace corv::test {
namespace {

const CDialogUnits kUnits(6, 16);

// Collects the texts the dialog would show. Tests compare the whole list, so a message shown twice
// fails as well as a wrong one.
class CKeptMessages : public ISetupDialogMessages {
public:
    void ShowText(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

// A part of four staves whose staves 3 and 4 are emptied and hidden from the first line on (every system with
// `toEnd`, else only the first line's).
struct TRelinkFixture {
    // `extra` adds to the score while it is being built, so its markings are there before staves
    // are hidden. Tests read their undo count after construction, which keeps the setup step out
    // of their sums.
    explicit TRelinkFixture(bool toEnd, int staves = 4, const std::function<void(CScoreBuilder&)>& extra = {})
        : s(1, staves, 60, 1, extra) {
        part = s.Editor().ResyncAndGetCurrent();
        COperationRecorder& recorder = s.Document().m_recorder;
        CSystemLayout* line = s.Score().GetPageAt(0)->GetLine(0);
        recorder.Begin(0);
        // Hiding applies to the four-staff score only. With another number of staves nothing is
        // cleared, and `toEnd` has no effect.
        for (int staff = 2; staff < 4 && staves == 4; ++staff)
            line->ClearStaffMeasures(&recorder, staff, toEnd);
        recorder.End();
        // Hiding staves changes what the lines hold, so the pages are laid out again and the
        // editor brought in step before a test asks for its current line.
        s.Score().Repaginate();
        s.Editor().EnsureInSync();
    }
    CSystemManager& Manager() { return *part->GetSystemManager(); }
    // Which staves show their bar in the system, as a string of 0 and 1.
    std::string Shown(int system) {
        // The first character is the top staff: "1100" means that the upper two of four staves
        // show their bar in this system.
        std::string shown;
        for (int i = 0; i < Manager().GetStaffCount(); ++i)
            shown += Manager().GetSystem(system)->GetMeasure(i)->IsShown() ? '1' : '0';
        return shown;
    }

    CEditorScore s;
    CPart* part = nullptr;
    CKeptMessages messages;
};

TEST(CRelinkDlgTest, TheTickedStavesMustMatchTheStavesTheLineShows) {
    struct TCase {
        const char* name;
        int box;
        bool tick;
        const char* message;
    };
    // The line shows two staves. Ticking a third makes three, one too many, and clearing one
    // leaves one, one too few; the message names the difference.
    const TCase cases[] = {
        {"a third staff ticked", 2, true, "You cannot change number of parts in system.\nPlease uncheck 1 part(s)."},
        {"one of the two cleared", 1, false, "You cannot change number of parts in system.\nPlease check 1 part(s)."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRelinkFixture f(false);
        const auto before = SavePartRecords(*f.part);
        CRelinkDlg dialog(&f.s.Editor(), nullptr, nullptr, &f.messages, kUnits);
        dialog.OnInitDialog();
        EXPECT_EQ(dialog.GetNeededCount(), 2);
        // The boxes start from what the line shows, here the upper two staves, and not from the
        // number of staves in the part.
        EXPECT_EQ(dialog.GetLinks(), (std::vector<int>{1, 1, 0, 0}));
        dialog.OnLinkBox(c.box, c.tick);
        EXPECT_TRUE(dialog.HasChangesPending());
        dialog.OnOK();
        // A refused OK keeps the dialog open with the ticks pending, and the score must not have
        // been touched before the check.
        EXPECT_FALSE(dialog.HasEnded());
        EXPECT_EQ(f.messages.texts, std::vector<std::string>{c.message});
        EXPECT_EQ(SavePartRecords(*f.part), before);
    }
}

TEST(CRelinkDlgTest, TickingOtherStavesMovesTheLinesBarsThereForTheLineOrOnward) {
    struct TCase {
        const char* name;
        int applyTo;
        bool laterSystemsMove;
    };
    const TCase cases[] = {
        {"System: only the line's systems", CRelinkDlg::kApplySystem, false},
        {"System +: on while the systems show as many staves", CRelinkDlg::kApplySystemPlus, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRelinkFixture f(true);
        COperationHistory& history = f.s.Document().m_history;
        const auto before = SavePartRecords(*f.part);
        const int undoBefore = history.GetUndoCount();
        const int lineSystems = f.s.Editor().GetCurrentLine()->GetSystemCount();
        const int last = f.Manager().GetSystemCount() - 1;
        // `lineSystems` is also the index of the first system after the line. The last system must
        // lie beyond it, so that the checks below look at two different later systems.
        ASSERT_GT(last, lineSystems);
        EXPECT_EQ(f.Shown(0), "1100");
        EXPECT_EQ(f.Shown(last), "1100");

        CRelinkDlg dialog(&f.s.Editor(), nullptr, nullptr, &f.messages, kUnits);
        dialog.OnInitDialog();
        dialog.SetApplyTo(c.applyTo);
        // The count passes through 1 and 0 before it is 2 again. That is allowed, because the rule
        // is applied on OK and not at each tick.
        dialog.OnLinkBox(0, false);
        dialog.OnLinkBox(1, false);
        dialog.OnLinkBox(2, true);
        dialog.OnLinkBox(3, true);
        dialog.OnOK();
        ASSERT_EQ(dialog.GetResult(), CDIZPrevNextDialog::kIdOk);
        EXPECT_TRUE(f.messages.texts.empty());
        for (int system = 0; system < lineSystems; ++system)
            EXPECT_EQ(f.Shown(system), "0011") << system;
        // The system right after the line and the last one show how far the move went: both stay
        // "1100" for System, and both become "0011" for System +.
        EXPECT_EQ(f.Shown(lineSystems), c.laterSystemsMove ? "0011" : "1100");
        EXPECT_EQ(f.Shown(last), c.laterSystemsMove ? "0011" : "1100");
        EXPECT_TRUE(CheckScoreGrid(*f.part).empty());
        ASSERT_EQ(history.GetUndoCount(), undoBefore + 1);
        EXPECT_EQ(history.GetCurrent()->GetUndoNameId(), kUndoRelinkParts);
        ASSERT_TRUE(history.Undo());
        EXPECT_EQ(SavePartRecords(*f.part), before);
    }
}

// A hairpin over bars that move to other staves: the markings are rebuilt inside the relink's step, the score
// stays whole, and undo gives the bytes back.
TEST(CRelinkDlgTest, MarkingsOverMovedBarsAreRebuiltWithinTheStep) {
    TRelinkFixture f(false, 4, [](CScoreBuilder& b) { b.Hairpin(0, 0, 0x1000, 3, 0x6000, 1); });
    COperationHistory& history = f.s.Document().m_history;
    const auto before = SavePartRecords(*f.part);
    const int undoBefore = history.GetUndoCount();
    // Makes sure that the hairpin exists on the top staff before its bars move; otherwise the test
    // would pass without any marking to rebuild.
    ASSERT_EQ(f.Manager().GetStaff(0)->GetSpanningData().size(), 1U);

    CRelinkDlg dialog(&f.s.Editor(), nullptr, nullptr, &f.messages, kUnits);
    dialog.OnInitDialog();
    for (int box = 0; box < 4; ++box)
        dialog.OnLinkBox(box, box >= 2);
    dialog.OnOK();
    ASSERT_EQ(dialog.GetResult(), CDIZPrevNextDialog::kIdOk);
    EXPECT_EQ(f.Shown(0), "0011");
    EXPECT_TRUE(CheckScoreGrid(*f.part).empty());
    // Rebuilding the markings must not add a step of its own, or a single undo would bring back
    // the bars without the hairpin.
    ASSERT_EQ(history.GetUndoCount(), undoBefore + 1);
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(SavePartRecords(*f.part), before);
    EXPECT_EQ(f.Manager().GetStaff(0)->GetSpanningData().size(), 1U);
}

TEST(CRelinkDlgTest, SystemPlusStopsAtTheFirstSystemShowingAnotherNumberOfStaves) {
    TRelinkFixture f(true);
    // The last line shows a third staff again.
    CScore& score = f.s.Score();
    CScorePage& lastPage = *score.GetPageAt(score.GetPageCount() - 1);
    CSystemLayout* lastLine = lastPage.GetLine(lastPage.GetLineCount() - 1);
    const int stop = f.Manager().IndexOfSystem(lastLine->GetFirstSystem());
    const int lineSystems = f.s.Editor().GetCurrentLine()->GetSystemCount();
    // The line that shows three staves must come after the current line, or there would be nothing
    // for System + to move before it stops.
    ASSERT_GT(stop, lineSystems - 1);
    COperationRecorder& recorder = f.s.Document().m_recorder;
    recorder.Begin(0);
    // Only the last line gets the third staff back, so its count of 3 differs from the 2 of the
    // systems before it. This is the condition that ends the move.
    lastLine->ShowStaffMeasures(&recorder, 2, false);
    recorder.End();
    score.Repaginate();
    f.s.Editor().EnsureInSync();
    ASSERT_EQ(f.Shown(stop), "1110");

    CRelinkDlg dialog(&f.s.Editor(), nullptr, nullptr, &f.messages, kUnits);
    dialog.OnInitDialog();
    dialog.SetApplyTo(CRelinkDlg::kApplySystemPlus);
    // Trading the first staff for the third keeps two ticks, so the count rule is met and "1100"
    // turns into "0110".
    dialog.OnLinkBox(0, false);
    dialog.OnLinkBox(2, true);
    dialog.OnOK();
    ASSERT_EQ(dialog.GetResult(), CDIZPrevNextDialog::kIdOk);
    // The stop includes the system with the other count: from `stop` on, the systems keep "1110",
    // while those before it have moved.
    for (int system = 0; system < f.Manager().GetSystemCount(); ++system)
        EXPECT_EQ(f.Shown(system), system < stop ? "0110" : "1110") << system;
}

TEST(CRelinkDlgTest, MergingLinesNeedsTheSameNumberOfSystems) {
    TRelinkFixture f(false, 2);
    CScoreEditor& editor = f.s.Editor();
    COperationHistory& history = f.s.Document().m_history;
    CRelinkDlg dialog(&editor, nullptr, nullptr, &f.messages, kUnits);
    dialog.OnInitDialog();
    dialog.SetMergeWith(true);
    // Walk to a line whose next line has another number of systems, and to one whose next has as many.
    int unequal = -1;
    const int lines = f.s.Score().GetPageAt(0)->GetLineCount();
    // Stops one line short because each line is compared with its successor. The first unequal
    // pair is kept, so the walk below has the least distance to go.
    for (int i = 0; i + 1 < lines; ++i) {
        const int here = f.s.Score().GetPageAt(0)->GetLine(i)->GetSystemCount();
        const int next = f.s.Score().GetPageAt(0)->GetLine(i + 1)->GetSystemCount();
        if (here != next && unequal < 0)
            unequal = i;
    }
    if (unequal < 0) {
        // Make one: a wider first system leaves its line one system fewer.
        CSystem* first = f.Manager().GetSystem(0);
        first->SetWidth(first->GetNominalWidth() * 3);
        f.s.Score().Repaginate();
        editor.EnsureInSync();
        const CScorePage& page = *f.s.Score().GetPageAt(0);
        ASSERT_NE(page.GetLine(0)->GetSystemCount(), page.GetLine(1)->GetSystemCount());
        unequal = 0;
    }
    // With merging on, the Next button joins lines instead of moving on. It is switched off for
    // the walk and on again at the chosen line.
    dialog.SetMergeWith(false);
    while (editor.GetCurrentLineIndex() < unequal)
        dialog.OnButton(CDIZPrevNextDialog::kNextSystem);
    dialog.SetMergeWith(true);
    // Taken after the walk and any widening, so the comparison covers the refused merge alone.
    const auto before = SavePartRecords(*f.part);
    const int undoBefore = history.GetUndoCount();
    dialog.OnButton(CDIZPrevNextDialog::kNextSystem);
    EXPECT_EQ(f.messages.texts, std::vector<std::string>{std::string(GetString(CSystemLayout::kMergeRefusedMessage))});
    // A refusal also keeps the editor where it was; moving on would leave the user at a line other
    // than the one the message is about.
    EXPECT_EQ(editor.GetCurrentLineIndex(), unequal);
    EXPECT_EQ(SavePartRecords(*f.part), before);
    EXPECT_EQ(history.GetUndoCount(), undoBefore);
}

// Leaves the first line of the first page showing the upper staff only and the second the lower only, as one
// step; the two lines must hold as many systems.
void ShowOneStaffPerLine(CEditorScore& s) {
    // The assertions here leave only this helper, not the test that calls it. Callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE to stop as well.
    CScorePage& page = *s.Score().GetPageAt(0);
    ASSERT_GE(page.GetLineCount(), 2);
    ASSERT_EQ(page.GetLine(0)->GetSystemCount(), page.GetLine(1)->GetSystemCount());
    COperationRecorder& recorder = s.Document().m_recorder;
    recorder.Begin(0);
    // The two lines show opposite staves, so no staff has bars showing in both and each pair of
    // systems can be joined into one with both staves.
    page.GetLine(0)->ClearStaffMeasures(&recorder, 1, false);
    page.GetLine(1)->ClearStaffMeasures(&recorder, 0, false);
    recorder.End();
    s.Score().Repaginate();
    s.Editor().EnsureInSync();
}

TEST(CRelinkDlgTest, AMergeIsOneUndoStep) {
    // Two lines of as many systems, the first showing the upper staff and the second the lower.
    CEditorScore s(1, 2, 58);
    CPart* part = s.Editor().ResyncAndGetCurrent();
    ASSERT_NO_FATAL_FAILURE(ShowOneStaffPerLine(s));
    COperationRecorder& recorder = s.Document().m_recorder;
    COperationHistory& history = s.Document().m_history;
    const auto before = SavePartRecords(*part);
    const int undoBefore = history.GetUndoCount();

    CKeptMessages messages;
    CRelinkDlg dialog(&s.Editor(), nullptr, nullptr, &messages, kUnits);
    dialog.OnInitDialog();
    dialog.SetMergeWith(true);
    // Next with merging on joins the first line with the second. As they hold equally many systems
    // and show different staves, no message is expected.
    dialog.OnButton(CDIZPrevNextDialog::kNextSystem);
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_TRUE(CheckScoreGrid(*part).empty());
    ASSERT_EQ(history.GetUndoCount(), undoBefore + 1);
    EXPECT_EQ(history.GetCurrent()->GetUndoNameId(), kUndoMergeSystems);
    EXPECT_NE(SavePartRecords(*part), before);
    // The merge must close its recording itself; a recorder left open would take later edits into
    // the same step.
    EXPECT_FALSE(recorder.IsRecording());
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(SavePartRecords(*part), before);
}

TEST(CRelinkDlgTest, AMergeWithThePreviousLineRefusedHalfWayLeavesNothing) {
    // As above, but the lower staff's last bar starts a key, which a merge cannot carry: every pair of systems
    // before it joins, then the last pair is refused.
    CEditorScore s(1, 2, 58, 1, [](CScoreBuilder& builder) { builder.Key(1, 57, 2, 0); });
    CPart* part = s.Editor().ResyncAndGetCurrent();
    ASSERT_NO_FATAL_FAILURE(ShowOneStaffPerLine(s));
    COperationRecorder& recorder = s.Document().m_recorder;
    COperationHistory& history = s.Document().m_history;

    CKeptMessages messages;
    CRelinkDlg dialog(&s.Editor(), nullptr, nullptr, &messages, kUnits);
    dialog.OnInitDialog();
    // Merging is still off, so this only moves to the second line, from which the merge goes
    // backwards.
    dialog.OnButton(CDIZPrevNextDialog::kNextSystem);
    ASSERT_EQ(s.Editor().GetCurrentLineIndex(), 1);
    const auto before = SavePartRecords(*part);
    const int undoBefore = history.GetUndoCount();
    dialog.SetMergeWith(true);
    dialog.OnButton(CDIZPrevNextDialog::kPrevSystem);
    // The pairs joined before the refusal must be rolled back too. Unchanged bytes show that no
    // half-merged line remains, and the equal count that the attempt left no empty undo step.
    EXPECT_EQ(history.GetUndoCount(), undoBefore);
    EXPECT_EQ(SavePartRecords(*part), before);
    EXPECT_FALSE(recorder.IsRecording());
    EXPECT_TRUE(CheckScoreGrid(*part).empty());
}

TEST(CRelinkDlgTest, MoreThanTenStavesShowTenBoxesThatFollowTheList) {
    TRelinkFixture f(false, 12);
    CRelinkDlg dialog(&f.s.Editor(), nullptr, nullptr, &f.messages, kUnits);
    dialog.OnInitDialog();
    ASSERT_EQ(dialog.GetLinks().size(), 12U);
    for (int j = 0; j < CRelinkDlg::kBoxCount; ++j)
        EXPECT_TRUE(dialog.IsBoxVisible(j)) << j;
    EXPECT_EQ(dialog.GetList().GetCount(), 12);
    // Setting the top row does not refresh the boxes here, so the test calls the scroll handler
    // itself. With top row 2, box j stands for staff index j + 2.
    dialog.GetList().SetTopIndex(2);
    dialog.OnListScroll();
    // Box 9 now shows staff 12.
    EXPECT_EQ(dialog.GetBoxState(9), dialog.GetLinks()[11]);
    // The box number has to be turned into a staff index before the link is changed: box 9 clears
    // link 11 and selects row 11. Used directly, 9 would clear the wrong staff.
    dialog.OnLinkBox(9, false);
    EXPECT_EQ(dialog.GetLinks()[11], 0);
    EXPECT_EQ(dialog.GetList().GetCurSel(), 11);
    // All twelve staves started ticked, including those without a box, so the count runs over the
    // links and not over the ten boxes.
    EXPECT_EQ(dialog.GetTickedCount(), 11);
}

}  // namespace
}  // namespace corv::test
