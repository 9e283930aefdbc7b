#pragma once
// The measure grid: lines up the barline lists of the staves of each system (a real barline crosses every stave
// of its system), then cuts each system into bars and rewrites every stave's list as its measure boundaries,
// with the code of each boundary (single, double, final, repeat, triple). The page recognizer makes one per page;
// the score builder reads its systems to make the page's measures.

#include "recognition/driver/TBarlineTable.h"
#include "recognition/driver/TPageScale.h"

#include <vector>

namespace corv {

struct TSystemTable;

// Barline codes of a boundary; BarlineTypeFromCode turns them into the score's barline types.
constexpr int kBarCodeOther = 128;
constexpr int kBarCodeSingle = 129;
constexpr int kBarCodeDouble = 131;
constexpr int kBarCodeFinal = 132;        // thin then thick
constexpr int kBarCodeRepeatStart = 136;  // thick then thin, dots on the right
constexpr int kBarCodeRepeatEnd = 137;    // thin then thick, dots on the left
constexpr int kBarCodeThinThinRepeat = 139;
constexpr int kBarCodeTriple = 140;          // thin, thick, thin
constexpr int kBarCodeThickThick = 143;      // dots on the right only
constexpr int kBarCodeThickThickEnd = 144;   // dots on the left only
constexpr int kBarCodeThickThickBoth = 145;  // dots on both sides

// One measure boundary of a system, in page pixels.
struct TGridBoundary {
    int left = 0;  // relative to the first stave's left x
    int right = 0;
    int code = 0;
};

struct TGridSystem {
    int firstStave = 0;
    int staveCount = 0;
    std::vector<TGridBoundary> boundaries;  // left to right, the opening barline not included
    std::vector<int> bars;                  // measures of each stave
};

class CMeasureGrid {
public:
    explicit CMeasureGrid(const TPageScale& scale);

    // Lines up the blocks of the staves first .. first + count - 1. `tolerance` is the page's alignment
    // tolerance T, raised for large systems and never lowered within a page.
    static void AlignBarlines(const TSystemTable& table, TBarlineTable& barlines, int first, int count, int unit,
                              int& tolerance);
    // The same for every system of the table (runs of staves joined below).
    static void AlignAllSystems(const TSystemTable& table, TBarlineTable& barlines, int unit, int& tolerance);

    // Aligns, cuts every system into bars, then makes sure every stave starts with an opening barline.
    // `tolerance` as above.
    void BuildMeasureGrid(const TSystemTable& table, TBarlineTable& barlines, int& tolerance);
    void AddOpeningBarlines(const TSystemTable& table, TBarlineTable& barlines) const;

    const std::vector<TGridSystem>& Systems() const { return m_systems; }

    // The score's barline type of a boundary code: 2 double, 3 final, 4 repeat start, 5 repeat end, 6 repeat
    // both; 1 for every other code (the barline keeps the type it was made with).
    static int BarlineTypeFromCode(int code);

private:
    void BuildSystem(const TSystemTable& table, TBarlineTable& barlines, int first, int count);
    static void CountBars(const TSystemTable& table, const TBarlineTable& barlines, TGridSystem& system, int unit);

    TPageScale m_scale;
    int m_lastCode = 0;  // the code a boundary of an unlisted shape takes: the page's previous one
    std::vector<TGridSystem> m_systems;
};

}  // namespace corv
