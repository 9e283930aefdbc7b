/*
 * Checks the progress display's time strings and bar position, at and beyond the limits of the
 * fraction done.
 */
#include "progress/ProgressClock.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

TEST(ProgressClockTest, ClocksAndEstimates) {
    TProgressClocks clocks;
    UpdateProgressClocks(clocks, 0.01, 5000);
    EXPECT_EQ(clocks.elapsed, "00:00:05");
    EXPECT_EQ(clocks.total, "") << "no estimate at or below 0.01";
    EXPECT_EQ(clocks.remaining, "");
    // At a quarter done, 3725 s elapsed gives 3725 / 0.25 = 14900 s in total (04:08:20) and 14900
    // - 3725 = 11175 s left (03:06:15).
    UpdateProgressClocks(clocks, 0.25, 3725000);
    EXPECT_EQ(clocks.elapsed, "01:02:05");
    EXPECT_EQ(clocks.total, "04:08:20");
    EXPECT_EQ(clocks.remaining, "03:06:15");
    UpdateProgressClocks(clocks, 0.0, 3726000);
    EXPECT_EQ(clocks.elapsed, "01:02:06");
    EXPECT_EQ(clocks.total, "04:08:20") << "keeps the previous estimate";
}

TEST(ProgressClockTest, BarValueIsClamped) {
    EXPECT_EQ(ProgressBarValue(-0.5), 0);
    // 456.7 is cut to 456, not rounded up.
    EXPECT_EQ(ProgressBarValue(0.4567), 456);
    EXPECT_EQ(ProgressBarValue(1.5), 1000);
}

}  // namespace
}  // namespace corv
