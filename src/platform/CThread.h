#pragma once
// Base class of the program's worker threads: a derived class puts its work in Execute, and Start runs it on a
// thread of its own. The object owns its thread: Join waits for the end, and the destructor joins too.
// A thread started suspended waits at a start gate until Resume, so its creator can finish setting it up.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace corv {

class CThread {
public:
    CThread() = default;
    // Joins the thread. A derived class whose Execute uses its own members must call Join in its own
    // destructor, before those members go.
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Creates the thread, waiting at the gate when `createSuspended`. The stack size is the system's: a worker
    // that needs more should not recurse that deep. False when a thread was started already or cannot be created.
    bool Start(bool createSuspended, std::size_t stackSize = 0);
    // Opens the gate of a thread started suspended.
    void Resume();
    // Waits until the thread has ended; returns at once when none was started. A thread still waiting at its
    // gate ends without running Execute.
    void Join();

    // The thread's body: 1 for a null object, else Execute and 0.
    static int ThreadProc(CThread* thread);

protected:
    virtual void Execute() = 0;

private:
    void Run();

    std::thread m_thread;
    std::mutex m_gateLock;
    std::condition_variable m_gateOpened;
    bool m_gateOpen = true;
    bool m_abandoned = false;  // the object is going away before the gate opened
};

}  // namespace corv
