#pragma once
// The shared state of a progress window: the fraction shown, the status text, the finished and cancel flags
// and the start time. Workers write it, the window reads it on its timer; nothing here touches a window.
// CProgressTask adds the worker and its nested stages.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include "progress/IProgressView.h"

namespace corv {

class CProgressDlg : public IProgressView {
public:
    CProgressDlg();
    ~CProgressDlg() override = default;
    CProgressDlg(const CProgressDlg&) = delete;
    CProgressDlg& operator=(const CProgressDlg&) = delete;

    double OverallPosition() const override { return m_position.load(std::memory_order_relaxed); }
    std::string StatusText() const override;
    int EntryCount() const override { return 0; }
    double EntryPosition(int) const override { return 0.0; }
    std::string EntryText(int) const override { return {}; }
    bool IsFinished() const override { return m_finished.load(std::memory_order_acquire); }
    void RequestCancel() override { m_cancelled.store(true, std::memory_order_relaxed); }
    std::chrono::steady_clock::time_point StartTime() const override { return m_start.load(); }
    void SetFinishedCallback(std::function<void()> callback) override;

protected:
    void SetPosition(double position) { m_position.store(position, std::memory_order_relaxed); }
    void SetStatusText(std::string text);
    bool CancelFlag() const { return m_cancelled.load(std::memory_order_relaxed); }
    // Publishes the finished state (after the result was stored) and wakes a waiting window.
    void MarkFinished();
    // The elapsed and remaining times count from now; the window's timer may read the start meanwhile.
    void ResetStartTime() { m_start.store(std::chrono::steady_clock::now()); }

private:
    std::atomic<double> m_position{0.0};
    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_cancelled{false};
    std::atomic<std::chrono::steady_clock::time_point> m_start;
    mutable std::mutex m_textLock;
    std::string m_statusText;
    std::function<void()> m_onFinished;
};

}  // namespace corv
