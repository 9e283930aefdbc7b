#include "progress/CProgressDlg.h"

namespace corv {

CProgressDlg::CProgressDlg() : m_start(std::chrono::steady_clock::now()) {}

std::string CProgressDlg::StatusText() const {
    std::lock_guard lock(m_textLock);
    return m_statusText;
}

void CProgressDlg::SetStatusText(std::string text) {
    std::lock_guard lock(m_textLock);
    m_statusText = std::move(text);
}

void CProgressDlg::SetFinishedCallback(std::function<void()> callback) {
    std::lock_guard lock(m_textLock);
    m_onFinished = std::move(callback);
}

void CProgressDlg::MarkFinished() {
    m_finished.store(true, std::memory_order_release);
    // Called under the lock, so that a window clearing its callback knows no call is still running into it.
    std::lock_guard lock(m_textLock);
    if (m_onFinished)
        m_onFinished();
}

}  // namespace corv
