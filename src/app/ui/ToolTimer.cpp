/*
 * Implements the tool-box timers over QTimer: the shared source makes a timer, Start stores the
 * handler, and the timeout runs it from the event loop.
 */
#include "app/ui/ToolTimer.h"

#include <QTimer>

namespace corv {

namespace {

class CQtToolTimer : public IToolTimer {
public:
    CQtToolTimer() {
        m_timer.setSingleShot(true);
        // The connection ends with m_timer, a member, so the captured `this` can't outlive the
        // object.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The handler may delete or restart this timer: run a copy.
            const auto fire = m_fire;
            if (fire)
                fire();
        });
    }
    void Start(int milliseconds, std::function<void()> fire) override {
        // Starting again replaces a pending handler and begins the wait anew.
        m_fire = std::move(fire);
        m_timer.start(milliseconds);
    }
    void Stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};

class CQtToolTimerSource : public IToolTimerSource {
public:
    std::unique_ptr<IToolTimer> MakeTimer() override { return std::make_unique<CQtToolTimer>(); }
};

}  // namespace

IToolTimerSource& QtToolTimers() {
    static CQtToolTimerSource source;
    return source;
}

}  // namespace corv
