// Dynamics: their kinds' commands, widths and volumes, the custom text, and their records.

#include "symbols/CDynaSymbolChunk.h"

#include <gtest/gtest.h>

#include "support/CDizFixtureWriter.h"
#include "symbols/SymbolRecordTestSupport.h"

namespace corv {
namespace {

// Kinds outside the table are moved to its nearest end: -4 gives the values of kind 0, and 99
// those of kind 15. The width is stored per kind and need not match the letters, as "fff" has a
// width of 2.
TEST(CDynaSymbolChunkTest, KindsGiveCommandsWidthsAndVolumes) {
    const struct {
        std::int32_t kind;
        int command;
        std::int32_t width;
        std::int32_t volume;
        const char* letters;
    } cases[] = {
        {0, 16513, 2, 0, ""},       {3, 16508, 3, 45, "ppp"},  {8, 16513, 1, 95, "f"},
        {10, 16515, 2, 115, "fff"}, {11, 16513, 2, 110, "sf"}, {13, 16554, 4, 35, "pppp"},
        {15, 16558, 2, 80, "fp"},   {-4, 16513, 2, 0, ""},     {99, 16558, 2, 80, "fp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        CDynaSymbolChunk dynamic(1);
        dynamic.SetDynamicKind(c.kind);
        EXPECT_EQ(dynamic.GetToolCommand(), c.command);
        EXPECT_EQ(dynamic.GetWidth(), c.width);
        EXPECT_EQ(dynamic.GetVolume(), c.volume);
        EXPECT_STREQ(CDynaSymbolChunk::KindLetters(dynamic.GetDynamicKind()), c.letters);
    }
}

// A custom text counts its characters, 8 for "subito p". Once it is empty, the width of kind 5
// applies again, which is 1.
TEST(CDynaSymbolChunkTest, CustomTextSetsTheWidth) {
    CDynaSymbolChunk dynamic(1);
    dynamic.SetDynamicKind(5);
    dynamic.SetUncommonName("subito p");
    EXPECT_EQ(dynamic.GetWidth(), 8);
    dynamic.SetUncommonName("");
    EXPECT_EQ(dynamic.GetWidth(), 1);
}

TEST(CDynaSymbolChunkTest, RecordsRoundTripAndKindsPastTheTableAreKeptInIt) {
    for (const int version : {581, 582, 585}) {
        SCOPED_TRACE(version);
        test::CDizFixtureWriter file(version);
        // The hidden byte is written from 582 on, so a 581 record loads as visible.
        file.BeginRecord("dyns", 4).BE(2, 4).BE(0x2000, 4).BE(0x8800C00, 4).BESince(582, 1, 1);
        file.BE(200, 2).BE(77, 2).Text("più f");
        auto dynamic = test::ExpectStableRoundTrip<CDynaSymbolChunk>(file.EndRecord().Result(), 4);
        ASSERT_NE(dynamic, nullptr);
        EXPECT_EQ(dynamic->GetDynamicKind(), 15);
        // The stored volume wins over the table, where kind 15 has 80.
        EXPECT_EQ(dynamic->GetVolume(), 77);
        EXPECT_EQ(dynamic->GetUncommonName(), "più f");
        // The width counts characters, not bytes: the accented letter takes two bytes in UTF-8 but
        // adds one.
        EXPECT_EQ(dynamic->GetWidth(), 5);
        EXPECT_EQ(dynamic->IsHidden(), version >= 582);
    }
}

}  // namespace
}  // namespace corv
