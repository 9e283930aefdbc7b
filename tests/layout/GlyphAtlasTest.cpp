// Every music symbol drawn through its drawing operation on a five-line staff (staff space 15 pixels) in an
// offscreen image, and its black box found in the pixels: each box must be where the glyph map says (which is
// calibrated from the font's metadata), and the musically important placements are checked on their own: heads
// centred on their step, flags attached at the stem tip, rests on their standard lines, accidentals left of
// their head. The atlas is written as glyph-atlas.png in the build folder for people to look at.

#include "layout/CMusicFontCache.h"
#include "layout/GlyphMap.h"
#include "platform/gdi/qt/CImageSurface.h"
#include "platform/gdi/qt/QtGuiRuntime.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corv {
namespace {

// The size is odd, so half a space is not a whole pixel and integer division drops the rest: 15 /
// 2 = 7. The placement checks allow a pixel or two for such rounding.
constexpr int kSpace = 15;
constexpr int kCellWidth = 170;
constexpr int kCellHeight = 210;
constexpr int kColumns = 10;
// 200 in each channel, above the 120 that FindInk accepts, so the staff is not taken for ink.
constexpr ColorRef kStaffColor = 0xC8C8C8;

struct TInk {
    // Half-open: right and bottom are one past the last dark pixel. The box has a meaning only
    // when found is true.
    CRect box;
    bool found = false;
};

// The box of the dark pixels inside `area`; staff lines are light grey and never count.
TInk FindInk(CImageSurface& image, const CRect& area) {
    TInk ink;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const ColorRef c = image.Pixel(x, y);
            // All three channels must be 120 or less. Pale pixels at a glyph's edge drop out, so a
            // box may be slightly smaller than the outline.
            if (RedOf(c) > 120 || GreenOf(c) > 120 || BlueOf(c) > 120)
                continue;
            if (!ink.found) {
                // The first dark pixel sets the box, so its initial value takes no part in the
                // minimum and maximum below.
                ink.box = {x, y, x + 1, y + 1};
                ink.found = true;
            }
            ink.box.left = std::min(ink.box.left, x);
            ink.box.right = std::max(ink.box.right, x + 1);
            ink.box.top = std::min(ink.box.top, y);
            ink.box.bottom = std::max(ink.box.bottom, y + 1);
        }
    return ink;
}

// One cell of the atlas: a staff whose middle line is at `middle`, the drawing origin x at `x`.
struct TCell {
    int x;
    int middle;
    CRect area;
    int LineY(int line) const { return middle + (2 - line) * kSpace; }  // line 0 bottom .. 4 top
    // Steps alternate between lines and spaces, and y grows downwards. The division comes last:
    // step 3 is 3 * 15 / 2 = 22 pixels above the bottom line, not 3 * 7 = 21.
    int StepY(int stepsAboveBottom) const { return LineY(0) - stepsAboveBottom * kSpace / 2; }
};

// One test case kept as data: the test loop draws it in a cell of its own, compares the ink with
// the returned box and then runs the check. An empty returned box means there is no prediction,
// and only the check places the symbol.
struct TAtlasRow {
    int symbol;
    // Draws the symbol; returns the box the glyph map predicts (device pixels).
    std::function<CRect(CMusicFontCache&, const TCell&)> draw;
    // Extra placement check, after the generic one.
    std::function<void(const TCell&, const CRect& ink)> check = nullptr;
};

using DrawFn = std::function<CRect(CMusicFontCache&, const TCell&)>;
using CheckFn = std::function<void(const TCell&, const CRect& ink)>;
TAtlasRow Row(int symbol, DrawFn draw, CheckFn check = nullptr) {
    return {symbol, std::move(draw), std::move(check)};
}

// Asks the same cache that draws the symbol. Callers pass the baseline at which they expect the
// glyph, which often differs from the y they gave the drawing operation.
CRect Predict(CMusicFontCache& cache, int symbol, int x, int y, HAlign h, VAlign v = VAlign::Baseline, int cls = 0) {
    return cache.SymbolBox(cls, symbol, x, y, h, v);
}

