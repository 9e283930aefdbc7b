#pragma once
// The accidentals in front of the note heads of one stem: sharp, natural, flat, double flat and double sharp.
// Three finders look in a window that ends just left of each head; the best result is kept, and the heads of a
// chord then settle overlapping results and push each other's search further left. All values are pixels of the
// page; a rectangle's right and bottom are exclusive.

#include "recognition/driver/TRleRect.h"
#include "recognition/driver/TSystemTable.h"

#include <span>
#include <vector>

namespace corv {

class CRleImage;

// The codes handed to the score builder with a note.
constexpr int kAccidentalNone = 0;
constexpr int kAccidentalNatural = 8;
constexpr int kAccidentalFlat = 32;
constexpr int kAccidentalDoubleFlat = 48;
constexpr int kAccidentalSharp = 128;
constexpr int kAccidentalDoubleSharp = 192;

// What a finder looks at: the page, the stave lines the finders measure against, the stave height H and one
// profile buffer shared by every profile of the search.
struct TAccidentalSearch {
    const CRleImage& image;
    TStaveLines lines{};
    int staveHeight = 0;
    std::vector<int>& buffer;
};

// One head: `hx` the search limit (the column right of which nothing is read), its staff position, the centre
// row of the head.
struct TAccidentalHead {
    int hx = 0;
    int position = 0;
    int row = 0;
};

// The finders: each returns a per mille score (0 for none) and writes the sign's box into `result`.
int ScoreDoubleSharp(const TAccidentalSearch& search, const TAccidentalHead& head, TRleRect& result);
int FindFlat(const TAccidentalSearch& search, const TAccidentalHead& head, TRleRect& result);
// A sharp or a natural; `kind` receives kAccidentalSharp or kAccidentalNatural.
int FindSharpOrNatural(const TAccidentalSearch& search, const TAccidentalHead& head, TRleRect& result, int& kind);

// The accidentals of up to 16 heads of one stem. On entry heads[i] is the head (its left the search limit, its
// top and bottom the head's) and positions[i] its staff position; on return heads[i] holds the accidental's box
// and positions[i] its code for every head that has one, positions[i] 0 for the others. True when any head got
// one. `entry` gives the stave height at its first sample and the lines.
bool FindAccidentals(const CRleImage& image, const TStaveEntry& entry, std::span<TRleRect> heads,
                     std::span<int> positions, std::vector<int>& buffer);

// For each column i of `box` the height of the black column run through (left + i, y), y running down the
// falling diagonal (direction 1) or up the rising one (-1); 0 where white. Into `buffer` from index 0.
void DiagonalRunHeights(const CRleImage& image, const TRleRect& box, std::vector<int>& buffer, int& max, int& min,
                        int direction);
// How much of `a` `b` covers, per mille of a's area; 0 when they do not meet (bounds inclusive).
int OverlapPermille(const TRleRect& a, const TRleRect& b);
// The bounding rectangle of two rectangles.
TRleRect UnionOfRects(const TRleRect& a, const TRleRect& b);

}  // namespace corv
