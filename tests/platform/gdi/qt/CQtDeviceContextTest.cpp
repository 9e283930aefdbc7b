// The QPainter device context on offscreen images and a PDF file: integer pixel semantics, XOR feedback,
// clipping, fonts by cell and em height with the Windows faces replaced by Liberation, text alignment.

#include "platform/gdi/qt/CQtDeviceContext.h"

#include "platform/gdi/qt/CImageSurface.h"
#include "platform/gdi/qt/CPdfSurface.h"
#include "platform/gdi/qt/QtGuiRuntime.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace corv {
namespace {

// Row by row from the top, so two images of the same size are equal exactly when their lists are.
std::vector<ColorRef> Pixels(CImageSurface& image) {
    std::vector<ColorRef> pixels;
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            pixels.push_back(image.Pixel(x, y));
    return pixels;
}

// Rows of dark pixels of a column range: first and last, -1 when none.
std::pair<int, int> InkRows(CImageSurface& image, int fromX, int toX) {
    int first = -1;
    int last = -1;
    // The column toX is left out. Red alone decides what is dark, which is enough for black text
    // on white.
    for (int y = 0; y < image.Height(); ++y)
        for (int x = fromX; x < toX; ++x)
            if (RedOf(image.Pixel(x, y)) < 128) {
                // Rows come from top to bottom, so the first hit fixes the upper end and every
                // later one moves the lower end down.
                if (first < 0)
                    first = y;
                last = y;
            }
    return {first, last};
}

// Returns what the command prints on standard output. A tool that is missing or fails is not
// reported here: the text is then empty or incomplete, and the caller's checks on it must catch
// that.
std::string RunTool(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 256> buffer{};
        while (fgets(buffer.data(), buffer.size(), pipe) != nullptr)
            output += buffer.data();
        pclose(pipe);
    }
    return output;
}

TEST(CQtDeviceContextTest, RectanglesCoverIntegerPixels) {
    CImageSurface image(20, 20);
    CDeviceContext& dc = image.DeviceContext();
    // Right and bottom are exclusive: this fills columns 2 to 5 and rows 3 to 7.
    dc.FillRect({2, 3, 6, 8}, 0x0000FF);
    EXPECT_EQ(image.Pixel(2, 3), 0x0000FFU);
    EXPECT_EQ(image.Pixel(5, 7), 0x0000FFU);
    EXPECT_EQ(image.Pixel(6, 7), 0xFFFFFFU) << "the right edge is outside";
    EXPECT_EQ(image.Pixel(5, 8), 0xFFFFFFU) << "the bottom edge is outside";
    dc.SelectPen({0x00FF00, 0, PenStyle::Solid});
    dc.SelectBrush({0xFF0000, false});
    // A pen of width 0 still draws a one-pixel outline, and it lies inside the rectangle: columns
    // 10 and 14, rows 10 and 13. The brush fills what is between.
    dc.Rectangle({10, 10, 15, 14});
    EXPECT_EQ(image.Pixel(10, 10), 0x00FF00U);
    EXPECT_EQ(image.Pixel(14, 13), 0x00FF00U);
    EXPECT_EQ(image.Pixel(12, 12), 0xFF0000U);
    EXPECT_EQ(image.Pixel(15, 12), 0xFFFFFFU);
}

// Drawing the same shapes a second time must hit exactly the same pixels, or traces of the
// feedback stay on the screen. Where the shapes cross, order does not matter, since XOR gives the
// same result either way.
TEST(CQtDeviceContextTest, XorDrawnTwiceRestoresTheImage) {
    CImageSurface image(60, 40);
    CDeviceContext& dc = image.DeviceContext();
    dc.FillRect({5, 5, 30, 30}, 0x336699);
    const std::vector<ColorRef> before = Pixels(image);
    dc.SetRop2(kRopXorPen);
    dc.SelectPen({0xFFFFFF, 0, PenStyle::Solid});
    dc.SelectBrush({0xFFFFFF, false});
    for (int pass = 0; pass < 2; ++pass) {
        dc.Line(0, 0, 59, 39);
        dc.Line(20, 2, 20, 38);
        // Over the filled square, away from the lines, 0x336699 becomes 0xB3E619 in the first pass
        // and 0x336699 again in the second.
        dc.FillRect({10, 10, 50, 20}, 0x808080);
        // Without this check a context that drew nothing at all would pass.
        if (pass == 0) {
            EXPECT_NE(Pixels(image), before);
        }
    }
    EXPECT_EQ(Pixels(image), before);
}

