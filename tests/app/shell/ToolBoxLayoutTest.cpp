/*
 * Checks the arithmetic that places tool box buttons, separators and the mini console's slider.
 * Items are laid out one after another from a margin of 2, and the total size adds the same margin
 * on the far side. Docking vertically turns the line, so positions advance downwards instead of
 * across.
 */
#include "app/shell/ToolBoxLayout.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

std::vector<TToolBoxItem> Buttons(int count) {
    return std::vector<TToolBoxItem>(static_cast<std::size_t>(count), TToolBoxItem{23, 23, false});
}

TEST(ToolBoxLayoutTest, TwoColumnRowsAndOneButtonPerRowWhenDockedVertically) {
    // Two columns give 2 + 23 + 23 + 2 = 50 across, and five buttons need three rows: 2 + 3 x 23 +
    // 2 = 73.
    const TToolBoxLayout rows = LayOutToolBox(Buttons(5), 23, 23, 2, false);
    const std::vector<TToolBoxPlace> rowPlaces = {
        {2, 2, 23, 23}, {25, 2, 23, 23}, {2, 25, 23, 23}, {25, 25, 23, 23}, {2, 48, 23, 23}};
    EXPECT_EQ(rows.places, rowPlaces);
    EXPECT_EQ(rows.width, 50);
    EXPECT_EQ(rows.height, 73);

    const TToolBoxLayout column = LayOutToolBox(Buttons(5), 23, 23, 2, true);
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(column.places[i], (TToolBoxPlace{2, 2 + 23 * static_cast<int>(i), 23, 23}));
    }
    EXPECT_EQ(column.width, 27);
    EXPECT_EQ(column.height, 119);
}

TEST(ToolBoxLayoutTest, SeparatorTakesTheButtonSizeAcrossTheLine) {
    std::vector<TToolBoxItem> items = Buttons(1);
    // The separator brings no size of its own. It takes 10 along the line and the button's 23
    // across it, so the next button starts at 25 + 10 = 35.
    items.push_back({0, 0, true});
    items.push_back({23, 23, false});
    const TToolBoxLayout row = LayOutToolBox(items, 23, 23, 1000, false);
    EXPECT_EQ(row.places[1], (TToolBoxPlace{25, 2, 10, 23}));
    EXPECT_EQ(row.places[2], (TToolBoxPlace{35, 2, 23, 23}));
    const TToolBoxLayout column = LayOutToolBox(items, 23, 23, 1000, true);
    EXPECT_EQ(column.places[1], (TToolBoxPlace{2, 25, 23, 10}));
    EXPECT_EQ(column.places[2], (TToolBoxPlace{2, 35, 23, 23}));
}

TEST(ToolBoxLayoutTest, MiniConsoleButtonsInARowAndTheSliderBelow) {
    const TToolBoxLayout console =
        LayOutMiniConsole({{31, 24, false}, {29, 24, false}, {29, 24, false}, {31, 24, false}}, {120, 16, false});
    const std::vector<TToolBoxPlace> places = {
        {2, 2, 31, 24}, {33, 2, 29, 24}, {62, 2, 29, 24}, {91, 2, 31, 24}, {2, 26, 120, 16}};
    EXPECT_EQ(console.places, places);
    // The buttons add up to 31 + 29 + 29 + 31 = 120, the slider's width, plus both margins. The
    // height is 2 + 24 + 16 + 2 = 44.
    EXPECT_EQ(console.width, 124);
    EXPECT_EQ(console.height, 44);
}

}  // namespace
}  // namespace corv
