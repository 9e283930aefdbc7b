#pragma once
// What the score view asks of the keyboard that Qt does not report: whether Caps Lock is on (it locks the
// current staff while the pointer moves). The X11 reader asks the display's keyboard indicators; tests give a
// double.

#include <memory>

namespace corv {

class IKeyboardState {
public:
    virtual ~IKeyboardState() = default;
    virtual bool IsCapsLockOn() const = 0;
};

// Reads the indicators of the X display the program runs on; off when there is no X display (Wayland, the
// offscreen platform).
std::unique_ptr<IKeyboardState> CreateSystemKeyboardState();

}  // namespace corv
