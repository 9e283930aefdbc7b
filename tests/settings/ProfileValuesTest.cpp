/*
 * Checks settings that are addressed by a numeric id. The id yields a section, a key and a default
 * text, and the typed readers and writers use these to reach a store backed by an ini file.
 * Integers fall back to the default text, while binary values and rectangles report a missing
 * entry by returning false. Window placement builds on the rectangles and adds the clipping. Each
 * test that needs a store makes its own in a temporary folder, so no value carries over.
 */
#include "settings/ProfileValues.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "properties/CIniSettingsStore.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

TEST(ProfileValuesTest, SplitProfileSpecTakesSectionKeyAndDefault) {
    const struct {
        int id;
        bool found;
        const char* section;
        const char* key;
        const char* defaultText;
    } rows[] = {
        {63511, true, "Settings", "WindowRect", "0"},
        {296, true, "Settings", "ZoomWndFlags", "65796"},
        {63513, true, "ControlBars", "Palettes", "0"},
        {184, true, "ControlBars\\DefaultToolBar", "ControlBars\\DefaultToolBar", "ControlBars\\DefaultToolBar"},
        {24613, true, "Untitled", "Untitled", "Untitled"},
        {1, false, "", "", ""},
    };
    // Ids 184 and 24613 give the same text for all three parts, so a successful split alone does
    // not show that the parts differ. An unknown id returns false with the three strings empty.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        std::string section, key, defaultText;
        EXPECT_EQ(SplitProfileSpec(row.id, section, key, defaultText), row.found);
        EXPECT_EQ(section, row.section);
        EXPECT_EQ(key, row.key);
        EXPECT_EQ(defaultText, row.defaultText);
    }
}

TEST(ProfileValuesTest, IntegersComeFromTheStoreElseTheDefaultText) {
    test::CTempFolder folder;
    CIniSettingsStore store(folder / "s.ini");
    // With nothing stored, the default text is parsed: "65796" for id 296. An unknown id also
    // reads as 0, which a caller cannot tell from a real 0.
    EXPECT_EQ(GetProfileIntById(store, 296), 65796);
    EXPECT_EQ(GetProfileIntById(store, 63511), 0);
    EXPECT_EQ(GetProfileIntById(store, 1), 0);
    EXPECT_TRUE(WriteProfileIntById(store, 296, -25));
    EXPECT_EQ(GetProfileIntById(store, 296), -25);
    EXPECT_EQ(store.ReadText("Settings", "ZoomWndFlags"), "-25");
    // An id without a section and key has nowhere to be written, so the write reports failure.
    EXPECT_FALSE(WriteProfileIntById(store, 1, 3));
}

TEST(ProfileValuesTest, RectanglesAreEightLittleEndianBytesAndSignExtend) {
    test::CTempFolder folder;
    CIniSettingsStore store(folder / "s.ini");
    TScreenRect rect{-5, 10, 70000, 800};
    EXPECT_FALSE(GetProfileRectById(store, kProfileWindowRect, rect));
    EXPECT_TRUE(WriteProfileRectById(store, kProfileWindowRect, {-5, 10, 1600, -2}));
    // Each edge takes two bytes, low byte first, shown as hex: -5 is fffb and becomes "fbff", 1600
    // is 0640 and becomes "4006". The order is left, top, right, bottom.
    EXPECT_EQ(store.ReadText("Settings", "WindowRect"), "fbff0a004006feff");
    ASSERT_TRUE(GetProfileRectById(store, kProfileWindowRect, rect));
    EXPECT_EQ(rect, (TScreenRect{-5, 10, 1600, -2}));

    // Values past 16 bits are truncated; a value shorter than a rectangle is not one.
    EXPECT_TRUE(WriteProfileRectById(store, kProfileZoomWindowRect, {70000, 0, 0, 0}));
    ASSERT_TRUE(GetProfileRectById(store, kProfileZoomWindowRect, rect));
    // 70000 keeps only its low 16 bits, 4464, which is below 32768 and therefore stays positive
    // when sign-extended.
    EXPECT_EQ(rect.left, 70000 - 65536);
    const std::uint8_t shortValue[] = {1, 0, 2, 0};
    // Writing through the same id replaces the rectangle stored above, so the next read finds four
    // bytes where eight are needed.
    EXPECT_TRUE(WriteProfileBinaryById(store, kProfileZoomWindowRect, shortValue));
    EXPECT_FALSE(GetProfileRectById(store, kProfileZoomWindowRect, rect));
}

