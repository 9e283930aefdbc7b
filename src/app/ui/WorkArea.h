#pragma once
// The desktop's free area, where tool windows are kept when they are placed or restored.

#include "settings/ProfileValues.h"

namespace corv {

// The area of the primary screen not covered by panels, screen pixels.
TScreenRect GetWorkArea();

}  // namespace corv
