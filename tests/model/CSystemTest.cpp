/*
 * Checks a system's saved record, the arithmetic of its widths and the lock that ties it to the
 * time signature. The round-trip tests send one system through SavedSystem and load the bytes into
 * a second object, so a value passes only if writing and reading agree on it. The inherited
 * signature is checked on the raw record fields instead. Width and setter tests use a system on
 * its own, while the signature and play-as-written tests build a part around it, because the
 * answer depends on neighbouring systems or on the document.
 */
#include "model/CSystem.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "base/CDizWriteStream.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystemManager.h"
#include "model/GridRecordReader.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"
#include "support/CTestScoreDocument.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {
namespace {

// The header goes in ahead of the record, so the bytes start as a stream does. They are copied
// into the result because the stream ends with this function.
std::vector<std::uint8_t> SavedSystem(CSystem& system) {
    CDizWriteStream out;
    out.WriteHeader();
    system.Save(out, false);
    return {out.Bytes().begin(), out.Bytes().end()};
}

TEST(CSystemTest, NewSystemRoundTripsItsDefaults) {
    CSystem original(5, 0, nullptr, 0);
    CSystem loaded(5);
    ASSERT_TRUE(test::ReadFirstRecord(SavedSystem(original), loaded));
    EXPECT_EQ(loaded.GetNominalWidth(), CSystem::kDefaultWidth);
    EXPECT_EQ(loaded.GetScaledWidth(), 0);  // until the line layout runs
    for (int p = 0; p < CSystem::kSpacingParamCount; ++p)
        EXPECT_EQ(loaded.GetSpacingParam(p), 0) << p;
    // The loop above expects 0 at each counted index and this line expects 1, so the lock's index
    // lies outside that range although the same getter reads it.
    EXPECT_EQ(loaded.GetSpacingParam(CSystem::kLockParam), 1);
    EXPECT_EQ(loaded.GetStartTempo(), CSystem::kDefaultTempo);
}

// Found by fuzzing: laying out a damaged file's systems can leave widths and insets at the ends of their range,
// and the content width between them overflowed.
TEST(CSystemTest, ContentWidthBetweenExtremeInsetsStaysInRange) {
    CSystem system(1);
    system.SetWidth(1);
    // Scales the nominal width 1 to -2147483647; taking off the inset of 304 would pass the lower
    // end, so the result stops at INT32_MIN.
    system.ScaleWidth(-2147483647.0);
    system.SetInsets(304, 0);
    EXPECT_EQ(system.GetContentWidth(), INT32_MIN);
    system.SetWidth(INT32_MAX);
    // Subtracting two insets of INT32_MIN adds 4294967296 to the width, so the result stops at the
    // upper end. The insets of 300 below fit and are subtracted exactly.
    system.SetInsets(INT32_MIN, INT32_MIN);
    EXPECT_EQ(system.GetContentWidth(), INT32_MAX);
    system.SetInsets(100, 200);
    EXPECT_EQ(system.GetContentWidth(), INT32_MAX - 300);
}

TEST(CSystemTest, SpacingParameterZeroIsSixteenBitsSignExtended) {
    // Only the low 16 bits survive: 40000 is above 32767 and comes back as 40000 - 65536 = -25536.
    const struct { std::int32_t stored, read; } cases[] = {{-2, -2}, {40000, -25536}, {32767, 32767}, {-32768, -32768}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        CSystem original(5, 0, nullptr, 0);
        original.SetSpacingParam(0, c.stored);
        original.SetSpacingParam(4, -77);
        original.SetMultiRestCount(3);
        CSystem loaded(5);
        ASSERT_TRUE(test::ReadFirstRecord(SavedSystem(original), loaded));
        EXPECT_EQ(loaded.GetSpacingParam(0), c.read);
        EXPECT_EQ(loaded.GetSpacingParam(4), -77);
        EXPECT_EQ(loaded.GetMultiRestCount(), 3);
    }
}

TEST(CSystemTest, AnInheritedSignatureIsNamedButNotWritten) {
    std::unique_ptr<CPart> part = test::MakeGridPart(1, 3);
    CSystemManager& manager = *part->GetSystemManager();
    auto* signature = new CTimeSignatureChunk(manager.NewId());
    signature->SetSignature(3, 4, true);
    // Only the first system gets the signature directly; the chaining below passes it on to the
    // other two.
    signature->AddSystem(manager.GetSystem(0), true);
    manager.ChainTimeSignatures();

    CDizReadStream in(test::SavePartRecords(*part));
    in.ReadHeader();
    TDizRecord record;
    int signatures = 0;
    std::vector<std::uint32_t> named;
    while (in.BeginRecord(record)) {
        if (record.kind == MakeKind("tmsg"))
            ++signatures;
        if (record.kind == MakeKind("syst")) {
            // The fields have no names in the stream, so these three must be consumed in order
            // before the fourth, the signature id, can be read.
            for (int field = 0; field < 3; ++field)  // part, start and end barline ids
                in.ReadBE(4);
            named.push_back(in.ReadBE(4));
        }
        in.EndRecord(record);
    }
    EXPECT_EQ(signatures, 1);
    EXPECT_EQ(named, std::vector<std::uint32_t>(3, signature->CScoreObject::GetId()));
}

TEST(CSystemTest, SettersClampAndIgnoreUnknownIndexes) {
    CSystem system(1);
    EXPECT_EQ(system.SetWidth(-5), 1);
    EXPECT_EQ(system.GetNominalWidth(), 1);
    // Setting the nominal width also resets the scaled one; ScaleWidth then works from the nominal
    // width, 3000 * 0.75 = 2250.
    EXPECT_EQ(system.GetScaledWidth(), 1);
    system.SetWidth(3000);
    system.ScaleWidth(0.75);
    EXPECT_EQ(system.GetScaledWidth(), 2250);
    system.SetSpacingParam(6, 9);
    EXPECT_EQ(system.GetSpacingParam(6), 0);
    EXPECT_EQ(system.GetSpacingParam(-1), 0);
    system.SetSpacingParam(CSystem::kLockParam, 0);
    EXPECT_FALSE(system.GetLockToTimeSignature());
}

TEST(CSystemTest, PlayingAllMeasuresAsWrittenUnlocksEverySystem) {
    test::CTestScoreDocument document;
    CScore score;
    score.SetDocument(&document);
    auto* part = new CPart(document.Next());
    score.AddPart(std::unique_ptr<CPart>(part));
    part->Init(&score, document.Next(), document.Next(), document.Next(), document.Next(), document.Next());
    CSystem& system = *part->GetSystemManager()->GetSystem(0);
    system.SetSpacingParam(CSystem::kLockParam, 1);
    EXPECT_TRUE(system.GetLockToTimeSignature());
    // The preference overrides the lock without clearing it: the system's own value of 1 shows
    // again once the preference returns to 0.
    document.GetDocumentProperties()->SetPrefInt(kPropPlayAsWritten, 1);
    EXPECT_FALSE(system.GetLockToTimeSignature());
    document.GetDocumentProperties()->SetPrefInt(kPropPlayAsWritten, 0);
    EXPECT_TRUE(system.GetLockToTimeSignature());
}

}  // namespace
}  // namespace corv
