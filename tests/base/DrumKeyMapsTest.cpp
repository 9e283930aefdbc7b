#include "base/DrumKeyMaps.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

TEST(DrumKeyMapsTest, InitFillsTheFiveBuiltInLayouts) {
    TDrumKeyMaps maps;
    maps.fill(0xEE);
    InitDrumKeyMaps(maps);
    const struct {
        int map;
        int slot;
        int key;
    } cases[] = {
        {0, 8, 46},  {0, 7, 0},   {0, 16, 54}, {0, 17, 0},  {1, 6, 38},  {1, 18, 56}, {2, 4, 35},
        {2, 20, 57}, {3, 2, 60},  {3, 22, 59}, {3, 23, 0},  {4, 0, 36},  {4, 24, 81}, {4, 12, 49},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maps[c.map * kDrumMapSlots + c.slot], c.key) << "map " << c.map << " slot " << c.slot;
}

}  // namespace
}  // namespace corv
