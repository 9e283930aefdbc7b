// Stems between two staves: which stems are copied into the neighbouring stave's table, and which of the two
// copies leaves once both staves have searched their heads.

#include "recognition/notes/StemSharing.h"

#include "StemTestSupport.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/CStemTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace corv {
namespace {

// Two flat staves 80 pixels high, top lines at rows 100 and 300: the gap runs from row 180 to row 300.
struct TTwoStaves {
    TTwoStaves() {
        for (int k = 0; k < 2; ++k) {
            entries[k].samples[0].y[0] = k == 0 ? 100 : 300;
            entries[k].leftX = 0;
            CStaveParams& p = tables[k].Params();
            p.setUp = 1;
            p.entry = &entries[k];
            p.staveHeight = 80;
        }
    }
    std::vector<CStemTable*> Slots() { return {&tables[0], &tables[1], nullptr}; }
    TStaveEntry entries[2];
    CStemTable tables[2];
};

CLocStem Stem(int top, int bottom, int left = 500) {
    CLocStem stem;
    stem.Valid = 1;
    stem.StemRect = {left, top, left + 3, bottom};
    stem.BoundsRect = stem.StemRect;
    return stem;
}

TEST(StemSharingTest, StemsReachingFarIntoTheGapAreCopiedToTheNeighbour) {
    const struct {
        const char* name;
        int stave;
        int top, bottom;
        int copies;  // stems in the other table afterwards
    } cases[] = {
        {"up from the lower stave past the gap's middle", 1, 200, 260, 1},
        {"up from the lower stave, top exactly at the middle (240)", 1, 240, 330, 0},
        {"down from the upper stave past 30 percent of the gap, starting below its middle line", 0, 150, 220, 1},
        {"down from the upper stave, starting above its middle line", 0, 120, 220, 0},
        {"down from the upper stave, ending before 30 percent of the gap (216)", 0, 150, 216, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTwoStaves staves;
        CLocStem stem = Stem(c.top, c.bottom);
        staves.tables[c.stave].InsertAt(0, stem);
        ShareStems(staves.Slots());
        const CStemTable& other = staves.tables[1 - c.stave];
        ASSERT_EQ(other.Count(), c.copies);
        EXPECT_EQ(staves.tables[c.stave].Count(), 1);  // never shared back
        EXPECT_EQ(staves.tables[c.stave].GetStem(0).CrossStaffMark, c.copies);
        if (c.copies) {
            EXPECT_EQ(other.GetStem(0).CrossStaffMark, 1);
        }
    }
}

TEST(StemSharingTest, AStaveAloneSharesNothing) {
    TTwoStaves staves;
    staves.tables[0].InsertAt(0, Stem(150, 290));
    ShareStems({&staves.tables[0]});
    EXPECT_EQ(staves.tables[0].Count(), 1);
    EXPECT_EQ(staves.tables[0].GetStem(0).CrossStaffMark, 0);
}

TEST(StemSharingTest, OneCopyOfASharedStemLeavesByWhereItsHeadsAndBeamsLie) {
    const struct {
        const char* name;
        int headTop;  // heads 12 pixels tall on the stem from 190 to 296
        int lowerBeams, upperBeams;
        bool keptAbove;
    } cases[] = {
        {"heads in the gap's top quarter", 196, 0, 0, true},
        {"heads in the gap's bottom quarter", 266, 0, 0, false},
        {"heads above the gap's middle, no beams", 228, 0, 0, true},
        {"heads below the gap's middle, no beams", 236, 0, 0, false},
        {"heads below the middle, beamed in the stave above", 236, 0, 1, true},
        {"heads above the middle, beamed in the stave below", 228, 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTwoStaves staves;
        staves.tables[1].InsertAt(0, Stem(190, 296));
        ShareStems(staves.Slots());
        ASSERT_EQ(staves.tables[0].Count(), 1);
        for (int k = 0; k < 2; ++k) {
            CLocStem& s = staves.tables[k].GetStem(0);
            s.NotesRect = {488, c.headTop, 500, c.headTop + 12};
            s.BoundsRect = {488, 190, 503, 296};
            s.Ends[0].rightBeams = k == 0 ? c.upperBeams : c.lowerBeams;
        }
        EXPECT_EQ(ResolveSharedStems(staves.Slots()), 1);
        EXPECT_EQ(staves.tables[0].Count(), c.keptAbove ? 1 : 0);
        EXPECT_EQ(staves.tables[1].Count(), c.keptAbove ? 0 : 1);
    }
}

TEST(StemSharingTest, ABeamedStemInTheGapGoesWithTheHalfItsHeadsStandIn) {
    // A stem from 200 to 280, inside the gap (180 .. 300, middle 240), beamed at one end only with one beam 8
    // pixels thick, its head 12 pixels tall at the other end. Where the beam lies says only which way the stem
    // points; the note belongs to the stave on its head's half of the gap.
    const struct {
        const char* name;
        int headTop;
        int beamEnd;  // 0 top, 1 bottom
        bool keptAbove;
    } cases[] = {
        {"beamed up from just above the lower stave", 250, 0, false},
        {"beamed down from just below the upper stave", 212, 1, true},
        {"beamed up, the head just below the gap's middle", 240, 0, false},
        {"beamed down, the head just above the gap's middle", 228, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTwoStaves staves;
        staves.tables[1].InsertAt(0, Stem(200, 280));
        ShareStems(staves.Slots());
        ASSERT_EQ(staves.tables[0].Count(), 1);
        const int beamTop = c.beamEnd == 0 ? 200 : 272;
        for (CStemTable& table : staves.tables) {
            CLocStem& s = table.GetStem(0);
            s.NotesRect = {488, c.headTop, 500, c.headTop + 12};
            s.BoundsRect = {488, 200, 503, 280};
            s.Ends[c.beamEnd].rightBeams = 1;
            TBeamLine& line = s.BeamLines[c.beamEnd];
            line.found = 1;
            line.count = 1;
            line.thickness = 8;
            line.x0 = 500;
            line.x1 = 580;
            line.y0 = line.y1 = beamTop;
        }
        EXPECT_EQ(ResolveSharedStems(staves.Slots()), 1);
        EXPECT_EQ(staves.tables[0].Count(), c.keptAbove ? 1 : 0);
        EXPECT_EQ(staves.tables[1].Count(), c.keptAbove ? 0 : 1);
    }
}

TEST(StemSharingTest, AStemReachingIntoAStaveGoesToTheOneItReachesFartherInto) {
    TTwoStaves staves;
    staves.tables[0].InsertAt(0, Stem(150, 260));
    ShareStems(staves.Slots());
    ASSERT_EQ(staves.tables[1].Count(), 1);
    for (int k = 0; k < 2; ++k) {
        CLocStem& s = staves.tables[k].GetStem(0);
        s.NotesRect = {488, 248, 500, 260};  // heads near the lower stave, but the stem reaches 30 into the upper
        s.BoundsRect = {488, 150, 503, 260};
    }
    ResolveSharedStems(staves.Slots());
    EXPECT_EQ(staves.tables[0].Count(), 1);
    EXPECT_EQ(staves.tables[1].Count(), 0);
}

TEST(StemSharingTest, TheKeptCopyTakesTheHeadsOnlyTheOtherFound) {
    // A stem from the upper stave (lines 100 .. 180) down into the lower one (300 .. 380), heads 20 tall left of
    // it: A at 160 .. 180 (position 129 of the upper stave, 149 counted from the lower one), B at 310 .. 330
    // (134 of the lower stave, 114 counted from the upper one). The stem reaches 30 pixels into the upper stave;
    // how far it reaches into the lower one decides which copy stays.
    const test::TDrawnHead a{129, 160};
    const test::TDrawnHead b{134, 310};
    const struct {
        const char* name;
        int bottom;
        std::vector<test::TDrawnHead> upperHeads, lowerHeads;
        bool keptAbove;
        std::vector<int> positions;  // of the kept copy, top first
    } cases[] = {
        {"each copy found its own stave's head, kept below", 340, {a}, {b}, false, {149, 134}},
        {"each copy found its own stave's head, kept above", 325, {a}, {b}, true, {129, 114}},
        {"a head both copies found is not doubled", 340, {a, {114, 310}}, {{149, 160}, b}, false, {149, 134}},
        {"the leaving copy found nothing", 340, {}, {b}, false, {134}},
        {"a head on the kept side that the kept stave dropped stays dropped",
         340,
         {a, {112, 330}},
         {b},
         false,
         {149, 134}},
        {"kept above, the lower copy's extra head in the upper stave stays out", 325, {}, {{149, 160}, b}, true, {114}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTwoStaves staves;
        staves.tables[0].InsertAt(0, test::DrawnStem(500, 150, c.bottom, c.upperHeads));
        staves.tables[1].InsertAt(0, test::DrawnStem(500, 150, c.bottom, c.lowerHeads));
        for (CStemTable& table : staves.tables)
            table.GetStem(0).CrossStaffMark = 1;
        EXPECT_EQ(ResolveSharedStems(staves.Slots()), 1);
        CStemTable& kept = staves.tables[c.keptAbove ? 0 : 1];
        ASSERT_EQ(kept.Count(), 1);
        EXPECT_EQ(staves.tables[c.keptAbove ? 1 : 0].Count(), 0);
        const CLocStem& stem = kept.GetStem(0);
        EXPECT_EQ(test::Positions(stem), c.positions);
        EXPECT_EQ(stem.StemRect.top, 150);
        EXPECT_EQ(stem.StemRect.bottom, c.bottom);
    }
}

TEST(StemSharingTest, ALowerStemLyingOnAStemAboveLeavesOnceTheCopiesHaveSettled) {
    // The upper stave's stem: down from 150 to 240, its head at 228 .. 240 left of it.
    const TRect32 upperStem{500, 150, 503, 240};
    const TRect32 upperHeads{488, 228, 500, 240};
    const struct {
        const char* name;
        TRect32 stem;
        TRect32 heads;
        int removed;
    } cases[] = {
        {"heads on the upper heads", {500, 232, 503, 330}, {488, 232, 500, 244}, 1},
        {"heads on the upper stem", {507, 200, 510, 320}, {495, 200, 507, 212}, 1},
        {"stem through the upper heads", {492, 220, 495, 320}, {480, 308, 492, 320}, 1},
        {"a note of its own beside them", {600, 232, 603, 330}, {588, 318, 600, 330}, 0},
        {"no heads, stem beside the upper stem", {510, 232, 513, 330}, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTwoStaves staves;
        CLocStem upper = Stem(upperStem.top, upperStem.bottom, upperStem.left);
        upper.NotesRect = upperHeads;
        staves.tables[0].InsertAt(0, upper);
        CLocStem lower = Stem(c.stem.top, c.stem.bottom, c.stem.left);
        lower.NotesRect = c.heads;
        staves.tables[1].InsertAt(0, lower);
        EXPECT_EQ(ResolveSharedStems(staves.Slots()), c.removed);
        EXPECT_EQ(staves.tables[0].Count(), 1);
        EXPECT_EQ(staves.tables[1].Count(), 1 - c.removed);
    }
}

}  // namespace
}  // namespace corv
