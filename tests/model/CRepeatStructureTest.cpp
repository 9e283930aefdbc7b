// The play order of a real part read from its barlines and jumps, and the time queries over it.

#include "model/CRepeatStructure.h"

#include <gtest/gtest.h>

#include <map>

#include "model/CPart.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CJumpChunk.h"

namespace corv {
namespace {

// Each system lasts as long as the table says; systems not in it last 0.
class CTableDurations : public ISystemDurations {
public:
    std::int64_t GetSystemDuration(const CSystem& system) const override {
        const auto found = m_lengths.find(&system);
        return found == m_lengths.end() ? 0 : found->second;
    }
    std::map<const CSystem*, std::int64_t> m_lengths;
};

TEST(CRepeatStructureTest, PartPlaysItsBarlinesRepeatsAndJumps) {
    auto part = test::MakeGridPart(1, 4);
    CSystemManager& manager = *part->GetSystemManager();
    // |: A B :| C D.C. D
    manager.GetSystem(0)->GetStartBarline()->SetParam(0, CBarlineChunk::kLeftRepeat);
    manager.GetSystem(1)->GetEndBarline()->SetParam(0, CBarlineChunk::kRightRepeat);
    auto* jump = new CJumpChunk(7001);
    jump->SetJumpType(CJumpChunk::kDaCapo);
    jump->SetBarline(manager.GetSystem(2)->GetEndBarline());

    CRepeatStructure order;
    part->BuildPlayOrder(order);
    std::vector<int> systems;
    for (const PlaybackOrderEntry& entry : order.GetEntries()) {
        EXPECT_EQ(entry.system, manager.GetSystem(entry.systemIndex));
        systems.push_back(entry.systemIndex);
    }
    // The D.C. replays the repeat once more and ends the order at the third system.
    EXPECT_EQ(systems, (std::vector<int>{0, 1, 0, 1, 2, 0, 1, 0, 1, 2}));
    EXPECT_EQ(order.FindEntry(manager.GetSystem(3)), -1);
    EXPECT_EQ(order.FindEntryNear(manager.GetSystem(3), true, true), 4);
    EXPECT_EQ(order.FindEntryNear(manager.GetSystem(3), true, false), -1);

    // Building again starts afresh.
    part->BuildPlayOrder(order);
    EXPECT_EQ(order.GetCount(), 10);
}

TEST(CRepeatStructureTest, TimesFollowTheEntriesDurations) {
    auto part = test::MakeGridPart(1, 3);
    CSystemManager& manager = *part->GetSystemManager();
    CTableDurations durations;
    durations.m_lengths = {{manager.GetSystem(0), 100}, {manager.GetSystem(1), 50}, {manager.GetSystem(2), 200}};

    CRepeatStructure empty(&durations);
    EXPECT_EQ(empty.EntryAtTime(0), -1);
    EXPECT_EQ(empty.TimeOfEntry(0), 0);
    EXPECT_EQ(empty.GetTotalTime(), 0);

    CRepeatStructure order(&durations);
    part->BuildPlayOrder(order);
    ASSERT_EQ(order.GetCount(), 3);
    const struct {
        std::int64_t ticks;
        int entry;
    } atTime[] = {{-5, 0}, {0, 0}, {99, 0}, {100, 1}, {149, 1}, {150, 2}, {349, 2}, {350, 2}, {10000, 2}};
    for (const auto& c : atTime) {
        SCOPED_TRACE(c.ticks);
        EXPECT_EQ(order.EntryAtTime(c.ticks), c.entry);
    }
    EXPECT_EQ(order.TimeOfEntry(-1), 0);
    EXPECT_EQ(order.TimeOfEntry(2), 150);
    EXPECT_EQ(order.TimeOfEntry(9), 350);
    EXPECT_EQ(order.GetTotalTime(), 350);
}

}  // namespace
}  // namespace corv
