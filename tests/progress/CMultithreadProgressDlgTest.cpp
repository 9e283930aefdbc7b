/*
 * Checks how a multithreaded progress dialog combines finished units with the partial progress of
 * its entries, and how it behaves under bad counts, a clock restart, a cancel and real worker
 * threads. Most tests drive the dialog directly; the last one goes through Run, with a display
 * that polls until the coordinator function has returned.
 */
#include "progress/CMultithreadProgressDlg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace corv {
namespace {

TEST(CMultithreadProgressDlgTest, OverallPositionCountsUnitsAndEntryShares) {
    CMultithreadProgressDlg dialog(2, 4, {}, nullptr);
    EXPECT_DOUBLE_EQ(dialog.OverallPosition(), 0.0);
    dialog.AddCompletedUnits(1);
    dialog.Task(0).PushStage(2);
    dialog.Task(0).Step(1);
    // One of four units is done, which gives 0.25. Entry 0 is halfway through a unit of its own
    // and adds 0.5 / 4, so the total is 0.375.
    EXPECT_DOUBLE_EQ(dialog.OverallPosition(), 0.25 + 0.5 / 4);
    dialog.Task(0).SetText("page 2");
    EXPECT_EQ(dialog.EntryText(0), "page 2");
    EXPECT_DOUBLE_EQ(dialog.EntryPosition(0), 0.5);
    // Selecting an entry clears its position and text, ready for the next piece of work.
    dialog.SelectEntry(0);
    EXPECT_DOUBLE_EQ(dialog.EntryPosition(0), 0.0);
    EXPECT_EQ(dialog.EntryText(0), "");
    dialog.SelectEntry(5);  // ignored
    EXPECT_DOUBLE_EQ(dialog.EntryPosition(9), 0.0);
}

TEST(CMultithreadProgressDlgTest, ZeroTotalAndZeroEntriesAreGuarded) {
    CMultithreadProgressDlg dialog(0, 0, {}, nullptr);
    dialog.AddCompletedUnits(3);
    EXPECT_EQ(dialog.EntryCount(), 0);
    EXPECT_DOUBLE_EQ(dialog.OverallPosition(), 0.0);
    CMultithreadProgressDlg negative(-2, 3, {}, nullptr);
    EXPECT_EQ(negative.EntryCount(), 0);
}

TEST(CMultithreadProgressDlgTest, RestartClockStartsANewPhaseWhileTheWindowReadsTheClock) {
    CMultithreadProgressDlg dialog(1, 4, {}, nullptr);
    dialog.AddCompletedUnits(3);
    const auto first = dialog.StartTime();
    // The pause keeps the strict comparison of the two start times from failing on equal clock
    // readings.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The window's timer reads the start and the fraction while a worker restarts the clock.
    std::atomic<bool> done{false};
    std::thread window([&] {
        while (!done.load()) {
            (void)dialog.StartTime();
            (void)dialog.OverallPosition();
        }
    });
    std::thread worker([&] {
        dialog.SetTotalUnits(1);
        dialog.RestartClock();
        // Set only after the restart, so the reading thread keeps going until the clock has
        // changed.
        done.store(true);
    });
    worker.join();
    window.join();
    EXPECT_GT(dialog.StartTime(), first);
    EXPECT_EQ(dialog.GetCompletedUnits(), 0);
    EXPECT_DOUBLE_EQ(dialog.OverallPosition(), 0.0);
}

TEST(CMultithreadProgressDlgTest, CancelReachesEveryEntry) {
    CMultithreadProgressDlg dialog(3, 3, {}, nullptr);
    dialog.RequestCancel();
    EXPECT_TRUE(dialog.IsCancelled());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(dialog.Task(i).IsCancelled());
}

class CImmediateDisplay : public IProgressDisplay {
public:
    // Returns only once the view reports itself finished.
    void RunModal(IProgressView& view) override {
        while (!view.IsFinished()) {
            lastPosition = view.OverallPosition();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    double lastPosition = 0.0;
};

TEST(CMultithreadProgressDlgTest, WorkersReportIntoTheirEntriesWhileTheCoordinatorRuns) {
    CImmediateDisplay display;
    constexpr int kPages = 12;
    CMultithreadProgressDlg dialog(
        3, kPages,
        [](CMultithreadProgressDlg& d, void*) {
            std::atomic<int> next{0};
            std::vector<std::thread> workers;
            for (int w = 0; w < d.GetEntryCount(); ++w)
                workers.emplace_back([&d, &next, w] {
                    // The shared counter hands each page to exactly one worker. Every worker ends
                    // on its first number of 12 or more, so the counter stops at 15.
                    for (int page = next++; page < kPages; page = next++) {
                        d.SelectEntry(w);
                        d.Task(w).PushStage(4);
                        for (int s = 0; s < 4; ++s)
                            d.Task(w).Step(1);
                        d.AddCompletedUnits(1);
                    }
                    // Clears the full share left by the worker's last page, which is already
                    // counted as a completed unit.
                    d.SelectEntry(w);
                });
            // The workers hold references to the local counter, so they must end before this
            // function returns.
            for (auto& t : workers)
                t.join();
            return d.GetCompletedUnits();
        },
        nullptr, &display);
    EXPECT_EQ(dialog.Run(), kPages);
    EXPECT_DOUBLE_EQ(dialog.OverallPosition(), 1.0);
}

}  // namespace
}  // namespace corv
