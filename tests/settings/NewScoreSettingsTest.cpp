/*
 * Pins the values of a freshly built NewScoreSettings and checks that ResetTables refills both
 * staff tables.
 */
#include "settings/NewScoreSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corv {
namespace {

TEST(NewScoreSettingsTest, DefaultsAndTableReset) {
    NewScoreSettings settings;
    EXPECT_EQ(settings.title, "Untitled");
    EXPECT_EQ(settings.composer, "");
    EXPECT_EQ(settings.partName, "");
    EXPECT_EQ(settings.systemType, 0);
    EXPECT_TRUE(settings.insertClefsAutomatically);
    EXPECT_TRUE(settings.useTitle);
    EXPECT_TRUE(settings.useComposer);
    EXPECT_EQ(settings.further, 0);
    EXPECT_EQ(settings.tempoBeatUnit, 4);
    EXPECT_EQ(settings.tempoDots, 0);
    EXPECT_EQ(settings.beatsPerMinute, 120);

    // One element in each table is changed first; otherwise the check would also pass if the reset
    // did nothing. The tables have different resting values, 1 and 0.
    settings.firstStaffValues[5] = 7;
    settings.secondStaffValues[63] = 7;
    settings.ResetTables();
    EXPECT_THAT(settings.firstStaffValues, testing::Each(1));
    EXPECT_THAT(settings.secondStaffValues, testing::Each(0));
}

}  // namespace
}  // namespace corv
