// The stem table and the head table of a stem: slot bounds, the descending order of left edges, the capacity
// that leaves one slot free, the fermata query over the stems in use, and the head operations' ordering, removal
// and dot tally.

#include "recognition/notes/CStemTable.h"

#include "TestPages.h"
#include "recognition/driver/CLocExc.h"
#include "recognition/notes/Articulations.h"
#include "recognition/notes/CStemFinder.h"

#include <gtest/gtest.h>

#include <vector>

namespace corv {
namespace {

// Builds stems from little more than a left edge, puts them into a fresh table or hangs heads on a
// single stem, and reads back what the operations left. Two limits run through the table tests:
// insertion by index can fill 256 slots, while sorted insertion and the finder's candidates stop
// at 255 stems. Slots past the count can still be read and written, so a slot that exists is told
// apart from a stem in use. After several refusals the table is read again, to show what the
// refused call left behind.
CLocStem StemAt(int left, int top = 100) {
    CLocStem stem;
    stem.StemRect = {left, top, left + 3, top + 80};
    stem.BoundsRect = stem.StemRect;
    return stem;
}

std::vector<int> Lefts(const CStemTable& table) {
    std::vector<int> lefts;
    for (int i = 0; i < table.Count(); ++i)
        lefts.push_back(table.GetStem(i).StemRect.left);
    return lefts;
}

TEST(CStemTableTest, SlotsAreReachableUpTo255AndRefusedBeyond) {
    CStemTable table;
    // The table is empty here, so index 255 is bounded by the slots and not by the count, and the
    // slot shows the defaults of an unused stem.
    EXPECT_EQ(table.GetStem(255).NoteCount, 0);
    EXPECT_EQ(table.GetStem(255).HasFilledHead, 1);
    try {
        table.GetStem(256);
        FAIL() << "slot 256 was given";
    } catch (const CLocExc_BadNumStem& e) {
        EXPECT_EQ(e.value, 256);
    }
    EXPECT_THROW(table.GetStem(-1), CLocExc_BadNumStem);
}

TEST(CStemTableTest, InsertAtAcceptsUpToTheCountAndStoresThe256thStemOnlyThere) {
    CStemTable table;
    table.InsertAt(0, StemAt(10));
    // Insertion by index does not sort: the loop below puts left edge 998 at index 2, right behind
    // this 5.
    table.InsertAt(1, StemAt(5));
    // The count is 2, so index 2 would append, while index 3 would leave a gap.
    EXPECT_THROW(table.InsertAt(3, StemAt(1)), CLocExc_BadNumStem);
    EXPECT_THROW(table.InsertAt(-1, StemAt(1)), CLocExc_BadNumStem);
    // The count is read once, as the start value 2; indices 2 to 254 add 253 stems.
    for (int i = table.Count(); i < 255; ++i)
        table.InsertAt(i, StemAt(1000 - i));
    ASSERT_EQ(table.Count(), 255);
    table.InsertAt(255, StemAt(1));
    EXPECT_EQ(table.Count(), 256);
    // Both indices lie within the count of 256, so it is the full table that refuses them.
    EXPECT_THROW(table.InsertAt(255, StemAt(1)), CLocExc_BadNumStem);
    EXPECT_THROW(table.InsertAt(0, StemAt(1)), CLocExc_BadNumStem);
}

TEST(CStemTableTest, InsertSortedKeepsDescendingLeftEdgesAndStopsAt255) {
    CStemTable table;
    for (int left : {50, 80, 80, 20}) {
        // The second 80 arrives when the table holds 50 and 80. It gets top 300, so that the two
        // equal keys can be told apart afterwards.
        CLocStem stem = StemAt(left, left == 80 && table.Count() == 2 ? 300 : 100);
        table.InsertSorted(stem);
        // This reads the stem that was passed in, not the slot in the table.
        EXPECT_EQ(stem.CrossStaffMark, 1);
    }
    EXPECT_EQ(Lefts(table), (std::vector<int>{80, 80, 50, 20}));
    EXPECT_EQ(table.GetStem(0).StemRect.top, 100) << "equal keys keep their order";
    EXPECT_EQ(table.GetStem(1).StemRect.top, 300);
    while (table.Count() < 255) {
        CLocStem stem = StemAt(10);
        table.InsertSorted(stem);
    }
    // Left edge 2000 would sort to the front. Slot 0 still showing 80 proves that the stem was
    // dropped without an exception and pushed no other stem out.
    CLocStem extra = StemAt(2000);
    table.InsertSorted(extra);
    EXPECT_EQ(table.Count(), 255);
    EXPECT_EQ(table.GetStem(0).StemRect.left, 80);
}

TEST(CStemTableTest, RemoveAtShortensAndResetsTheFreedSlot) {
    CStemTable table;
    for (int left : {30, 20, 10})
        table.InsertAt(table.Count(), StemAt(left));
    table.RemoveAt(2);
    EXPECT_EQ(Lefts(table), (std::vector<int>{30, 20}));
    EXPECT_EQ(table.GetStem(2).StemRect.left, 0);
    // The count is now 2, so index 2 is refused for removal although the slot itself could be read
    // just above.
    EXPECT_THROW(table.RemoveAt(2), CLocExc_BadNumStem);
    table.RemoveAt(0);
    EXPECT_EQ(Lefts(table), (std::vector<int>{20}));
}

TEST(CStemTableTest, StaveCandidatesNeedParametersAndStopAtTheFillLimit) {
    const test::CTestBitmap page(400, 400);
    const CRleImage image = test::BuildImage(page);
    CStemFinder finder(image);
    finder.SetSpacing(20, 10);
    for (int k = 0; k < 3; ++k)
        finder.AddCandidate({static_cast<std::int16_t>(300 - 40 * k), 10, static_cast<std::int16_t>(303 - 40 * k), 90});
    CStemTable table;
    // The parameters are checked before a candidate is taken, so the table stays empty.
    EXPECT_THROW(table.AddStaveCandidates(finder, image), CLocExc_BadStaveParams);
    EXPECT_EQ(table.Count(), 0);

    table.Params().setUp = 1;
    for (int i = 0; i < 253; ++i)
        table.InsertAt(i, StemAt(1000));
    // With 254 stems there is room for exactly one more below the limit of 255.
    table.InsertAt(253, StemAt(999));
    ASSERT_EQ(table.Count(), 254);
    // The first of the three candidates goes in and the second finds no room. The exception does
    // not undo the first, which stays in slot 254 behind the larger left edges 1000 and 999.
    EXPECT_THROW(table.AddStaveCandidates(finder, image), CLocExc_NoEmptyStem);
    EXPECT_EQ(table.Count(), 255);
    EXPECT_EQ(table.GetStem(254).StemRect.left, 300);
    EXPECT_EQ(table.GetStem(254).BoundsRect.bottom, 90);
}

TEST(CStemTableTest, EmptyCandidatesAreSkipped) {
    const test::CTestBitmap page(400, 400);
    const CRleImage image = test::BuildImage(page);
    CStemFinder finder(image);
    finder.AddCandidate({200, 10, 200, 90});  // no width
    finder.AddCandidate({100, 10, 103, 90});
    CStemTable table;
    table.Params().setUp = 1;
    table.AddStaveCandidates(finder, image);
    // The candidate from 200 to 200 is passed over without an exception, and the one after it is
    // still taken.
    EXPECT_EQ(Lefts(table), (std::vector<int>{100}));
}

TEST(CLocStemTest, HeadEntriesStopAt15AndRemovalChecksItsIndex) {
    CLocStem stem;
    EXPECT_NO_THROW(stem.GetNote(15));
    try {
        stem.GetNote(16);
        FAIL() << "entry 16 was given";
    } catch (const CLocExc_BadNumNote& e) {
        EXPECT_EQ(e.value, 16);
    }
    stem.AppendNote(130, {10, 10, 20, 18});
    EXPECT_EQ(stem.HeadAdded, 1);
    EXPECT_EQ(stem.Valid, 1);
    // NoteCount is one past the last head. Reading may reach unused entries, but removal accepts
    // only heads in use.
    EXPECT_THROW(stem.RemoveNote(stem.NoteCount), CLocExc_BadNumNote);
}

TEST(CLocStemTest, OrderPutsHeadsTopFirstAndTheRightOneFirstAtOnePosition) {
    CLocStem stem;
    stem.StemRect = {50, 0, 53, 200};
    const struct {
        int position;
        int onLeft;
    } heads[] = {{134, 1}, {130, 1}, {136, 0}, {130, 0}};
    // The heads share one rectangle, so the order can come only from position and side. The side
    // is set on the entry just appended, before sorting.
    for (const auto& h : heads) {
        stem.AppendNote(h.position, {0, 0, 10, 10});
        stem.GetNote(stem.NoteCount - 1).onLeft = h.onLeft;
    }
    stem.SortNoteHeads();
    EXPECT_EQ(stem.LeftCount, 2);
    EXPECT_EQ(stem.RightCount, 2);
    std::vector<int> order;
    for (int k = 0; k < stem.NoteCount; ++k)
        order.push_back(stem.NoteOrderAt(k));
    // Larger positions come first: entry 2 at 136, entry 0 at 134, then the two at 130, where
    // entry 3 on the right precedes entry 1 on the left.
    EXPECT_EQ(order, (std::vector<int>{2, 0, 3, 1}));
    // Asking one past the last head gives -1 here, not an exception as GetNote does for a bad
    // index.
    EXPECT_EQ(stem.NoteOrderAt(4), -1);

    const int before = stem.NoteOrderAt(0);
    // The removal works on a copy, and the last check shows that the original's order is not
    // shared with it.
    CLocStem rightOnly = stem;
    rightOnly.RemoveSide(0);
    EXPECT_EQ(rightOnly.NoteCount, 2);
    EXPECT_EQ(rightOnly.LeftCount, 0);
    rightOnly.RemoveSide(0);  // no left heads: nothing changes
    EXPECT_EQ(rightOnly.NoteCount, 2);
    EXPECT_EQ(stem.NoteOrderAt(0), before);
}

TEST(CLocStemTest, DotTallyGoesToTheMajorityAndTiesToFewerDots) {
    const struct {
        const char* name;
        std::vector<int> dots;
        int expected;
    } cases[] = {
        {"one plain, one dotted", {0, 1}, 0},
        {"two dotted, one plain", {1, 1, 0}, 1},
        {"double dotted chord", {2, 2}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLocStem stem;
        stem.StemRect = {50, 0, 53, 100};
        for (std::size_t i = 0; i < c.dots.size(); ++i) {
            stem.AppendNote(130 + 2 * static_cast<int>(i), {40, 10, 50, 18});
            TStemNote& n = stem.GetNote(static_cast<int>(i));
            n.dotCount = c.dots[i];
            // The right edge grows with the dot count, 72 for one dot and 80 for two, so DotsRight
            // shows which heads' dots the tally took.
            n.dots = {60, 12, 64 + 8 * c.dots[i], 16};
        }
        stem.ComputeNoteRects();
        stem.TallyDots();
        EXPECT_EQ(stem.DotCount, c.expected);
        if (c.expected > 0) {
            EXPECT_EQ(stem.DotsRight, 64 + 8 * c.expected);
        }
    }
}

TEST(CStemTableTest, TheTableAnswersForAFermataOfAStemInUse) {
    CStemTable table;
    CLocStem plain = StemAt(300);
    CLocStem held = StemAt(110, 60);
    held.MarkFlags = kMarkFermataAbove | kMarkStaccatoAbove;
    // Widened by half its size on each side, this 20 by 10 rectangle reaches from 90 to 130 across
    // and from 15 to 35 down. A right edge of 129 is therefore contained and 131 is not.
    held.SetMarkRect(2, {100, 20, 120, 30});
    held.SetMarkRect(10, {400, 20, 410, 30});
    table.InsertAt(0, plain);
    table.InsertAt(1, held);
    // A slot past the count holds a fermata too, but no stem in use.
    table.GetStem(2).MarkFlags = kMarkFermataBelow;
    // The count is 2, so this writes to a slot behind the stems in use. The last case lies inside
    // this rectangle and must still be refused.
    table.GetStem(2).SetMarkRect(3, {400, 200, 420, 210});

    const struct {
        const char* name;
        TRect32 rect;
        bool contained;
    } cases[] = {
        {"the fermata's dot", {108, 26, 112, 30}, true},
        {"the arc widened by half its size", {90, 15, 129, 34}, true},
        {"reaching beyond the widened arc", {90, 15, 131, 34}, false},
        {"the staccato of the same stem", {400, 20, 410, 30}, false},
        {"the fermata of a slot not in use", {405, 202, 415, 208}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(table.HasMarkContaining(c.rect), c.contained);
    }
    EXPECT_FALSE(CStemTable().HasMarkContaining({108, 26, 112, 30}));
}

}  // namespace
}  // namespace corv
