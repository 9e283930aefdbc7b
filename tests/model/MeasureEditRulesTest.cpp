// The arithmetic of measure edits: note-entry bit patterns, the compression of velocities and tempi towards
// their middle, and the join tolerance of the recognition clean-up.

#include "model/MeasureEditRules.h"

#include <gtest/gtest.h>

#include <vector>

namespace corv::test {
namespace {

TEST(MeasureEditRulesTest, DurationBitsGiveValueAndDots) {
    const struct {
        std::uint32_t bits;
        int code, dots;
    } cases[] = {
        {0x180, 3, 1}, {0x1C0, 3, 2}, {0, 4, 0},     {0x400, 1, 0}, {0x200, 2, 0}, {0x80, 4, 0},  {0x8, 8, 0},
        {0x7, 4, 0},   {0x60, 5, 1},  {0x140, 3, 0}, {0xC, 8, 0},   {0x7F8, 1, 7}, {0x800, 4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        const TDurationValue value = DurationFromBits(c.bits);
        EXPECT_EQ(value.code, c.code);
        EXPECT_EQ(value.dots, c.dots);
    }
}

TEST(MeasureEditRulesTest, ValuesMoveTowardsTheirMiddle) {
    const struct {
        const char* name;
        std::vector<int> values;
        double factor;
        int lowStart, highStart, min, max;
        std::vector<int> expected;
    } cases[] = {
        // The step for 100 is truncate(-15 + 0.5) = -14.
        {"velocities 40 and 100 by half", {40, 100}, 0.5, 127, 0, 0, 127, {55, 86}},
        {"factor 1 changes nothing", {40, 100}, 1, 127, 0, 0, 127, {40, 100}},
        {"factor 0 changes nothing", {40, 100}, 0, 127, 0, 0, 127, {40, 100}},
        {"all equal", {64, 64, 64}, 0.5, 127, 0, 0, 127, {64, 64, 64}},
        {"tempi clamped to 30..200", {20, 300}, 0.1, 200, 30, 30, 200, {34, 200}},
        {"a single tempo takes the range from the starts", {100}, 0.5, 200, 30, 30, 200, {100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CompressTowardsMiddle(c.values, c.factor, c.lowStart, c.highStart, c.min, c.max), c.expected);
    }
}

TEST(MeasureEditRulesTest, JoinToleranceFollowsTheOption) {
    const struct {
        double width;
        std::int32_t option, tolerance;
    } cases[] = {
        {24, 0, 0},  // "Never": only touching or overlapping events join
        {24, 1, 3},  // "Within 1/8 of a notehead"
        {24, 2, 6},  {24, 3, 12},  {24, 4, 18},
        {24, 5, 24}, {24, -1, 24}, {609, 1, 76},  // no recognised heads: the staff space stands in
        {20, 1, 3},                               // 2.5 + 0.5 truncates to 3
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " option " + std::to_string(c.option));
        EXPECT_EQ(JoinTolerance(c.width, c.option), c.tolerance);
    }
}

}  // namespace
}  // namespace corv::test
