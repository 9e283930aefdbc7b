/*
 * Tests the page template dialog as a plain object, with no window. Sizes and margins are whole
 * units, 9144 to the inch or 3600 to the centimetre, while texts and spin positions work in tenths
 * of the displayed unit. Paper, orientation, typing, spinning and dragging act on those same
 * values. For the preview, PreviewPage gives the page's place and scale, HitTest turns a pointer
 * position into margin flags, and the flags feed CursorFor and DragTo.
 */
#include "app/shell/CPageTemplateSettings.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

using S = CPageTemplateSettings;

TEST(CPageTemplateSettingsTest, PaperSizesShowInTheUnitAndOnlyCustomIsTyped) {
    // Texts are rounded to one decimal: A4's 21.0 cm is 8.27 inches and shows as 8.3, and Letter's
    // 8.5 inches are 21.59 cm and show as 21.6.
    const struct {
        bool metric;
        std::int32_t paper;
        std::int32_t orientation;
        const char* width;
        const char* height;
        bool editable;
    } rows[] = {
        {true, kPaperA4, kPortrait, "21.0", "29.7", false},      {false, kPaperA4, kPortrait, "8.3", "11.7", false},
        {false, kPaperLetter, kLandscape, "11.0", "8.5", false}, {false, kPaperLegal, kPortrait, "8.5", "14.0", false},
        {true, kPaperCustom, kPortrait, "21.6", "27.9", true},  // custom keeps the Letter size it had
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.paper);
        S dialog(row.metric);
        dialog.Layout().SetPaper(kPaperLetter, row.orientation);
        dialog.InitDialog();
        // The orientation was set beforehand and must survive the paper change, as the landscape
        // Letter row shows.
        dialog.OnPaperChanged(row.paper);
        EXPECT_EQ(dialog.FieldText(S::kWidth), row.width);
        EXPECT_EQ(dialog.FieldText(S::kHeight), row.height);
        EXPECT_EQ(dialog.SizeEditable(), row.editable);
        EXPECT_EQ(dialog.UnitName(), row.metric ? "cm" : "inches");
    }
}

TEST(CPageTemplateSettingsTest, LandscapeTurnsTheSize) {
    S dialog(false);
    dialog.Layout().SetPaper(kPaperLetter, kPortrait);
    dialog.OnOrientationChanged(kLandscape);
    EXPECT_EQ(dialog.Value(S::kWidth), 100584);
    EXPECT_EQ(dialog.Value(S::kHeight), 77724);
    dialog.OnOrientationChanged(kPortrait);
    EXPECT_EQ(dialog.Value(S::kWidth), 77724);
    EXPECT_EQ(dialog.Value(S::kHeight), 100584);
}

TEST(CPageTemplateSettingsTest, TypedValuesAndSpinSteps) {
    S inches(false);
    // 1.5 times 9144 is 13716, and the spin counts tenths, so its position is 15.
    inches.OnFieldTyped(S::kTop, "1.5");
    EXPECT_EQ(inches.Value(S::kTop), 13716);
    EXPECT_EQ(inches.SpinPosition(S::kTop), 15);
    // Text that is no number reads as 0.
    inches.OnFieldTyped(S::kLeft, "two");
    EXPECT_EQ(inches.Value(S::kLeft), 0);

    S cm(true);
    cm.OnFieldTyped(S::kBottom, "2.5");
    EXPECT_EQ(cm.Value(S::kBottom), 9000);
    // One step is a tenth of a centimetre, 360 units, so 9000 becomes 9360.
    EXPECT_TRUE(cm.OnSpin(S::kBottom, 1));
    EXPECT_EQ(cm.Value(S::kBottom), 9360);
    EXPECT_EQ(cm.FieldText(S::kBottom), "2.6");
    // Steps that would leave the spin's range change nothing.
    cm.OnFieldTyped(S::kTop, "0");
    EXPECT_FALSE(cm.OnSpin(S::kTop, -1));
    EXPECT_EQ(cm.Value(S::kTop), 0);
    cm.OnFieldTyped(S::kWidth, "40");
    EXPECT_FALSE(cm.OnSpin(S::kWidth, 1));
    EXPECT_EQ(cm.Value(S::kWidth), 144000);
    EXPECT_EQ(cm.SpinRange(S::kWidth).minimum, 100);
    EXPECT_EQ(inches.SpinRange(S::kTop).maximum, 160);
}

