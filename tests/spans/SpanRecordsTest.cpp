// Spanning markings through whole part records: every family's values survive save, load and save again, byte
// for byte, and the loaded markings are linked to their staff and anchors.

#include <gtest/gtest.h>

#include <vector>

#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CSlurChunkData.h"
#include "support/ScoreGridInvariants.h"

namespace corv {
namespace {

void Anchor(CPart& part, CAnchoredSpanData& data, TKindCode kind, int slot, std::int32_t position) {
    CStaff& staff = *data.GetStaff();
    auto* anchor = new CLongChunkEnd(kind, static_cast<TObjectId>(++*part.GetIdCounter()));
    anchor->SetPosition(position);
    anchor->AttachToMeasure(*staff.GetMeasure(slot));
    data.AttachAnchor(*anchor);
}

template <typename T>
T* AddSpan(CPart& part, int staff, int startSlot, int endSlot) {
    auto* data = new T(static_cast<TObjectId>(++*part.GetIdCounter()));
    data->SetStaff(part.GetSystemManager()->GetStaff(staff));
    Anchor(part, *data, data->GetStartKind(), startSlot, 0x1800);
    Anchor(part, *data, data->GetEndKind(), endSlot, 0x6400);
    return data;
}

CPart& PartOf(const CScore& score) {
    return dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject());
}

TEST(SpanRecordsTest, EveryFamilyRoundTripsByteForByte) {
    auto part = test::MakeGridPart(2, 4);
    auto* slur = AddSpan<CSlurChunkData>(*part, 0, 0, 2);
    slur->SetVoice(3);
    slur->SetExtension(60, false);
    slur->PlaceAboveOrBelow(true, 0x8800400, 0x8801000);
    slur->SetHidden(true);
    auto* words = AddSpan<CCrescendoChunkData>(*part, 1, 1, 1);
    words->SetSubtype(CDynamicsChunkData::kDiminuendo);
    words->SetUncommonName("sempre dim.");
    words->SetVoice(0);
    words->SetBasePitch(0x8800C00);
    auto* hairpin = AddSpan<CHairpinChunkData>(*part, 0, 1, 3);
    hairpin->SetProperty0(333);
    hairpin->SetBeginVelocity(12);
    hairpin->SetEndVelocity(127);
    part->GetSystemManager()->GetStaff(0)->RebuildSpanningMarkings();

    // The load gives fresh ids, so the second save is the one the third must repeat.
    CScore loaded;
    ASSERT_TRUE(test::LoadPartRecords(loaded, test::SavePartRecords(*part)));
    const std::vector<std::uint8_t> second = test::SavePartRecords(PartOf(loaded));
    CScore again;
    ASSERT_TRUE(test::LoadPartRecords(again, second));
    EXPECT_EQ(test::SavePartRecords(PartOf(again)), second);

    const CStaff& top = *PartOf(loaded).GetSystemManager()->GetStaff(0);
    const CStaff& bottom = *PartOf(loaded).GetSystemManager()->GetStaff(1);
    ASSERT_EQ(top.GetSpanningData().size(), 2u);
    ASSERT_EQ(bottom.GetSpanningData().size(), 1u);
    const auto* loadedSlur = dynamic_cast<const CSlurChunkData*>(top.GetSpanningData()[0]);
    ASSERT_NE(loadedSlur, nullptr);
    // Point 3's x is the length the last lay-out measured; the rest is as saved.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(loadedSlur->GetPoints()[static_cast<std::size_t>(i)], slur->GetPoints()[static_cast<std::size_t>(i)]);
    EXPECT_EQ(loadedSlur->GetEndHeight(false), slur->GetEndHeight(false));
    EXPECT_EQ(loadedSlur->GetVoice(), 3);
    EXPECT_TRUE(loadedSlur->IsExtensionOff());
    EXPECT_TRUE(loadedSlur->IsHidden());
    ASSERT_NE(loadedSlur->GetEndAnchor(), nullptr);
    EXPECT_EQ(loadedSlur->GetEndAnchor()->GetPosition(), 0x6400);
    EXPECT_EQ(MeasureOfChunk(loadedSlur->GetEndAnchor()), top.GetMeasure(2));
    // The load rebuilt the pieces: one per covered bar.
    EXPECT_EQ(loadedSlur->GetPieces().size(), 3u);
    const auto* loadedWords = dynamic_cast<const CCrescendoChunkData*>(bottom.GetSpanningData()[0]);
    ASSERT_NE(loadedWords, nullptr);
    EXPECT_EQ(loadedWords->GetUncommonName(), "sempre dim.");
    EXPECT_EQ(loadedWords->GetSubtype(), CDynamicsChunkData::kDiminuendo);
    EXPECT_EQ(loadedWords->GetBeginVelocity(), 105);
    EXPECT_EQ(loadedWords->GetVoice(), 0);
    EXPECT_EQ(loadedWords->GetBasePitch(), 0x8800C00);
    const auto* loadedHairpin = dynamic_cast<const CHairpinChunkData*>(top.GetSpanningData()[1]);
    ASSERT_NE(loadedHairpin, nullptr);
    EXPECT_EQ(loadedHairpin->GetProperty0(), 333);
    EXPECT_EQ(loadedHairpin->GetBeginVelocity(), 12);
    EXPECT_EQ(loadedHairpin->GetEndVelocity(), 127);
    EXPECT_EQ(loadedHairpin->GetStartAnchor()->GetData(), loadedHairpin);
}

TEST(SpanRecordsTest, AMarkingWithAMissingEndIsKeptWithoutPieces) {
    auto part = test::MakeGridPart(1, 3);
    auto* slur = AddSpan<CSlurChunkData>(*part, 0, 0, 1);
    slur->GetEndAnchor()->DetachFromMeasure(*slur->GetEndAnchor()->GetMeasure(), true, nullptr);
    CScore loaded;
    ASSERT_TRUE(test::LoadPartRecords(loaded, test::SavePartRecords(*part)));
    const std::vector<std::uint8_t> second = test::SavePartRecords(PartOf(loaded));
    const CStaff& staff = *PartOf(loaded).GetSystemManager()->GetStaff(0);
    ASSERT_EQ(staff.GetSpanningData().size(), 1u);
    const auto* loadedSlur = dynamic_cast<const CSlurChunkData*>(staff.GetSpanningData()[0]);
    ASSERT_NE(loadedSlur, nullptr);
    EXPECT_EQ(loadedSlur->GetEndAnchor(), nullptr);
    EXPECT_FALSE(loadedSlur->IsComplete());
    EXPECT_TRUE(loadedSlur->GetPieces().empty());
    CScore again;
    ASSERT_TRUE(test::LoadPartRecords(again, second));
    EXPECT_EQ(test::SavePartRecords(PartOf(again)), second);
}

}  // namespace
}  // namespace corv
