#include "base/DrumKeyMaps.h"

namespace corv {
namespace {

// The built-in layouts, one row per map (1 to 5 visible lines), slot 0 first. Each layout adds keys above and
// below the previous one, so a staff that gains lines keeps its instruments on the same positions.
constexpr std::uint8_t kBuiltInLayouts[kDrumMapCount][kDrumMapSlots] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 46, 44, 45, 69, 49, 51, 53, 74, 54, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 38, 42, 46, 44, 45, 69, 49, 51, 53, 74, 54, 55, 56, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 35, 37, 38, 42, 46, 44, 45, 69, 49, 51, 53, 74, 54, 55, 56, 76, 57, 0, 0, 0, 0},
    {0, 0, 60, 63, 35, 37, 38, 42, 46, 44, 45, 69, 49, 51, 53, 74, 54, 55, 56, 76, 57, 75, 59, 0, 0},
    {36, 61, 60, 63, 35, 37, 38, 42, 46, 44, 45, 69, 49, 51, 53, 74, 54, 55, 56, 76, 57, 75, 59, 79, 81},
};

}  // namespace

void InitDrumKeyMaps(TDrumKeyMaps& maps) {
    for (int m = 0; m < kDrumMapCount; ++m) {
        for (int s = 0; s < kDrumMapSlots; ++s)
            maps[m * kDrumMapSlots + s] = kBuiltInLayouts[m][s];
    }
}

}  // namespace corv
