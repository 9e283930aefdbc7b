#pragma once
// The first step of stave finding: collects every horizontal line that crosses the middle of the page (a long
// run), cleans the list and estimates the distance between stave lines. Works on the row runs of one page's
// run image; holds references only, so it lives as long as the stave search that makes it.

#include "recognition/driver/CLongRunList.h"
#include "recognition/driver/TPageScale.h"

#include <optional>

namespace corv {

class CRleImage;

// A black run found by the probes: [start, end) and its length (0 when there is none).
struct TProbeRun {
    int length = 0;
    int start = 0;
    int end = 0;
};

class CLongRunFinder {
public:
    CLongRunFinder(const CRleImage& image, const TPageScale& scale);

    // Fills the list from the whole page; the count, or nothing when the list overflows (it is then empty).
    std::optional<int> FindLongRuns(CLongRunList& list) const;
    // Examines rows from y with the centre window [c, c + 2o); opens at most one record. The rows examined, or
    // nothing when the list overflows.
    std::optional<int> TraceLongRun(int y, CLongRunList& list, int o, int c) const;

    // The black run of row y that contains x; length 0 when x is white, left of the first run or beyond the width.
    TProbeRun RunLengthAt(int y, int x) const;
    // The same, bridging short white gaps between runs of a broken line.
    TProbeRun BridgedRunLength(int y, int x) const;

    // Moves the left end (side 0) or the right end (side 2) outward; 1 when it moved.
    int ExtendLongRunEnd(TLongRun& run, int side) const;
    // Bit 1 of sides: right ends; bit 2: left ends. 1 when any end moved (the average length is then updated).
    int RefineLongRunEnds(CLongRunList& list, int sides) const;
    static int DropShortRuns(CLongRunList& list, int minimum);
    int MergeDistance(const CLongRunList& list) const;
    int MergeCloseRuns(CLongRunList& list) const;
    int EstimateLineSpacing(CLongRunList& list) const;

    // The whole cleaning sequence after FindLongRuns; returns the count left.
    int CleanLongRuns(CLongRunList& list) const;

private:
    const CRleImage& m_image;
    TPageScale m_scale;
};

}  // namespace corv
