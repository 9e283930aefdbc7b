/*
 * Checks the values that each kind of tempo ramp starts with, and the loading of a stored record
 * whose custom text depends on the file version. Records are assembled field by field on top of
 * the shared span fields, loaded into a new object and then passed to the rewrite check.
 */
#include "spans/CAccelerandoChunkData.h"

#include <gtest/gtest.h>

#include "SpanRecordFixtures.h"

namespace corv {
namespace {

TEST(CAccelerandoChunkDataTest, EachKindStartsWithItsOwnRamp) {
    const struct {
        int asked;
        int subtype;
        int begin;
        int end;
    } cases[] = {
        {3, 3, 100, 150}, {4, 4, 100, 35}, {9, 9, 100, 50}, {7, 3, 100, 150},  // an unknown kind becomes an accelerando
    };
    // The kind decides the end value, while the begin value and base pitch are the same for all
    // rows.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        CAccelerandoChunkData span(1);
        span.SetSubtype(c.asked);
        EXPECT_EQ(span.GetSubtype(), c.subtype);
        EXPECT_EQ(span.GetBeginValue(), c.begin);
        EXPECT_EQ(span.GetEndValue(), c.end);
        EXPECT_EQ(span.GetBasePitch(), 0x8801000);
    }
}

TEST(CAccelerandoChunkDataTest, TheCustomTextIsReadOnlyAbove576) {
    // 576 and 577 lie on either side of the gate; 585 shows that the text stays in later versions.
    for (const int version : {576, 577, 585}) {
        SCOPED_TRACE(version);
        test::CDizFixtureWriter out(version);
        test::WriteSpanBaseFields(out);
        // The field order is base pitch in four bytes, then kind, begin and end in two bytes each.
        out.BE(0x8800E00, 4).BE(9, 2).BE(100, 2).BE(60, 2);
        if (out.Has(577))
            out.Text("poco rit.");
        // This marker must be the next value after loading. A reader that expected a text at 576,
        // or missed it at 577, would be out of step here.
        out.BE(0xABCD, 2);
        test::TSpanFixtureReader reader(out);
        CAccelerandoChunkData span(1);
        span.Load(reader.in);
        EXPECT_EQ(span.GetSubtype(), CAccelerandoChunkData::kRitenuto);
        EXPECT_EQ(span.GetBasePitch(), 0x8800E00);
        EXPECT_EQ(span.GetEndValue(), 60);
        EXPECT_EQ(span.GetUncommonName(), version > 576 ? "poco rit." : "");
        EXPECT_EQ(reader.in.ReadBE(2), 0xABCDu);
        test::ExpectRewriteIsStable(span);
    }
}

}  // namespace
}  // namespace corv
