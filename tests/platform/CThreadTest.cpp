/*
 * Checks that a thread object runs Execute once on its own thread, holds it back when started
 * suspended, and can be destroyed while still waiting.
 */
#include "platform/CThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace corv {
namespace {

// Records its runs in atomics, since the worker writes them and the test's thread reads them.
class CCountingThread : public CThread {
public:
    // Joins here because the members and the Execute override are gone once the base destructor
    // runs.
    ~CCountingThread() override { Join(); }
    std::atomic<int> m_runs{0};
    std::atomic<std::thread::id> m_ranOn{};

protected:
    void Execute() override {
        m_ranOn = std::this_thread::get_id();
        ++m_runs;
    }
};

TEST(CThreadTest, ExecuteRunsOnItsOwnThreadOnce) {
    CCountingThread worker;
    ASSERT_TRUE(worker.Start(false));
    EXPECT_FALSE(worker.Start(false)) << "one thread per object";
    worker.Join();
    EXPECT_EQ(worker.m_runs, 1);
    EXPECT_NE(worker.m_ranOn.load(), std::this_thread::get_id());
}

TEST(CThreadTest, SuspendedThreadWaitsForResume) {
    CCountingThread worker;
    ASSERT_TRUE(worker.Start(true));
    // Gives a thread that wrongly ignores the suspension time to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(worker.m_runs, 0);
    worker.Resume();
    worker.Join();
    EXPECT_EQ(worker.m_runs, 1);
}

TEST(CThreadTest, AbandonedSuspendedThreadNeverRuns) {
    auto worker = std::make_unique<CCountingThread>();
    ASSERT_TRUE(worker->Start(true));
    worker.reset();  // must not hang and must not run Execute on a dying object
    SUCCEED();
}

TEST(CThreadTest, ThreadProcOfNullEndsWithOne) {
    EXPECT_EQ(CThread::ThreadProc(nullptr), 1);
    CCountingThread worker;
    // Called directly, without Start, so Execute runs on the test's own thread.
    EXPECT_EQ(CThread::ThreadProc(&worker), 0);
    EXPECT_EQ(worker.m_runs, 1);
}

}  // namespace
}  // namespace corv