// Builds the table in the order of the cells. The stored functions run only after this one has
// returned, so they capture loop variables and locals by value; a reference would dangle.
std::vector<TAtlasRow> AtlasRows() {
    std::vector<TAtlasRow> rows;
    const int s = kSpace;
    const int lw = 1;
    for (int d = 0; d <= 9; ++d)
        rows.push_back(Row(d, [d](CMusicFontCache& c, const TCell& cell) {
            c.DrawTextCentered(cell.x, cell.middle, 0, std::string(1, static_cast<char>('0' + d)));
            return Predict(c, d, cell.x, cell.middle, HAlign::Center);
        }));
    // Makes a check for one step. The -1 turns the exclusive bottom into the last ink row: ink in
    // rows 98 to 112 gives (98 + 113 - 1) / 2 = 105.
    auto headCheck = [](int stepsAboveBottom) {
        return [stepsAboveBottom](const TCell& cell, const CRect& ink) {
            const double centre = (ink.top + ink.bottom - 1) / 2.0;
            EXPECT_NEAR(centre, cell.StepY(stepsAboveBottom), 1.0) << "head centred on its step";
        };
    };
    for (int value : {1, 2})
        rows.push_back(Row(
            value == 1 ? 10 : 11,
            [value](CMusicFontCache& c, const TCell& cell) {
                c.DrawWholeHeadGlyph(cell.x, cell.StepY(4), value, false);
                return CRect{};
            },
            headCheck(4)));
    for (int symbol : {12, 13, 139, 140, 141, 142, 143})
        rows.push_back(Row(
            symbol,
            [symbol, lw](CMusicFontCache& c, const TCell& cell) {
                // Symbols 139 to 143 are shapes 1 to 5; 12 and 13 are both shape 0 and differ only
                // in the flag passed as symbol == 12.
                const int shape = symbol >= 139 ? symbol - 138 : 0;
                const int y = cell.StepY(3);
                c.DrawNoteheadGlyph(cell.x, y, shape, false, symbol == 12, lw);
                // The glyph's baseline lies below the step the head is centred on, at y + (15 + 1)
                // / 2 + 1 = y + 9.
                return Predict(c, symbol, cell.x, y + (kSpace + 1) / 2 + 1, HAlign::Left);
            },
            headCheck(3)));
    // Up flags are symbols 14 to 18, down flags 19 to 23. No box is predicted; the ink is tied to
    // the stem tip instead. An up flag hangs from the tip, so its top is checked, and a down flag
    // reaches down to it, so its bottom is.
    for (int count = 1; count <= 5; ++count) {
        // Up stem: tip three spaces above the middle line; down stem: tip three spaces below it.
        rows.push_back(Row(
            13 + count,
            [count](CMusicFontCache& c, const TCell& cell) {
                c.DrawFlagGlyph(cell.x, cell.middle - 3 * kSpace, count, false);
                return CRect{};
            },
            [](const TCell& cell, const CRect& ink) {
                EXPECT_NEAR(ink.top, cell.middle - 3 * kSpace, 1) << "up flag starts at the stem tip";
                EXPECT_NEAR(ink.left, cell.x, 1) << "up flag starts at the stem";
            }));
        rows.push_back(Row(
            18 + count,
            [count](CMusicFontCache& c, const TCell& cell) {
                c.DrawFlagGlyph(cell.x, cell.middle + 3 * kSpace, count, true);
                return CRect{};
            },
            [](const TCell& cell, const CRect& ink) {
                EXPECT_NEAR(ink.bottom, cell.middle + 3 * kSpace, 2) << "down flag ends at the stem tip";
                EXPECT_NEAR(ink.left, cell.x, 1);
            }));
    }
    const struct {
        int symbol, kind;
        bool small;
        int line;
    } clefs[] = {{24, 1, false, 1}, {25, 2, false, 3}, {26, 4, false, 2},   {27, 1, true, 1},
                 {28, 2, true, 3},  {29, 4, true, 2},  {119, 10, false, 2}, {kSymbolSmallPercussionClef, 10, true, 2}};
    for (const auto& clef : clefs)
        rows.push_back(Row(clef.symbol, [clef](CMusicFontCache& c, const TCell& cell) {
            c.DrawClefGlyph(clef.kind, clef.small, cell.x, cell.LineY(clef.line));
            // Kind 10 is drawn one space to the right of the x it is given, so its prediction
            // moves by the same 15 pixels.
            const int x = clef.kind == 10 ? cell.x + kSpace : cell.x;
            return Predict(c, clef.symbol, x, cell.LineY(clef.line), HAlign::Left);
        }));
    const int accidentals[] = {0x80, 0x84, 0xC0, 0xC4, 0x20, 0x24, 0x30, 0x34, 0x08, 0x0C};
    for (int k = 0; k < 10; ++k)
        for (bool small : {false, true}) {
            const int code = accidentals[k];
            // Full-size symbols follow the table, 31 to 40. Small ones form two runs, even k from
            // 95 and odd k from 100: k = 2 gives 96, k = 3 gives 101. Reordering the table would
            // therefore pair codes with the wrong symbols.
            const int symbol = small ? 95 + (k % 2 == 0 ? k / 2 : 5 + k / 2) : 31 + k;
            rows.push_back(Row(
                symbol,
                [code, small, symbol, s](CMusicFontCache& c, const TCell& cell) {
                    // The head stands right of the accidental; the accidental is right-aligned a
                    // quarter space before it.
                    const int head = cell.x + 3 * s;
                    const int y = cell.StepY(3);
                    if (small)
                        c.DrawSmallAccidentalGlyph(head - s / 4, y, code, true);
                    else
                        c.DrawAccidentalGlyph(head - s / 4, y, code, true);
                    return Predict(c, symbol, head - s / 4, y, HAlign::Right);
                },
                [s](const TCell& cell, const CRect& ink) {
                    EXPECT_LE(ink.right, cell.x + 3 * s) << "accidental left of its head";
                    EXPECT_LE(ink.top, cell.StepY(3)) << "accidental spans its step";
                    EXPECT_GE(ink.bottom, cell.StepY(3));
                }));
        }
    for (int numerator : {4, 2})
        rows.push_back(Row(numerator == 2 ? 42 : 41, [numerator](CMusicFontCache& c, const TCell& cell) {
            // With a denominator of 0 one symbol stands for the whole signature. Its baseline is
            // the middle line, one space below the y passed in.
            c.DrawTimeSignatureGlyphs(cell.x, cell.middle - kSpace, numerator, 0);
            return Predict(c, numerator == 2 ? 42 : 41, cell.x, cell.middle, HAlign::Center);
        }));
    for (int value = 1; value <= 9; ++value)
        rows.push_back(Row(
            42 + value,
            [value](CMusicFontCache& c, const TCell& cell) {
                c.DrawRestSymbol(cell.x, cell.middle, value);
                return CRect{};
            },
            [value](const TCell& cell, const CRect& ink) {
                // The first three rests are tied to a line by the edge that touches it. The others
                // must reach the middle line from both sides and may rise at most two spaces above
                // the top line.
                if (value == 1) {  // breve rest fills the space above the middle line
                    EXPECT_NEAR(ink.bottom - 1, cell.LineY(2), 1);
                    EXPECT_NEAR(ink.top, cell.LineY(3), 1);
                } else if (value == 2) {  // whole rest hangs from the fourth line
                    EXPECT_NEAR(ink.top, cell.LineY(3), 1);
                } else if (value == 3) {  // half rest sits on the middle line
                    EXPECT_NEAR(ink.bottom - 1, cell.LineY(2), 1);
                } else {  // shorter rests stand inside the staff around the middle line
                    EXPECT_LE(ink.top, cell.LineY(2));
                    EXPECT_GE(ink.bottom, cell.LineY(2));
                    EXPECT_GE(ink.top, cell.LineY(4) - 2 * kSpace);
                }
            }));
    rows.push_back(Row(52, [](CMusicFontCache& c, const TCell& cell) {
        const int y = cell.StepY(5);
        c.DrawDotGlyph(cell.x, y);
        return Predict(c, 52, cell.x, y + kSpace / 3, HAlign::Center);
    }));
    // Kinds 3 and 9 have separate symbols for above and below. Both are drawn at the same y over
    // the staff here, so these rows test the choice of glyph and not the side.
    const struct {
        int symbol, kind;
        bool above;
    } marks[] = {{53, 1, true},  {56, 2, true},  {54, 3, true},  {55, 3, false}, {58, 4, true}, {57, 5, true},
                 {121, 6, true}, {122, 7, true}, {120, 8, true}, {68, 9, true},  {69, 9, false}};
    for (const auto& mark : marks)
        rows.push_back(Row(mark.symbol, [mark](CMusicFontCache& c, const TCell& cell) {
            const int y = cell.LineY(4) - 2 * kSpace;
            c.DrawArticulationGlyph(cell.x, y, mark.kind, mark.above);
            return Predict(c, mark.symbol, cell.x, y, HAlign::Center);
        }));
    rows.push_back(Row(67, [](CMusicFontCache& c, const TCell& cell) {
        c.DrawSegnoGlyph(cell.x, cell.middle);
        // Segno and coda are looked up with cls 1, where the other rows use 0; the default
        // alignment has to be spelled out to reach that argument.
        return Predict(c, 67, cell.x, cell.middle, HAlign::Center, VAlign::Baseline, 1);
    }));
    rows.push_back(Row(117, [](CMusicFontCache& c, const TCell& cell) {
        c.DrawCodaGlyph(cell.x, cell.middle);
        return Predict(c, 117, cell.x, cell.middle, HAlign::Center, VAlign::Baseline, 1);
    }));
    // The code at index k belongs to symbol 70 + k. Capturing the array by value copies it whole
    // into each stored function.
    const int trills[] = {0, 0x80, 0x20, 0x08};
    for (int k = 0; k < 4; ++k)
        rows.push_back(Row(70 + k, [k, trills](CMusicFontCache& c, const TCell& cell) {
            const int y = cell.LineY(4) - 2 * kSpace;
            c.DrawTrillGlyph(cell.x, y, trills[k]);
            return Predict(c, 70 + k, cell.x, y + kSpace / 2, HAlign::Left);
        }));
    // Each symbol from 74 to 77 gets two rows, one per stem direction. The tip lies 45 pixels from
    // the middle line and the strokes stand back from it: on a down stem the ink ends about 15
    // pixels above the tip, on an up stem it starts 7 to 22 pixels below it.
    for (int strokes = 1; strokes <= 4; ++strokes) {
        rows.push_back(Row(
            73 + strokes,
            [strokes](CMusicFontCache& c, const TCell& cell) {
                c.DrawTremoloGlyph(cell.x, cell.middle + 3 * kSpace, strokes, true);
                return CRect{};
            },
            [](const TCell& cell, const CRect& ink) {
                EXPECT_NEAR(ink.bottom, cell.middle + 2 * kSpace, 2) << "a space above the down tip";
                EXPECT_NEAR((ink.left + ink.right) / 2.0, cell.x, 1.5);
            }));
        rows.push_back(Row(
            73 + strokes,
            [strokes](CMusicFontCache& c, const TCell& cell) {
                c.DrawTremoloGlyph(cell.x, cell.middle - 3 * kSpace, strokes, false);
                return CRect{};
            },
            [](const TCell& cell, const CRect& ink) {
                EXPECT_GE(ink.top, cell.middle - 3 * kSpace + kSpace / 2) << "below the up tip";
                EXPECT_LE(ink.top, cell.middle - 3 * kSpace + 3 * kSpace / 2);
            }));
    }
    rows.push_back(Row(88, [](CMusicFontCache& c, const TCell& cell) {
        c.DrawNoteMarkGlyph(cell.x, cell.middle, false, 1);
        return Predict(c, 88, cell.x, cell.middle + kSpace / 4, HAlign::Left);
    }));
    const struct {
        int symbol, count;
        bool down;
    } graces[] = {{89, 1, false}, {90, 1, true}, {124, 2, false}, {125, 2, true}, {126, 3, false}, {127, 3, true}};
    for (const auto& grace : graces)
        rows.push_back(Row(grace.symbol, [grace](CMusicFontCache& c, const TCell& cell) {
            c.DrawGraceFlagGlyph(cell.x, cell.middle, grace.count, grace.down);
            return Predict(c, grace.symbol, cell.x, cell.middle, HAlign::Left);
        }));
    rows.push_back(Row(
        91,
        [](CMusicFontCache& c, const TCell& cell) {
            c.DrawMultiRestGlyph(cell.x, cell.middle);
            return CRect{};
        },
        [](const TCell& cell, const CRect& ink) {
            EXPECT_NEAR((ink.top + ink.bottom - 1) / 2.0, cell.middle, 1.5) << "bar on the middle line";
        }));
    for (bool upper : {true, false})
        rows.push_back(Row(upper ? 92 : 93, [upper](CMusicFontCache& c, const TCell& cell) {
            c.DrawGroupBarEndGlyph(upper, cell.x, cell.middle);
            return Predict(c, upper ? 92 : 93, cell.x, cell.middle, HAlign::Left);
        }));
    rows.push_back(Row(94, [](CMusicFontCache& c, const TCell& cell) {
        // The prediction is the box of a single glyph, so a length of 10 has to yield exactly one;
        // a second one would move the right edge out of tolerance.
        c.DrawTrillWave(cell.x, cell.middle, 10);
        return Predict(c, 94, cell.x, cell.middle, HAlign::Left);
    }));
    for (int number = 0; number <= 9; ++number)
        for (bool alternate : {false, true})
            rows.push_back(
                Row((alternate ? 129 : 105) + number, [number, alternate](CMusicFontCache& c, const TCell& cell) {
                    c.DrawRehearsalGlyph(cell.x, cell.middle, number, alternate);
                    return Predict(c, (alternate ? 129 : 105) + number, cell.x, cell.middle + kSpace, HAlign::Left);
                }));
    for (int kind : {0, 1})
        rows.push_back(Row(116 - kind, [kind](CMusicFontCache& c, const TCell& cell) {
            c.DrawPedalGlyph(cell.x, cell.middle, kind);
            return Predict(c, 116 - kind, cell.x, cell.middle + kSpace, HAlign::Left);
        }));
    rows.push_back(Row(118, [](CMusicFontCache& c, const TCell& cell) {
        c.DrawMeasureRepeatGlyph(cell.x, cell.middle);
        return Predict(c, 118, cell.x, cell.middle, HAlign::Center);
    }));
    rows.push_back(Row(123, [](CMusicFontCache& c, const TCell& cell) {
        c.DrawBreathGlyph(cell.x, cell.LineY(4));
        return Predict(c, 123, cell.x, cell.LineY(4), HAlign::Left);
    }));
    rows.push_back(Row(128, [](CMusicFontCache& c, const TCell& cell) {
        // Taken at the origin because only the height is used: it is one period of the wavy line.
        const CRect one = c.SymbolBox(0, 128, 0, 0, HAlign::Right, VAlign::Baseline);
        c.DrawArpeggioGlyphs(cell.x, cell.middle - one.Height(), cell.middle, false);
        // The range is exactly one period: the run starts half a period below it and, as it repeats
        // while above the top less that half, ends with a second period above.
        CRect run = Predict(c, 128, cell.x, cell.middle + one.Height() / 2, HAlign::Right);
        // Stretches the lower glyph's box up by one period, so that it covers both glyphs of the
        // run.
        run.top -= one.Height();
        return run;
    }));
    return rows;
}

