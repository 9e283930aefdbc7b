#pragma once
// The timers tool-box buttons hold a press with (the sub-palette opens after 500 ms). They come from a source
// handed to the tool box, so tests run them on a clock of their own instead of sleeping; the program uses
// QtToolTimers().

#include <functional>
#include <memory>

namespace corv {

class IToolTimer {
public:
    virtual ~IToolTimer() = default;
    // (Re)starts the one-shot timer; `fire` runs once after `milliseconds` unless stopped first.
    virtual void Start(int milliseconds, std::function<void()> fire) = 0;
    virtual void Stop() = 0;
};

class IToolTimerSource {
public:
    virtual ~IToolTimerSource() = default;
    virtual std::unique_ptr<IToolTimer> MakeTimer() = 0;
};

// Timers over QTimer, run by the event loop.
IToolTimerSource& QtToolTimers();

}  // namespace corv
