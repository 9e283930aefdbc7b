/*
 * Checks a chord diagram drawer by the calls a recording device context logs and by the pixels of
 * a drawn sheet. TDiagram keeps the grid, the font and the result lists, and its Draw runs a new
 * drawer over them, so a test changes the grid, draws and reads the log. The drawer also reports
 * the device x of the strings and y of the fret lines and can write defaults into the grid, so
 * that state carries over from one Draw to the next.
 */
#include "layout/CGuitarChordChunkDrawer.h"

#include "layout/CScorePainter.h"
#include "layout/PainterSheets.h"
#include "platform/gdi/CRecordingDeviceContext.h"
#include "platform/gdi/qt/CImageSurface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace corv {
namespace {

// Zoom 10 and size 40 in centimetre units: strings 20 pixels apart, frets 22, lines 1 pixel.
struct TDiagram {
    std::vector<tagETextStyle> styles;
    CScorePainter painter{&styles};
    CRecordingDeviceContext dc;
    TGuitarChordGrid grid;
    TChordFont font;
    std::vector<int> strings;
    std::vector<int> frets;

    TDiagram() {
        grid.shape = 0x65;
        MakeChordFont(font, "DejaVu Sans", true, false, 100, 0);
    }
    void Draw(int flags = 0, int mode = kChordDiagramOnly, int unit = 1, int size = 40) {
        CGuitarChordChunkDrawer drawer(grid, "Bb7#9", font, 0x0000FF);
        drawer.SetUnitFlag(unit);
        painter.Begin(&dc, false, false);
        painter.FontCache().SetDevice(&dc, 16, 16, 10);
        // Clears after the painter's setup, so that the log starts with the drawer's own calls and
        // indices such as lines[3] count from there.
        dc.Clear();
        drawer.Draw(dc, painter, 200, 300, size, 10, &strings, &frets, 0x112233, 0x445566, flags, mode);
    }
};

TEST(CGuitarChordChunkDrawerTest, GridIsCentredOnXWithItsLowestFretAtY) {
    TDiagram d;
    d.Draw();
    // Five gaps of 20 make 100 pixels, so the strings start 50 left of x 200. Four gaps of 22 put
    // the top fret line at 300 - 88 = 212.
    EXPECT_EQ(d.strings, (std::vector<int>{150, 170, 190, 210, 230, 250}));
    EXPECT_EQ(d.frets, (std::vector<int>{212, 234, 256, 278, 300}));
    const std::vector<std::string> lines = test::LinesStartingWith(d.dc, "line");
    // Four fret lines, then six strings; the nut (4 pixels) is a rectangle growing upward.
    ASSERT_EQ(lines.size(), 10U);
    EXPECT_EQ(lines[3], "line 150,300 251,300");
    EXPECT_EQ(lines[4], "line 150,212 150,300");
    EXPECT_EQ(test::LinesStartingWith(d.dc, "rectangle"), std::vector<std::string>{"rectangle 150,208-251,212"});
}

TEST(CGuitarChordChunkDrawerTest, MarksDotsAndBarres) {
    TDiagram d;
    d.grid.strings[0] = 0x0020;      // not played: a cross above the nut
    d.grid.strings[1] = 0x0010;      // open: a circle
    d.grid.strings[2] = 0x0010 | 2;  // a dot in the second fret space
    d.grid.strings[3] = 0x0010 | 5;  // fret beyond the grid: nothing
    // The top digit is the far string, the next one the fret, and 0x80 marks a barre. String 9
    // does not exist here, so the barre is cut to the last string, 5.
    d.grid.strings[4] = 0x9380;      // a barre at fret 3 to string 9, ends on the last string
    d.grid.strings[5] = 0x3080;      // a barre back to string 3: none
    d.Draw();
    // r = ceil(0.05 * 40 * 2.83) = 6, mark height 14, offset 2.
    EXPECT_EQ(test::LinesStartingWith(d.dc, "ellipse"),
              (std::vector<std::string>{"ellipse 164,194-176,206", "ellipse 184,240-196,252"}));
    const std::vector<std::string> lines = test::LinesStartingWith(d.dc, "line");
    // The ten grid lines come first, so the cross is at 10 and 11. It reaches six pixels to each
    // side of string 0 at x 150; the end is 157 because a line leaves out its last pixel.
    EXPECT_EQ(lines[10], "line 144,192 157,205");
    EXPECT_EQ(lines[11], "line 144,204 157,191");
    const std::vector<std::string> curves = test::LinesStartingWith(d.dc, "bezier");
    ASSERT_EQ(curves.size(), 5U) << "an arc of five strokes";
    // The ends lie at 267, halfway between the fret lines at 256 and 278. The control points rise
    // 11 pixels in the first stroke and 15 in the last, which gives the arc its thickness.
    EXPECT_EQ(curves[0], "bezier 230,267 236,256 244,256 250,267");
    EXPECT_EQ(curves[4], "bezier 230,267 240,252 240,252 250,267");
}

TEST(CGuitarChordChunkDrawerTest, ShortBarreAtTheNutKeepsHalfAFretSpaceOfArc) {
    TDiagram d;
    d.grid.strings[0] = 0x2080;  // fret 0, strings 0 to 2: 40 pixels long
    d.Draw();
    const std::vector<std::string> curves = test::LinesStartingWith(d.dc, "bezier");
    ASSERT_EQ(curves.size(), 5U);
    // Half a fret space, 22 / 2 = 11, is more than a quarter of the length, 10, and wins. The ends
    // lie at 201, 7 pixels above the nut's top edge at 208.
    EXPECT_EQ(curves[0], "bezier 150,201 163,190 177,190 190,201") << "height 11, not a quarter of 40";
}

TEST(CGuitarChordChunkDrawerTest, FretLabelNameAndColours) {
    TDiagram d;
    d.grid.baseFret = 3;
    d.Draw(8, kChordDiagramAndName);
    const std::vector<std::string> texts = test::LinesStartingWith(d.dc, "text ");
    ASSERT_FALSE(texts.empty());
    // Searching back from position 0 tests for a prefix: the label is the first text drawn, 10
    // pixels right of the last string at 250.
    EXPECT_EQ(texts[0].rfind("text 260,", 0), 0U) << texts[0];
    EXPECT_NE(texts[0].find("\"3fr.\""), std::string::npos);
    // The name "Bb7#9": its flat and sharp are the music font's signs between the letters.
    const std::string all = d.dc.Text();
    EXPECT_NE(all.find("\"B\""), std::string::npos);
    EXPECT_NE(all.find("<U+E260>"), std::string::npos) << "flat";
    EXPECT_NE(all.find("<U+E262>"), std::string::npos) << "sharp";
    EXPECT_LT(all.find("<U+E260>"), all.find("<U+E262>"));
    EXPECT_NE(d.dc.Text().find("text-color 0000FF"), std::string::npos) << "flag 8: the chord colour";
    d.Draw(0x80 | 8, kChordDiagramAndName);
    EXPECT_EQ(d.dc.Text().find("text-color 0000FF"), std::string::npos);
    EXPECT_NE(d.dc.Text().find("text-color 000000"), std::string::npos) << "flag 0x80: black";
    d.grid.baseFret = 1;
    d.Draw(0, kChordDiagramOnly);
    EXPECT_TRUE(test::LinesStartingWith(d.dc, "text ").empty()) << "first position: no label";
    d.Draw(0, kChordNameOnly);
    EXPECT_TRUE(test::LinesStartingWith(d.dc, "line").empty()) << "the name alone";
    EXPECT_FALSE(test::LinesStartingWith(d.dc, "text ").empty());
}

TEST(CGuitarChordChunkDrawerTest, DefaultsAndDamagedSizes) {
    TDiagram d;
    d.grid.shape = 0;
    d.Draw();
    // The drawer works on the caller's grid, so the default replaces the 0 there and holds for the
    // draws below.
    EXPECT_EQ(d.grid.shape, 0x65) << "6 strings and 5 fret lines written back";
    d.Draw(0, kChordDiagramOnly, 7);
    // Six entries after a second draw show that the list is refilled, not appended to. With
    // lengths of 0 the strings all fall on x 200.
    EXPECT_EQ(d.strings, std::vector<int>(6, 200)) << "an unknown unit flag makes every length 0";
    d.strings.clear();
    d.Draw(0, kChordDiagramOnly, 1, -40);
    d.Draw(0, kChordDiagramOnly, 1, 2000000000);
    EXPECT_TRUE(d.dc.Lines().empty());
    EXPECT_TRUE(d.strings.empty());
}

TEST(CGuitarChordChunkDrawerTest, ChordFontRecord) {
    TChordFont font;
    MakeChordFont(font, std::string(40, 'x'), true, true, 150, kChordNameOnly);
    EXPECT_EQ(std::strlen(font.face), 31U);
    EXPECT_EQ(font.weight, 700);
    EXPECT_TRUE(font.italic);
    EXPECT_EQ(font.height, -21);
    MakeChordFont(font, "Serif", false, false, 75, 0);
    EXPECT_EQ(font.height, -7);
    EXPECT_EQ(font.weight, 0);
    CRecordingDeviceContext dc;
    std::memset(font.face, 'y', sizeof font.face);  // no terminator
    {
        // The inner block ends the scoped font before the log is read, so the system font is
        // already back in the last line. Without a terminator the face is read up to 31
        // characters, and the size 12 given here is used instead of font.height.
        const ScopedChordFont scoped(dc, 12, font, {HAlign::Left, VAlign::Baseline}, 0xFF);
        EXPECT_TRUE(scoped.Created());
    }
    EXPECT_NE(dc.Text().find("font \"" + std::string(31, 'y') + "\" 12"), std::string::npos) << dc.Text();
    EXPECT_EQ(dc.Lines().back(), "font \"System\" 16 weight 0");
}

class CGuitarChordPixelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::PrepareQtDrawing(CORV_FONT_DIR)); }
};

