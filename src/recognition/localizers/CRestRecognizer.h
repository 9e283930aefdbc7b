#pragma once
// The rest recogniser: decides whether a leftover glyph box on a stave is a rest, and which. The box is fitted to
// the glyph while the staff lines are ignored, the whole and half rest block is tested first, then the eighth,
// sixteenth, thirty-second and quarter models score the fitted box with fuzzy terms; the first model that accepts
// decides. The glyph dispatcher makes one per run and offers it every box.
//
// Defined in CRestRecognizer.cpp: the stave, the fitting, the whole and half test and the shared features.
// CRestQuarter.cpp: the quarter model. CRestFlagged.cpp: the flagged models with their stem and head finders.
//
// Boxes are page pixels with right and bottom the last column and row, as the dispatcher's.

#include "recognition/driver/TRleRect.h"
#include "recognition/driver/TSystemTable.h"

#include <array>
#include <span>
#include <vector>

namespace corv {

class CRleImage;

class CRestRecognizer {
public:
    // Rest kinds: the note-value codes of the score.
    static constexpr int kWhole = 2;
    static constexpr int kHalf = 3;
    static constexpr int kQuarter = 4;
    static constexpr int kEighth = 5;
    static constexpr int kSixteenth = 6;
    static constexpr int kThirtySecond = 7;
    static constexpr int kLastStave = kMaxStaves - 1;  // a page holds at most 36 staves

    // One fuzzy term: a feature inside the open interval (lo, hi) adds 1 - |f - centre|.
    struct TTerm {
        double lo;
        double hi;
        double centre;
    };
    // The mean of the terms' contributions for `features` (one per term).
    static double Score(std::span<const TTerm> terms, std::span<const double> features);

    // A head blob found in a band: its rectangle and height / sp, width / sp and density (all 0 when none).
    struct THead {
        TRect32 rect{};
        bool found = false;
        double height = 0;
        double width = 0;
        double density = 0;
    };
    // The stem of a flagged rest: its rectangle, length Ls and width Ws in staff spaces.
    struct TStem {
        TRect32 rect{};
        bool found = false;
        double length = 0;
        double width = 0;
    };

    CRestRecognizer(const CRleImage& image, const TSystemTable& staves);

    // True when `box` on stave `stave` is a rest: `kind` its kind, `score` the model's score times 100 (0 for whole
    // and half rests), and for quarter and flagged rests `box` becomes the fitted box. False leaves both 0.
    bool Recognize(TRect32& box, int stave, int& kind, int& score);

    // False for a stave above kLastStave or outside the table; otherwise takes the stave's record and lines and
    // the box's height, width and the size limit.
    bool LoadStave(const TRect32& box, int stave);

    // The box of the shape models: fitted to the glyph while the lines are ignored, the stave loaded again for it;
    // false when it lies too far off the stave or is too large or too small for a rest. The stave must be loaded.
    bool FitShape(TRect32& box, int stave);

    // The whole and half rest block; on success the flags tell which and `box` spans to its widened right edge.
    bool TestWholeOrHalf(TRect32& box);
    bool WholeFlag() const { return m_whole; }
    bool HalfFlag() const { return m_half; }

    // Fitting. FitRows judges the rows across x0 .. x1 and answers whether a white row was crossed going down;
    // without `grow` the rows are only dropped, never added (a head's band stays inside its glyph).
    bool FitRows(TRect32& box, int x0, int x1, bool grow = true) const;
    void SpreadOffLines(TRect32& box) const;
    void GrowSideways(TRect32& box, int top, int bottom) const;
    void TrimLineColumns(TRect32& box) const;
    // True when column x holds no ink from row top to row bottom.
    bool IsColumnWhite(int x, int top, int bottom) const;

    // The four shape models; the score is written as int(score * 100) once the model scored.
    bool TestQuarter(TRect32& box, int& score);
    bool TestEighth(TRect32& box, int& score);
    bool TestSixteenth(TRect32& box, int& score);
    bool TestThirtySecond(TRect32& box, int& score);

