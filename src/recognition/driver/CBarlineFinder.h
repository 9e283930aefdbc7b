#pragma once
// Barline detection: for every stave of the page's system table, the vertical strokes that cross the stave are
// found from column profiles of the stave's window and graded (weak, thin, thick, opening); the lists of one
// system are lined up, their widths classified, close pairs examined for repeat dots. The page recognizer makes
// one per page; it writes the page's barline table and the staves' empty-column counts.
//
// Defined in CBarlineFinder.cpp: the stage, windows and column runs. CBarlineTests.cpp: the barline tests of a
// stave in a system and of a lone stave. CBarlineWidths.cpp: width classes, double barlines and repeat dots.
// CSystemBarlines.cpp: space barlines and the system pass. CSystemBarlineChecks.cpp: the system pass's stroke
// tests. CGroupMarks.cpp: braces, brackets and group lines.

#include "recognition/driver/TBarlineTable.h"
#include "recognition/driver/TPageScale.h"
#include "recognition/driver/TWindow.h"

#include <array>
#include <string>
#include <vector>

namespace corv {

class CRleImage;
struct TSystemTable;

// Runs of consecutive columns whose count reaches a threshold: run i (1 .. count) starts at left[i] and is
// width[i] columns wide. As many as the window holds: a fixed list of 99 runs lost every barline right of the
// 99th stroke of a dense stave (a line of sixteenths at 600 dpi has more stems than that).
struct TColumnRuns {
    int count = 0;
    std::vector<int> left{0};
    std::vector<int> width{0};

    int End(int i) const { return left[i] + width[i]; }
};

// The dark column segments of a strip left of the staves, nearest the staves first.
struct TSegment {
    int left = 0;
    int right = 0;  // exclusive
};
struct TSegmentList {
    static constexpr int kMaxSegments = 4;
    std::vector<TSegment> segments;
    int curve = -1;  // the segment that has a curve's shape, -1 for none
};

class CBarlineFinder {
public:
    CBarlineFinder(const CRleImage& image, const TPageScale& scale);

    // The stage: fills `barlines` and `space` (both cleared first) from the staves and systems of `table`,
    // sets every entry's empty-column count and barline flags. Uses `alignTolerance`, the page's running
    // tolerance of the measure grid.
    void GetBarlines(TSystemTable& table, TBarlineTable& barlines, TBarlineTable& space, int& alignTolerance);

    // The runs of the window's columns (profile index 0 = the window's left) whose count is at least
    // `threshold`, in page x. Returns twice the run count; a run reaching the window's right end is closed there.
    static int FindColumnRuns(int threshold, const TWindow& window, const std::vector<int>& profile, TColumnRuns& runs);
    // The window a stave's barlines are searched in.
    TWindow StaveWindow(const TStaveEntry& entry) const;

    // Width classes of the barlines of the staves first .. end - 1 (one system, lined up).
    void ClassifyBarlineWidths(TBarlineTable& barlines, int first, int end) const;
    // Removes rejected entries and marks repeat dots beside close pairs, on every stave of the page.
    void PairDoubleBarlines(TSystemTable& table, TBarlineTable& barlines);
    // 1 and kind bit 0x10 set when repeat dots stand beside the entry (side +1 right, -1 left); `pairKind` is
    // 6, 4 or 2. The table's cursor must be on the entry's stave.
    int FindRepeatDots(TBarlineEntry& entry, int side, int pairKind, const TSystemTable& table) const;

    // System barlines (CSystemBarlines.cpp): the pieces in the gaps between the staves of each system, their
    // merged positions (in the block of each system's first stave), and the positions searched on every stave.
    void FindSpaceBarlines(TSystemTable& table, TBarlineTable& space);
    void MergeSpaceBarlines(TSystemTable& table, TBarlineTable& space);
    void ApplySystemBarlines(TSystemTable& table, TBarlineTable& barlines, const TBarlineTable& space);
    // A run of the gap between `above` and `below`: 0 reject, 2 thin or 4 thick across most of the gap, 1, 2
    // or 3 across less of it, 5 irregular, 6 other.
    int TestSpaceBarline(int run, int spacing, TBarlineEntry& entry, const TStaveEntry& above,
                         const TStaveEntry& below);

    // Group marks (CGroupMarks.cpp): the stroke and curve links of every stave entry from the brackets,
    // braces and group lines left of its system.
    void FindLeftGroupMarks(TSystemTable& table);

    // Texts for the user about this page (a full barline block).
    const std::vector<std::string>& Warnings() const { return m_warnings; }

    // The barline tests of one run of m_runs: kinds 0 (reject), 1, 2 or 4; a non-zero kind fills `entry`.
    int TestBarlineInSystem(int run, int entryIndex, int reference, TBarlineEntry& entry, bool skipAbove,
                            bool skipBelow);
    int TestBarlineLone(int run, int entryIndex, int reference, TBarlineEntry& entry);

