/*
 * Runs small numeric and text helpers against fixed tables. Input that a helper cannot handle
 * gives an ordinary value, such as zero, the largest int or a question mark, so callers get no
 * separate error signal.
 */
#include "settings/GeneralHelpers.h"

#include <gtest/gtest.h>

#include <limits>

namespace corv {
namespace {

TEST(GeneralHelpersTest, LeastCommonMultiple) {
    const struct {
        int a, b, lcm;
    } rows[] = {
        {4, 6, 12}, {6, 4, 12},  {3, 0, 0},    {0, 5, 0},
        {7, 7, 7},  {1, 96, 96}, {12, 18, 36}, {65536, 65537, std::numeric_limits<int>::max()},
    };
    // A zero operand gives 0. 65536 and 65537 share no factor, so their multiple is 4295032832,
    // which does not fit a 32-bit int and is held at the maximum.
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.a << ", " << row.b);
        EXPECT_EQ(GetLeastCommonMultiple(row.a, row.b), row.lcm);
    }
}

TEST(GeneralHelpersTest, ConvertUnits) {
    const struct {
        double value;
        int from, to;
        double resolution, result;
    } rows[] = {
        {300, kUnitPixels, kUnitInches, 300, 1},     {600, kUnitPixels, kUnitMetres, 300, 2},
        {2, kUnitInches, kUnitPixels, 300, 600},     {1, kUnitInches, kUnitMetres, 0, 0.0254},
        {2835, kUnitInches, kUnitMetres, 0, 72.009}, {72.009, kUnitMetres, kUnitInches, 0, 2835},
        {5, kUnitMetres, kUnitMetres, 0, 5},         {5, kUnitMetres, kUnitPixels, 300, 0},
        {5, kUnitPixels, kUnitInches, 0, 0},
    };
    // Pixels are divided by the resolution, so 600 at 300 gives 2, and a resolution of 0 gives 0
    // instead of a division by zero. Inches and metres ignore it: 2835 * 0.0254 = 72.009.
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.value << " " << row.from << "->" << row.to);
        EXPECT_NEAR(ConvertUnits(row.value, row.from, row.to, row.resolution), row.result, 1e-9);
    }
}

TEST(GeneralHelpersTest, PaperSizes) {
    const double sizes[][2] = {{8.5, 11}, {8.284, 11.716}, {8.5, 14}, {8.5, 11}};
    for (int index = 0; index < 4; ++index) {
        EXPECT_DOUBLE_EQ(GetPaperSizeWidth(index), sizes[index][0]);
        EXPECT_DOUBLE_EQ(GetPaperSizeHeight(index), sizes[index][1]);
    }
    // Valid indexes are 0 to 3; one just past each end gives 0.
    EXPECT_EQ(GetPaperSizeWidth(4), 0);
    EXPECT_EQ(GetPaperSizeHeight(-1), 0);
}

TEST(GeneralHelpersTest, Utf8ToWindows1252) {
    EXPECT_EQ(Utf8ToWindows1252("\xC3\xA9"), "\xE9");
    EXPECT_EQ(Utf8ToWindows1252("\xE2\x82\xAC 5"), "\x80 5");
    // The three bytes form one character that Windows-1252 lacks, so one question mark replaces
    // the whole character, not each byte.
    EXPECT_EQ(Utf8ToWindows1252("\xE3\x81\x82"), "?");
}

}  // namespace
}  // namespace corv