TEST(CQtDeviceContextTest, EmptyClipDrawsNothingUntilReset) {
    CImageSurface image(30, 30);
    CDeviceContext& dc = image.DeviceContext();
    dc.SetClipRects({});
    dc.FillRect({0, 0, 30, 30}, 0);
    EXPECT_EQ(image.Pixel(15, 15), 0xFFFFFFU);
    // Columns 10 and 11. The new clip replaces the empty one; if the two were intersected, nothing
    // could be drawn here either.
    const CRect strip[] = {{10, 0, 12, 30}};
    dc.SetClipRects(strip);
    dc.FillRect({0, 0, 30, 30}, 0);
    EXPECT_EQ(image.Pixel(11, 15), 0U);
    EXPECT_EQ(image.Pixel(12, 15), 0xFFFFFFU);
    dc.ResetClip();
    dc.FillRect({0, 0, 30, 30}, 0);
    EXPECT_EQ(image.Pixel(25, 25), 0U);
}

TEST(CQtDeviceContextTest, CellAndEmHeightsFollowTheWindowsMetrics) {
    CImageSurface image(10, 10);
    CDeviceContext& dc = image.DeviceContext();
    // A cell height is ascent plus descent; an em height gives a larger cell (the face's line gap is inside it).
    dc.SelectFont({"Times New Roman", 100, 0, false, false});
    // A positive height asks for the whole cell, a negative one for the em, so the same 100 gives
    // two different sizes.
    const CFontCell cell = dc.GetFontCell();
    EXPECT_NEAR(cell.ascent + cell.descent, 100, 1);
    dc.SelectFont({"Times New Roman", -100, 0, false, false});
    const CFontCell emCell = dc.GetFontCell();
    EXPECT_GT(emCell.ascent + emCell.descent, 105);
    EXPECT_LT(emCell.ascent + emCell.descent, 125);
    // The replaced face measures like Liberation Serif.
    const int timesWidth = dc.GetTextExtent("Corvanelle").cx;
    dc.SelectFont({"Liberation Serif", -100, 0, false, false});
    EXPECT_EQ(dc.GetTextExtent("Corvanelle").cx, timesWidth);
    // A face that is not replaced by the same font must measure differently, or the equality above
    // would prove nothing.
    dc.SelectFont({"Arial", -100, 0, false, false});
    EXPECT_NE(dc.GetTextExtent("Corvanelle").cx, timesWidth);
    std::vector<CAbcWidth> widths;
    ASSERT_TRUE(dc.GetCharAbcWidths('W', 'W', widths));
    // The space before the glyph, its ink and the space after it add up to the advance, which is
    // also the width of a single character's text.
    EXPECT_EQ(widths[0].a + widths[0].b + widths[0].c, dc.GetTextExtent("W").cx);
    CGlyphMetrics metrics;
    ASSERT_TRUE(dc.GetGlyphMetrics('H', metrics));
    EXPECT_NEAR(metrics.blackBoxY, 72, 3) << "cap height of Arial at em 100";
}

// Each H gets a strip 100 pixels wide to itself, so that InkRows can measure them one by one. An H
// has nothing below the baseline, so its lowest ink is the row just above it: row 99 for a
// baseline at 100. For the other two the baseline is worked out from the cell, at 20 plus the
// ascent and at 150 less the descent.
TEST(CQtDeviceContextTest, TextAlignmentPlacesTheCell) {
    CImageSurface image(300, 200);
    CDeviceContext& dc = image.DeviceContext();
    dc.SelectFont({"Arial", 50, 0, false, false});
    dc.SetBackgroundTransparent(true);
    const CFontCell cell = dc.GetFontCell();
    dc.SetTextAlign({HAlign::Left, VAlign::Top});
    dc.TextOut(10, 20, "H");
    dc.SetTextAlign({HAlign::Left, VAlign::Baseline});
    dc.TextOut(110, 100, "H");
    dc.SetTextAlign({HAlign::Left, VAlign::Bottom});
    dc.TextOut(210, 150, "H");
    const auto top = InkRows(image, 0, 100);
    const auto baseline = InkRows(image, 100, 200);
    const auto bottom = InkRows(image, 200, 300);
    EXPECT_NEAR(baseline.second, 99, 1) << "the H stands on the baseline";
    EXPECT_NEAR(top.second, 20 + cell.ascent - 1, 1);
    EXPECT_NEAR(bottom.second, 150 - cell.descent - 1, 1);
}

