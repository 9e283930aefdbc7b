#pragma once
// The long runs of a page: horizontal lines that cross the middle of the page, the candidates for stave lines,
// with the list's measures (average length, line spacing, merge distance). Owned by the stave search of one
// page for the length of that search.

#include <cstdint>
#include <vector>

namespace corv {

struct TLongRun {
    int x0 = 0;  // left end and its y
    int y0 = 0;
    int x1 = 0;  // right end (exclusive) and its y
    int y1 = 0;
    int xm1 = 0;  // the middle segment, measured in the page's centre window
    int xm2 = 0;
    int ym = 0;
    int firstRow = 0;
    int slope = 0;  // dy * 1024 / dx, set when the stave assembly uses the run
};

class CLongRunList {
public:
    // At most 198 long runs (records 1 to 198 behind the header record).
    static constexpr int kMaxRecords = 199;

    // Records including the header record: 1 for an empty list; runs are Run(1) .. Run(Count() - 1).
    int Count() const { return static_cast<int>(m_runs.size()); }
    TLongRun& Run(int index) { return m_runs[index]; }
    const TLongRun& Run(int index) const { return m_runs[index]; }
    void Clear();
    // Appends a run; false (and the list emptied) when it would pass the limit.
    bool Open(const TLongRun& run);
    void Keep(const std::vector<int>& indexes);  // keeps these runs, in this order

    // The sum of (x1 - x0) over the runs divided by Count().
    int AverageLength() const;
    void UpdateAverageLength() { m_averageLength = AverageLength(); }

    int m_averageLength = 0;
    int m_countAtSearchEnd = 0;
    int m_spacing = 0;        // most common distance between neighbouring long runs
    int m_secondSpacing = 0;  // the smaller of the two most common distances
    int m_mergeDistance = 0;

private:
    std::vector<TLongRun> m_runs{TLongRun{}};  // record 0 stands for the header
};

}  // namespace corv