TEST(ProfileValuesTest, BinaryValuesCopyWhatFits) {
    test::CTempFolder folder;
    CIniSettingsStore store(folder / "s.ini");
    // The 9s mark bytes that a read has not touched.
    std::array<std::uint8_t, 4> buffer{9, 9, 9, 9};
    EXPECT_FALSE(GetProfileBinaryById(store, kProfilePalettes, buffer));
    const std::uint8_t stored[] = {1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(WriteProfileBinaryById(store, kProfilePalettes, stored));
    EXPECT_TRUE(GetProfileBinaryById(store, kProfilePalettes, buffer));
    // A buffer that is too small still counts as success; it gets the first four of the six bytes.
    EXPECT_THAT(buffer, testing::ElementsAre(1, 2, 3, 4));
    std::array<std::uint8_t, 8> larger{};
    larger.fill(9);
    EXPECT_TRUE(GetProfileBinaryById(store, kProfilePalettes, larger));
    // The tail beyond the stored six bytes keeps its old contents, and the result does not say how
    // many were copied. Callers should fill the buffer beforehand.
    EXPECT_THAT(larger, testing::ElementsAre(1, 2, 3, 4, 5, 6, 9, 9));
}

TEST(ProfileValuesTest, WindowPlacementSkipsMaximisedWindowsAndClipsToTheWorkArea) {
    test::CTempFolder folder;
    CIniSettingsStore store(folder / "s.ini");
    const TScreenRect workArea{0, 0, 1920, 1040};
    TScreenRect placed;
    EXPECT_FALSE(RestoreWindowRectById(store, kProfileWindowRect, workArea, 0, 0, placed));

    EXPECT_TRUE(SaveWindowRectById(store, kProfileWindowRect, {100, 50, 900, 650}, false));
    // A maximised window is not saved and the call returns false. The earlier rectangle survives,
    // which the restore below confirms.
    EXPECT_FALSE(SaveWindowRectById(store, kProfileWindowRect, {0, 0, 1920, 1040}, true));
    ASSERT_TRUE(RestoreWindowRectById(store, kProfileWindowRect, workArea, 0, 0, placed));
    EXPECT_EQ(placed, (TScreenRect{100, 50, 900, 650}));

    const struct {
        const char* name;
        TScreenRect stored;
        std::int32_t originX, originY;
        bool restored;
        TScreenRect placed;
    } rows[] = {
        {"partly off to the right", {1500, 100, 2500, 700}, 0, 0, true, {1500, 100, 1920, 700}},
        {"partly above", {10, -200, 500, 300}, 0, 0, true, {10, 0, 500, 300}},
        {"in a parent", {300, 200, 700, 600}, 200, 100, true, {100, 100, 500, 500}},
        {"wholly off", {3000, 100, 3500, 700}, 0, 0, false, {}},
    };
    // The origin is subtracted from the stored edges: 300, 200, 700, 600 with origin 200, 100
    // becomes 100, 100, 500, 500. Edges outside the work area are cut to it, so a right edge of
    // 2500 becomes 1920. A window starting at 3000 has no overlap left and is refused.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(WriteProfileRectById(store, kProfileZoomWindowRect, row.stored));
        TScreenRect result;
        EXPECT_EQ(RestoreWindowRectById(store, kProfileZoomWindowRect, workArea, row.originX, row.originY, result),
                  row.restored);
        // After a refusal the output rectangle is not checked, so callers should not rely on it.
        if (row.restored) {
            EXPECT_EQ(result, row.placed);
        }
    }
}

}  // namespace
}  // namespace corv
