// The painter's point-symbol drawing: transcripts on the recording device for exact coordinates, and the measure
// sheet drawn on an offscreen image for where the ink lands.

#include "layout/CScorePainter.h"
#include "layout/PainterSheets.h"
#include "platform/gdi/CRecordingDeviceContext.h"
#include "platform/gdi/qt/CImageSurface.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace corv {
namespace {

using test::Pos;
using test::Step;
using test::TMeasureSheet;
using test::TSheet;

// What a painter operation draws, and what the font cache draws when called directly as the operation should:
// both recorded from the same painter state.
struct TTwoRecordings {
    // Filled by the operation under test; the other device receives the direct calls. Two devices
    // keep the transcripts apart, so they can be compared as a whole.
    CRecordingDeviceContext painted;
    CRecordingDeviceContext expected;

    // Runs the two callbacks one after the other, each between its own Begin and End and with the
    // first staff selected. Whatever Begin and the staff selection write is therefore the same in
    // both transcripts, and a difference comes from the drawing itself.
    void Record(TSheet& sheet, const std::function<void(CScorePainter&)>& paint,
                const std::function<void(CScorePainter&, CMusicFontCache&)>& direct) {
        sheet.painter.Begin(&painted, false, false);
        sheet.UseStaff(0);
        paint(sheet.painter);
        sheet.painter.End();
        sheet.painter.Begin(&expected, false, false);
        sheet.UseStaff(0);
        // Direct calls go round the painter's operations, so the font cache has to be given the
        // device and the sizes here. A callback that needs smaller glyphs calls SetDevice again
        // with another space.
        sheet.painter.FontCache().SetDevice(&expected, sheet.Space(), sheet.painter.TypicalSpace(), TSheet::kZoom);
        direct(sheet.painter, sheet.painter.FontCache());
        sheet.painter.End();
    }
};

// Other tests write these numbers as literals. A space is 16 pixels and a step half of that, so
// the bottom line lies at 120 + 4 * 16 = 184 and step n at 184 - 8 * n. If the sheet's layout
// changes, this test fails first and explains the rest.
TEST(CScorePainterSymbolsTest, GeometryOfTheSheet) {
    TSheet sheet(test::kMeasureSheetWidth, test::kMeasureSheetHeight, 2);
    sheet.UseStaff(0);
    EXPECT_EQ(sheet.painter.GetStaffSpace(), 16);
    EXPECT_EQ(sheet.Staff(0).topY, 120);
    EXPECT_EQ(sheet.painter.StepToY(Step(0)), 184);
    EXPECT_EQ(sheet.painter.DeviceX(0), 40);
    EXPECT_EQ(sheet.Staff(1).topY, 344);
}

TEST(CScorePainterSymbolsTest, HeadsGoWhereTheirKindPlacesThem) {
    TSheet sheet(400, 400, 1);
    // Coordinates can be computed before Begin, as they need no device; 800 units are 20 pixels
    // right of DeviceX(0).
    const int dx = sheet.painter.DeviceX(800);
    const int y = sheet.painter.StepToY(Step(3));
    TTwoRecordings r;
    r.Record(
        sheet,
        [](CScorePainter& p) {
            p.DrawNotehead(800, 2, Step(3), false, 0);  // whole: right of x by lw - lw / 2
            p.DrawNotehead(800, 1, Step(3), true, 0);   // breve
            p.DrawNotehead(800, 3, Step(3), false, 0);  // half
            p.DrawNotehead(800, 4, Step(3), true, 2);   // quarter of shape 2, on the stem's right
            p.DrawNoteMark(800, Step(3), false);
            p.DrawAccidental(800, Step(3), 0x80);
            p.DrawNoteGlyph(800, Step(3), 0x24);
        },
        [&](CScorePainter& p, CMusicFontCache& c) {
            // Heads without a stem move right by lw - lw / 2, the others left by lw / 2. The
            // integer division matters: a width of 1 gives shifts of 1 and 0, a width of 3 gives 2
            // and 1.
            const int lw = p.MinLineWidth();
            c.DrawWholeHeadGlyph(dx + lw - lw / 2, y, 2, false);
            c.DrawWholeHeadGlyph(dx + lw - lw / 2, y, 1, true);
            c.DrawNoteheadGlyph(dx - lw / 2, y, 0, false, true, lw);
            c.DrawNoteheadGlyph(dx - lw / 2, y, 2, true, false, lw);
            c.DrawNoteMarkGlyph(dx - lw / 2, y, false, lw);
            c.DrawAccidentalGlyph(dx, y, 0x80, true);
            c.DrawSmallAccidentalGlyph(dx, y, 0x24, true);
        });
    EXPECT_EQ(r.painted.Text(), r.expected.Text());
    // Equal transcripts alone would also pass if neither side had drawn a glyph; seven operations
    // must leave at least seven texts.
    EXPECT_GE(test::LinesStartingWith(r.painted, "text ").size(), 7U);
}

TEST(CScorePainterSymbolsTest, StemsFlagsGraceAndTremolo) {
    TSheet sheet(400, 400, 1);
    CScorePainter& p = sheet.painter;
    const int dx = p.DeviceX(800);
    // The flag, grace flag and tremolo glyphs are each drawn at the stem's column from a row, a count and a side.
    using TDrawGlyph = void (CMusicFontCache::*)(int x, int y, int count, bool down);
    // The one glyph expected besides the stem. A pointer to a member function lets the table
    // choose among three cache methods that share a signature.
    struct TGlyph {
        TDrawGlyph draw = nullptr;  // null: none
        int y = 0, count = 0;
        bool down = false;
    };
    const TDrawGlyph flag = &CMusicFontCache::DrawFlagGlyph;
    const TDrawGlyph graceFlag = &CMusicFontCache::DrawGraceFlagGlyph;
    const TDrawGlyph tremolo = &CMusicFontCache::DrawTremoloGlyph;
    // Stem lengths are in 1/256 of a step, positive upwards: 7 * 256 is 7 * 8 = 56 pixels, from
    // row 120 up to 64 or down to 176. The number of flags is the value less 4, so 5 has one and 9
    // has five. The grace case also asks for 2 strokes but expects just its flag, and the whole
    // note ignores its length.
    const struct {
        const char* name;
        int value, length;
        bool grace;
        int strokes;
        bool beamed;
        CRect stem;  // empty: none
        TGlyph glyph;
    } cases[] = {
        {"whole: no stem", 2, 7 * 256, false, 0, false, {}, {}},
        {"half up", 3, 7 * 256, false, 0, false, {dx, 64, dx + 1, 120}, {}},
        {"three flags down", 7, -7 * 256, false, 0, false, {dx, 120, dx + 1, 176}, {flag, 176, 3, true}},
        {"five flags", 9, 7 * 256, false, 0, false, {dx, 64, dx + 1, 120}, {flag, 64, 5, false}},
        {"grace eighth", 5, 5 * 256, true, 2, false, {dx, 80, dx + 1, 120}, {graceFlag, 80, 1, false}},
        {"beamed tremolo of 3", 4, 7 * 256, false, 3, true, {dx, 64, dx + 1, 120}, {tremolo, 64 + 16, 3, false}},
        {"tremolo without a stem", 2, 0, false, 1, false, {}, {tremolo, 120 - 16, 1, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Heads on the top line (step 8); up stems reach 7 steps higher, down stems 7 steps lower.
        TTwoRecordings r;
        r.Record(
            sheet,
            [&](CScorePainter& painter) {
                painter.DrawStem(800, c.value, Step(8), Step(8), c.length, c.grace, c.strokes, c.beamed);
            },
            [&](CScorePainter& painter, CMusicFontCache& cache) {
                // The stem comes before the glyph because the transcripts are compared in full,
                // order included.
                if (!c.stem.IsEmpty())
                    painter.Device()->Rectangle(c.stem);
                if (c.glyph.draw != nullptr)
                    (cache.*c.glyph.draw)(dx, c.glyph.y, c.glyph.count, c.glyph.down);
            });
        EXPECT_EQ(r.painted.Text(), r.expected.Text());
    }
}

TEST(CScorePainterSymbolsTest, LedgerLinesStopFiftyStepsBeyondTheStaff) {
    test::TRecordedSheet r(400, 400, 1);
    CScorePainter& p = r.p;
    CRecordingDeviceContext& dc = r.dc;
    const int dx = p.DeviceX(800);
    // Two lines below for a head three steps under the bottom line (thin = 2 pixels, so rectangles).
    p.DrawLedgerLines(800, 0x8000 - 5, 0x8000 - 5, 0x8000, 0x8000, 0, 0x8000, 0x8008);
    EXPECT_EQ(
        test::LinesStartingWith(dc, "rectangle"),
        (std::vector<std::string>{"rectangle " + std::to_string(dx - 24) + ",199-" + std::to_string(dx + 8) + ",201",
                                  "rectangle " + std::to_string(dx - 24) + ",215-" + std::to_string(dx + 8) + ",217"}))
        << "left of the column the head's width (6/4 s), right of it half a space";
    // A step just past the limit, a hugely negative one and a plain -1, which is also far below
    // 0x8000. Without the limit such values would draw lines almost without end.
    for (const int lowest : {0x8000 - 60, INT_MIN / 2, -1}) {
        dc.Clear();
        p.DrawLedgerLines(800, lowest, 0x8000, 0x8000, 0x8000, 1, 0x8000, 0x8008);
        const std::vector<std::string> lines = test::LinesStartingWith(dc, "rectangle");
        // Fifty steps at one line for every two steps make 25.
        ASSERT_EQ(lines.size(), 25U) << lowest;
        const int y = p.StepToY(0x8000 - 50);
        // Lines are drawn from the staff outwards, so the last entry is the outermost one, and it
        // has to sit exactly on the limit.
        EXPECT_NE(lines.back().find("," + std::to_string(y - 1) + "-"), std::string::npos) << lines.back();
    }
    dc.Clear();
    // 400 steps above the top line would need 200 lines; the limit holds on this side too.
    p.DrawLedgerLines(800, 0x8000, 0x8000, 0x8000, 0x8008 + 400, 2, 0x8000, 0x8008);
    EXPECT_EQ(test::LinesStartingWith(dc, "rectangle").size(), 25U) << "above the staff too";
}

TEST(CScorePainterSymbolsTest, KeySignatureCancelsFirstThenOneSpaceApart) {
    TSheet sheet(400, 400, 1);
    const int dx = sheet.painter.DeviceX(2400);
    TTwoRecordings r;
    r.Record(
        sheet,
        [](CScorePainter& p) {
            // Cancelled steps are passed apart from the new ones and use their own sign, 0x08,
            // whatever sign the new signature has.
            const int cancels[] = {Step(8), Step(5)};
            const int flats[] = {Step(4), Step(7), Step(3)};
            p.DrawKeySignature(2400, 0x20, cancels, flats);
        },
        [&](CScorePainter& p, CMusicFontCache& c) {
            const int steps[] = {Step(8), Step(5), Step(4), Step(7), Step(3)};
            for (int i = 0; i < 5; ++i)
                c.DrawAccidentalGlyph(dx + 8 + 16 * i, p.StepToY(steps[i]), i < 2 ? 0x08 : 0x20, false);
        });
    EXPECT_EQ(r.painted.Text(), r.expected.Text());
    EXPECT_EQ(test::LinesStartingWith(r.painted, "text ").size(), 5U);
}

TEST(CScorePainterSymbolsTest, TimeSignaturesNormalAndSmall) {
    TSheet sheet(400, 400, 1);
    const int dx = sheet.painter.DeviceX(6400);
    TTwoRecordings r;
    r.Record(
        sheet,
        [](CScorePainter& p) {
            p.DrawTimeSignature(6400, 12, 8, false);
            p.DrawTimeSignature(6400, 3, 4, true);
        },
        [&](CScorePainter& p, CMusicFontCache& c) {
            // Step 0x8004 is the middle line, so a signature of normal size is centred on the
            // staff.
            c.DrawTimeSignatureGlyphs(dx, p.StepToY(0x8004), 12, 8);
            // The small signature uses a space of 8 instead of 16. The new size must be set before
            // its glyphs and after the normal ones, as the cache keeps it for the calls that
            // follow.
            c.SetDevice(p.Device(), 8, p.TypicalSpace(), TSheet::kZoom);
            // Row 96, one and a half normal spaces over the top line, so the small signature
            // stands above the staff.
            c.DrawTimeSignatureGlyphs(dx, 120 - 8 - 16, 3, 4);
        });
    EXPECT_EQ(r.painted.Text(), r.expected.Text());
}

TEST(CScorePainterSymbolsTest, ArticulationStackGrowsAwayFromTheChord) {
    TSheet sheet(400, 400, 1);
    const int dx = sheet.painter.DeviceX(800);
    // One signed entry for each kind of mark: a negative value puts it above the chord, a positive
    // one below, and zero leaves it out.
    std::array<std::int8_t, 16> marks{};
    marks[0] = -1;  // staccato above
    marks[4] = 1;   // articulation 1 below
    marks[1] = 1;   // articulation 2 below, one step further out
    marks[9] = 2;   // "sfz" below everything
    TTwoRecordings r;
    r.Record(
        sheet,
        [&](CScorePainter& p) { p.DrawArticulations(800, Step(10), Step(-3), marks, static_cast<std::int8_t>(0x80)); },
        [&](CScorePainter& p, CMusicFontCache& c) {
            // The calls follow the painter's own order, since the whole text is compared. Below
            // the chord the first mark takes step -3, the next -6 and the dynamic word -10; above
            // it the mark takes 10 and the fermata 12. Each side keeps its own count.
            c.DrawArticulationGlyph(dx, p.StepToY(Step(-3)), 1, false);
            c.DrawArticulationGlyph(dx, p.StepToY(Step(10)), 0, true);
            c.DrawArticulationGlyph(dx, p.StepToY(Step(-6)), 2, false);
            c.DrawArticulationGlyph(dx, p.StepToY(Step(12)), 9, true);
            c.DrawDynamicWord(dx, p.StepToY(Step(-10)), 12);
        });
    EXPECT_EQ(r.painted.Text(), r.expected.Text());

    // Without a record only the fermata; a record cut short counts as none.
    TTwoRecordings fermataOnly;
    fermataOnly.Record(
        sheet, [&](CScorePainter& p) { p.DrawArticulations(800, Step(10), Step(-3), std::span(marks).first(8), 3); },
        [&](CScorePainter& p, CMusicFontCache& c) { c.DrawArticulationGlyph(dx, p.StepToY(Step(-5)), 9, false); });
    EXPECT_EQ(fermataOnly.painted.Text(), fermataOnly.expected.Text());
}

TEST(CScorePainterSymbolsTest, OrnamentsWithAccidentalsStandOutsideTheStaff) {
    TSheet sheet(400, 400, 1);
    const int dx = sheet.painter.DeviceX(800);
    std::array<std::int8_t, 16> marks{};
    marks[5] = -1;  // ornament 5 above with its upper accidental
    marks[6] = 1;   // ornament 4 below with its lower accidental
    // The last entries hold the accidentals' signs, 13 for the upper and 14 for the lower one. The
    // cast is needed because 0x80 does not fit a signed byte.
    marks[13] = static_cast<std::int8_t>(0x80);
    marks[14] = 0x20;
    TTwoRecordings r;
    r.Record(
        sheet, [&](CScorePainter& p) { p.DrawArticulations(800, Step(5), Step(2), marks, 0); },
        [&](CScorePainter& p, CMusicFontCache& c) {
            // The chord spans steps 2 to 5, inside the staff, yet the ornaments go outside its
            // lines at 0 and 8: to step 11 above and -4 below. Their accidentals lie still further
            // out, at 14 and -6.
            c.DrawArticulationGlyph(dx, p.StepToY(Step(11)), 5, true);
            c.DrawSmallAccidentalGlyph(dx, p.StepToY(Step(14)), 0x80, false);
            c.DrawArticulationGlyph(dx, p.StepToY(Step(-4)), 4, false);
            c.DrawSmallAccidentalGlyph(dx, p.StepToY(Step(-6)), 0x20, false);
        });
    EXPECT_EQ(r.painted.Text(), r.expected.Text());
}

// Rectangles of one barline, as "left..right" of x relative to the barline, over the first staff only.
std::vector<std::string> BarlineColumns(int kind, bool through, bool atEnd) {
    TSheet sheet(400, 400, 1);
    CScorePainter& p = sheet.painter;
    CRecordingDeviceContext dc;
    p.Begin(&dc, false, false);
    sheet.UseStaff(0);
    // Moves the origin 100 pixels right, which puts the barline inside the staff, away from its
    // left end. DeviceX(0) is read afterwards to give the barline's own column.
    p.SetOriginX(p.OriginX() + 4000);
    const int x = p.DeviceX(0);
    p.DrawBarline(kind, through, atEnd);
    std::vector<std::string> columns;
    for (const std::string& line : dc.Lines()) {
        int l = 0, t = 0, r = 0, b = 0;
        // A count of 4 means that the whole rectangle was parsed. Other lines fail at the first
        // word, and text lines, which stand for the repeat dots, are counted without a position.
        if (std::sscanf(line.c_str(), "rectangle %d,%d-%d,%d", &l, &t, &r, &b) == 4)
            columns.push_back(std::to_string(l - x) + ".." + std::to_string(r - x));
        else if (line.rfind("text", 0) == 0)
            columns.push_back("dot");
    }
    p.End();
    return columns;
}

TEST(CScorePainterSymbolsTest, BarlineKindsInsideAndAtTheEndOfALine) {
    using V = std::vector<std::string>;
    // Zoom 2.5: thin 2, gap 4, thick 6, half-thick offset 3, dot offset 4, double-line offsets 1 and 2.
    const V thin{"0..2"};
    const V dbl{"-3..-1", "2..4"};
    // The thick stroke is centred on the barline, -3 to 3; a gap of 4 leads to -7 and a thin
    // stroke of 2 to -9. A left repeat mirrors this on the other side, from 3 + 4 = 7 to 9.
    const V ending{"-3..3", "-9..-7"};
    const V leftRepeat{"-3..3", "7..9", "dot", "dot"};
    const V rightRepeat{"-3..3", "-9..-7", "dot", "dot"};
    const V doubleRepeat{"-3..3", "7..9", "dot", "dot", "-9..-7", "dot", "dot"};
    const struct {
        int kind;
        V inside, atEnd;
    } cases[] = {
        {1, thin, thin},
        {2, dbl, dbl},
        {3, ending, ending},
        {4, leftRepeat, thin},
        {5, rightRepeat, rightRepeat},
        {6, doubleRepeat, rightRepeat},
        {7, leftRepeat, dbl},
        {8, leftRepeat, ending},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(BarlineColumns(c.kind, false, false), c.inside);
        EXPECT_EQ(BarlineColumns(c.kind, false, true), c.atEnd);
        EXPECT_EQ(BarlineColumns(c.kind, true, false), thin) << "through all staves: one thin line";
    }
    // Values on both sides of the known range draw nothing instead of falling back to a plain
    // line.
    for (const int kind : {0, 9, -1})
        EXPECT_TRUE(BarlineColumns(kind, false, false).empty()) << kind;
}

TEST(CScorePainterSymbolsTest, BarlineJoinsShownStavesOverAHiddenOne) {
    TSheet sheet(400, 600, 3, 4, 3);
    CScorePainter& p = sheet.painter;
    CRecordingDeviceContext dc;
    p.Begin(&dc, false, false);
    // The middle staff is an ossia shown only left of x 1000.
    p.SetCurrentObject(&sheet.staffKeys[1]);
    p.SetStaffShownRanges({{0, 1000}});
    // Staff() returns a const reference, and the ranges count once this flag is set; the cast lets
    // the test switch it on directly.
    const_cast<TPainterStaff&>(sheet.Staff(1)).shownInRanges = true;
    sheet.UseStaff(0);
    // Moves the barline to page x 4000, outside the range 0 to 1000, where the middle staff is
    // hidden.
    p.SetOriginX(p.OriginX() + 4000);
    p.DrawBarline(1, false, false);
    const int x = p.DeviceX(0);
    const int top0 = sheet.Staff(0).topY - 1;
    const int bottom2 = sheet.Staff(2).topY + 64 + 1;
    // Two strokes are expected from the same top: one over the first staff alone, one down to the
    // third staff. None ends at the middle staff. The extra pixel at either end covers half of the
    // 2-pixel staff line.
    EXPECT_EQ(test::LinesStartingWith(dc, "rectangle"),
              (std::vector<std::string>{"rectangle " + std::to_string(x) + "," + std::to_string(top0) + "-" +
                                            std::to_string(x + 2) + "," + std::to_string(sheet.Staff(0).topY + 65),
                                        "rectangle " + std::to_string(x) + "," + std::to_string(top0) + "-" +
                                            std::to_string(x + 2) + "," + std::to_string(bottom2)}));
    p.End();
}

TEST(CScorePainterSymbolsTest, EndingNumbersAndBarNumbers) {
    test::TRecordedSheet r(400, 400, 1);
    CScorePainter& p = r.p;
    CRecordingDeviceContext& dc = r.dc;
    // The numbers come from a bit mask: 5 has bits 0 and 2 set, which gives endings 1 and 3.
    p.DrawEndingBracket(false, false, 5, true);
    const std::vector<std::string> texts = test::LinesStartingWith(dc, "text ");
    ASSERT_EQ(texts.size(), 1U);
    EXPECT_NE(texts[0].find("\" 1. 3.\""), std::string::npos) << texts[0];
    EXPECT_EQ(test::LinesStartingWith(dc, "rectangle").size(), 4U) << "opening and closing hooks, two strokes each";
    dc.Clear();
    p.DrawEndingBracket(true, true, 5, true);
    EXPECT_TRUE(dc.Lines().empty()) << "no numbers and no closing hook: nothing";
    // Bar numbers below 1 are not written. The device is not cleared before the 12 is drawn, so
    // the count of one at the end covers these two calls as well.
    p.DrawBarlineText(0);
    p.DrawBarlineText(-4);
    EXPECT_TRUE(test::LinesStartingWith(dc, "text ").empty());
    p.DrawBarlineText(12);
    EXPECT_EQ(test::LinesStartingWith(dc, "text ").size(), 1U);
}

TEST(CScorePainterSymbolsTest, ClefsWithAnOctaveDigit) {
    TSheet sheet(400, 400, 1);
    const int dx = sheet.painter.DeviceX(800);
    const int y = sheet.painter.StepToY(Step(2));
    TTwoRecordings r;
    r.Record(
        sheet,
        [](CScorePainter& p) {
            p.DrawClef(6, 800, Step(2), false);
            p.DrawClef(7, 800, Step(2), false);
            p.DrawClef(8, 800, Step(6), true);
            p.DrawClef(9, 800, Step(6), false);
            p.DrawClef(6, 800, Step(2), true);
            p.DrawClef(1, 800, Step(2), true);
        },
        [&](CScorePainter& p, CMusicFontCache& c) {
            // Offsets of the octave digit scale with the clef's own space: 16 at normal size, 12
            // for a small F clef and 8 for a small G clef. An 8 above a G clef is therefore 48
            // pixels up at normal size and 24 when small.
            const int f = 16;
            const int yf = p.StepToY(Step(6));
            c.DrawClefGlyph(1, false, dx, y);
            c.DrawTextCentered(dx + f / 2, y - 3 * f, 2, "8");  // 8 above a G clef
            c.DrawClefGlyph(1, false, dx, y);
            c.DrawTextCentered(dx + f / 2 + 2 * f, y + f / 2 + 2 * f, 2, "8");  // and below
            c.DrawClefGlyph(2, true, dx, yf);
            c.DrawTextCentered(dx + 12 / 2, yf - 12, 2, "8");  // small F clef: three quarters of a space
            c.DrawClefGlyph(2, false, dx, yf);
            c.DrawTextCentered(dx + 2 * f, yf + 3 * f, 2, "8");
            c.DrawClefGlyph(1, true, dx, y);
            c.DrawTextCentered(dx + 8 / 2, y - 3 * 8, 2, "8");  // small G clef: half a space
            // Clef 1 is the same small G glyph without a digit, so nothing may follow it.
            c.DrawClefGlyph(1, true, dx, y);
        });
    // Only the text lines are compared, so the two sides may select their fonts in a different way
    // or order.
    EXPECT_EQ(test::LinesStartingWith(r.painted, "text "), test::LinesStartingWith(r.expected, "text "));
}

TEST(CScorePainterSymbolsTest, MeasureLinesAndTheirFill) {
    test::TRecordedSheet r(400, 400, 1);
    CScorePainter& p = r.p;
    CRecordingDeviceContext& dc = r.dc;
    const int x = p.DeviceX(0);
    // Five lines with the middle one hidden; width 4000 units = 100 pixels, lines one pixel longer, 2 high.
    p.DrawMeasureMarker(5, 0x8000, 0x4, 4000, false, false, false, false);
    EXPECT_EQ(
        test::LinesStartingWith(dc, "rectangle"),
        (std::vector<std::string>{"rectangle " + std::to_string(x) + ",183-" + std::to_string(x + 101) + ",185",
                                  "rectangle " + std::to_string(x) + ",167-" + std::to_string(x + 101) + ",169",
                                  "rectangle " + std::to_string(x) + ",135-" + std::to_string(x + 101) + ",137",
                                  "rectangle " + std::to_string(x) + ",119-" + std::to_string(x + 101) + ",121"}));
    const std::string background = "rectangle " + std::to_string(x) + ",120-" + std::to_string(x + 100) + ",184";
    // Each case sets one reason for a background. A selected measure and a rhythm error have their
    // own colours, and the error colour is left out when printing.
    const struct {
        const char* name;
        bool selected, error, fill, printing;
        const char* brush;  // empty: no background rectangle
    } cases[] = {
        {"selected", true, false, false, false, "brush F9EDD7"},
        {"rhythm error", false, true, false, false, "brush FFAAFF"},
        {"rhythm error when printing: plain", false, true, false, true, ""},
        {"filled", false, false, true, false, "brush FFFFFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Printing is chosen in Begin, so the running drawing has to end first and the staff be
        // selected anew. The transcript is cleared after that, which keeps the output of Begin out
        // of the counts.
        p.End();
        p.Begin(&dc, false, c.printing);
        r.sheet.UseStaff(0);
        dc.Clear();
        p.DrawMeasureMarker(5, 0x8000, 0, 4000, false, c.selected, c.error, c.fill);
        const std::vector<std::string> rects = test::LinesStartingWith(dc, "rectangle");
        ASSERT_EQ(rects.size(), *c.brush != 0 ? 6U : 5U);
        if (*c.brush != 0) {
            // The background has to be the first rectangle, or it would cover the five lines. It
            // ends at x + 100, while the lines run one pixel further.
            EXPECT_EQ(rects[0], background);
            EXPECT_EQ(test::LinesStartingWith(dc, "brush")[0], c.brush);
        }
    }
    dc.Clear();
    // A line count far above the 32 bits of the mask is cut to 32, so that no bit beyond its width
    // is tested.
    p.DrawMeasureMarker(1000, 0x8000, 0, 4000, true, false, false, false);
    EXPECT_EQ(test::LinesStartingWith(dc, "rectangle").size(), 32U) << "no more lines than the mask has bits";
    EXPECT_EQ(test::LinesStartingWith(dc, "text ").size(), 1U) << "the measure-repeat sign";
}

TEST(CScorePainterSymbolsTest, TablatureRestsAndRhythmStems) {
    TSheet sheet(400, 400, 1);
    const int dx = sheet.painter.DeviceX(800);
    TTwoRecordings r;
    r.Record(
        sheet,
        [](CScorePainter& p) {
            p.DrawRest(800, 4, 1, true);
            p.DrawRest(800, 5, 0, false);
            p.DrawTabStem(800, 5, 1, false);
            p.DrawTabStem(800, 3, 0, true);
        },
        [&](CScorePainter& p, CMusicFontCache& c) {
            const int s = 16;
            // Rests and stems outside the staff use half the staff's space for their glyphs, while
            // their distances still count in full spaces of 16.
            c.SetDevice(p.Device(), 8, p.TypicalSpace(), TSheet::kZoom);
            // Rests: above, 1.5 spaces over the top line; below, 1.5 spaces under the bottom line.
            c.DrawRestSymbol(dx + 8, 120 - 8 - 16, 4);
            // The integer arithmetic gives 16 * 2 * 3 / 8 = 12, so the dot stands 12 pixels right
            // of the rest and on its row.
            c.DrawDotGlyph(dx + 8 + s * 2 * 3 / 8, 120 - 8 - 16);
            c.DrawRestSymbol(dx + 8, 120 + 16 * 5 + 8, 5);
            // An eighth below the staff: head a space under the bottom line, stem down, flag, dot.
            const int head = 120 + 16 * 5;
            // The stem is one and a half spaces long, 24 pixels: from the head at row 200 down to
            // 224, where the flag is attached.
            p.Device()->Rectangle({dx, head, dx + 1, head + 8 + 16});
            c.DrawFlagGlyph(dx, head + 8 + 16, 1, true);
            c.DrawNoteheadGlyph(dx, head, 0, false, false, 1);
            // Divided in this order the offsets are 1 + 80 / 12 + 48 / 8 = 1 + 6 + 6 = 13 pixels
            // right and 16 / 6 = 2 pixels up.
            c.DrawDotGlyph(dx + 1 + s * 5 / 12 + s * 3 / 8, head - s / 6);
            // A half above it: shifted half a space right, stem up.
            p.Device()->Rectangle({dx + 8, 120 - 16 - 8 - 16, dx + 9, 120 - 16});
            c.DrawNoteheadGlyph(dx + 8, 120 - 16, 0, true, true, 1);
        });
    // Texts and rectangles are compared separately, so the order between a stem and its head is
    // left open.
    EXPECT_EQ(test::LinesStartingWith(r.painted, "text "), test::LinesStartingWith(r.expected, "text "));
    EXPECT_EQ(test::LinesStartingWith(r.painted, "rectangle"), test::LinesStartingWith(r.expected, "rectangle"));
}

TEST(CScorePainterSymbolsTest, CrossStaffVoicingLine) {
    test::TRecordedSheet r(400, 400, 2);
    CScorePainter& p = r.p;
    CRecordingDeviceContext& dc = r.dc;
    // The line keeps half a space clear of both columns, 8 pixels at either end.
    const int a = p.DeviceX(800) + 8;
    const int b = p.DeviceX(4000) - 8;
    const int y1 = p.StaffPosToY(Pos(2));
    // A position holds the staff offset from bit 24 up and the step from bit 8 up: one staff
    // further down, step 0x8006, which is six steps over that staff's bottom line.
    const int y2 = p.StaffPosToY(0x1000000 | (0x8006 << 8));  // on the staff below
    p.DrawStemLine(800, Pos(2), 4000, 0x1000000 | (0x8006 << 8), false, 1, 8);
    // The pen goes back to black afterwards; otherwise the line's colour would leak into the next
    // symbol.
    EXPECT_EQ(dc.Text(), "pen 0000CC width 1 style 0\nline " + std::to_string(a) + "," + std::to_string(y1) + " " +
                             std::to_string(b) + "," + std::to_string(y2) + "\npen 000000 width 0 style 0\n");
    dc.Clear();
    p.DrawStemLine(800, Pos(2), 4000, 0x1000000 | (0x8006 << 8), true, 1, 8);
    const std::vector<std::string> dashes = test::LinesStartingWith(dc, "line");
    ASSERT_GT(dashes.size(), 2U);
    // Steeper than wide: the dashes run half a space down the line, the first from the line's start.
    int x1 = 0, dy1 = 0, x2 = 0, dy2 = 0;
    ASSERT_EQ(std::sscanf(dashes.front().c_str(), "line %d,%d %d,%d", &x1, &dy1, &x2, &dy2), 4);
    EXPECT_EQ(x1, a);
    EXPECT_EQ(dy1, y1);
    // A dash is measured along the direction in which the line is longer. Here that is downwards,
    // so the first one covers 8 rows, whatever its columns.
    EXPECT_EQ(dy2, y1 + 8);
}

TEST(CScorePainterSymbolsTest, FretNumbersStandOnAHaloOfPaper) {
    TSheet sheet(400, 400, 1);
    const int dx = sheet.painter.DeviceX(800);
    TTwoRecordings r;
    r.Record(
        sheet,
        [](CScorePainter& p) {
            p.DrawTabFret(800, Step(4), 12);
            p.DrawClefExtra(800, Step(2), "E");
        },
        [&](CScorePainter& p, CMusicFontCache& c) {
            // Halo 1 + trunc(2.5 x 0.91) = 3 in the background colour (pen, brush and text), then the digits.
            p.PushSolidColor(0xFFFFFF);
            // The halo must come before the digits, or the paper colour would cover them. 2.5 x
            // 0.91 = 2.275 is cut to 2, plus 1 makes 3; a halo of 0 draws the plain text.
            c.DrawFretNumber(dx, p.StepToY(Step(4)), 12, 3);
            p.PopColor(1);
            c.DrawFretNumber(dx, p.StepToY(Step(4)), 12, 0);
            p.PushSolidColor(0xFFFFFF);
            c.DrawHaloText(dx, p.StepToY(Step(2)), "E", 3);
            p.PopColor(1);
            c.DrawHaloText(dx, p.StepToY(Step(2)), "E", 0);
        });
    // The filter has no space after the word, so it also lets through lines whose first word
    // merely begins with "text".
    EXPECT_EQ(test::LinesStartingWith(r.painted, "text"), test::LinesStartingWith(r.expected, "text"));
}

TEST(CScorePainterSymbolsTest, JumpWordsAndSigns) {
    TSheet sheet(400, 400, 1);
    const int dx = sheet.painter.DeviceX(800);
    TTwoRecordings r;
    r.Record(
        sheet,
        [](CScorePainter& p) {
            // Fourteen kinds are run against eleven expected calls. A kind that writes no text
            // leaves no gap, so this pins the order of the words, not the number belonging to
            // each.
            for (int kind = 0; kind <= 13; ++kind)
                p.DrawJump(800, Pos(12), kind);
        },
        [&](CScorePainter& p, CMusicFontCache& c) {
            const int y = p.StaffPosToY(Pos(12));
            // Right-aligned words end one space right of the column, while signs and the short
            // centred words stand on the column itself.
            c.DrawTextRight(dx + 16, y, 10, "d.c. al coda");
            c.DrawTextRight(dx + 16, y, 10, "d.s. al coda");
            c.DrawTextRight(dx + 16, y, 10, "d.c. al fine");
            c.DrawTextRight(dx + 16, y, 10, "d.c. al segno");
            c.DrawTextRight(dx + 16, y, 10, "Fine");
            c.DrawSegnoGlyph(dx, y);
            c.DrawTextRight(dx + 16, y, 10, "d.s. al fine");
            c.DrawCodaGlyph(dx, y);
            c.DrawToCoda(dx, y);
            c.DrawTextCentered(dx, y, 10, "D.C.");
            c.DrawTextCentered(dx, y, 10, "D.S.");
        });
    // Each jump selects its fonts afresh; what is written where is the same.
    EXPECT_EQ(test::LinesStartingWith(r.painted, "text "), test::LinesStartingWith(r.expected, "text "));
}

TEST(CScorePainterSymbolsTest, LyricLineRepeatsTheHyphenBetweenSnappedEnds) {
    test::TRecordedSheet r(800, 400, 1);
    CScorePainter& p = r.p;
    CRecordingDeviceContext& dc = r.dc;
    // The span of 4000 units is 100 pixels. The copies are joined into one string, so a single
    // text line is expected, not twelve.
    p.DrawLyricLine(4000, 8000, Pos(-8), 0, 0, "-", false);
    const std::vector<std::string> texts = test::LinesStartingWith(dc, "text ");
    ASSERT_EQ(texts.size(), 1U);
    // Recording metrics: the lyric font is 19 pixels high, so a hyphen is 9 wide; 100 pixels hold 11 + 1 copies.
    EXPECT_NE(texts[0].find("\"------------\""), std::string::npos) << texts[0];
    dc.Clear();
    p.DrawLyricLine(4000, 8000, Pos(-8), 0, 0, "", false);
    p.DrawLyricLine(8000, 4000, Pos(-8), 0, 0, "-", false);
    // The distance between these ends is 4000000000, more than a 32-bit int holds. The span has to
    // be rejected before that difference is used to count copies.
    p.DrawLyricLine(-2000000000, 2000000000, Pos(-8), 0, 0, "-", false);
    EXPECT_TRUE(test::LinesStartingWith(dc, "text ").empty()) << "empty text, reversed or absurd span: nothing";
}

class CScorePainterSymbolsPixelTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::PrepareQtDrawing(CORV_FONT_DIR)); }
};

TEST_F(CScorePainterSymbolsPixelTest, MeasureSheetPutsInkWhereTheOperationsSay) {
    using M = TMeasureSheet;
    TSheet sheet(test::kMeasureSheetWidth, test::kMeasureSheetHeight, 2);
    CImageSurface image(test::kMeasureSheetWidth, test::kMeasureSheetHeight);
    test::DrawMeasureSheet(sheet, image.DeviceContext());
    EXPECT_TRUE(image.SavePng(CORV_TEST_OUTPUT_DIR "/measure-sheet.png"));
    CScorePainter& p = sheet.painter;
    sheet.UseStaff(0);
    auto x = [&](int pageX) { return p.DeviceX(pageX); };

    // Staff lines: 2 pixels high, centred on each line, across the text area.
    for (int line = 0; line < 5; ++line) {
        const int y = 120 + 16 * line;
        // The search strip lies just left of the clef, where the staff line is the only ink. Its
        // columns come back unchanged since the line runs through; the rows show the 2-pixel
        // height.
        EXPECT_EQ(test::InkBox(image, {x(M::kClefX) - 8, y - 3, x(M::kClefX) - 4, y + 3}),
                  (CRect{x(M::kClefX) - 8, y - 1, x(M::kClefX) - 4, y + 1}))
            << line;
    }
    // Stems of the flagged notes: one pixel wide at the column, from the top line 7 steps above the head.
    for (int value = 5; value <= 9; ++value) {
        // The notes are 1600 units or 40 pixels apart, and their stems stand a head's width right
        // of each note's x.
        const int column = x(M::kFlagsX + (value - 5) * 1600 + M::kHeadWidth);
        const auto stem = test::InkBox(image, {column - 1, 100, column + 2, 160}, nullptr);
        ASSERT_TRUE(stem) << value;
        EXPECT_NEAR(stem->top, 120, 1) << value;
        // The flags hang right of the stem, more of them reaching lower.
        const auto flags = test::InkBox(image, {column + 1, 100, column + 30, 160});
        ASSERT_TRUE(flags) << value;
        EXPECT_LE(flags->left, column + 2) << value;
    }
    // Ledger lines: three below the low head and four above the high one, each 2 pixels high.
    const int below = x(M::kLedgerBelowX + M::kHeadWidth);
    for (int i = 1; i <= 3; ++i) {
        const int y = 184 + 16 * i;
        // Left of the heads' column by the head's width and more, right of it by half a space.
        EXPECT_FALSE(test::InkBox(image, {below - 27, y - 4, below - 25, y + 4})) << i;
        EXPECT_FALSE(test::InkBox(image, {below + 9, y - 4, below + 11, y + 4})) << i;
        const auto ledger = test::InkBox(image, {below - 24, y - 4, below - 21, y + 4});
        ASSERT_TRUE(ledger) << i;
        EXPECT_EQ(ledger->top, y - 1);
        EXPECT_EQ(ledger->bottom, y + 1);
    }
    // A fourth line would lie at 184 + 64 = 248; the low head must not get one.
    EXPECT_FALSE(test::InkBox(image, {below - 24, 184 + 16 * 4 - 4, below - 21, 184 + 16 * 4 + 4}));
    // Above the staff the same: 6/4 s left of the column where the head stands, s / 2 right.
    const int above = x(M::kLedgerAboveX + M::kHeadWidth);
    // The search is as high as the line itself, 2 rows, so most of the head's outline stays out
    // and the box gives the line's full width.
    const auto ledger = test::InkBox(image, {above - 30, 120 - 16 - 1, above + 30, 120 - 16 + 1});
    ASSERT_TRUE(ledger);
    EXPECT_EQ(ledger->left, above - 24);
    EXPECT_EQ(ledger->right, above + 8);
    EXPECT_EQ(test::InkBox(image, {above - 30, 120 - 32 - 1, above + 30, 120 - 32 + 1})->right, above + 8);
    // Barlines of the second staff: a thin line at kind 1, 2 pixels wide over the staff and half the line width.
    sheet.UseStaff(1);
    const int bar = x(M::kBarlineX);
    // (Rows between the staff lines, and the column below the bar number.)
    EXPECT_EQ(test::InkBox(image, {bar - 5, 346, bar + 5, 358}), (CRect{bar, 346, bar + 2, 358}));
    // Two columns wide and taller than the staff, this search shows the ends: half a line width
    // above the top line at 344, giving 343, and below the bottom line at 408, giving 409.
    EXPECT_EQ(test::InkBox(image, {bar, 340, bar + 2, 419}), (CRect{bar, 343, bar + 2, 409}));
    // The final barline (kind 3) at the end of the line: thin and thick stroke, nothing right of the thick one.
    const int end = x(M::kEndBarlineX + 2 * 2400);
    // The box runs from the thin stroke's left edge at -9 to the thick one's right edge at 3. The
    // search goes on to 12, so ink right of the barline would widen the box.
    EXPECT_EQ(test::InkBox(image, {end - 12, 346, end + 12, 358}), (CRect{end - 9, 346, end + 3, 358}));
    // The ending's vertical stroke rises from a quarter space above the staff.
    const int ending = x(M::kEndingX);
    // The search stops at 343, the first row of the staff's top line, whose ink would otherwise be
    // joined to the stroke.
    const auto stroke = test::InkBox(image, {ending, 250, ending + 2, 343});
    ASSERT_TRUE(stroke);
    // Quarter spaces are worked out before the division: (1376 - 16) / 4 = 340 at the foot and
    // (1376 - 272) / 4 = 276 at the top, a stroke four spaces high.
    EXPECT_EQ(stroke->bottom, (4 * 344 - 16) / 4);
    EXPECT_EQ(stroke->top, (4 * 344 - 17 * 16) / 4);
}

}  // namespace
}  // namespace corv
