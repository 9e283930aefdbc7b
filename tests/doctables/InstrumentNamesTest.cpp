/*
 * Checks how a program or drum number becomes a name under a numbered naming scheme. Fixed schemes
 * have their own lists, and custom schemes take the names from an object that the caller passes
 * in. A number or scheme without a name gives a numbered text instead.
 */
#include "doctables/InstrumentNames.h"

#include <gtest/gtest.h>

#include "doctables/CCustomInstrumentNames.h"

namespace corv {
namespace {

TEST(InstrumentNamesTest, SchemesNameWhatTheyKnowAndNumberTheRest) {
    const struct {
        int n;
        int scheme;
        const char* name;
    } cases[] = {
        {0, 0, "Grand Piano"},     {127, 0, "Gun Shot"},     {0, 1, "Acou Piano 1"}, {127, 1, "Jungle Tune"},
        {40, 2, "Violin"},         {40, 3, "Violin"},        {0, 4, " - 1 - "},      {127, 4, " - 128 - "},
        {35, 7, "Acou Bass Drum"}, {81, 9, "Open Triangle"}, {34, 7, " - 35 - "},    {82, 8, " - 83 - "},
        {40, 6, " - 41 - "},       {40, 10, " - 41 - "},     {128, 0, " - 129 - "},  {5, 42, " - 6 - "},
    };
    // The numbered text counts from one: 34 in drum scheme 7 lies just below the first named drum,
    // 35, and gives " - 35 - ".
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " in scheme " << c.scheme);
        EXPECT_EQ(GetInstrumentOrDrumName(c.n, c.scheme), c.name);
    }
    EXPECT_EQ(GetNamingSchemeName(0), "General Midi");
    EXPECT_EQ(GetNamingSchemeName(11), "Custom");
    EXPECT_EQ(GetNamingSchemeName(12), "");
}

TEST(InstrumentNamesTest, CustomSchemesGiveTheUsersNamesUnchanged) {
    CCustomInstrumentNames custom;
    // A new custom object already holds standard names, so these lookups succeed before anything
    // has been set.
    EXPECT_EQ(GetInstrumentName(0, kSchemeCustomInstruments, &custom), "Grand Piano");
    EXPECT_EQ(GetInstrumentOrDrumName(35, kSchemeCustomDrums, &custom), "Acou Bass Drum");
    EXPECT_EQ(GetInstrumentOrDrumName(20, kSchemeCustomDrums, &custom), " - 21 - ");
    custom.SetCustomInstrumentName(3, "");
    EXPECT_EQ(GetInstrumentName(3, kSchemeCustomInstruments, &custom), "") << "an empty custom name stays empty";
    custom.SetCustomDrumName(35, "Kick");
    EXPECT_EQ(GetInstrumentOrDrumName(35, kSchemeCustomDrums, &custom), "Kick");
    EXPECT_EQ(GetInstrumentName(35, kSchemeCustomDrums, &custom), " - 36 - ")
        << "only the drum lookup knows the drum scheme's custom names";
}

}  // namespace
}  // namespace corv
