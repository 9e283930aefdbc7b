#pragma once
// A stave while it is assembled and refined: one polyline per stave line, in 16-bit words. Owned by the stave
// search of one page; condensed into a TStaveEntry of the system table when the stave is accepted.

#include <array>
#include <cstdint>

namespace corv {

// One line: word 0 the first index (the word of the first point's x), word 1 the end index (one past the last
// point's y), word 2 the long run it came from, word 3 that run's slope (dy * 1024 / dx), words 4 to 39 the
// points (x, y) in increasing x. A line made from a long run has its four points at words 18 to 25; following
// prepends points down to word 4 and appends up to word 39.
struct TStaveLine {
    std::array<std::int16_t, 40> w{};

    int First() const { return w[0]; }
    int End() const { return w[1]; }
    int FirstX() const { return w[w[0]]; }
    int FirstY() const { return w[w[0] + 1]; }
    int LastX() const { return w[w[1] - 2]; }
    int LastY() const { return w[w[1] - 1]; }
    int SecondY() const { return w[w[0] + 3]; }  // y of the second point
};

constexpr int kLineFirst = 0;
constexpr int kLineEnd = 1;
constexpr int kLineRun = 2;
constexpr int kLineSlope = 3;
constexpr int kLinePointsStart = 18;  // a line from a long run: points at words 18 to 25
constexpr int kLinePointsEnd = 26;
constexpr int kLineWords = 40;

// Slot 0 is the header; slots 1 to 14 hold lines, the stave's lines from the first line slot up to (not
// including) the end slot, top line first.
struct TStaveRecord {
    std::array<TStaveLine, 15> slot{};

    std::int16_t& Header(int word) { return slot[0].w[word]; }
    int Header(int word) const { return slot[0].w[word]; }
    int FirstSlot() const { return slot[0].w[0]; }
    int EndSlot() const { return slot[0].w[1]; }
    int LineCount() const { return slot[0].w[1] - slot[0].w[0]; }
    int Spacing() const { return slot[0].w[2]; }
};

// Header words.
constexpr int kStaveFirstSlot = 0;
constexpr int kStaveEndSlot = 1;
constexpr int kStaveSpacing = 2;
constexpr int kLeftOuterX = 4;  // outermost group of left ends: x, lines, slot (the defining line)
constexpr int kLeftOuterCount = 5;
constexpr int kLeftOuterSlot = 6;
constexpr int kLeftNextX = 8;  // the next group of left ends
constexpr int kLeftNextCount = 9;
constexpr int kLeftNextSlot = 10;
constexpr int kRightOuterX = 12;
constexpr int kRightOuterCount = 13;
constexpr int kRightOuterSlot = 14;
constexpr int kRightNextX = 16;
constexpr int kRightNextCount = 17;
constexpr int kRightNextSlot = 18;

constexpr int kMaxStaveSlot = 14;

// y of the line at x: the first point's y at or left of the first point, the last point's y right of the last,
// else linear between the neighbouring points (integer division); when the right neighbour is the point stored
// at words 22 and 23 (the end of a long run's middle segment) the point before it gives y unchanged.
int PolylineYAt(int x, const TStaveLine& line);

}  // namespace corv
