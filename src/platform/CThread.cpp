/*
 * Runs a derived class's Execute on a std::thread behind a gate: Run sleeps on m_gateOpened until
 * Resume or Join sets m_gateOpen. Both flags change only under m_gateLock. A thread that has ended
 * stays joinable, so Start refuses to run again until Join has been called.
 */
#include "platform/CThread.h"

#include <system_error>

namespace corv {

CThread::~CThread() {
    Join();
}

bool CThread::Start(bool createSuspended, std::size_t /*stackSize*/) {
    if (m_thread.joinable())
        return false;
    {
        std::lock_guard lock(m_gateLock);
        m_gateOpen = !createSuspended;
        m_abandoned = false;
    }
    try {
        m_thread = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CThread::Resume() {
    {
        std::lock_guard lock(m_gateLock);
        m_gateOpen = true;
    }
    m_gateOpened.notify_all();
}

void CThread::Join() {
    // A worker that joined itself would wait for its own end.
    if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id())
        return;
    {
        std::lock_guard lock(m_gateLock);
        // Only a closed gate sets m_abandoned; once the gate is open, Join waits for Execute to
        // finish.
        if (!m_gateOpen) {
            m_abandoned = true;
            m_gateOpen = true;
        }
    }
    m_gateOpened.notify_all();
    m_thread.join();
}

void CThread::Run() {
    {
        std::unique_lock lock(m_gateLock);
        m_gateOpened.wait(lock, [this] { return m_gateOpen; });
        if (m_abandoned)
            return;
    }
    ThreadProc(this);
}

int CThread::ThreadProc(CThread* thread) {
    if (!thread)
        return 1;
    thread->Execute();
    return 0;
}

}  // namespace corv
