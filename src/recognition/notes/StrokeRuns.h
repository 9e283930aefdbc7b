#pragma once
// The lists the sign passes of a stave keep in 16-bit words, and the operations that fill them: runs of columns
// that stand out as vertical strokes, and the sorted rectangles of the symbols already accepted, whose ink later
// passes ignore. Word 0 of a list is its next free index, word 1 the first entry of the current pass; entries of
// four words start at index 4. A list stops taking entries at its capacity and remembers that it did, so the
// caller can warn once.

#include "recognition/driver/TRleRect.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace corv {

class CRleImage;
struct TStaveEntry;
struct TStaveZones;

constexpr int kListFirstEntry = 4;
constexpr int kStrokeRunListWords = 1000;  // entries of a stroke-run list end before this index
constexpr int kFoundRectListWords = 3000;  // entries of a found-symbol list end before this index

template <int Capacity>
struct TWordList {
    // Four words beyond the capacity hold the end mark a merge reads up to.
    std::array<std::int16_t, Capacity + 4> w{};
    bool overflowed = false;  // an entry was refused because the list was full

    TWordList() { Clear(); }
    void Clear() {
        w[0] = kListFirstEntry;
        w[1] = kListFirstEntry;
        overflowed = false;
    }
    int NextFree() const { return w[0]; }
    int PassStart() const { return w[1]; }
    void MarkPassStart() { w[1] = w[0]; }
    int Count() const { return (w[0] - kListFirstEntry) / 4; }
    // Appends an entry; false, with the list unchanged and the overflow noted, when it is full.
    bool Append(int a, int b, int c, int d) {
        if (w[0] + 4 > Capacity) {
            overflowed = true;
            return false;
        }
        const int i = w[0];
        w[i] = static_cast<std::int16_t>(a);
        w[i + 1] = static_cast<std::int16_t>(b);
        w[i + 2] = static_cast<std::int16_t>(c);
        w[i + 3] = static_cast<std::int16_t>(d);
        w[0] = static_cast<std::int16_t>(i + 4);
        return true;
    }
};

// Entries: first column x, number of columns, largest column count (after a merge: the stroke's weight), and
// the row of the zone's middle.
using TStrokeRunList = TWordList<kStrokeRunListWords>;
// Entries: TRleRect values left, top, right, bottom, sorted by left, then top.
using TFoundRectList = TWordList<kFoundRectListWords>;

inline TRleRect FoundRect(const TFoundRectList& list, int index) {
    return {list.w[index], list.w[index + 1], list.w[index + 2], list.w[index + 3]};
}

// Appends every maximal run of consecutive columns of `rect` whose profile count reaches `threshold` as
// {x, width, largest count, 0}. `profile` holds one count per column from rect.left. Returns the list's entries.
int CollectColumnRuns(int threshold, const TRleRect& rect, std::span<const int> profile, TStrokeRunList& list);

// Subtracts, over the columns the two rectangles share, the strip's column counts from the zone's. 0 when they
// do not intersect, else 1.
int SubtractStripProfile(const TRleRect& zone, std::span<int> zoneProfile, const TRleRect& strip,
                         std::span<const int> stripProfile);

// Merges the current passes of three zone lists (above, stave, below) by x into the current pass of `merged`:
// runs closer than a small gap join. Returns the merged list's entries.
int MergeStrokeRuns(TStrokeRunList& merged, TStrokeRunList& above, TStrokeRunList& stave, TStrokeRunList& below,
                    int unit);

// Inserts `rect` in order (in front of entries with the same left and top). 0, with the list unchanged, when
// the list is full.
int InsertFoundRect(const TRleRect& rect, TFoundRectList& list);

// Turns the merged runs of the current pass into vertical stretches of ink: each run is widened over the
// neighbouring columns of the band (the zones above and below) that stand out, runs that then overlap unite, and
// every run is replaced by its stretches longer than half a line spacing, as {x, width, length, middle row}.
// The found symbols' ink is left out of the band's profile and bounds each run's rows. Returns 1.
int AnalyseStrokeRuns(const CRleImage& image, const TStaveEntry& entry, const TStaveZones& zones,
                      TStrokeRunList& merged, const TFoundRectList* foundUpper, const TFoundRectList* foundLower);

// The three zone lists and the merged one of a measure, and the found-symbol lists it reads.
struct TZoneStrokeLists {
    TStrokeRunList above;
    TStrokeRunList stave;
    TStrokeRunList below;
    TStrokeRunList merged;
    const TFoundRectList* foundUpper = nullptr;  // symbols of the zone above and the stave zone
    const TFoundRectList* foundLower = nullptr;  // symbols of the zone below
};

// The stroke runs of one measure's zones: for each zone, the column profile without the ink of the symbols
// already found there (each found rectangle widened by a line spacing and stretched to the zone's far edge),
// and the runs of columns whose remaining count stands out; then the three lists merged and the merged runs
// analysed into stretches (AnalyseStrokeRuns). 0 when the zone above is empty (nothing collected), else 1.
int CollectZoneStrokeRuns(const CRleImage& image, const TStaveEntry& entry, const TStaveZones& zones,
                          TZoneStrokeLists& lists);

// The strips a zone's profile loses to the found symbols: the rectangles of `found` that meet `zone`, met with
// it, widened by `spacing` on both sides inside the page, stretched to the zone's top (`toTop`) or bottom, and
// each starting at least a spacing right of the strip before it.
std::vector<TRleRect> FoundStrips(const TRleRect& zone, const TFoundRectList* found, int spacing, bool toTop,
                                  int pageWidth, int pageHeight);

}  // namespace corv
