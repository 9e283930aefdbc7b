/*
 * Checks a rest's place, glyph extent, width and movement through its public getters. Heights
 * count 256 for each staff step, so an expected edge is the base pitch plus or minus an extent in
 * steps, times 256.
 */
#include "symbols/CRestChunk.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

TEST(CRestChunkTest, ANewRestSitsOnTheMiddleLine) {
    const CRestChunk rest(1, CDurationChunk::kQuarter, 0);
    EXPECT_EQ(rest.GetBasePitch(), 0x88004);
    EXPECT_EQ(rest.GetKind(), MakeKind("rest"));
    // A quarter rest reaches three steps above its base and two below: 0x88004 + 3 is 0x88007 and
    // 0x88004 - 2 is 0x88002.
    EXPECT_EQ(rest.GetTopY(false), 0x88007 * 256);
    EXPECT_EQ(rest.GetBottomY(false), 0x88002 * 256);
    EXPECT_TRUE(rest.IsOnOwnStaff());
    EXPECT_FALSE(rest.CanHoldNotes());
    EXPECT_FALSE(rest.IsInBeam());
}

TEST(CRestChunkTest, GlyphExtentAndWidthFollowTheCode) {
    const struct {
        int code;
        int top;
        int bottom;
        int width;
    } cases[] = {
        {1, 2, 2, 6}, {2, 2, 0, 8}, {3, 2, 0, 8}, {4, 3, 2, 4}, {5, 2, 2, 4},
        {6, 2, 3, 4}, {7, 4, 3, 6}, {8, 4, 3, 6}, {9, 4, 5, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        CRestChunk rest(1, c.code, 0);
        rest.SetBasePitch(0x10006);
        EXPECT_EQ(rest.GetTopY(false), (0x10006 + c.top) * 256);
        EXPECT_EQ(rest.GetBottomY(false), (0x10006 - c.bottom) * 256);
        EXPECT_EQ(rest.GetWidthUnits(), c.width);
        EXPECT_TRUE(rest.IsOnStaffBelow());
        // The shift counts into the width: code 1 goes from 6 to 8.
        rest.SetHorizontalShift(2);
        EXPECT_EQ(rest.GetWidthUnits(), c.width + 2);
    }
    // Codes 0 and 12 lie outside the table's 1 to 9 and get width 2.
    EXPECT_EQ(CRestChunk::GetCodeWidthUnits(0), 2);
    EXPECT_EQ(CRestChunk::GetCodeWidthUnits(12), 2);
}

TEST(CRestChunkTest, ShiftMovesByStaffSteps) {
    CRestChunk rest(1, 4, 0);
    rest.Shift(3);
    EXPECT_EQ(rest.GetBasePitch(), 0x88007);
    rest.Shift(-5);
    EXPECT_EQ(rest.GetBasePitch(), 0x88002);
    rest.SetBasePitch(0x208004);
    EXPECT_TRUE(rest.IsOnStaffAbove());
}

}  // namespace
}  // namespace corv