    // How the stem and heads a flagged model found sit against each other (staff space `sp`); false rejects the
    // box before it is scored.
    static bool EighthPartsAgree(const TRect32& head, const TRect32& stem, int sp);
    static bool SixteenthPartsAgree(const TRect32& upper, const TRect32& lower, const TRect32& stem, int sp);
    static bool ThirtySecondPartsAgree(const TRect32& bottomHead, const TRect32& stem, int sp);

    // Shared features of a box.
    double HeightRatio(const TRect32& box, int k) const;
    double WidthRatio(const TRect32& box) const;
    double FullColumnsFeature(const TRect32& box);
    double FullRowsFeature(const TRect32& box);
    bool IsBroken(const TRect32& box);

    // The quarter model: its terms F1 .. F12 and the straight stroke S last, and the features of `box` in that
    // order. A stroke longer than the stroke limit (staff spaces) rejects the box before it is scored.
    static constexpr std::size_t kQuarterTermCount = 13;
    static constexpr std::size_t kQuarterStrokeTerm = kQuarterTermCount - 1;
    static std::span<const TTerm> QuarterTerms();
    static double QuarterStrokeLimit();
    void QuarterFeatures(const TRect32& box, std::array<double, kQuarterTermCount>& features);
    // The quarter model's fitting of a box before it is scored; false rejects it.
    bool QuarterFit(TRect32& box);

    // Quarter features: F5 and F6; F7 to F12; the straight-stroke length S.
    void ColumnPeakFeatures(const TRect32& box, double& f5, double& f6);
    void LowerRowFeatures(const TRect32& box, std::array<double, 6>& f);
    double StraightStrokeFeature(const TRect32& box) const;

    // The stem of a flagged rest in `box`, and a head in the rows band.top .. band.bottom of the box.
    TStem FollowStem(const TRect32& box);
    // `whichLeft`: true takes the head's left from the band's columns, false the box's left edge. `limit` is
    // the largest band height and head width. `bandRight` the rightmost column the head may use.
    THead FindHead(const TRect32& box, int bandTop, int bandBottom, bool whichLeft, int limit, int bandRight,
                   const THead* previous);

    int Spacing() const { return m_sp; }
    int SizeLimit() const { return m_limit; }
    const TStaveLines& Lines() const { return m_lines; }

private:
    // Row and column profiles of an inclusive box, clipped to the page (outside reads 0).
    const std::vector<int>& Rows(const TRect32& box);
    const std::vector<int>& Columns(const TRect32& box);
    // The black run of row y holding x: [start, end) and true when black.
    bool RowRun(int x, int y, int& start, int& end) const;
    bool ColumnRun(int x, int y, int& start, int& end) const;
    // A row is uniform across x0 .. x1 when its run at x0 reaches past x1; `black` tells which.
    bool RowUniform(int y, int x0, int x1, bool& black) const;
    bool NearLine(int y, double within) const;
    // The row ranges of `box` that lie more than `margin` away from the lines: above line 1, in each space,
    // below line 5; empty ranges are left out.
    std::vector<std::pair<int, int>> OffLineRanges(const TRect32& box, int margin) const;
    void BottomTrim(TRect32& box);
    // The sixteenth and thirty-second models' start: the bottom trimmed, the stem followed, then the height ratio
    // (k), width ratio, column fill and row fill of the box.
    std::array<double, 4> TrimmedBoxFeatures(TRect32& box, int k, TStem& stem);
    // The head in band n of those models (0 the top one), `previous` the head found in the band above.
    THead HeadInBand(const TRect32& box, int n, bool whichLeft, const THead* previous);
    int BlackInRect(const TRect32& box);
    bool QuarterScore(const TRect32& box, double& score);

    const CRleImage& m_image;
    const TSystemTable& m_staves;
    TStaveEntry m_entry{};
    TStaveLines m_lines{};
    int m_stave = -1;
    int m_sp = 1;
    int m_lineSize = 0;
    int m_h = 0;
    int m_w = 0;
    int m_limit = 0;
    bool m_whole = false;
    bool m_half = false;
    std::vector<int> m_rows;
    std::vector<int> m_columns;
};

}  // namespace corv
