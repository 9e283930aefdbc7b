#pragma once
// A window of the program that takes posted messages: the message is handled later on the UI thread, once the
// work in hand is done, never inside the call that posts it. Layers below the windows post through this without
// knowing them (the recovery offer of autosaved copies asks the main window this way).

#include <cstdint>

namespace corv {

class IWindowMessageTarget {
public:
    virtual ~IWindowMessageTarget() = default;
    virtual void PostWindowMessage(std::uint32_t message) = 0;
};

}  // namespace corv
