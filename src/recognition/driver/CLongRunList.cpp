// The long-run list.

#include "recognition/driver/CLongRunList.h"

namespace corv {

void CLongRunList::Clear() {
    m_runs.assign(1, TLongRun{});
}

bool CLongRunList::Open(const TLongRun& run) {
    if (Count() >= kMaxRecords) {
        Clear();
        return false;
    }
    m_runs.push_back(run);
    return true;
}

void CLongRunList::Keep(const std::vector<int>& indexes) {
    std::vector<TLongRun> kept{TLongRun{}};
    for (int i : indexes)
        kept.push_back(m_runs[i]);
    m_runs.swap(kept);
}

int CLongRunList::AverageLength() const {
    long sum = 0;
    for (int i = 1; i < Count(); ++i)
        sum += m_runs[i].x1 - m_runs[i].x0;
    // Count() includes record 0, so the divisor is at least 1 and an empty list gives 0; two runs
    // of length 300 give 600 / 3 = 200, not 300.
    return static_cast<int>(sum / Count());
}

}  // namespace corv
