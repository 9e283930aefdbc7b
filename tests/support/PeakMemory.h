#pragma once
// How much the peak resident memory of the test process grows while a piece of work runs: the measure a test
// uses to show that a hostile file was refused before the memory it declares was taken. Each test runs in its
// own process, so the peak before the work is that test's own.

#include <sys/resource.h>

#include <cstdint>

namespace corv::test {

// The peak resident memory so far, in megabytes.
inline std::int64_t PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Runs `work` and answers how many megabytes the peak grew by.
template <typename TWork>
std::int64_t PeakGrowthMegabytes(TWork&& work) {
    const std::int64_t before = PeakMegabytes();
    work();
    return PeakMegabytes() - before;
}

}  // namespace corv::test