TEST(CPageTemplateSettingsTest, OkTakesTheTrimmedName) {
    S dialog(false);
    dialog.Layout().SetName("  Wide page  ");
    // The layout's name is trimmed on its way into the field; OnOk later writes the field back.
    dialog.InitDialog();
    EXPECT_EQ(dialog.NameText(), "Wide page");
    dialog.NameText() = "Narrow";
    dialog.OnOk();
    EXPECT_EQ(dialog.Layout().GetName(), "Narrow");
}

TEST(CPageTemplateSettingsTest, PointerNearMarginLinesPicksThemAndDraggingMovesThem) {
    S dialog(false);
    dialog.Layout().SetPaper(kPaperLetter, kPortrait);
    dialog.Layout().SetMargins({9144, 9144, 9144, 9144});  // one inch each
    const int w = 400;
    const int h = 500;
    const S::TPreviewPage page = dialog.PreviewPage(w, h);
    // Fatal, because the tolerances further down divide by the scale.
    ASSERT_GT(page.scale, 0);
    EXPECT_NEAR(page.height, 0.95 * h, 1.0);
    // Turns layout units into preview pixels. The casts drop fractions, so a point can land just
    // off its line and HitTest has to allow for that.
    const auto at = [&](std::int32_t x, std::int32_t y) {
        return std::pair<int, int>{page.left + static_cast<int>(x * page.scale),
                                   page.top + static_cast<int>(y * page.scale)};
    };
    const std::int32_t right = 77724 - 9144;
    const std::int32_t bottom = 100584 - 9144;
    const struct {
        std::int32_t x, y;
        unsigned state;
        S::ECursor cursor;
    } rows[] = {
        {9144, 50000, S::kDragLeft, S::ECursor::WestEast},
        {right, 50000, S::kDragRight, S::ECursor::WestEast},
        {38000, 9144, S::kDragTop, S::ECursor::NorthSouth},
        {38000, bottom, S::kDragBottom, S::ECursor::NorthSouth},
        {9144, 9144, S::kDragLeft | S::kDragTop, S::ECursor::NorthWestSouthEast},
        {right, bottom, S::kDragRight | S::kDragBottom, S::ECursor::NorthWestSouthEast},
        {right, 9144, S::kDragRight | S::kDragTop, S::ECursor::NorthEastSouthWest},
        {38000, 50000, 0, S::ECursor::Arrow},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.x << ", " << row.y);
        const auto [x, y] = at(row.x, row.y);
        const unsigned state = dialog.HitTest(x, y, w, h);
        EXPECT_EQ(state, row.state);
        EXPECT_EQ(S::CursorFor(state), row.cursor);
    }

    // The top-left corner dragged half an inch inwards moves both margins.
    const auto [fromX, fromY] = at(9144, 9144);
    const unsigned state = dialog.HitTest(fromX, fromY, w, h);
    const auto [toX, toY] = at(9144 + 4572, 9144 + 4572);
    dialog.DragTo(state, toX, toY, w, h);
    // Two pixels of slack in layout units, about 424 at this scale. Right and bottom are compared
    // exactly, because their flags are not in state and the drag must leave them alone.
    EXPECT_NEAR(dialog.Value(S::kLeft), 13716, 2 / page.scale);
    EXPECT_NEAR(dialog.Value(S::kTop), 13716, 2 / page.scale);
    EXPECT_EQ(dialog.Value(S::kRight), 9144);
    EXPECT_EQ(dialog.Value(S::kBottom), 9144);
}

}  // namespace
}  // namespace corv
