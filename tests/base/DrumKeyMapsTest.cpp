/*
 * Exercises the drum key maps, five layouts of 25 slots kept back to back in one byte array, where
 * 0 means no key. Most tests start from the built-in layouts, change or look up something by line
 * count, and then inspect raw slots by map index, which for one to five lines is the line count
 * minus one. Staff steps run parallel to slots: 0x87FF8 is slot 0 and 0x88010 is slot 24. The last
 * tests cover the stream form, including the shorter record of an older version.
 */
#include "base/DrumKeyMaps.h"

#include <gtest/gtest.h>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "support/DamageHarness.h"

namespace corv {
namespace {

TDrumKeyMaps BuiltIn() {
    TDrumKeyMaps maps;
    // The filler shows any slot that InitDrumKeyMaps fails to write: slot 7 of map 0 must become 0
    // and not stay 0xEE.
    maps.fill(0xEE);
    InitDrumKeyMaps(maps);
    return maps;
}

int KeyAt(const TDrumKeyMaps& maps, int map, int slot) {
    // Slot 12 of map 4, for example, is byte 4 * 25 + 12 = 112. Neither index is checked, so
    // callers must stay within 0 to 4 and 0 to 24.
    return maps[map * kDrumMapSlots + slot];
}

// Keys must lie in 0 to 255, because the bitset's index operator does not check its range.
std::bitset<256> Keys(std::initializer_list<int> keys) {
    std::bitset<256> used;
    for (int key : keys)
        used[key] = true;
    return used;
}

TEST(DrumKeyMapsTest, InitFillsTheFiveBuiltInLayouts) {
    const TDrumKeyMaps maps = BuiltIn();
    const struct {
        int map;
        int slot;
        int key;
    } cases[] = {
        {0, 8, 46},  {0, 7, 0},  {0, 16, 54}, {0, 17, 0}, {1, 6, 38}, {1, 18, 56}, {2, 4, 35},
        {2, 20, 57}, {3, 2, 60}, {3, 22, 59}, {3, 23, 0}, {4, 0, 36}, {4, 24, 81}, {4, 12, 49},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyAt(maps, c.map, c.slot), c.key) << "map " << c.map << " slot " << c.slot;
}

TEST(DrumKeyMapsTest, LooksKeysAndStepsUpInTheMapOfTheLineCount) {
    const TDrumKeyMaps maps = BuiltIn();
    const struct {
        const char* name;
        int lines;
        int step;
        int key;
    } keyCases[] = {
        {"bottom line of five", 5, 0x88000, 46},
        {"one line, two steps above the lowest slot", 1, 0x87FFA, 0},
        {"lowest slot of five", 5, 0x87FF8, 36},
        {"highest slot of five", 5, 0x88010, 81},
        {"below the lowest slot", 5, 0x87FF7, 0},
        {"above the highest slot", 5, 0x88011, 0},
        {"step without the own-staff flag", 5, 0x8000, 0},
        {"six lines use the one-line map", 6, 0x87FFE, 0},
        {"zero lines use the five-line map", 0, 0x87FF8, 36},
        {"negative line count stays inside the block", -3, 0x87FFE, 38},
    };
    // The slot is the step minus 0x87FF8: step 0x88000 gives slot 8, which holds 46 in the
    // five-line map, and 0x87FFE gives slot 6, which holds 38.
    for (const auto& c : keyCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DrumKeyAtStep(maps, c.lines, c.step), c.key);
    }
    // A key missing from the map answers -1. Otherwise the slot is turned back into a step: 54
    // sits in slot 16 of the one-line map, and 0x87FF8 + 16 is 0x88008.
    EXPECT_EQ(StepOfDrumKey(maps, 3, 99), -1);
    EXPECT_EQ(StepOfDrumKey(maps, 5, 46), 0x88000);
    EXPECT_EQ(StepOfDrumKey(maps, 1, 54), 0x88008);
}

TEST(DrumKeyMapsTest, SetAndMoveChangeOneMapOnly) {
    TDrumKeyMaps maps = BuiltIn();
    EXPECT_TRUE(SetDrumKeyAtStep(maps, 2, 0x87FF8, 77));
    EXPECT_EQ(KeyAt(maps, 1, 0), 77);
    // This step would be slot 25 of map 1, which in the flat array is already slot 0 of map 2, so
    // it has to be refused.
    EXPECT_FALSE(SetDrumKeyAtStep(maps, 2, 0x88011, 77));

    // 38 sits in slot 6 of the five-line map; moving it to slot 12 gives slot 6 the 49 that was there.
    maps = BuiltIn();
    EXPECT_TRUE(MoveDrumKeyToSlot(maps, 5, 12, 38));
    EXPECT_EQ(KeyAt(maps, 4, 12), 38);
    EXPECT_EQ(KeyAt(maps, 4, 6), 49);
    EXPECT_EQ(KeyAt(maps, 3, 12), 49);
    // A key new to the map just takes the slot.
    EXPECT_TRUE(MoveDrumKeyToSlot(maps, 1, 0, 99));
    EXPECT_EQ(KeyAt(maps, 0, 0), 99);
    // Line counts 0 and 6 are refused here, although the lookup by step accepts them and falls
    // back to another map. Slot 25 is one past the end.
    EXPECT_FALSE(MoveDrumKeyToSlot(maps, 0, 12, 38));
    EXPECT_FALSE(MoveDrumKeyToSlot(maps, 6, 12, 38));
    EXPECT_FALSE(MoveDrumKeyToSlot(maps, 5, 25, 38));
}

// The number of used keys selects the layout: one key goes to the one-line map, two or six to the
// two-line map, three to five to the three-line map, and none or seven to the five-line map. The
// chosen line count is returned. Two to six keys are laid in rising order around slot 12, with a
// slot left free between two or three of them.
TEST(DrumKeyMapsTest, ArrangesEveryNumberOfUsedKeys) {
    const struct {
        const char* name;
        std::bitset<256> used;
        int lines;
        int map;
        std::vector<std::pair<int, int>> slotKeys;  // slot, key expected afterwards
    } cases[] = {
        {"none", {}, 5, 4, {{12, 49}}},
        {"one key on the one-line staff", Keys({38}), 1, 0, {{12, 38}}},
        {"one key already on the map swaps", Keys({46}), 1, 0, {{12, 46}, {8, 49}}},
        {"two", Keys({38, 42}), 2, 1, {{10, 38}, {14, 42}, {6, 45}, {7, 53}}},
        {"three", Keys({35, 38, 42}), 3, 2, {{10, 35}, {12, 38}, {14, 42}}},
        {"four", Keys({35, 36, 38, 42}), 3, 2, {{10, 35}, {11, 36}, {12, 38}, {14, 42}}},
        {"five", Keys({35, 36, 38, 40, 42}), 3, 2, {{10, 35}, {11, 36}, {12, 38}, {13, 40}, {14, 42}}},
        {"six", Keys({35, 36, 38, 40, 42, 46}), 2, 1, {{9, 35}, {10, 36}, {11, 38}, {12, 40}, {13, 42}, {14, 46}}},
        // 35, 36, 38, 42, 46 are on the five-line map already; 39 and 40 take the free slots nearest the middle.
        {"seven", Keys({35, 36, 38, 39, 40, 42, 46}), 5, 4, {{12, 39}, {13, 40}, {4, 35}, {8, 46}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Arranging changes the maps in place, so each case needs fresh ones. In the swap case, 46
        // starts in slot 8 of map 0; taking slot 12 sends the 49 back to slot 8.
        TDrumKeyMaps maps = BuiltIn();
        EXPECT_EQ(ArrangeDrumKeys(maps, c.used), c.lines);
        for (auto [slot, key] : c.slotKeys)
            EXPECT_EQ(KeyAt(maps, c.map, slot), key) << "slot " << slot;
    }
}

TEST(DrumKeyMapsTest, ManyKeysNeverTakeTheOutermostSlots) {
    // With empty maps none of the 30 keys has a place yet. Only slots 1 to 23 may be filled, so at
    // least seven keys find no slot. Placement starts at slot 12 and then goes to 13 and 11.
    TDrumKeyMaps maps{};
    std::bitset<256> used;
    for (int key = 100; key < 130; ++key)
        used[key] = true;
    EXPECT_EQ(ArrangeDrumKeys(maps, used), 5);
    EXPECT_EQ(KeyAt(maps, 4, 0), 0);
    EXPECT_EQ(KeyAt(maps, 4, 24), 0);
    for (int slot = 1; slot < 24; ++slot)
        EXPECT_NE(KeyAt(maps, 4, slot), 0) << slot;
    EXPECT_EQ(KeyAt(maps, 4, 12), 100);
    EXPECT_EQ(KeyAt(maps, 4, 13), 101);
    EXPECT_EQ(KeyAt(maps, 4, 11), 102);
}

TEST(DrumKeyMapsTest, StreamFormRoundTripsAndOldRecordsChangeTheFiveLineMapOnly) {
    TDrumKeyMaps maps = BuiltIn();
    // A value that differs from the built-in layout proves that the maps come from the stream. The
    // 125 bytes are the five maps of 25 slots with no header or count.
    maps[3] = 99;
    CDizWriteStream out;
    WriteDrumKeyMaps(maps, out);
    ASSERT_EQ(out.Size(), 125);
    CDizReadStream in(out);
    TDrumKeyMaps back{};
    EXPECT_TRUE(ReadDrumKeyMaps(back, in));
    EXPECT_EQ(back, maps);
    EXPECT_TRUE(in.AtEnd());

    std::vector<std::uint8_t> old(25, 0);
    old[8] = 40;
    CDizReadStream oldIn(old);
    // At this version a record is one map of 25 bytes. It replaces the five-line map completely,
    // zeros included, so slot 0 goes from 36 to 0, while the first 100 bytes keep their values.
    oldIn.SetVersion(575);
    TDrumKeyMaps oldBack = BuiltIn();
    EXPECT_TRUE(ReadDrumKeyMaps(oldBack, oldIn));
    EXPECT_EQ(KeyAt(oldBack, 4, 8), 40);
    EXPECT_EQ(KeyAt(oldBack, 4, 0), 0);
    for (int i = 0; i < 4 * kDrumMapSlots; ++i)
        EXPECT_EQ(oldBack[i], BuiltIn()[i]) << i;
}

TEST(DrumKeyMapsTest, ShortBlockIsRefusedAndLeavesTheMaps) {
    CDizWriteStream out;
    WriteDrumKeyMaps(BuiltIn(), out);
    const std::vector<std::uint8_t> valid(out.Bytes().begin(), out.Bytes().end());
    test::ExpectTruncationsRefused(valid, [](std::span<const std::uint8_t> bytes) {
        CDizReadStream in(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        // At this version the reader wants 125 bytes, so a block cut to 25 must not pass for an
        // old record.
        in.SetVersion(585);
        TDrumKeyMaps maps{};
        const bool ok = ReadDrumKeyMaps(maps, in);
        // A refused read must leave the target as it was, here all zeros, and not half filled.
        EXPECT_TRUE(ok || maps == TDrumKeyMaps{});
        return ok ? test::ReadVerdict::Loaded : test::ReadVerdict::Refused;
    });
}

}  // namespace
}  // namespace corv
