#pragma once
// The traced shape features of the clef scorers: the measures that follow an edge, an arc or a loop of the glyph
// row by row, each a plain function over the page image so that a test can give it a small drawn crop and see its
// value. The scorers (CClefScorer) give them the glyph's box and the rows that hold stave lines; the weights and
// trapezoids that grade them are the scorers' tables. Also the profile helpers the scorers share.

#include "recognition/driver/TRleRect.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace corv {

class CRleImage;

// One black run of a row, [start, end).
using TRun = std::pair<int, int>;

// The black runs of row y inside [x0, x1), clipped to it; none outside the page.
void BlackRunsOfRow(const CRleImage& image, int y, int x0, int x1, std::vector<TRun>& runs);
// Per row (per column) of `rect` the black pixels inside it; rows (columns) outside the page count as white, so
// a rectangle reaching past the page's edge is profiled over what the page holds.
void ClippedRowProfile(const CRleImage& image, const TRleRect& rect, std::vector<int>& profile);
void ClippedColumnProfile(const CRleImage& image, const TRleRect& rect, std::vector<int>& profile);

// F clef, edge drift of the lower half: over the rows [from, to) of `window` (rows whose entry in `lineRows` is
// set are skipped), the left edge of the ink and the right end of the last run of more than one pixel before a
// right margin of (w + 4) / 8 + 1 are compared with those of the next row down. A row whose edges lie further
// right than the next row's counts for (the tail sweeps down to the left), further left against; a row that is
// one solid run of at least half the width, not starting at the window's left, counts twice against (a blob, not
// a stroke). min(1, (for - 2 blobs - against) / (rows - 5)); -0.85 when fewer than 6 rows are examined.
// The F features' `lineRows` are indexed by row - window.top: the rows that hold a stave line.
double FClefEdgeDrift(const CRleImage& image, const TRleRect& window, int from, int to,
                      std::span<const std::uint8_t> lineRows);

// F clef, swing of the ink centre: per row of the body [u, v) the length-weighted mean x of the black runs
// between the glyph's middle column and `rightLimit` (from 3 columns right of the middle in the top quarter, 3
// left of it below). In the top quarter a mean moving right from one row to the next counts for and moving left
// against; below it the reverse (the body's arc swings out and back in). A row white across the window counts
// 1.5 against. (for - against - 1.5 white) / body height. Line rows are skipped.
double FClefSwing(const CRleImage& image, const TRleRect& window, int u, int v, int rightLimit,
                  std::span<const std::uint8_t> lineRows);

// F clef, the curl of its head on the left: the first row of the body's upper half in which a black run near the
// glyph's left (its leftmost ink in those rows) is followed by a white gap in the left part of the glyph and a black
// run reaching past 3/5 of its width, the gap going on in the next row. When that row lies in the body's top quarter
// the gap is followed down for at most (body + 3) / 5 rows: a row whose gap's right end (or the run after it) moves
// right counts for, one whose gap's right end moves left against. (for - against) / ((body + 3) / 5); -1 when no curl
// is found, when fewer than body / 20 rows count for, or when the body is 3 rows or less. Line rows are skipped.
double FClefCurl(const CRleImage& image, const TRleRect& window, int u, int v, std::span<const std::uint8_t> lineRows);

// G clef, the upper loop: from the glyph's top down, the first row (not a line row) whose runs from the window's
// left show a white gap no wider than a third of the glyph between two black runs, right of the glyph's middle
// and inside its top quarter; the gap is then followed down, a white centre strictly inside the window counting
// for (the centre moves to that gap's middle), a black one a miss, three misses in a row ending the trace.
// (1 + rows counted - (misses - 3)) / glyph height; 1 / glyph height without a loop. `lineRows` is indexed by
// row - lineRowsTop.
double GClefUpperLoop(const CRleImage& image, const TRleRect& window, const TRleRect& glyph,
                      std::span<const std::uint8_t> lineRows, int lineRowsTop);

// G clef, the spine: from max(window top + h/8, glyph top + a sixth of it) down to two thirds of the glyph, the
// middle of the spine's black run is followed, starting at the last run that starts right of the glyph's left and
// ends in its right half. A row whose run moves left counts for; one that moves right, is white at the spine or
// is wider than half the glyph counts against; on line rows the spine moves a column left every second row.
// With at most one row against and enough for, a bonus of (width + 10) / 20. (for - against) / glyph width;
// 1 / glyph width when the spine starts in the glyph's left quarter.
double GClefSpine(const CRleImage& image, const TRleRect& window, const TRleRect& glyph,
                  std::span<const std::uint8_t> lineRows, int lineRowsTop);

// G clef, roundness of the lower loop: in the glyph's lower half, above its lowest quarter, the row whose loop
// interior (from the end of its first black run to the start of its last: the spine crosses the loop) is widest
// gives the loop's centre and the radii of its interior and its outline. The interior must be at least half the
// glyph wide there, its side margins may differ by less than a quarter of the glyph width and neither be over six
// times the other. Row by row up and down from there, as far as the interior's radius (line rows skipped), each
// end of the interior and of the outline scores by its squared distance from the centre: +1 within t^2 of its
// circle, -1 from 1.5 t^2 off (the outline: outside its circle +1 up to 1.5 t^2 and -1 from 2.5 t^2, inside -1
// beyond t^2), t a quarter of the glyph width. (plus - minus) / (glyph width / 2); -0.9 when there is no such row
// or the glyph is 4 columns wide or less.
double GClefLowerLoop(const CRleImage& image, const TRleRect& glyph, std::span<const std::uint8_t> lineRows,
                      int lineRowsTop);

// C clef, the arcs right of its bars: for the upper half (`upper`) or the lower half of the glyph, the arc's
// first row near the middle of that half (the rightmost run starting right of the window's middle column, ending less
// than w/4 past its right edge, at least (w + 8) / 16 long) and from there row by row towards the glyph's top or bottom
// the arc's outer (right) and inner (left) end are compared with the previous row: an end moving left counts for it,
// moving right against it; a row where the arc is lost counts against both (the first excepted). When both ends moved
// left more often than right, both counts gain (rows walked + 3) / 6. Answers the outer and inner net counts divided by
// half the glyph height; {-1, -1} when no arc is found. `rowShifts`, when given, holds per glyph row how far the
// glyph's bars stand aside there (a page turned straight by shears leaves its rows in steps): an end that moves
// with its row's step has not moved.
std::pair<double, double> CClefArc(const CRleImage& image, const TRleRect& window, const TRleRect& glyph, bool upper,
                                   std::span<const std::uint8_t> lineRows, int lineRowsTop,
                                   std::span<const int> rowShifts = {});

}  // namespace corv
