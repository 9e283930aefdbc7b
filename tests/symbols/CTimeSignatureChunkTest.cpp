/*
 * Checks the metre arithmetic of a time signature and the limits that loading puts on its numbers.
 * The first tests set signatures directly and compare lengths and fractions. The later ones go
 * through record bytes: one reads a single record made by SignatureFixture, the other saves a
 * whole part, overwrites the numerator in place and expects the load of the part to fail.
 */
#include "symbols/CTimeSignatureChunk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/CDizReadStream.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/CDizFixtureWriter.h"
#include "support/ScoreGridInvariants.h"

namespace corv {
namespace {

TEST(CTimeSignatureChunkTest, LengthsAndFractions) {
    // A whole note lasts 0x2A000, so 6/8 gives 172032 x 6 / 8 = 129024 = 0x1F800. With denominator
    // 0 the numerator stands in for it: 2/0 has two beats of 0x2A000 / 2 and fills one whole note.
    const struct {
        std::int32_t numerator, denominator;
        std::int32_t measure, beat, effective;
    } cases[] = {
        {6, 8, 0x1F800, 0x2A000 / 8, 8}, {3, 4, 0x1F800, 0x2A000 / 4, 4}, {4, 0, 0x2A000, 0x2A000 / 4, 4},
        {2, 0, 0x2A000, 0x2A000 / 2, 2}, {5, 4, 0x34800, 0x2A000 / 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.numerator << '/' << c.denominator);
        CTimeSignatureChunk signature(1);
        signature.SetSignature(c.numerator, c.denominator, true);
        EXPECT_EQ(signature.GetMeasureLength(), c.measure);
        EXPECT_EQ(signature.GetBeatLength(), c.beat);
        EXPECT_EQ(signature.GetEffectiveDenominator(), c.effective);
        EXPECT_EQ(signature.GetFraction(), std::make_pair(c.numerator, c.effective));
    }
}

TEST(CTimeSignatureChunkTest, LengthIsComputedInSixtyFourBits) {
    CTimeSignatureChunk signature(1);
    signature.SetSignature(20000, 1, true);  // 20000 x 0x2A000 passes 32 bits
    // The product 3,440,640,000 does not fit a signed 32-bit length, so the result stops at
    // INT32_MAX instead of wrapping to a negative value.
    EXPECT_EQ(signature.GetMeasureLength(), INT32_MAX);
    signature.SetSignature(255, 255, true);
    EXPECT_EQ(signature.GetMeasureLength(), 0x2A000);
}

std::vector<std::uint8_t> SignatureFixture(std::uint32_t numerator, std::uint32_t denominator) {
    test::CDizFixtureWriter file(585);
    // The two closing bytes, 0 and 1, must load as a hidden signature without a courtesy.
    file.BeginRecord("tmsg", 5).BE(numerator, 4).BE(denominator, 4).BE(0, 1).BE(1, 1);
    return file.EndRecord().Result();
}

TEST(CTimeSignatureChunkTest, ImpossibleMetresAreRefusedAtLoad) {
    // A numerator must lie in 1 to 255 and a denominator in 0 to 255, where 0 is allowed as the
    // special case without a written denominator.
    const struct {
        std::int32_t numerator, denominator;
        bool valid;
    } cases[] = {{7, 8, true},    {4, 0, true},   {255, 255, true}, {0, 4, false},         {-3, 4, false},
                 {256, 4, false}, {4, -1, false}, {4, 256, false},  {0x7FFFFFFF, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.numerator << '/' << c.denominator);
        CDizReadStream in(
            SignatureFixture(static_cast<std::uint32_t>(c.numerator), static_cast<std::uint32_t>(c.denominator)));
        // The stream has to pass the file header and open the record before Load can read the
        // signature's own fields.
        in.ReadHeader();
        TDizRecord record;
        ASSERT_TRUE(in.BeginRecord(record));
        CTimeSignatureChunk signature(5);
        signature.Load(in);
        EXPECT_EQ(signature.IsLoadedValid(), c.valid);
        EXPECT_TRUE(signature.IsHidden());
        EXPECT_FALSE(signature.HasCourtesy());
        // A refused record leaves the numerator at 4 rather than at the value read, so the object
        // still holds a usable metre.
        EXPECT_EQ(signature.GetNumerator(), c.valid ? c.numerator : 4);
    }
}

TEST(CTimeSignatureChunkTest, APartWithAnImpossibleMetreIsRefused) {
    auto part = test::MakeGridPart(1, 3);
    auto* signature = new CTimeSignatureChunk(50);
    signature->SetSignature(3, 4, true);
    signature->AddSystem(part->GetSystemManager()->GetSystem(1), true);
    part->GetSystemManager()->ChainTimeSignatures();
    std::vector<std::uint8_t> bytes = test::SavePartRecords(*part);
    {
        // The untouched bytes have to load first; otherwise the refusal at the end could have a
        // cause other than the changed numerator.
        CScore holder;
        ASSERT_TRUE(test::LoadPartRecords(holder, bytes));
    }
    // The numerator follows the record header (kind, length, id).
    CDizReadStream in(bytes);
    in.ReadHeader();
    TDizRecord record;
    // The loop stops with the "tmsg" record still open, so record.start belongs to that record.
    // The assertion after it catches a file that ran out before one was found.
    while (in.BeginRecord(record) && record.kind != MakeKind("tmsg"))
        in.EndRecord(record);
    ASSERT_EQ(record.kind, MakeKind("tmsg"));
    const std::size_t numerator = static_cast<std::size_t>(record.start) + 10;
    // Four bytes of 0x7F make the numerator 0x7F7F7F7F, far above 255. The record keeps its
    // length, so nothing but the metre is wrong with the file.
    for (int i = 0; i < 4; ++i)
        bytes[numerator + static_cast<std::size_t>(i)] = 0x7F;
    CScore holder;
    EXPECT_FALSE(test::LoadPartRecords(holder, bytes));
}

}  // namespace
}  // namespace corv
