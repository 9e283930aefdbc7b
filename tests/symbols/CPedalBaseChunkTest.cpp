// Pedal marks: the controller events they produce, and the visiting copies they keep on the other staves of a
// grand-staff group, which follow the mark, go with it and are never saved.

#include "symbols/CPedalBaseChunk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/CDizReadStream.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/ScoreGridInvariants.h"

namespace corv {
namespace {

using testing::IsEmpty;

TEST(CPedalBaseChunkTest, PedalKindsProduceTheirControllerEvents) {
    const struct {
        std::int32_t kind;
        int command;
        std::int32_t width;
        std::vector<std::pair<int, std::int32_t>> events;  // voice, value
    } cases[] = {
        {CPedalBaseChunk::kPedalDown,
         16532,
         3,
         {{0, 0}, {0, 127}, {1, 0}, {1, 127}, {2, 0}, {2, 127}, {3, 0}, {3, 127}}},
        {CPedalBaseChunk::kPedalUp, 16533, 2, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {7, 16533, 2, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        CPedalChunk pedal(1);
        pedal.SetPedalKind(c.kind);
        EXPECT_EQ(pedal.GetToolCommand(), c.command);
        EXPECT_EQ(pedal.GetWidth(), c.width);
        EXPECT_EQ(pedal.GetPitch(), CPedalBaseChunk::kPedalStaffPosition);
        std::vector<std::pair<int, std::int32_t>> events;
        for (int i = 0; i < pedal.GetEventCount(); ++i) {
            EXPECT_EQ(pedal.GetController(i), 64);
            events.emplace_back(pedal.GetEventVoice(i), pedal.GetEventValue(i));
        }
        EXPECT_EQ(events, c.events);
    }
}

int CountKind(const CMeasure& measure, TKindCode kind) {
    int count = 0;
    for (const CMeasureChunk* chunk : measure.GetChunks())
        count += chunk->GetKind() == kind ? 1 : 0;
    return count;
}

TEST(CPedalBaseChunkTest, CopiesFollowTheMarkOnTheGrandStaffAndAreNotSaved) {
    auto part = test::MakeGridPart(3, 2);
    CSystemManager& manager = *part->GetSystemManager();
    // Staves 0 and 1 form a grand staff; staff 2 stands alone.
    manager.GetStaff(0)->SetGrouping(CStaff::kGroupMember | CStaff::kGroupStart);
    manager.GetStaff(1)->SetGrouping(CStaff::kGroupMember | CStaff::kGroupEnd);
    manager.GetStaff(2)->SetGrouping(0);
    CMeasure& upper = *manager.GetSystem(1)->GetMeasure(0);
    CMeasure& lower = *manager.GetSystem(1)->GetMeasure(1);

    auto* pedal = new CPedalChunk(manager.NewId());
    pedal->SetPosition(0x1000);
    pedal->AttachToMeasure(upper);
    ASSERT_EQ(pedal->GetVisitingPedals().size(), 1u);
    const CVisitingPedalChunk* copy = pedal->FindVisitingPedal(manager.GetStaff(1));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetMeasure(), &lower);
    EXPECT_EQ(copy->GetPosition(), 0x1000);
    EXPECT_EQ(copy->GetToolCommand(), 0);
    EXPECT_EQ(CountKind(*manager.GetSystem(1)->GetMeasure(2), kVisitingPedalKind), 0);

    pedal->SetPosition(0x6000);
    EXPECT_EQ(pedal->FindVisitingPedal(manager.GetStaff(1))->GetPosition(), 0x6000);

    // The file names only the mark: the part saves and loads back with its one pedal and no copies.
    const std::vector<std::uint8_t> saved = test::SavePartRecords(*part);
    CScore holder;
    ASSERT_TRUE(test::LoadPartRecords(holder, saved));
    int pedals = 0, copies = 0;
    {
        CDizReadStream in(saved);
        in.ReadHeader();
        TDizRecord record;
        while (in.BeginRecord(record)) {
            pedals += record.kind == kPedalKind ? 1 : 0;
            copies += record.kind == kVisitingPedalKind ? 1 : 0;
            in.EndRecord(record);
        }
    }
    EXPECT_EQ(pedals, 1);
    EXPECT_EQ(copies, 0);
    // The loaded part makes the copy again on the grand staff's other staff, and only there.
    auto& loaded = dynamic_cast<CPart&>(holder.GetPart(0)->GetPartObject());
    const CSystem& loadedSystem = *loaded.GetSystemManager()->GetSystem(1);
    EXPECT_EQ(CountKind(*loadedSystem.GetMeasure(0), kPedalKind), 1);
    EXPECT_EQ(CountKind(*loadedSystem.GetMeasure(1), kVisitingPedalKind), 1);
    EXPECT_EQ(CountKind(*loadedSystem.GetMeasure(2), kVisitingPedalKind), 0);
    EXPECT_THAT(test::CheckScoreGrid(loaded), IsEmpty());

    // Ungrouping the staves drops the copy; the mark deleted takes its copies along.
    manager.GetStaff(0)->SetGrouping(0);
    pedal->RefreshVisitingPedals();
    EXPECT_EQ(CountKind(lower, kVisitingPedalKind), 0);
    manager.GetStaff(0)->SetGrouping(CStaff::kGroupMember | CStaff::kGroupStart);
    pedal->RefreshVisitingPedals();
    EXPECT_EQ(CountKind(lower, kVisitingPedalKind), 1);
    pedal->DetachFromMeasure(upper, true, nullptr);
    EXPECT_EQ(CountKind(lower, kVisitingPedalKind), 0);
    EXPECT_THAT(test::CheckScoreGrid(*part), IsEmpty());
}

TEST(CPedalBaseChunkTest, ACopyDeletedWithItsMeasureLeavesTheMarksList) {
    auto part = test::MakeGridPart(2, 1);
    CSystemManager& manager = *part->GetSystemManager();
    manager.GetStaff(0)->SetGrouping(CStaff::kGroupMember | CStaff::kGroupStart);
    manager.GetStaff(1)->SetGrouping(CStaff::kGroupMember | CStaff::kGroupEnd);
    auto* pedal = new CPedalChunk(manager.NewId());
    pedal->AttachToMeasure(*manager.GetSystem(0)->GetMeasure(1));
    CVisitingPedalChunk* copy = pedal->FindVisitingPedal(manager.GetStaff(0));
    ASSERT_NE(copy, nullptr);
    copy->DetachFromMeasure(*copy->GetMeasure(), true, nullptr);
    EXPECT_THAT(pedal->GetVisitingPedals(), IsEmpty());
    // Destroying the part (its measures in any order) must not free a copy twice.
    pedal->RefreshVisitingPedals();
    EXPECT_EQ(pedal->GetVisitingPedals().size(), 1u);
}

}  // namespace
}  // namespace corv
