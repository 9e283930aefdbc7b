/*
 * Checks octave lines: the defaults that follow from the kind, a stored record laid out the same
 * in old and new versions, and the handling of voice bytes out of range. Loaded records start with
 * the shared span fields, followed by kind, voice and height.
 */
#include "spans/CAll8ChunkData.h"

#include <gtest/gtest.h>

#include "SpanRecordFixtures.h"

namespace corv {
namespace {

TEST(CAll8ChunkDataTest, EachKindHasItsHeightAndOctave) {
    const struct {
        int asked;
        int kind;
        std::int32_t base;
        int shift;
    } cases[] = {{5, 5, 0x8801000, 1}, {6, 6, 0x8800000, -1}, {0, 5, 0x8801000, 1}};
    // Kind 0 is unknown and falls back to 5. The height and the direction of the shift both follow
    // from the kind, and a new line has voice -1, meaning all voices.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        CAll8ChunkData line(1);
        line.SetSubtype(c.asked);
        EXPECT_EQ(line.GetSubtype(), c.kind);
        EXPECT_EQ(line.GetBasePitch(), c.base);
        EXPECT_EQ(line.OctaveShift(), c.shift);
        EXPECT_EQ(line.GetVoice(), -1);
    }
}

TEST(CAll8ChunkDataTest, TheRecordHasNoVersionGates) {
    for (const int version : {500, 585}) {
        SCOPED_TRACE(version);
        test::CDizFixtureWriter out(version);
        test::WriteSpanBaseFields(out);
        // Kind takes two bytes, voice one and height four. The height differs from the default of
        // kind 6, which proves that the stored one wins; 0xFF is voice -1.
        out.BE(6, 2).BE(0xFF, 1).BE(0x87FFE00, 4).BE(0xABCD, 2);
        test::TSpanFixtureReader reader(out);
        CAll8ChunkData line(1);
        line.Load(reader.in);
        EXPECT_EQ(line.GetSubtype(), CAll8ChunkData::kOttavaBassa);
        EXPECT_EQ(line.GetVoice(), -1);
        EXPECT_EQ(line.GetBasePitch(), 0x87FFE00);
        EXPECT_EQ(reader.in.ReadBE(2), 0xABCDu);
        test::ExpectRewriteIsStable(line);
    }
}

TEST(CAll8ChunkDataTest, ADamagedVoiceReadsAsAllVoices) {
    // As signed bytes, 0x04 and 0x7F are too large, while 0x80 and 0xFE are -128 and -2. Both ends
    // of the range therefore need a check, and a bad voice does not reject the record.
    for (const std::uint32_t stored : {0x04u, 0x7Fu, 0x80u, 0xFEu}) {
        test::CDizFixtureWriter out(585);
        test::WriteSpanBaseFields(out);
        out.BE(5, 2).BE(stored, 1).BE(0x8801000, 4);
        test::TSpanFixtureReader reader(out);
        CAll8ChunkData line(1);
        line.Load(reader.in);
        EXPECT_EQ(line.GetVoice(), -1) << stored;
    }
}

}  // namespace
}  // namespace corv
