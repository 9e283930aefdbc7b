/*
 * Checks trill records by loading hand-written bytes and comparing each field. A fixture writer
 * lays out a record as a given format version stores it, the trill loads it, and the getters show
 * either the stored value or the default for a field that version lacks. A separate test pins the
 * defaults of a new trill.
 */
#include "spans/CTrillChunkData.h"

#include <gtest/gtest.h>

#include "SpanRecordFixtures.h"

namespace corv {
namespace {

TEST(CTrillChunkDataTest, VoiceAccidentalAndHeightAreReadOnlyWhereTheirVersionHasThem) {
    const struct {
        int version;
        int voice;
        int accidental;
        std::int32_t base;
    } cases[] = {
        {519, -1, 0, 0x8801000},   {520, -1, 0x80, 0x8801000}, {528, -1, 0x80, 0x8801000},
        {529, 2, 0x80, 0x8800C00}, {585, 2, 0x80, 0x8800C00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        test::CDizFixtureWriter out(c.version);
        test::WriteSpanBaseFields(out);
        // The value 69 is 0x45, or 64 + 5, so it reads back as 5. Voice and base height enter at
        // 529, the accidental at 520.
        out.BESince(529, 2, 1).BE(69, 2).BESince(520, 0x80, 1).BESince(529, 0x8800C00, 4);
        out.BE(0xABCD, 2);  // the next record's first bytes
        test::TSpanFixtureReader reader(out);
        CTrillChunkData trill(1);
        trill.Load(reader.in);
        EXPECT_EQ(trill.GetVoice(), c.voice);
        // Only the low six bits of the value count.
        EXPECT_EQ(trill.GetValue(), 5);
        EXPECT_EQ(trill.GetAccidental(), c.accidental);
        EXPECT_EQ(trill.HasAccidental(), c.accidental != 0);
        EXPECT_EQ(trill.GetBasePitch(), c.base);
        // Reading the marker intact proves that Load consumed exactly this version's bytes,
        // neither more nor fewer.
        EXPECT_EQ(reader.in.ReadBE(2), 0xABCDu);
        test::ExpectRewriteIsStable(trill);
    }
}

TEST(CTrillChunkDataTest, ANewTrillSitsFourSpacesAboveTheStaffForAllVoices) {
    CTrillChunkData trill(1);
    EXPECT_EQ(trill.GetKind(), MakeKind("tri-"));
    EXPECT_EQ(trill.GetPieceKind(), MakeKind("tri~"));
    EXPECT_EQ(trill.GetBasePitch(), 0x8801000);
    EXPECT_EQ(trill.GetVoice(), -1);
    EXPECT_EQ(trill.GetValue(), 5);
    EXPECT_FALSE(trill.HasAccidental());
    EXPECT_EQ(trill.GetEndExtension(64), 72);
}

}  // namespace
}  // namespace corv
