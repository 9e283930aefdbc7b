#pragma once
// How the pages of a score are placed: the score's view modes, and the painter's placement for printing.

#include <cstdint>

namespace corv {

enum class ViewMode : std::uint32_t {
    Horizontal = 0,  // pages side by side
    Vertical = 1,    // pages one below the other
    Facing = 2,      // pages in pairs, pairs one below the other
    LongView = 3,    // one tall page
    Printing = 4,    // every page at the origin; the painter's alone, never a score's view mode
};

}  // namespace corv