    // Set by GetBarlines; exposed so that tests can drive the run tests on a stave of their own.
    void SetStave(const TSystemTable& table, TBarlineBlock& block) {
        m_table = &table;
        m_block = &block;
    }
    TColumnRuns& Runs() { return m_runs; }

private:
    struct TRunWindow;
    struct TRunMeasure;
    bool MeasureRun(int run, int entryIndex, int reference, TBarlineEntry& entry, bool lone, TRunMeasure& m);
    TWindow NeighbourColumns(int run, int half) const;
    TRunWindow RunWindow(int run, int reference) const;
    int InnerRun(int run, int entryIndex, const TRunWindow& window, TBarlineEntry& entry) const;
    int SpanThreshold(int empty, int spacing) const;
    int MeasureBarlineSpan(const TWindow& window, int threshold, int tallest, int mean, int& left, int& width,
                           bool lone) const;
    // The core (columns within 2u of `core`) and outer (columns at least `edge`) widths of the stroke nearest the
    // window's middle: 0 when the outer exceeds the core by 1.5u, else 2 (thin) or 4 (thick) by their mean
    // width, or by the outer width with `gradeOuter`.
    int MeasureCoreWidth(const TWindow& window, int edge, int core, int& left, int& width,
                         bool gradeOuter = false) const;
    int CommonOpening(int g, int x, int tallest, int empty, int spacing, int staveLeft) const;
    struct TRunFrame;
    TRunFrame Frame(const TRunMeasure& m) const;
    int OpeningTests(const TRunFrame& frame, int g, bool skipAbove, bool skipBelow) const;
    int SideDifference(const TRunFrame& frame, const TProfile& left, const TProfile& right, int g) const;
    bool HasHeadBeside(int x, int right, int y1, int yn, int empty, int spacing) const;
    bool RunsBeyondStave(int x, int right, int y1, int yn, int spacing, bool above) const;
    int QuarterProbes(int x, int right, int y1, int yn, int strokeHeight) const;
    int SearchStave(int stave, TSystemTable& table, TBarlineBlock& block);
    void FindColumnSegments(TSegmentList& list, const std::vector<int>& profile, const TWindow& window, int startX,
                            int threshold) const;
    // Whether the column heights of the segment first .. last of the window's profile have the shape of a brace's
    // curve beside a stave (TestStaveCurve) or across the gap between two staves (TestGapCurve): a falling line or
    // a parabola, each within its own bounds. TestCurve is both, `gap` choosing the bounds.
    bool TestStaveCurve(const TWindow& window, const std::vector<int>& profile, int first, int last) const;
    bool TestGapCurve(const TWindow& window, const std::vector<int>& profile, int first, int last) const;
    bool TestCurve(const TWindow& window, const std::vector<int>& profile, int first, int last, bool gap) const;
    bool StripHasCurve(const TWindow& window, int threshold, int lowThreshold, bool gap, TSegmentList& list) const;
    int MeasureStroke(const TWindow& window, int threshold, int& left, int& width) const;
    // The system pass (CSystemBarlines.cpp): one system's merged positions; one position on every stave.
    struct TGapMisses;
    void SearchSystemBarlines(int first, int end, int mode, TSystemTable& table, TBarlineTable& barlines,
                              const TBarlineBlock& positions);
    bool FindSystemBarline(int merged, int first, int end, int referenceY, int mode, TSystemTable& table,
                           TBarlineTable& barlines, const TBarlineBlock& positions, TGapMisses& misses);
    bool ReachesOuterLine(int stave, int first, int end, const TBarlineEntry& entry,
                          const TStaveEntry& staveEntry) const;
    // Its stroke tests (CSystemBarlineChecks.cpp). `entry` is a barline entry of `stave`.
    int MeasureStrokeCore(const TWindow& window, int edge, int core) const;
    int StopsAtTop(const TBarlineEntry& entry, const TStaveEntry& stave) const;
    int StopsAtLowResolution(const TBarlineEntry& entry, int spacing, bool above) const;
    bool StrokeReaches(const TBarlineEntry& entry, int rowsTop, int rowsBottom) const;
    int StrokeFillsRows(const TBarlineEntry& entry, int rowsTop, int rowsBottom) const;
    int StopsAtBottom(const TBarlineEntry& entry, const TStaveEntry& stave) const;
    // -1 the stroke runs on beyond the stave, 0 reject, 1 accept; `rect` spans the stave's lines.
    int CheckSystemBarline(const TStaveEntry& stave, const TBarlineEntry& rect) const;
    // -2 or -1 something touches the stroke, 0 reject, 1 accept; `reference` is a height in pixels.
    int CheckStrokeSides(const TStaveEntry& stave, const TBarlineEntry& rect, int reference) const;

    // Profiles of a window clipped to the page; an empty window gives an empty profile of zeros.
    TProfile Profile(int left, int top, int right, int bottom, bool columns) const;
    TProfile Columns(int left, int top, int right, int bottom) const { return Profile(left, top, right, bottom, true); }
    TProfile Rows(int left, int top, int right, int bottom) const { return Profile(left, top, right, bottom, false); }
    TWindow Clip(int left, int top, int right, int bottom) const;
    void Warn(const std::string& text);

    const CRleImage& m_image;
    TPageScale m_scale;
    TColumnRuns m_runs;
    const TSystemTable* m_table = nullptr;
    TBarlineBlock* m_block = nullptr;
    std::vector<std::string> m_warnings;
    bool m_fullWarned = false;
    std::array<int, kMaxStaves> m_skewSteps{};  // per stave of the merged system: pixels per pixel of drift
};

}  // namespace corv