TEST(CQtDeviceContextTest, MusicFontLoadsAndDraws) {
    EXPECT_FALSE(LoadMusicFont("/nonexistent/Bravura.otf"));
    ASSERT_TRUE(LoadMusicFont(CORV_FONT_DIR "/Bravura.otf"));
    CImageSurface image(100, 100);
    CDeviceContext& dc = image.DeviceContext();
    // Music fonts of this kind make the em four staff spaces, so 60 gives spaces of 15 pixels and
    // a head of 1.18 x 15 = 17.7 by 15.
    dc.SelectFont({"Bravura", -60, 0, false, false});
    CGlyphMetrics metrics;
    ASSERT_TRUE(dc.GetGlyphMetrics(0xE0A4, metrics));  // black note head: 1.18 x 1 staff spaces of 15 pixels
    EXPECT_NEAR(metrics.blackBoxX, 18, 1);
    EXPECT_NEAR(metrics.blackBoxY, 15, 1);
}

TEST(CQtDeviceContextTest, PdfPagesCarryText) {
    test::CTempFolder folder;
    const std::filesystem::path path = folder / "out.pdf";
    {
        // The page is given in millimetres and the resolution in pixels per inch: 210 / 25.4 x 72
        // is about 595 and 297 / 25.4 x 72 about 842, the size pdfinfo is asked for below. The
        // block ends the surface's life before the tools read the file.
        CPdfSurface pdf(path, 210, 297, 72);
        ASSERT_TRUE(pdf.IsOpen());
        CDeviceContext& dc = pdf.DeviceContext();
        dc.SelectFont({"Arial", -24, 0, false, false});
        dc.SetTextAlign({HAlign::Left, VAlign::Baseline});
        dc.TextOut(72, 100, "Corvanelle");
        dc.Line(72, 110, 300, 110);
        ASSERT_TRUE(pdf.NewPage());
        dc.TextOut(72, 100, "second");
        EXPECT_TRUE(pdf.Finish());
    }
    const std::string info = RunTool("pdfinfo '" + path.string() + "'");
    const std::size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    // Six is the length of "Pages:", and stoi skips the blanks that follow. The assertion above
    // keeps a failed search from being used as a position.
    EXPECT_EQ(std::stoi(info.substr(pages + 6)), 2) << info;
    EXPECT_NE(info.find("595 x 842"), std::string::npos) << "A4 in points: " << info;
    // The final dash sends the text to standard output, where RunTool collects it.
    const std::string text = RunTool("pdftotext '" + path.string() + "' -");
    EXPECT_NE(text.find("Corvanelle"), std::string::npos) << text;
    EXPECT_NE(text.find("second"), std::string::npos) << text;
    // The parent folder does not exist, so the file cannot be created.
    CPdfSurface unwritable(folder / "missing" / "x.pdf", 210, 297, 72);
    EXPECT_FALSE(unwritable.IsOpen());
}

