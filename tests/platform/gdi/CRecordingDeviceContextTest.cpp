/*
 * Checks a device context that writes its calls down as text and answers from simple rules instead
 * of real fonts. Selections hand back what they replace, as callers that restore the old state
 * need.
 */
#include "platform/gdi/CRecordingDeviceContext.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

TEST(CRecordingDeviceContextTest, WritesOneLinePerCall) {
    CRecordingDeviceContext dc;
    dc.SelectFont({"Arial", -20, 700, true, false});
    dc.SetTextAlign({HAlign::Center, VAlign::Baseline});
    dc.TextOut(10, 20, "a\"b \xEE\x82\xA4");  // a quote and U+E0A4
    const CPoint points[] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    dc.PolyBezier(points);
    // An empty list shuts out all drawing; it does not lift the clip, hence "clip nothing".
    dc.SetClipRects({});
    dc.FillRect({1, 2, 3, 4}, 0xABCDEF);
    EXPECT_EQ(dc.Text(),
              "font \"Arial\" -20 weight 700 italic\nalign baseline-center\n"
              "text 10,20 baseline-center \"a\\\"b <U+E0A4>\"\nbezier 1,2 3,4 5,6 7,8\nclip nothing\n"
              "fill 1,2-3,4 ABCDEF\n");
}

TEST(CRecordingDeviceContextTest, SelectionsReturnWhatTheyReplace) {
    CRecordingDeviceContext dc;
    EXPECT_EQ(dc.SelectPen({0xFF, 2, PenStyle::Dash}), CPenSpec{});
    EXPECT_EQ(dc.SelectPen({}), (CPenSpec{0xFF, 2, PenStyle::Dash}));
    EXPECT_EQ(dc.SetRop2(kRopXorPen), kRopCopyPen);
    EXPECT_EQ(dc.SetRop2(kRopCopyPen), kRopXorPen);
    EXPECT_EQ(dc.SetTextColor(5), 0U);
}

TEST(CRecordingDeviceContextTest, FixedTextMetrics) {
    CRecordingDeviceContext dc;
    // A negative height is the em: 40 gives characters 20 wide and a cell 50 high, so three
    // characters take 60. The positive 50 below is the cell itself, which leads back to an em of
    // 40 and the same width of 20.
    dc.SelectFont({"Any", -40, 0, false, false});
    EXPECT_EQ(dc.GetTextExtent("abc"), (CSize{60, 50}));
    EXPECT_EQ(dc.GetTextExtent("\xC3\xBC"), (CSize{20, 50})) << "one character";
    dc.SelectFont({"Any", 50, 0, false, false});
    EXPECT_EQ(dc.GetFontCell().ascent, 40);
    EXPECT_EQ(dc.GetFontCell().descent, 10);
    std::vector<CAbcWidth> widths;
    ASSERT_TRUE(dc.GetCharAbcWidths('a', 'c', widths));
    ASSERT_EQ(widths.size(), 3U);
    EXPECT_EQ(widths[1].a + widths[1].b + widths[1].c, 20);
}

}  // namespace
}  // namespace corv
