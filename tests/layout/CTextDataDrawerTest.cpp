/*
 * Checks a text drawer's measuring, hit testing, drawing, selection and caret, then a rounding
 * helper, against numbers worked out by hand. Most tests give a drawer a text, the shared styles
 * and a recording device, and compare returned sizes or the device's log of calls. The log keeps
 * call order, so tests that compare all of it clear it first. The caret test needs real pixels and
 * draws on an image.
 */
#include "layout/CTextDataDrawer.h"

#include "layout/RoundWithCarry.h"
#include "platform/gdi/CRecordingDeviceContext.h"
#include "platform/gdi/qt/CImageSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace corv {
namespace {

// Style 0 at 12 points, style 1 at 20 points. With the recording device's metrics every character is half the
// em wide: at zoom 10, 12 points are trunc(-12 * 127 * 10 * 0.75 / 100) = -114 pixels, so 57 per character.
std::vector<tagETextStyle> Styles() {
    std::vector<tagETextStyle> styles(2);
    styles[0].lfHeight = -12;
    styles[0].lfWeight = 400;
    styles[0].SetFaceName("Times New Roman");
    styles[1].lfHeight = -20;
    styles[1].lfWeight = 400;
    styles[1].SetFaceName("Arial");
    return styles;
}

// With position 0, rfind can match only at the start of a line. Putting the old font back is
// logged as a font line too, so one select and restore counts as 2.
int CountFontSelections(const CRecordingDeviceContext& dc) {
    return static_cast<int>(std::count_if(dc.Lines().begin(), dc.Lines().end(),
                                          [](const std::string& line) { return line.rfind("font ", 0) == 0; }));
}

TEST(CTextDataDrawerTest, MeasuresLines) {
    const std::vector<tagETextStyle> styles = Styles();
    const CTextData text({"abc", "", "abcdef"}, 0);
    CRecordingDeviceContext dc;
    CTextDataDrawer drawer(dc, text, styles, 10, false);
    EXPECT_EQ(drawer.FontHeight(), -114);
    EXPECT_EQ(drawer.GetLineWidth(0), 3 * 57);
    EXPECT_EQ(drawer.GetLineWidth(1), 0);
    EXPECT_EQ(drawer.GetLineWidth(7), 6 * 57) << "a line index past the end reads the last line";
    // The line comes first, then the number of characters; a count of 10 on the three characters
    // of "abc" stops at the end of the line.
    EXPECT_EQ(drawer.GetPrefixWidth(2, 2), 2 * 57);
    EXPECT_EQ(drawer.GetPrefixWidth(0, 10), 3 * 57);
    EXPECT_EQ(drawer.GetMaxLineWidth(), 6 * 57);
    EXPECT_EQ(drawer.GetLineExtent(0), 3 * 57);
    EXPECT_EQ(drawer.GetWidth(), 6 * 57);
    EXPECT_EQ(drawer.GetHeight(), 3 * 114);
}

TEST(CTextDataDrawerTest, NonAsciiCharactersCountOnce) {
    const std::vector<tagETextStyle> styles = Styles();
    // Eleven characters in fifteen UTF-8 bytes: the two German letters take two bytes each and the
    // euro sign three, so a width counted in bytes would come out as 15 * 57.
    const CTextData text({"Gr\xC3\xBC\xC3\x9F Gott \xE2\x82\xAC"}, 0);  // "Grüß Gott €"
    CRecordingDeviceContext dc;
    CTextDataDrawer drawer(dc, text, styles, 10, false);
    EXPECT_EQ(drawer.GetLineWidth(0), 11 * 57);
    int character = 0;
    int line = 0;
    drawer.HitTest(3 * 57 + 1, 10, character, line);
    EXPECT_EQ(character, 3) << "the fourth character, the sharp s";
}

TEST(CTextDataDrawerTest, EmptyTextDrawsNothing) {
    const std::vector<tagETextStyle> styles = Styles();
    // No lines at all, as a record with a line count of 0 loads (a new text has one empty line).
    const CTextData text({}, 0);
    CRecordingDeviceContext dc;
    CTextDataDrawer drawer(dc, text, styles, 10, true);
    drawer.Draw(100, 100);
    EXPECT_EQ(std::count_if(dc.Lines().begin(), dc.Lines().end(),
                            [](const std::string& l) { return l.rfind("text ", 0) == 0; }),
              0);
    EXPECT_EQ(drawer.GetHeight(), 0);
    EXPECT_EQ(drawer.GetWidth(), 0);
    EXPECT_EQ(drawer.GetMaxLineWidth(), 0);
    EXPECT_EQ(text.GetLine(3), "");
}

TEST(CTextDataDrawerTest, HitTest) {
    const std::vector<tagETextStyle> styles = Styles();
    const CTextData text({"abcd", "xy"}, 0);
    CRecordingDeviceContext dc;
    CTextDataDrawer drawer(dc, text, styles, 10, false);
    const struct {
        const char* name;
        int x, y;
        int character, line;
    } cases[] = {
        {"left of the text", 0, 5, -1, 0},
        {"far left", -30, 5, -1, 0},
        {"inside the first character", 1, 5, 0, 0},
        {"right edge of the first character", 57, 5, 0, 0},
        {"just past it", 58, 5, 1, 0},
        {"past the end of the line", 1000, 5, 4, 0},
        {"second line", 60, 120, 1, 1},
        {"past the end of the second line", 500, 200, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int character = 99;
        int line = 99;
        drawer.HitTest(c.x, c.y, character, line);
        EXPECT_EQ(character, c.character);
        EXPECT_EQ(line, c.line);
    }
}

TEST(CTextDataDrawerTest, NestedOperationsSelectTheFontOnce) {
    const std::vector<tagETextStyle> styles = Styles();
    const CTextData text({"one", "three"}, 1);
    CRecordingDeviceContext dc;
    CTextDataDrawer drawer(dc, text, styles, 10, true);
    drawer.GetWidth();  // GetWidth measures every line, each measurement selecting the font itself
    // One selection plus the restore: the measurements of the two lines run inside GetWidth's own
    // selection and log nothing more.
    EXPECT_EQ(CountFontSelections(dc), 2) << dc.Text();
    EXPECT_EQ(dc.Lines().front(), "font \"Arial\" -190 weight 400");
    EXPECT_EQ(dc.Lines().back(), "font \"System\" 16 weight 0") << "the font selected before is restored";
    dc.Clear();
    // With centring on, 500 is the middle of each line and y is its bottom: 1000 + 190 = 1190,
    // then 1000 + 2 * 190 = 1380. One selection covers both lines.
    drawer.Draw(500, 1000);
    EXPECT_EQ(dc.Text(),
              "font \"Arial\" -190 weight 400\nalign bottom-center\ntext 500,1190 bottom-center \"one\"\n"
              "text 500,1380 bottom-center \"three\"\nfont \"System\" 16 weight 0\n");
}

TEST(CTextDataDrawerTest, StyleIndexOutOfRangeFallsBackToTheFirstStyle) {
    const std::vector<tagETextStyle> styles = Styles();
    for (int index : {-1, 2, 1000}) {
        SCOPED_TRACE(index);
        const CTextData text({"x"}, index);
        CRecordingDeviceContext dc;
        CTextDataDrawer drawer(dc, text, styles, 10, false);
        EXPECT_EQ(drawer.Font().face, "Times New Roman");
        EXPECT_EQ(drawer.FontHeight(), -114);
    }
    const std::vector<tagETextStyle> none;
    const CTextData text({"x"}, 0);
    CRecordingDeviceContext dc;
    CTextDataDrawer drawer(dc, text, none, 10, false);
    EXPECT_LT(drawer.FontHeight(), 0) << "without styles a default style is used";
}

TEST(CTextDataDrawerTest, SelectionRectanglesPerLine) {
    const std::vector<tagETextStyle> styles = Styles();
    const CTextData text({"abcd", "ef", "ghij"}, 0);
    CRecordingDeviceContext dc;
    CTextDataDrawer drawer(dc, text, styles, 10, false);
    dc.Clear();
    drawer.DrawSelection(dc, 100, 1000, 1, 0, 2, 2);
    // x' = 99; line i spans from y + 11 + 114 (i + 1) up by 114 + 22.
    EXPECT_EQ(dc.Text(),
              "font \"Times New Roman\" -114 weight 400\nfont \"System\" 16 weight 0\n"
              "rectangle 156,989-327,1125\nrectangle 99,1103-213,1239\nrectangle 99,1217-213,1353\n");
}

TEST(CTextDataDrawerTest, CaretDrawnTwiceLeavesTheImageUnchanged) {
    const std::vector<tagETextStyle> styles = Styles();
    const CTextData text({"caret"}, 0);
    CImageSurface image(300, 200);
    CDeviceContext& dc = image.DeviceContext();
    dc.FillRect({20, 20, 120, 160}, 0x336699);
    std::vector<ColorRef> before;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            before.push_back(image.Pixel(x, y));
    CTextDataDrawer drawer(dc, text, styles, 5, false);
    drawer.DrawCaret(30, 40, 2, 0);
    int changed = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            changed += image.Pixel(x, y) != before[static_cast<std::size_t>(y * 300 + x)];
    EXPECT_GT(changed, 20) << "the caret is visible";
    // The same arguments again must undo the first drawing, so a caret can be removed without
    // repainting what lies under it.
    drawer.DrawCaret(30, 40, 2, 0);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(image.Pixel(x, y), before[static_cast<std::size_t>(y * 300 + x)]) << x << "," << y;
}

TEST(RoundWithCarryTest, CarryDecidesBetweenTheTwoCandidates) {
    // The carry passes from step to step, so their order matters. Each new carry is the result
    // minus x: 10 - 10.4 = -0.4. With that carry 20.8 goes down to 20, where plain rounding would
    // give 21, and leaves 20 - 20.8 = -0.8.
    double carry = 0;
    const struct {
        double x;
        int result;
        double carryAfter;
    } steps[] = {{10.4, 10, -0.4}, {20.8, 20, -0.8}, {31.2, 31, -0.2}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.x);
        EXPECT_EQ(RoundWithCarry(step.x, &carry), step.result);
        EXPECT_NEAR(carry, step.carryAfter, 1e-9);
    }
    // A fresh carry, as the loop leaves -0.2 in the other one.
    double zero = 0;
    EXPECT_EQ(RoundWithCarry(10.5, &zero), 11) << "ties go up";
    EXPECT_EQ(RoundWithCarry(7.49, nullptr), 7);
}

}  // namespace
}  // namespace corv