TEST(CQtDeviceContextTest, BitmapBlits) {
    // A 4 x 2 bitmap: red, green, the key colour (magenta), blue on the first row; black on the second.
    const std::uint32_t pixels[] = {0xFF0000, 0x00FF00, 0xFF00FF, 0x0000FF, 0, 0, 0, 0};
    const CBitmapView bitmap{4, 2, 4, pixels};
    CImageSurface image(40, 20);
    CDeviceContext& dc = image.DeviceContext();
    // Grey occurs nowhere in the bitmap, so a pixel that was left alone cannot be mistaken for a
    // copied one.
    dc.FillRect({0, 0, 40, 20}, 0x808080);
    dc.TransparentBitmap(1, 1, 4, 1, bitmap, MakeRgb(255, 0, 255), 0, 0);
    EXPECT_EQ(image.Pixel(1, 1), MakeRgb(255, 0, 0));
    EXPECT_EQ(image.Pixel(2, 1), MakeRgb(0, 255, 0));
    EXPECT_EQ(image.Pixel(3, 1), 0x808080U) << "the key colour leaves the screen";
    EXPECT_EQ(image.Pixel(4, 1), MakeRgb(0, 0, 255));
    EXPECT_EQ(image.Pixel(1, 2), 0x808080U) << "only the requested rows are copied";
    // Each source pixel becomes a block 4 wide and 2 high: red fills columns 10 to 13 and green 14
    // to 17 in rows 10 and 11, black the two rows below. The colours on both sides of the seam are
    // exact, so the scaling must not blend neighbours.
    dc.StretchBitmap({10, 10, 18, 14}, bitmap, {0, 0, 2, 2});  // 2 x 2 source pixels to 8 x 4
    EXPECT_EQ(image.Pixel(10, 10), MakeRgb(255, 0, 0));
    EXPECT_EQ(image.Pixel(13, 11), MakeRgb(255, 0, 0));
    EXPECT_EQ(image.Pixel(14, 11), MakeRgb(0, 255, 0));
    EXPECT_EQ(image.Pixel(17, 13), 0U);
    EXPECT_EQ(image.Pixel(18, 13), 0x808080U);
}

TEST(CQtDeviceContextTest, NotXorPenInvertsTheXor) {
    CImageSurface image(10, 10);
    CDeviceContext& dc = image.DeviceContext();
    dc.FillRect({0, 0, 10, 10}, 0x102030);
    dc.SetRop2(kRopNotXorPen);
    // With a black pen the XOR changes nothing and the NOT flips every bit: 10, 20, 30 become EF,
    // DF, CF.
    dc.FillRect({0, 0, 5, 10}, 0x000000);
    EXPECT_EQ(image.Pixel(2, 2), 0xEFDFCFU) << "not (pen xor screen) with a black pen inverts";
    EXPECT_EQ(image.Pixel(7, 2), 0x102030U);
}

TEST(CQtDeviceContextTest, PdfGlyphsHaveTheirPixelSize) {
    // Loaded here as well, since this test may run in a process of its own.
    ASSERT_TRUE(LoadMusicFont(CORV_FONT_DIR "/Bravura.otf"));
    test::CTempFolder folder;
    const std::filesystem::path path = folder / "head.pdf";
    {
        // 144 device pixels per inch; the page rendered back at 144 dpi gives the same pixels.
        CPdfSurface pdf(path, 50, 30, 144);
        ASSERT_TRUE(pdf.IsOpen());
        CDeviceContext& dc = pdf.DeviceContext();
        dc.SelectFont({"Bravura", -60, 0, false, false});  // staff space 15
        dc.SetTextAlign({HAlign::Left, VAlign::Baseline});
        dc.TextOut(40, 80, "\xEE\x82\xA4");  // black note head, 1.18 x 1 staff spaces
        ASSERT_TRUE(pdf.Finish());
    }
    const std::filesystem::path png = folder / "head";
    // With -singlefile the tool adds only ".png" to the name given, and no page number, so the
    // next command knows what to open.
    RunTool("pdftoppm -r 144 -png -singlefile '" + path.string() + "' '" + png.string() + "'");
    // The threshold leaves pure black and white, and the trim cuts the page down to the head while
    // remembering where it lay. The answer looks like "18 15 +40 +73": width, height and the
    // offsets from the left and top.
    const std::string box =
        RunTool("convert '" + png.string() + ".png' -threshold 50% -negate -trim -format '%w %h %X %Y' info:");
    int width = 0, height = 0, x = 0, y = 0;
    // Also fails when one of the tools is missing, because the text is then empty.
    ASSERT_EQ(std::sscanf(box.c_str(), "%d %d +%d +%d", &width, &height, &x, &y), 4) << box;
    EXPECT_NEAR(width, 18, 1);
    EXPECT_NEAR(height, 15, 1);
    EXPECT_NEAR(x, 40, 1);
    // With the sample answer above, 73 + 15 / 2 = 80.5, within one pixel of the baseline at 80.
    EXPECT_NEAR(y + height / 2.0, 80, 1) << "the head is centred on the baseline";
}

}  // namespace
}  // namespace corv
