#pragma once
// Tool timers on a clock the test moves by hand, so that held presses and auto-repeats run without sleeping.

#include "app/ui/ToolTimer.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace corv::test {

class CManualTimers : public IToolTimerSource {
public:
    class CTimer : public IToolTimer {
    public:
        explicit CTimer(CManualTimers& clock) : m_clock(clock) { clock.m_timers.push_back(this); }
        ~CTimer() override { std::erase(m_clock.m_timers, this); }
        void Start(int milliseconds, std::function<void()> fire) override {
            m_due = m_clock.m_now + milliseconds;
            m_fire = std::move(fire);
            m_active = true;
        }
        void Stop() override { m_active = false; }

        CManualTimers& m_clock;
        long m_due = 0;
        bool m_active = false;
        std::function<void()> m_fire;
    };

    std::unique_ptr<IToolTimer> MakeTimer() override { return std::make_unique<CTimer>(*this); }
    // Moves the clock by `milliseconds` at once and fires each timer due by then once (0 fires what is due now).
    void Advance(long milliseconds) {
        m_now += milliseconds;
        FireDue();
    }
    // Moves the clock one millisecond at a time, firing what falls due, so a timer started again as it fires (an
    // auto-repeat) fires again within the span.
    void AdvanceStepwise(long milliseconds) {
        for (long step = 0; step < milliseconds; ++step) {
            ++m_now;
            FireDue();
        }
    }

    long m_now = 0;
    std::vector<CTimer*> m_timers;

private:
    void FireDue() {
        for (CTimer* timer : std::vector<CTimer*>(m_timers))
            if (timer->m_active && timer->m_due <= m_now) {
                timer->m_active = false;
                timer->m_fire();
            }
    }
};

}  // namespace corv::test