TEST_F(CGuitarChordPixelTest, ChordSheetDiagramLiesWhereItsLengthsSay) {
    test::TSheet sheet(test::kChordSheetWidth, test::kChordSheetHeight, 1);
    CImageSurface image(test::kChordSheetWidth, test::kChordSheetHeight);
    test::DrawChordSheet(sheet, image.DeviceContext());
    EXPECT_TRUE(image.SavePng(CORV_TEST_OUTPUT_DIR "/chord-sheet.png"));
    CScorePainter& p = sheet.painter;
    sheet.UseStaff(0);
    // Size 60 at zoom 2.5: strings 7 pixels apart, frets 8, lines 1, nut 2 pixels.
    const int x = p.DeviceX(4000);
    const int y = p.StaffPosToY(test::Pos(12));
    // Five gaps of 7 are 35 pixels, halved down to 17; four fret spaces of 8 are 32.
    const int left = x - 17;
    const int top = y - 32;
    // The lowest fret line, and the last string between the frets where no dot lies.
    const auto fret = test::InkBox(image, {left - 5, y - 1, left + 45, y + 2});
    ASSERT_TRUE(fret);
    EXPECT_EQ(fret->left, left);
    EXPECT_NEAR(fret->right, left + 36, 1);
    EXPECT_NEAR(fret->top, y, 1);
    EXPECT_NEAR(fret->bottom, y + 1, 1);
    // The window stays between the fret lines at top + 16 and top + 24, so the ink found is the
    // string's single pixel column; the right edge is exclusive.
    const auto string = test::InkBox(image, {left + 33, top + 17, left + 40, top + 23});
    ASSERT_TRUE(string);
    EXPECT_EQ(string->left, left + 35);
    EXPECT_EQ(string->right, left + 36);
    // The label "3fr." right of the grid, the name above it.
    EXPECT_TRUE(test::InkBox(image, {left + 38, top - 10, left + 80, top + 10}));
    const auto name = test::InkBox(image, {left - 30, 0, left + 66, top - 14});
    ASSERT_TRUE(name);
    EXPECT_NEAR((name->left + name->right) / 2, x + 1, 6);
}

}  // namespace
}  // namespace corv
