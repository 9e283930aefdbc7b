#pragma once
// The clef shape scorers: how much a candidate window on a stave looks like an F, a G or a C clef. Each measures
// a fixed list of shape features from row and column profiles and the black runs of the page, grades each with a
// trapezoid (the constant tables below, one row per feature: weight, then a, b, c, d: membership 0 below a, 1
// from b to c, 0 above d) and answers the weighted mean (FuzzyScore), from 0 to 1; a feature that cannot be
// measured takes the value a - 1. A scorer also shrinks the window to the glyph it found; a window it rejects
// early scores 0 and stays as it was. The clef finder owns one per page; its buffers are sized from the page.
//
// Defined in CClefScorer.cpp: the F clef and the tables. CClefScorerGC.cpp: the G and C clefs.

#include "recognition/driver/TRleRect.h"
#include "recognition/notes/FuzzyScore.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace corv {

class CRleImage;
struct TSystemTable;

// One row of a feature table in the order the tables are written: weight, a, b, c, d.
constexpr TClefFeature ClefFeature(double weight, double a, double b, double c, double d) {
    return {weight, a, d, b, c, 0, 0};
}

constexpr int kFClefFeatureCount = 11;
constexpr int kGClefFeatureCount = 9;
constexpr int kCClefFeatureCount = 10;

// F clef: 0 top margin / h, 1 body height / h, 2 body height / w, 3 upper-half density / lower-half density,
// 4 top-quarter density / w, 5 bottom-quarter density / w, 6 density above the middle / below it, 7 edge drift
// of the lower half, 8 dots right of the body, 9 swing of the ink centre, 10 the curl of the head on the left.
// The weights sum to 13.
inline constexpr std::array<TClefFeature, kFClefFeatureCount> kFClefFeatures{{
    ClefFeature(1.0, 0, 0, 0.125, 0.25),
    ClefFeature(1.0, 0.33, 0.55, 0.8, 1.0),
    ClefFeature(1.0, 0.8, 1.2, 2.0, 3.0),
    ClefFeature(1.0, 1.0, 1.45, 6.0, 10.0),
    ClefFeature(1.0, 0.175, 0.38, 0.8, 1.0),
    ClefFeature(1.0, 0, 0.1, 0.3, 0.5),
    ClefFeature(1.0, 0.8, 1.05, 3.0, 4.0),
    ClefFeature(1.5, 0.15, 0.4, 1.0, 1.0),
    ClefFeature(1.5, 0, 1.75, 2.25, 4.0),
    ClefFeature(1.5, 0.05, 0.2, 1.0, 1.0),
    ClefFeature(1.5, 0, 0.11, 2.0, 2.0),
}};

// G clef: 0 (glyph top - window top) / h, 1 glyph height / h, 2 glyph height / width, 3 left-right balance,
// 4 first-band density, 5 third-band density, 6 upper loop, 7 spine, 8 roundness of the lower loop. Feature 0
// has a trapezoid for the stave start (the clef reaches above the stave) and one inside a measure (a change
// clef is smaller). The weights sum to 10.25. Features 4, 6 and 7 are fitted to the engraved corpus by
// tests/tools/clef-g-fit (a stack of flags on a stem passed the wider trapezoids as a G clef).
inline constexpr TClefFeature kGClefTopAtStaveStart = ClefFeature(1.0, -0.4, -0.4, -0.2, 0.05);
inline constexpr TClefFeature kGClefTopInMeasure = ClefFeature(1.0, -0.5, -0.25, 0.05, 0.25);
inline constexpr std::array<TClefFeature, kGClefFeatureCount> kGClefFeatures{{
    kGClefTopAtStaveStart,
    ClefFeature(1.0, 0.85, 1.0, 1.5, 1.75),
    ClefFeature(1.0, 1.7, 2.1, 3.0, 3.66),
    ClefFeature(1.0, -0.25, -0.125, 0.1, 0.24),
    ClefFeature(1.0, 0.21, 0.24, 0.3, 0.33),
    ClefFeature(1.0, 0.22, 0.5, 0.8, 0.95),
    ClefFeature(1.25, 0.115, 0.16, 0.25, 0.295),
    ClefFeature(1.5, 0.14, 0.28, 0.56, 0.7),
    ClefFeature(1.5, 0.1, 0.75, 8.0, 8.0),
}};

