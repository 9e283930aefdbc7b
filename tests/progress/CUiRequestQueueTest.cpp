#include "progress/CUiRequestQueue.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace corv {
namespace {

// The UI thread's event queue: posted jobs wait here until the test's "UI thread" (the test body) runs them.
class CEventQueue {
public:
    void Post(std::function<void()> job) {
        std::lock_guard guard(m_lock);
        m_jobs.push_back(std::move(job));
        m_posted.notify_all();
    }
    // Waits for the next job and runs it on the calling thread.
    void RunOne() {
        std::function<void()> job;
        {
            std::unique_lock guard(m_lock);
            m_posted.wait(guard, [&] { return !m_jobs.empty(); });
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job();
    }
    void WaitForPost() {
        std::unique_lock guard(m_lock);
        m_posted.wait(guard, [&] { return !m_jobs.empty(); });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_jobs;
};

class CScriptedBoxes : public IUiMessageBoxes {
public:
    int OkCancelBox(const std::string& text, const std::string& caption) override {
        shownOn = std::this_thread::get_id();
        lastText = text;
        lastCaption = caption;
        return answer;
    }
    int answer = 2;
    std::string lastText;
    std::string lastCaption;
    std::thread::id shownOn;
};

TEST(CUiRequestQueueTest, WorkerGetsTheScriptedAnswerFromTheUiThread) {
    CEventQueue events;
    CScriptedBoxes boxes;
    CUiRequestQueue queue([&](std::function<void()> job) { events.Post(std::move(job)); }, boxes);
    int answer = -1;
    std::thread worker([&] { answer = queue.UiThreadMessageBox("Continue?", "Recognition"); });
    events.RunOne();  // the UI thread serves the request; the worker was asleep, not polling
    worker.join();
    EXPECT_EQ(answer, 2);
    EXPECT_EQ(boxes.shownOn, std::this_thread::get_id());
    EXPECT_EQ(boxes.lastText, "Continue?");
    EXPECT_EQ(boxes.lastCaption, "Recognition");
}

TEST(CUiRequestQueueTest, MessageBoxByIdsKeepsThePreviousTextForIdZero) {
    CEventQueue events;
    CScriptedBoxes boxes;
    boxes.answer = 1;
    CUiRequestQueue queue([&](std::function<void()> job) { events.Post(std::move(job)); }, boxes);
    // Asked from the UI thread itself: runs at once instead of waiting for itself.
    EXPECT_EQ(queue.UiThreadMessageBoxIds(35, 105), 1);
    EXPECT_EQ(boxes.lastText, "Incorrect file version");
    EXPECT_EQ(queue.UiThreadMessageBoxIds(0, 0), 1);
    EXPECT_EQ(boxes.lastText, "Incorrect file version");
    EXPECT_FALSE(boxes.lastCaption.empty());
}

class CCountingDialog : public IModalDialog {
public:
    int DoModal() override {
        ++runs;
        return 17;
    }
    int runs = 0;
};

TEST(CUiRequestQueueTest, DialogRunsOnTheUiThread) {
    CEventQueue events;
    CScriptedBoxes boxes;
    CUiRequestQueue queue([&](std::function<void()> job) { events.Post(std::move(job)); }, boxes);
    CCountingDialog dialog;
    int answer = 0;
    std::thread worker([&] { answer = queue.UiThreadRunDialog(dialog); });
    events.RunOne();
    worker.join();
    EXPECT_EQ(answer, 17);
    EXPECT_EQ(dialog.runs, 1);
}

TEST(CUiRequestQueueTest, ClosingAnswersWaitingWorkersAndLaterOnesAtOnce) {
    CEventQueue events;
    CScriptedBoxes boxes;
    CCountingDialog dialog;
    int answer = -1;
    {
        CUiRequestQueue queue([&](std::function<void()> job) { events.Post(std::move(job)); }, boxes);
        std::thread worker([&] { answer = queue.UiThreadRunDialog(dialog); });
        events.WaitForPost();
        queue.Close();  // the UI thread goes away before serving the request
        worker.join();
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(queue.UiThreadMessageBox("late", ""), 0);
    }
    events.RunOne();  // the stale job outlives the queue and does nothing
    EXPECT_EQ(dialog.runs, 0);
}

}  // namespace
}  // namespace corv
