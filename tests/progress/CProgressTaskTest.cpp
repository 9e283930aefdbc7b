/*
 * Checks a single progress task: the arithmetic of nested stages, its text and cancel flag, and
 * the two ways Run can execute the work. In silent mode the work runs on the caller's thread and
 * the display only pumps events; otherwise it runs on a thread of its own while the display waits
 * in RunModal. The display here counts those calls and notes whether the work outlasted the
 * window's delay.
 */
#include "progress/CProgressTask.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace corv {
namespace {

// A display that records how it was used and waits for the work like a window would, without one.
class CWaitingDisplay : public IProgressDisplay {
public:
    void RunModal(IProgressView& view) override {
        ++runs;
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        // Installed before the wait begins. The wait also asks IsFinished, which covers work that
        // ended before the callback was in place.
        view.SetFinishedCallback([&] {
            std::lock_guard guard(lock);
            finished = true;
            done.notify_all();
        });
        {
            std::unique_lock guard(lock);
            // The real window shows itself at its first 500 ms tick when the work is still running.
            if (!done.wait_for(guard, std::chrono::milliseconds(500), [&] { return finished || view.IsFinished(); })) {
                shown = true;
                done.wait(guard, [&] { return finished || view.IsFinished(); });
            }
        }
        // The callback refers to the mutex, condition and flag on this stack frame, so it is
        // removed before they go.
        view.SetFinishedCallback({});
    }
    void PumpEvents() override { ++pumps; }

    int runs = 0;
    int pumps = 0;
    bool shown = false;
};

TEST(CProgressTaskTest, StagesAndStepsGiveTheFractionOfTheWhole) {
    CProgressTask task;
    std::vector<double> seen;
    task.PushStage(4);
    seen.push_back(task.OverallPosition());
    task.Step(1);
    seen.push_back(task.OverallPosition());
    task.Step(1);
    seen.push_back(task.OverallPosition());
    task.PopStage();
    EXPECT_DOUBLE_EQ(task.GetCurrentPosition(), 0.0);  // back where the stage began
    EXPECT_DOUBLE_EQ(task.OverallPosition(), 0.5);     // the window keeps the last value until the next update
    // With no stage left, one step stands for the whole task, so the position goes from 0 straight
    // to 1.0.
    task.Step(1);
    seen.push_back(task.OverallPosition());
    EXPECT_EQ(seen, (std::vector<double>{0.0, 0.25, 0.5, 1.0}));
}

TEST(CProgressTaskTest, NestedStagesDivideTheStep) {
    CProgressTask task;
    task.PushStage(2);
    task.PushStage(5);
    for (int i = 1; i <= 5; ++i) {
        task.Step(1);
        // Each inner step is a fifth of one outer half, hence 0.1, and five of them reach 0.5.
        EXPECT_NEAR(task.OverallPosition(), 0.1 * i, 1e-12);
    }
    task.PopStage();
    // Popping went back to where the inner stage began, so this step counts the first half for the
    // outer stage and the position stays at 0.5.
    task.Step(1);
    EXPECT_NEAR(task.OverallPosition(), 0.5, 1e-12);
    task.SetStep(2);
    EXPECT_NEAR(task.OverallPosition(), 1.0, 1e-12);
}

// A stage of zero or negative size acts as a stage of one step, so a single step completes it. The
// second PopStage has no stage to remove and must do no harm.
TEST(CProgressTaskTest, StageOfNothingAndPopWithoutPushAreGuarded) {
    CProgressTask task;
    task.PushStage(0);
    task.Step(1);
    EXPECT_DOUBLE_EQ(task.OverallPosition(), 1.0);
    task.PopStage();
    task.PopStage();
    task.Reset();
    EXPECT_DOUBLE_EQ(task.OverallPosition(), 0.0);
    task.PushStage(-3);
    task.Step(1);
    EXPECT_DOUBLE_EQ(task.OverallPosition(), 1.0);
}

TEST(CProgressTaskTest, TextAndCancel) {
    CProgressTask task;
    task.SetText("Page 1");
    EXPECT_EQ(task.StatusText(), "Page 1");
    EXPECT_FALSE(task.IsCancelled());
    task.RequestCancel();
    task.RequestCancel();
    EXPECT_TRUE(task.IsCancelled());
    task.Reset();
    EXPECT_TRUE(task.IsCancelled()) << "Reset keeps the user's cancel";
    EXPECT_EQ(task.StatusText(), "");
}

TEST(CProgressTaskTest, SilentModeRunsInlineWithoutTheWindow) {
    CWaitingDisplay display;
    const auto caller = std::this_thread::get_id();
    std::thread::id ranOn;
    int context = 7;
    CProgressTask task(
        [&](CProgressTask& t, void* ctx) {
            ranOn = std::this_thread::get_id();
            t.PushStage(2);
            t.Step(1);
            return *static_cast<int*>(ctx) * 6;
        },
        &context, &display);
    CProgressTask::SetSilent(true);
    const int result = task.Run();
    // The switch is static and would otherwise carry over into later tests.
    CProgressTask::SetSilent(false);
    // The context value 7 times 6 gives 42, so both the context pointer and the worker's return
    // value have to pass through Run.
    EXPECT_EQ(result, 42);
    EXPECT_EQ(ranOn, caller);
    EXPECT_EQ(display.runs, 0);
    EXPECT_GT(display.pumps, 0) << "inline work keeps the windows alive";
    EXPECT_TRUE(task.IsFinished());
}

TEST(CProgressTaskTest, WorkerRunsOnItsOwnThreadAndShortWorkNeverShowsTheWindow) {
    CWaitingDisplay display;
    const auto caller = std::this_thread::get_id();
    std::thread::id ranOn;
    CProgressTask task(
        [&](CProgressTask& t, void*) {
            ranOn = std::this_thread::get_id();
            t.PushStage(10);
            for (int i = 0; i < 10; ++i)
                t.Step(1);
            return 5;
        },
        nullptr, &display);
    EXPECT_EQ(task.Run(), 5);
    EXPECT_NE(ranOn, caller);
    EXPECT_EQ(display.runs, 1);
    // Ten steps without any waiting end well within the display's 500 ms.
    EXPECT_FALSE(display.shown);
    EXPECT_EQ(display.pumps, 0);
}

TEST(CProgressTaskTest, LongWorkShowsTheWindowAndSeesTheCancel) {
    CWaitingDisplay display;
    CProgressTask task(
        [](CProgressTask& t, void*) {
            while (!t.IsCancelled())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return -1;
        },
        nullptr, &display);
    // Run blocks this thread, so the cancel has to come from another one, started first. Its 700
    // ms lie beyond the 500 ms delay, so the window is shown before the cancel ends the work.
    std::thread user([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        task.RequestCancel();
    });
    EXPECT_EQ(task.Run(), -1);
    user.join();
    EXPECT_TRUE(display.shown);
}

TEST(CProgressTaskTest, ArgumentReachesTheWorker) {
    std::string path = "/tmp/out.xml";
    // Here the worker fetches its data through GetArgument instead of the context pointer. The
    // true result becomes 1 as the return value of Run.
    CProgressTask task([](CProgressTask& t, void*) { return static_cast<std::string*>(t.GetArgument())->size() > 0; });
    task.SetArgument(&path);
    EXPECT_EQ(task.Run(), 1);
}

}  // namespace
}  // namespace corv