// C clef: 0 (glyph top - window top) / h, 1 glyph height / h, 2 glyph height / w, 3 longest left bar / glyph
// height, 4 width of the thick bar, 5 and 6 the upper arc's outer and inner edge, 7 and 8 the lower arc's, 9 mean
// row density of the middle third. The weights sum to 12.
inline constexpr std::array<TClefFeature, kCClefFeatureCount> kCClefFeatures{{
    ClefFeature(1.0, -0.625, -0.375, 0.375, 0.625),
    ClefFeature(1.0, 0.6, 0.75, 1.2, 1.4),
    ClefFeature(1.0, 1.0, 1.5, 2.0, 2.5),
    ClefFeature(1.5, 0.8, 0.93, 1.0, 1.0),
    ClefFeature(1.5, 0.2, 0.4, 0.8, 1.0),
    ClefFeature(1.25, 0, 0.2, 1.0, 1.0),
    ClefFeature(1.25, 0, 0.3, 1.0, 1.0),
    ClefFeature(1.25, 0, 0.2, 1.0, 1.0),
    ClefFeature(1.25, 0, 0.3, 1.0, 1.0),
    ClefFeature(1.0, 0.25, 0.45, 0.7, 0.9),
}};

class CClefScorer {
public:
    // The page, its stave table (the current stave gives the F clef its spaces) and its pixel unit; all stay
    // the caller's.
    CClefScorer(const CRleImage& image, const TSystemTable& table, int unit);

    // `staveStart`: the window is at a stave's start (else inside a measure). Each answers the score and leaves
    // the glyph's box in `window` unless it rejected the window.
    double ScoreFClef(TRleRect& window, bool staveStart);
    double ScoreGClef(TRleRect& window, bool staveStart);
    double ScoreCClef(TRleRect& window);

    // The feature table of the last scoring (features, then the result record); empty before the first.
    std::span<const TClefFeature> LastFeatures() const { return m_last; }

    // Told of every G window that reaches the features: its glyph's box, whether at a stave start, and the
    // feature table as LastFeatures gives it. The G feature fit (tests/tools/clef-g-fit) watches the passes
    // with it; the page road sets none.
    using TGWatch = std::function<void(const TRleRect& glyph, bool staveStart, std::span<const TClefFeature>)>;
    void WatchGScores(TGWatch watch) { m_gWatch = std::move(watch); }

private:
    double Finish(std::span<const TClefFeature> table);
    // Marks the rows of a profile that hold a stave line (at least `lineCount` pixels), with the row after each
    // and the row before it.
    void MarkLineRows(std::span<const int> counts, int lineCount);
    // Per glyph row from `top` to `bottom`, how far left of where it stands furthest right the thick bar at the
    // window's left stands (a page turned straight by shears leaves it in steps); 0 in every row of an upright bar.
    // `profileTop` is the first row of the line-row marks.
    std::vector<int> BarShifts(const TRleRect& window, int top, int bottom, int middle, int profileTop) const;

    const CRleImage& m_image;
    const TSystemTable& m_table;
    int m_unit;
    std::vector<int> m_rows;   // one value per row of the tallest extended window
    std::vector<int> m_rows2;  // a second row profile (the G clef's right half)
    std::vector<int> m_columns;
    std::vector<int> m_columns2;
    std::vector<std::uint8_t> m_lineRows;       // 1 for a row that holds a stave line (or borders one)
    std::vector<std::uint8_t> m_stripLineRows;  // 1 for a row of the F clef's dot strip taken out as a line
    std::vector<std::int16_t> m_dotProfile;
    std::vector<std::int16_t> m_dotEdges;
    std::vector<TClefFeature> m_last;
    TGWatch m_gWatch;
};

}  // namespace corv
