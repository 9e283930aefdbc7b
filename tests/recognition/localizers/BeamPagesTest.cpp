// One beam record of the page on its own: the stem references under the stave rule, their order, the beam's
// majority stave and side, the line operations, the join of two pieces, and whether a stem meets the line.

#include "TestPages.h"
#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/localizers/CLocMgrBeam.h"

#include <gtest/gtest.h>

#include <vector>

namespace corv {
namespace {

using test::CTestBitmap;

std::vector<int> Staves(const CLocBeamPage& beam) {
    std::vector<int> out;
    for (int k = 0; k < beam.stemCount; ++k)
        out.push_back(beam.stems[static_cast<std::size_t>(k)].stave);
    return out;
}

TEST(BeamPagesTest, ReferencesAreAddedUpToThirtyTwoAndRemovedWithTheSlotReset) {
    CLocBeamPage beam;
    for (int k = 0; k < CLocBeamPage::kStems; ++k)
        EXPECT_EQ(beam.AddStemRef(0, k, 1), 1);
    EXPECT_EQ(beam.AddStemRef(0, 99, 1), 0);
    EXPECT_EQ(beam.stemCount, 32);
    EXPECT_THROW(beam.RemoveStemRef(32), CLocExc_BadNumStem);

    CLocBeamPage single;
    single.AddStemRef(2, 5, 1);
    EXPECT_EQ(single.HasStem(2, 5), 1);
    EXPECT_EQ(single.HasStemEnd(2, 5, 0), 0);
    single.RemoveStemRef(0);
    EXPECT_EQ(single.stemCount, 0);
    EXPECT_EQ(single.stems[0].stave, -1);
    EXPECT_EQ(single.stems[0].stem, -1);
    EXPECT_EQ(single.stems[0].end, 1);  // the end of a freed slot is left as it was
    int s = 0;
    int t = 0;
    int e = 0;
    EXPECT_THROW(single.GetStemRef(0, s, t, e), CLocExc_BadNumStem);
    EXPECT_THROW(single.SetStemRef(0, 1, 1, 1), CLocExc_BadNumStem);
}

TEST(BeamPagesTest, TheStaveRuleKeepsABeamToTheStavesItSpans) {
    const struct {
        const char* name;
        int crossStave, secondLink;
        std::vector<int> staves;  // the staves offered, in order
        std::vector<int> kept;
    } cases[] = {
        {"both flags set: any stave", 1, 1, {0, 3, 1, 7}, {0, 3, 1, 7}},
        {"no cross-stave references: only the first stave", 0, 1, {2, 2, 3, 1, 2}, {2, 2, 2}},
        {"cross-stave allowed, second flag clear: any stave while the span has no middle", 1, 0, {1, 3, 0}, {1, 3, 0}},
        {"cross-stave allowed: a middle stave keeps the beam within its span", 1, 0, {1, 3, 2, 4, 0, 2}, {1, 3, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLocBeamPage beam;
        beam.crossStave = c.crossStave;
        beam.secondLink = c.secondLink;
        int stem = 0;
        for (int s : c.staves)
            beam.AddStemRef(s, stem++, 0);
        EXPECT_EQ(Staves(beam), c.kept);
    }
    CLocBeamPage cleared;
    cleared.crossStave = 0;
    cleared.AddStemRef(1, 1, 0);
    cleared.ClearStems();
    EXPECT_EQ(cleared.crossStave, 1);
    EXPECT_EQ(cleared.stemCount, 0);
}

TEST(BeamPagesTest, SortMergeAndMajority) {
    CLocBeamPage beam;
    beam.AddStemRef(1, 2, 1);
    beam.AddStemRef(0, 4, 0);
    beam.AddStemRef(1, 7, 1);
    beam.AddStemRef(0, 9, 1);
    beam.SortStemRefs();
    std::vector<std::pair<int, int>> order;
    for (int k = 0; k < beam.stemCount; ++k)
        order.emplace_back(beam.stems[static_cast<std::size_t>(k)].stave, beam.stems[static_cast<std::size_t>(k)].stem);
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{0, 9}, {0, 4}, {1, 7}, {1, 2}}));
    int stave = -1;
    int bottom = -1;
    EXPECT_EQ(beam.GetMajority(stave, bottom), 1);  // three bottom ends of four
    EXPECT_EQ(stave, 0);                            // two and two: the first met
    EXPECT_EQ(bottom, 1);

