#pragma once
// The articulation marks that stand beyond the ends of a stem: fermata, up and down bow, accent, marcato, tenuto
// and staccato. Each test builds a window above and a window below the stem, runs its shape finder in each and
// answers with the mark bits it found (0 for none), writing the rectangle of a mark found above into `above` and
// of one found below into `below`. The tests keep no state; the scratch buffers are overwritten.
//
// Defined in Articulations.cpp: the six tests and the two bar finders. ArticulationTracers.cpp: the wedge, arc
// and accent tracers and their column and row choosers. The dot finder is DotFinder.h.

#include "recognition/driver/CStaveParams.h"
#include "recognition/driver/TRleRect.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace corv {

class CRleImage;

// The mark bits of a stem (CLocStem::MarkFlags); the bit's index is the mark's slot in CLocStem::MarkRects.
enum : unsigned {
    kMarkUpBow = 0x1,
    kMarkDownBow = 0x2,
    kMarkFermataAbove = 0x4,
    kMarkFermataBelow = 0x8,
    kMarkAccentAbove = 0x10,
    kMarkAccentBelow = 0x20,
    kMarkMarcatoAbove = 0x40,
    kMarkMarcatoBelow = 0x80,
    kMarkTenutoAbove = 0x100,
    kMarkTenutoBelow = 0x200,
    kMarkStaccatoAbove = 0x400,
    kMarkStaccatoBelow = 0x800,
    kMarkMordentAbove = 0x1000,  // a wavy line
    kMarkMordentBelow = 0x2000,
    kMarkStrokeMordentAbove = 0x4000,  // a wavy line crossed by a vertical stroke
    kMarkStrokeMordentBelow = 0x8000,
};

// The slot in CLocStem::MarkRects of the mark with the single bit `bit`.
constexpr std::size_t MarkSlot(unsigned bit) {
    return static_cast<std::size_t>(std::countr_zero(bit));
}

// Where a stem's marks are looked for.
struct TMarkSearch {
    TRect32 region;      // the stem's rectangle united with its note heads
    int unit = 0;        // the size unit: the stave's line weight (the line spacing when a rest asks)
    int headWidth = 0;   // the running mean width of the stave's filled heads
    int topLine = 0;     // the stave's top line at the stem's centre x
    int bottomLine = 0;  // its bottom line there
};

unsigned TestFermata(const CRleImage& image, const TMarkSearch& search, TTransferBuffers& buffers, TRect32& above,
                     TRect32& below);
// Only asked when the recognition option for bowings is on.
unsigned TestBowings(const CRleImage& image, const TMarkSearch& search, TTransferBuffers& buffers, TRect32& above,
                     TRect32& below);
unsigned TestAccent(const CRleImage& image, const TMarkSearch& search, TTransferBuffers& buffers, TRect32& above,
                    TRect32& below);
// `up`: the stem points up (the windows do not depend on it).
unsigned TestMarcato(const CRleImage& image, const TMarkSearch& search, bool up, TTransferBuffers& buffers,
                     TRect32& above, TRect32& below);
unsigned TestTenuto(const CRleImage& image, const TMarkSearch& search, TTransferBuffers& buffers, TRect32& above,
                    TRect32& below);
// Not asked when a fermata was found: its dot is no staccato.
unsigned TestStaccato(const CRleImage& image, const TMarkSearch& search, TTransferBuffers& buffers, TRect32& above,
                      TRect32& below);

// The shape finders of the tests. All values are pixels; windows are clipped to the page before use.

// A down-bow bracket (a bar with two legs hanging from it) in `window`, at least `headWidth` wide. 1 and its
// rectangle {bar left, row above the bar, bar right, lower leg end} in `result`, else 0.
int FindDownBow(const CRleImage& image, const TRleRect& window, int headWidth, TRleRect& result);

// Where a tenuto bar is looked for.
enum class TenutoSide { AboveStem = 0, BelowStem = 1 };
// A short thick bar about one head wide in `window` (widened by half a head on each side); rows that cross the
// whole widened window (stave lines, beams) do not count. 1 and the bar's rectangle in `result`, else 0.
int FindTenutoBar(const CRleImage& image, const TRleRect& window, int unit, int headWidth, TenutoSide side,
                  TRleRect& result);

// Where the apex of a wedge or an arc lies: at the top with the arms going down (a caret, a fermata above the
// stave) or at the bottom with the arms going up (a v, a fermata below).
enum class ApexAt { Top = 0, Bottom = 1 };

// The outcome of the wedge and arc tracers: the mark's rectangle and the rounded mean widths of its two arms,
// both -1 when the arms are not separated (a filled triangle); the tests accept only a left width above 0.
struct TTracedMark {
    TRleRect rect;
    int leftWidth = -1;
    int rightWidth = -1;
};

// Trace a wedge (marcato, up-bow) or an arc with a dot inside it (fermata) whose apex lies on or below the
// window's middle column. The left arm's runs go to transfer buffer 5, the right arm's to buffer 4, as
// {start, end} pairs, one per row. 1 when a shape was accepted (its widths may still be -1), else 0.
int TraceWedge(const CRleImage& image, const TRleRect& window, int unit, int headWidth, TTransferBuffers& buffers,
               ApexAt apex, TTracedMark& mark);
int TraceArc(const CRleImage& image, const TRleRect& window, int unit, int headWidth, TTransferBuffers& buffers,
             ApexAt apex, TTracedMark& mark);
// Trace a horizontal wedge with its apex on the right and its arms opening to the left (an accent), column by
// column; the upper arm's column runs go to buffer 5, the lower arm's to buffer 4. 1 and its rectangle, else 0.
int TraceAccent(const CRleImage& image, const TRleRect& window, int unit, int headWidth, TTransferBuffers& buffers,
                TRleRect& result);

// How a chooser picks among equal values: the first best, the last column (row) whose value is at least the best
// so far, or from the middle of the range outwards keeping the first strictly largest.
enum class Choose { FirstBest, LastBest, CentreOut };

// Column choosers over the columns x0..x1 (inclusive) at row y. The value of a column is measured on its black
// column run through (x, y) when that run is shorter than `limit` (else 0): DeepestColumnBelow takes how far it
// reaches below y (end - y), TallestColumnAbove how far above (y - start). FirstBest and CentreOut give x0 when
// every value is 0, LastBest gives x1; CentreOut gives x0 for a range of fewer than 3 columns.
int DeepestColumnBelow(const CRleImage& image, int x0, int x1, int y, Choose mode, int limit);
int TallestColumnAbove(const CRleImage& image, int x0, int x1, int y, Choose mode, int limit);
// Row choosers over the rows y0..y1 (inclusive) at column x, on the black row run through (x, y) narrower than
// `limit`: RowOfLongestRight takes end - x, RowOfLongestLeft x - start. Only FirstBest and LastBest apply; the
// result is y0 when y1 < y0.
int RowOfLongestRight(const CRleImage& image, int x, int y0, int y1, Choose mode, int limit);
int RowOfLongestLeft(const CRleImage& image, int x, int y0, int y1, Choose mode, int limit);

}  // namespace corv
