#pragma once
// What a progress window reads from the work it shows: fractions, texts, the finished and cancel flags. The
// single task (CProgressTask) and the multi-thread run (CMultithreadProgressDlg) both offer it, so one window
// class shows either. Every answer may be read on the UI thread while workers write; each value is read whole.

#include <chrono>
#include <functional>
#include <string>

namespace corv {

class IProgressView {
public:
    virtual ~IProgressView() = default;

    // 0.0 .. 1.0 of the whole work.
    virtual double OverallPosition() const = 0;
    virtual std::string StatusText() const = 0;
    // Per-thread entries; 0 for a single task.
    virtual int EntryCount() const = 0;
    virtual double EntryPosition(int index) const = 0;
    virtual std::string EntryText(int index) const = 0;

    virtual bool IsFinished() const = 0;
    // The Cancel button: the work sees the flag and decides when to stop.
    virtual void RequestCancel() = 0;
    virtual std::chrono::steady_clock::time_point StartTime() const = 0;
    // Called once, on the worker's thread, right after the work has finished, so that a window waiting for it can
    // close without waiting for its next tick. Set before the work starts; the callback must only post, not wait.
    // Clearing it waits for a call in progress to end.
    virtual void SetFinishedCallback(std::function<void()> callback) = 0;
};

// Shows a progress view modally while its work runs elsewhere. The window appears only after the first 500 ms,
// so short work never shows it; RunModal returns once the view reports finished.
class IProgressDisplay {
public:
    virtual ~IProgressDisplay() = default;
    virtual void RunModal(IProgressView& view) = 0;
    // Keeps the calling thread's windows alive while work runs inline (silent mode on the UI thread).
    virtual void PumpEvents() {}
};

}  // namespace corv