    CLocBeamPage other;
    other.AddStemRef(0, 4, 1);  // the same stem at its other end is not added again
    other.AddStemRef(2, 1, 0);
    EXPECT_EQ(beam.MergeStems(other), 2);
    EXPECT_EQ(beam.stemCount, 5);
    EXPECT_EQ(beam.HasStemEnd(2, 1, 0), 1);

    CLocBeamPage tops;
    tops.AddStemRef(3, 0, 0);
    tops.AddStemRef(3, 1, 0);
    tops.AddStemRef(3, 2, 1);
    EXPECT_EQ(tops.GetMajority(stave, bottom), 0);
    EXPECT_EQ(stave, 3);
    CLocBeamPage empty;
    EXPECT_THROW(empty.GetMajority(stave, bottom), CLocExc_NoStemsInBeam);
}

TEST(BeamPagesTest, LineOperations) {
    CLocBeamPage beam;
    beam.x0 = 100;
    beam.y0 = 200;
    beam.x1 = 200;
    beam.y1 = 225;
    beam.slope = 0.25;
    EXPECT_EQ(beam.LineYAt(150), 213);  // 12.5 rounds up
    EXPECT_EQ(beam.LineYAt(98), 200);   // -0.5 rounds toward zero after the half is added
    EXPECT_EQ(PointLineDistance(150, 220, 100, 200, 0.25), 7);
    beam.SetEnds(120, 180);
    EXPECT_EQ(beam.x0, 120);
    EXPECT_EQ(beam.y0, 205);
    EXPECT_EQ(beam.x1, 180);
    EXPECT_EQ(beam.y1, 221);  // -5 + 0.5 truncates to -4
    beam.y1 = 235;
    EXPECT_EQ(beam.UpdateSlope(), 60);
    EXPECT_DOUBLE_EQ(beam.slope, 0.5);
    EXPECT_TRUE(CLocBeamPage::SlopesAgree(0.1, 0.99));
    EXPECT_FALSE(CLocBeamPage::SlopesAgree(0.1, 1.0));
}

// A page with a level band of ink rows `top` .. `top + 7` over columns `from` .. `to` - 1 (and more bands).
struct TJoinPage {
    CTestBitmap bitmap{500, 300};
    CStaveParams params;
    TJoinPage() {
        params.image = &bitmap.desc;
        params.staveHeight = 80;
    }
};

TBeamLine Piece(int x0, int x1, int y, double slope = 0, int thickness = 8) {
    TBeamLine line;
    line.found = 1;
    line.x0 = x0;
    line.y0 = y;
    line.x1 = x1;
    line.y1 = y + static_cast<int>((x1 - x0) * slope + 0.5);
    line.thickness = thickness;
    line.count = 1;
    line.slope = slope;
    return line;
}

TEST(BeamPagesTest, JoinTakesAPieceOnTheLineWithTheGapFilled) {
    TJoinPage page;
    page.bitmap.Fill(100, 100, 300, 108);  // one beam from 100 to 299
    page.bitmap.Fill(320, 100, 322, 108);  // a stub past a white gap
    page.bitmap.Fill(100, 150, 202, 158);  // a beam with a white column at 202
    page.bitmap.Fill(203, 150, 300, 158);
    const CRleImage image = test::BuildImage(page.bitmap);
    const struct {
        const char* name;
        TBeamLine a, b;
        int gap;
        int joined;
        int x0, x1, thickness;
    } cases[] = {
        {"overlapping pieces join without the fill test", Piece(100, 200, 100), Piece(150, 299, 101), 10, 1, 100, 299,
         8},
        {"a filled gap joins", Piece(100, 180, 100), Piece(220, 299, 100), 50, 1, 100, 299, 8},
        {"a white gap does not", Piece(100, 299, 100), Piece(321, 340, 100), 30, 0, 100, 299, 8},
        {"beyond the largest gap", Piece(100, 180, 100), Piece(220, 299, 100), 30, 0, 100, 180, 8},
        {"slopes 0.9 apart never join", Piece(100, 200, 100, 0.0), Piece(150, 160, 100, 0.9), 10, 0, 100, 200, 8},
        {"a piece off the line", Piece(100, 200, 100), Piece(150, 250, 120), 10, 0, 100, 200, 8},
        {"a piece under half as thick", Piece(100, 200, 100, 0, 8), Piece(150, 250, 100, 0, 3), 10, 0, 100, 200, 8},
        {"thicknesses are averaged", Piece(100, 200, 100, 0, 8), Piece(150, 250, 100, 0, 5), 10, 1, 100, 250, 7},
        {"a one-column gap is tested five columns wide", Piece(100, 201, 150), Piece(203, 299, 150), 5, 1, 100, 299, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLocBeamPage beam;
        beam.CopyLine(c.a);
        EXPECT_EQ(beam.Join(c.b, c.gap, page.params, image), c.joined);
        EXPECT_EQ(beam.x0, c.x0);
        EXPECT_EQ(beam.x1, c.x1);
        EXPECT_EQ(beam.thickness, c.thickness);
    }
}

TEST(BeamPagesTest, IsFilledWantsFiveEighthsOfTheRectangleBlack) {
    CTestBitmap bitmap(100, 100);
    bitmap.Fill(10, 10, 20, 14);  // 40 of 80 pixels of the rectangle below: under five eighths
    bitmap.Fill(40, 10, 50, 15);  // 50 of 80: just five eighths
    const CRleImage image = test::BuildImage(bitmap);
    std::vector<int> buffer;
    EXPECT_FALSE(CLocBeamPage::IsFilled({10, 10, 20, 18}, buffer, image));
    EXPECT_TRUE(CLocBeamPage::IsFilled({40, 10, 50, 18}, buffer, image));
    EXPECT_TRUE(CLocBeamPage::IsFilled({60, 10, 62, 18}, buffer, image));  // two columns wide: passes
}

TEST(BeamPagesTest, MatchStemTellsTheEndAStemMeetsTheLineAt) {
    TJoinPage page;
    page.bitmap.Fill(100, 100, 300, 108);  // the beam, its top edge at row 100
    page.bitmap.Fill(150, 100, 153, 190);  // a stem hanging from it (beam at its top end)
    page.bitmap.Fill(250, 40, 253, 108);   // a stem rising from it (beam at its bottom end)
    page.bitmap.Fill(200, 120, 203, 200);  // a stem below the beam with white between
    const CRleImage image = test::BuildImage(page.bitmap);
    CLocBeamPage beam;
    beam.CopyLine(Piece(100, 299, 100));
    const struct {
        const char* name;
        TRect32 stem;
        int matched, end;
    } cases[] = {
        {"hanging from the beam", {150, 100, 153, 190}, 1, 0},
        {"rising to the beam", {250, 40, 253, 108}, 1, 1},
        {"apart from the beam by white rows", {200, 120, 203, 200}, 0, -1},
        {"far to the right", {400, 100, 403, 190}, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int end = -1;
        EXPECT_EQ(beam.MatchStem(c.stem, 20, end, page.params, image), c.matched);
        if (c.matched) {
            EXPECT_EQ(end, c.end);
        }
    }
}

}  // namespace
}  // namespace corv
