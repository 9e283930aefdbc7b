#pragma once
// Finds guitar chord diagrams above a stave and reads them: a diagram is a small grid of equally spaced vertical
// string lines crossed by horizontal fret lines (the top one the nut), with dots in its cells, rings above the nut
// for open strings and an arc over the nut for a barre. The search looks in the band above the stave for groups
// of vertical strokes with the preferred number of strings; each group is read into the 56-byte chord record of
// the guitar chord symbol. The sign stage runs it per stave before the stem search and keeps the rectangles found
// away from the later passes. Works in page pixels on the run-length page image; keeps no state between staves
// but its buffers.

#include "recognition/driver/TRleRect.h"
#include "recognition/notes/StrokeRuns.h"
#include "symbols/CGuitarChordData.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace corv {

class CRleImage;
struct TStaveZones;
struct TSystemTable;

// A table of lines across a diagram: entry 0's first word is the next free index (1 when empty); entries 1 .. 19
// hold a line's first row and the row after it (fret lines), or its first column and the column after it
// (strings). Walks store at most 18 lines; entry 19 is the last slot an insertion may fill.
struct TDiagramLines {
    static constexpr int kEntries = 20;
    static constexpr int kWalkLimit = 19;  // a walk stops when the next free index reaches this
    std::array<std::array<std::int16_t, 2>, kEntries> e{};

    TDiagramLines() { e[0][0] = 1; }
    int Next() const { return e[0][0]; }
    int Count() const { return e[0][0] - 1; }
};

// What a ring above the nut measured: rows outer top, hole top, hole bottom, outer bottom; columns outer left,
// hole left, hole right, outer right. All 0 when nothing was traced.
struct TRingTrace {
    std::array<int, 4> y{};
    std::array<int, 4> x{};
};

struct TChordDiagram {
    int stave = 0;    // the system-table index of the stave below it
    TRleRect rect{};  // the diagram with its rings, page pixels
    CGuitarChordData chord{};
    bool barre = false;
};

class CChordDiagramFinder {
public:
    // `strings` is the preferred number of strings ("Fretboard Strings"): a group of strokes is read only when it
    // has that many; 0 or less accepts any number.
    CChordDiagramFinder(const CRleImage& image, int unit, int strings);

    // The search above the stave at the table's cursor (its `above` and `below` set), whose zones were computed
    // over its whole length. Appends every diagram read to `found` and its rectangle to the diagram list.
    // Returns 1.
    int FindChordDiagrams(TSystemTable& table, const TStaveZones& zones, std::vector<TChordDiagram>& found);

    // Replaces every run of the current pass (from word 1) by the strokes found in it, by the rises and falls of
    // the band's column profile; a run without a stroke leaves the list. Returns 1.
    int SplitColumnRuns(int spacing, const TRleRect& band, std::span<const int> profile, TStrokeRunList& list) const;
    // The spacing of the strokes from run `i` on (entry index), clustered; 0 when no spacing has two members.
    int EstimateStringSpacing(const TStrokeRunList& list, int spacing, int i) const;
    // Walks the runs in groups of equally spaced strokes and reads each group with the preferred number of strings.
    int GroupStrings(TSystemTable& table, int spacing, TStrokeRunList& list, std::vector<TChordDiagram>& found);
    // Reads a diagram in `rect` with string spacing `b`; non-zero when one was read and appended to `found`.
    int ReadChordDiagram(const TSystemTable& table, const TRleRect& rect, int b, std::vector<TChordDiagram>& found);

    // Drops spurious lines and inserts the missing ones of a regular grid of gap about `spacing`; never fills
    // more than the table's slots. Returns 1.
    int RegularizeLines(TDiagramLines& lines, int spacing) const;
    // An arc over the nut in `band`: 1 with `band` set to the arc's extent, -1 when there is none.
    int FindBarreArc(TRleRect& band, int b) const;
    // Climbs from row `row.top` (one row high) through a small ring; the caller judges what was filled. Returns 0.
    int TraceRingAbove(const TRleRect& row, int b, TRingTrace& ring) const;

    // The diagram list of the last stave: left, top, right, bottom per entry.
    const TFoundRectList& Diagrams() const { return m_diagrams; }

private:
    // The fret lines of the rectangle by its row profile, the nut first.
    void ReadFretLines(const TRleRect& rect, int sb, TDiagramLines& frets);
    // Per string the fret cell of its dot (index of the fret line below it), left 0 without one.
    void ReadDots(const TDiagramLines& frets, const TDiagramLines& strings,
                  std::array<int, TDiagramLines::kEntries>& cells);
    // Per string without a dot: -1 when it is drawn on above the nut or a ring stands over it; `top` rises to the
    // highest ring.
    void ReadOpenStrings(const TDiagramLines& frets, const TDiagramLines& strings, int b,
                         std::array<int, TDiagramLines::kEntries>& cells, int& top);

    const CRleImage& m_image;
    int m_unit;
    int m_strings;
    TStrokeRunList m_runs;
    TFoundRectList m_diagrams;
    std::vector<int> m_profile;
    std::vector<int> m_window;
};

}  // namespace corv