// Prepares the GUI runtime and the music font once for the whole suite, before its first test. The
// font's path is joined at compile time, so CORV_FONT_DIR has to be a string literal.
class GlyphAtlasTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureGuiRuntime();
        ASSERT_TRUE(LoadMusicFont(CORV_FONT_DIR "/Bravura.otf"));
    }
};

TEST_F(GlyphAtlasTest, EveryDrawnSymbolLandsWhereItsOperationPutsIt) {
    const std::vector<TAtlasRow> rows = AtlasRows();
    // The 2 extra cells are for the metronome marks, and adding kColumns - 1 rounds up: 130 table
    // rows give (130 + 2 + 9) / 10 = 14 rows of cells.
    const int rowCount = (static_cast<int>(rows.size()) + 2 + kColumns - 1) / kColumns;
    CImageSurface image(kColumns * kCellWidth, rowCount * kCellHeight);
    CDeviceContext& dc = image.DeviceContext();
    CMusicFontCache cache;
    cache.SetDevice(&dc, kSpace, kSpace, 100);
    // Black keeps the glyphs under FindInk's limit of 120.
    dc.SetTextColor(0);

    auto cellAt = [](int index) {
        const int left = (index % kColumns) * kCellWidth;
        const int top = (index / kColumns) * kCellHeight;
        return TCell{left + 40, top + kCellHeight / 2, {left, top, left + kCellWidth, top + kCellHeight}};
    };
    auto drawStaff = [&dc](const TCell& cell) {
        for (int line = 0; line < 5; ++line)
            dc.FillRect({cell.area.left + 5, cell.LineY(line), cell.area.right - 5, cell.LineY(line) + 1}, kStaffColor);
    };

    // Indexed by symbol number, so no row may use a number above kSymbolSmallPercussionClef.
    std::vector<bool> covered(kSymbolSmallPercussionClef + 1, false);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TCell cell = cellAt(static_cast<int>(i));
        // The staff has to come first: drawn later, its grey lines would paint over the glyph and
        // change the ink that is found.
        drawStaff(cell);
        const CRect predicted = rows[i].draw(cache, cell);
        const TInk ink = FindInk(image, cell.area);
        // The meaning is read from the glyph map, so the symbol of each row needs an entry there.
        SCOPED_TRACE("symbol " + std::to_string(rows[i].symbol) + " (" + GlyphForSymbol(rows[i].symbol)->meaning + ")");
        ASSERT_TRUE(ink.found) << "nothing drawn";
        // FindInk does not look beyond the cell, so a glyph that spills over shows up as ink
        // touching the border. That is why these four comparisons are strict.
        EXPECT_GT(ink.box.left, cell.area.left) << "glyph leaves its cell";
        EXPECT_LT(ink.box.right, cell.area.right);
        EXPECT_GT(ink.box.top, cell.area.top);
        EXPECT_LT(ink.box.bottom, cell.area.bottom);
        // The two-pixel tolerance takes in rounding and pale edge pixels. Rows that return an
        // empty box rely on their own check below.
        if (!predicted.IsEmpty()) {
            EXPECT_NEAR(ink.box.left, predicted.left, 2);
            EXPECT_NEAR(ink.box.right, predicted.right, 2);
            EXPECT_NEAR(ink.box.top, predicted.top, 2);
            EXPECT_NEAR(ink.box.bottom, predicted.bottom, 2);
        }
        if (rows[i].check)
            rows[i].check(cell, ink.box);
        covered[rows[i].symbol] = true;
    }

    // The metronome's two characters outside the symbol map: the note's black box starts at (x, y) bottom-left.
    for (int k = 0; k < 2; ++k) {
        const TCell cell = cellAt(static_cast<int>(rows.size()) + k);
        drawStaff(cell);
        const int y = cell.LineY(4) - kSpace;
        cache.DrawMetronomeMark(cell.x - 20, y, k == 0 ? 4 : 3, 0, 96);
        // The window ends at the cell's origin, 20 pixels right of where the note starts, to keep
        // what follows the note out of the box.
        const TInk ink = FindInk(image, {cell.x - 25, cell.area.top, cell.x, cell.area.bottom});
        SCOPED_TRACE(k == 0 ? "metronome quarter (3E)" : "metronome half (40)");
        ASSERT_TRUE(ink.found);
        EXPECT_NEAR(ink.box.left, cell.x - 20, 1);
        EXPECT_NEAR(ink.box.bottom, y, 1);
        EXPECT_GT(ink.box.Height(), 2 * kSpace) << "a note with its stem";
    }

    // The opposite direction: each map entry up to the limit must have been drawn, so a glyph
    // added to the map without a row in the table fails here.
    for (const TGlyphEntry& entry : AllGlyphEntries())
        if (entry.symbol <= kSymbolSmallPercussionClef) {
            EXPECT_TRUE(covered[entry.symbol]) << "symbol " << entry.symbol << " not in the atlas";
        }
    // Saved last, so an ASSERT that fails above ends the test before the picture is written, while
    // failed EXPECTs still leave one to look at.
    EXPECT_TRUE(image.SavePng(CORV_TEST_OUTPUT_DIR "/glyph-atlas.png"));
}

