/*
 * Holds an X display connection of its own and queries the Caps Lock indicator on each call,
 * answering false when the display did not open or the query fails.
 */
#include "view/IKeyboardState.h"

#include <X11/XKBlib.h>

namespace corv {

namespace {

class CX11KeyboardState : public IKeyboardState {
public:
    // For a null name Xlib takes the display from the DISPLAY environment variable.
    CX11KeyboardState() : m_display(XOpenDisplay(nullptr)) {}
    ~CX11KeyboardState() override {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    // A copy would close the same connection a second time.
    CX11KeyboardState(const CX11KeyboardState&) = delete;
    CX11KeyboardState& operator=(const CX11KeyboardState&) = delete;

    bool IsCapsLockOn() const override {
        if (m_display == nullptr)
            return false;
        unsigned int indicators = 0;
        if (XkbGetIndicatorState(m_display, XkbUseCoreKbd, &indicators) != Success)
            return false;
        // Indicator 0 is Caps Lock on every X keyboard map.
        return (indicators & 1U) != 0;
    }

private:
    Display* m_display;
};

}  // namespace

std::unique_ptr<IKeyboardState> CreateSystemKeyboardState() {
    return std::make_unique<CX11KeyboardState>();
}

}  // namespace corv
