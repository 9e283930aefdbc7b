// The split of a stem that carries two voices: when a stem asks for it, where the split row falls, which heads
// go down with the bottom end's beams, and the split by head kind.

#include "StemTestSupport.h"
#include "recognition/driver/CStaveParams.h"
#include "recognition/notes/CLocStem.h"

#include <gtest/gtest.h>

#include <vector>

namespace corv {
namespace {

using test::Positions;
using THead = test::TDrawnHead;

// A stem at x 100 .. 103 from `top` to `bottom` with the given heads beside it.
CLocStem StemWith(int top, int bottom, const std::vector<THead>& heads) {
    return test::DrawnStem(100, top, bottom, heads);
}

TEST(StemSplitTest, AStemAsksForASplitOnlyWithTwoVoicesOnIt) {
    CStaveParams params;
    params.staveHeight = 80;  // a stem must reach 30 pixels past its heads at both ends
    const struct {
        const char* name;
        CLocStem stem;
        int beamsTop;
        int beamsBottom;
        int needs;
    } cases[] = {
        {"heads on both sides, reaching past them",
         StemWith(100, 260, {{134, 160, true, true}, {132, 180, false, true}}), 0, 0, 1},
        {"heads on one side", StemWith(100, 260, {{134, 160, true, true}, {132, 180, true, true}}), 0, 0, 0},
        {"too short above the heads", StemWith(140, 260, {{134, 160, true, true}, {132, 180, false, true}}), 0, 0, 0},
        {"beams at both ends", StemWith(100, 260, {{134, 160, true, true}, {132, 180, true, true}}), 1, 2, 1},
        {"beams at both ends but one head", StemWith(100, 260, {{134, 160, true, true}}), 1, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLocStem stem = c.stem;
        stem.Ends[0].rightBeams = c.beamsTop;
        stem.Ends[1].leftBeams = c.beamsBottom;
        EXPECT_EQ(stem.NeedsSplit(params), c.needs);
    }
}

TEST(StemSplitTest, AUnisonSendsItsRightHeadAndTheBottomBeamsDown) {
    CLocStem stem = StemWith(100, 300, {{136, 150, true, true}, {134, 170, true, true}, {134, 172, false, true}});
    stem.Ends[1].leftBeams = 2;
    stem.BeamLines[1].found = 1;
    CLocStem lower;
    ASSERT_TRUE(stem.Split(lower));
    EXPECT_EQ(Positions(stem), (std::vector<int>{136, 134}));
    EXPECT_EQ(Positions(lower), (std::vector<int>{134}));
    EXPECT_EQ(lower.GetNote(0).onLeft, 0);
    EXPECT_EQ(stem.Direction, 0);
    EXPECT_EQ(lower.Direction, 1);
    EXPECT_EQ(stem.StemRect.bottom, 181);  // between the centres 180 and 182
    EXPECT_EQ(lower.StemRect.top, 182);
    EXPECT_EQ(lower.StemRect.bottom, 300);
    EXPECT_EQ(lower.Ends[1].leftBeams, 2);
    EXPECT_EQ(lower.BeamLines[1].found, 1);
    EXPECT_EQ(stem.Ends[1].Beams(), 0);
    EXPECT_EQ(stem.BeamLines[1].found, 0);
}

TEST(StemSplitTest, HeadsOfOneKindPartBetweenTheClosestCentres) {
    // Centres 110, 150, 160, 220: the closest pair is 150 and 160, so the row is 155.
    CLocStem stem = StemWith(
        50, 300, {{140, 100, true, true}, {136, 140, true, true}, {135, 150, false, true}, {129, 210, false, true}});
    CLocStem lower;
    ASSERT_TRUE(stem.Split(lower));
    EXPECT_EQ(stem.StemRect.bottom, 155);
    EXPECT_EQ(Positions(stem), (std::vector<int>{140, 136}));
    EXPECT_EQ(Positions(lower), (std::vector<int>{135, 129}));
}

TEST(StemSplitTest, HeadsOfBothKindsPartByKind) {
    // A filled head left of the stem (the upper voice) over an open head right of it (the lower voice).
    CLocStem stem = StemWith(80, 300, {{136, 150, true, true}, {134, 170, false, false}});
    CLocStem lower;
    ASSERT_TRUE(stem.Split(lower));
    EXPECT_EQ(Positions(stem), (std::vector<int>{136}));
    EXPECT_EQ(Positions(lower), (std::vector<int>{134}));
    EXPECT_EQ(lower.GetNote(0).filled, 0);
    EXPECT_EQ(stem.StemRect.top, 80);
    EXPECT_EQ(stem.StemRect.bottom, 160);  // the filled head's centre
    EXPECT_EQ(lower.StemRect.top, 180);    // the open head's centre
    EXPECT_EQ(lower.StemRect.bottom, 300);
}

TEST(StemSplitTest, AStemThatCannotPartStaysWhole) {
    CLocStem stem = StemWith(170, 300, {{136, 150, true, true}, {134, 170, false, true}});  // row above the top
    CLocStem lower;
    EXPECT_FALSE(stem.Split(lower));
    EXPECT_EQ(stem.NoteCount, 2);
    EXPECT_EQ(stem.StemRect.top, 170);
    EXPECT_EQ(stem.StemRect.bottom, 300);
}

}  // namespace
}  // namespace corv