// A bar of music set by hand through the drawing operations, for people to look at (sample-bar.png): the glyphs
// must read as notation when combined. Checked here only for ink between the staff's outer lines.
TEST_F(GlyphAtlasTest, SampleBarReadsAsNotation) {
    constexpr int s = kSpace;
    CImageSurface image(40 * s, 12 * s);
    CDeviceContext& dc = image.DeviceContext();
    CMusicFontCache cache;
    cache.SetDevice(&dc, s, s, 100);
    // The staff spans y = 60 to 120 in an image 180 high, which leaves four spaces above it and
    // four below.
    const int top = 4 * s;
    // Step 0 is the bottom line at 120. Negative steps go below it: step -2 is 120 + 15 = 135.
    auto stepY = [top](int stepsAboveBottom) { return top + 4 * s - stepsAboveBottom * s / 2; };
    for (int line = 0; line < 5; ++line)
        dc.FillRect({s, top + line * s, 39 * s, top + line * s + 1}, 0);
    dc.FillRect({39 * s - 1, top, 39 * s, top + 4 * s + 1}, 0);
    cache.DrawClefGlyph(1, false, 2 * s, stepY(2));
    cache.DrawTimeSignatureGlyphs(6 * s, stepY(4), 3, 4);
    // Quarter G with a stem up and a sharp; eighth E with a flag; a quarter rest; dotted half C below the staff.
    auto stemUp = [&](int x, int step) {
        // A stem one pixel wide and 7 * 15 / 2 = 52 pixels high, 17 pixels right of the head's x.
        // Its tip is returned so that a flag can be attached there.
        dc.FillRect({x + 17, stepY(step) - 7 * s / 2, x + 18, stepY(step)}, 0);
        return stepY(step) - 7 * s / 2;
    };
    cache.DrawAccidentalGlyph(9 * s - s / 4, stepY(2), 0x80, true);
    cache.DrawNoteheadGlyph(9 * s, stepY(2), 0, false, false, 1);
    stemUp(9 * s, 2);
    cache.DrawNoteheadGlyph(13 * s, stepY(0), 0, false, false, 1);
    // The stem is drawn while the arguments are evaluated, and its tip becomes the flag's y. The
    // 17 must match the offset in stemUp, or the flag comes off the stem.
    cache.DrawFlagGlyph(13 * s + 17, stemUp(13 * s, 0), 1, false);
    cache.DrawRestSymbol(17 * s, stepY(4), 4);
    cache.DrawAccidentalGlyph(22 * s - s / 4, stepY(-2), 0x24, true);
    cache.DrawNoteheadGlyph(22 * s, stepY(-2), 0, false, true, 1);
    // The ledger line for step -2, reaching 7 pixels past either side of a head taken as 18 pixels
    // wide.
    dc.FillRect({22 * s - s / 2, stepY(-2), 22 * s + 18 + s / 2, stepY(-2) + 1}, 0);
    stemUp(22 * s, -2);
    // One step above the head, so that the dot stands in a space and not on the ledger line.
    cache.DrawDotGlyph(22 * s + 2 * s, stepY(-1));
    cache.DrawArticulationGlyph(13 * s + 9, stepY(-3), 2, false);
    cache.DrawTrillGlyph(27 * s, stepY(12), 0x20);
    cache.DrawWholeHeadGlyph(32 * s, stepY(4), 2, false);
    cache.DrawArticulationGlyph(32 * s + 6, stepY(11), 9, true);
    cache.DrawDynamicWord(9 * s, stepY(-6), 7);
    EXPECT_TRUE(image.SavePng(CORV_TEST_OUTPUT_DIR "/sample-bar.png"));
    // Unlike in the atlas the staff is black and counts as ink. The staff alone would put the top
    // of the box at y = 60, so the check on the top passes only if something was drawn higher.
    const TInk ink = FindInk(image, {0, 0, 40 * s, 12 * s});
    ASSERT_TRUE(ink.found);
    EXPECT_LT(ink.box.top, top) << "the trill and fermata stand above the staff";
    EXPECT_GT(ink.box.bottom, top + 4 * s) << "the low C and the dynamic stand below it";
}

}  // namespace
}  // namespace corv
