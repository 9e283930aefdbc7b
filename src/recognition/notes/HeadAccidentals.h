#pragma once
// The accidentals in front of the note heads of one stem: sharp, natural, flat, double flat and double sharp.
// Three finders look in a window that ends just left of each head; the best result is kept, and the heads of a
// chord then settle overlapping results and push each other's search further left. All values are pixels of the
// page; a rectangle's right and bottom are exclusive.

#include "recognition/driver/CPageRecognizer.h"
#include "recognition/driver/TRleRect.h"
#include "recognition/driver/TSystemTable.h"

#include <array>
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
// CPageRecognizer::ScoreDoubleSharp(search, head, result)
// CPageRecognizer::FindFlat(search, head, result)
// A sharp or a natural; `kind` receives kAccidentalSharp or kAccidentalNatural.
// CPageRecognizer::FindSharpOrNatural(search, head, result, kind)
// The sign of a sharp-or-natural box from its sharp and natural scores: a sharp scoring below 150 counts as none,
// then the sharp when it scores at least as much as the natural, else the natural. The score kept (0 for none);
// `kind` receives kAccidentalSharp, kAccidentalNatural or kAccidentalNone.
int SharpOrNatural(int sharp, int natural, int& kind);

// What the search of one head found: four result blocks, each a sign's box, kind code and score.
struct TAccidentalBlock {
    TRleRect rect{};
    int kind = 0;
    int score = 0;
};

// One head's candidates while its search is due (`search`). CPageRecognizer::ChooseAccidental(image, candidate,
// buffer) settles them into the first block; true when that holds a result.
struct TAccidentalCandidate {
    bool search = false;
    std::array<TAccidentalBlock, 4> blocks{};  // sharp or natural (the winner), flat, double sharp, second sign
    TAccidentalBlock& First() { return blocks[0]; }
    TAccidentalBlock& Flat() { return blocks[1]; }
    TAccidentalBlock& DoubleSharp() { return blocks[2]; }
    TAccidentalBlock& Second() { return blocks[3]; }
};

// The accidentals of up to 16 heads of one stem. On entry heads[i] is the head (its left the search limit, its
// top and bottom the head's) and positions[i] its staff position; on return heads[i] holds the accidental's box
// and positions[i] its code for every head that has one, positions[i] 0 for the others. True when any head got
// one. `entry` gives the stave height at its first sample and the lines.
// CPageRecognizer::FindAccidentals(image, entry, heads, positions, buffer)

// For each column i of `box` the height of the black column run through (left + i, y), y running down the
// falling diagonal (direction 1) or up the rising one (-1); 0 where white. Into `buffer` from index 0.
// CPageRecognizer::DiagonalRunHeights(image, box, buffer, max, min, direction)
// How much of `a` `b` covers, per mille of a's area; 0 when they do not meet (bounds inclusive).
// CPageRecognizer::OverlapPermille(a, b)
// The bounding rectangle of two rectangles.
TRleRect UnionOfRects(const TRleRect& a, const TRleRect& b);

}  // namespace corv
