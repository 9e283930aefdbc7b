// The dynamics in force along a staff: each measure's start and end dynamic and each vertical event's, chained
// across barlines, following a mark's moves and deletion and their undo, and never left pointing at a mark
// that is gone.

#include <gtest/gtest.h>

#include <vector>

#include "base/COperationHistory.h"
#include "base/ScoreKinds.h"
#include "model/ScoreUndoFixture.h"
#include "symbols/CDynaSymbolChunk.h"

namespace corv::test {
namespace {

struct TDynamicsFixture : TScoreUndoFixture {
    TDynamicsFixture() {
        staff = part->GetSystemManager()->GetStaff(0);
        loud = AddDynamic(0, 0x7000);
        soft = AddDynamic(2, 0x1000);
    }
    CDynaSymbolChunk* AddDynamic(int system, std::int32_t position) {
        auto* dynamic = new CDynaSymbolChunk(document.Next());
        dynamic->SetPosition(position);
        staff->GetMeasure(system)->AddChunk(*dynamic);
        return dynamic;
    }
    // The event of the fixture's rests in the measure (at 0x6000).
    CVerticalEventChunk* EventOf(int system) const {
        for (CMeasureChunk* chunk : staff->GetMeasure(system)->GetChunks()) {
            if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
                return event;
        }
        return nullptr;
    }
    // Start, end and event dynamic of every measure, as indexes into `marks` (-1: none, -2: another mark).
    std::vector<std::vector<int>> Chain(const std::vector<const CDynaSymbolChunk*>& marks) const {
        const auto index = [&marks](const CDynaSymbolChunk* mark) {
            if (!mark)
                return -1;
            for (std::size_t i = 0; i < marks.size(); ++i) {
                if (marks[i] == mark)
                    return static_cast<int>(i);
            }
            return -2;
        };
        std::vector<std::vector<int>> chain;
        for (int system = 0; system < kSystems; ++system) {
            const CMeasure* measure = staff->GetMeasure(system);
            chain.push_back({index(measure->GetStartDynamic()), index(measure->GetEndDynamic()),
                             index(EventOf(system)->GetDynamic())});
        }
        return chain;
    }
    CStaff* staff = nullptr;
    CDynaSymbolChunk* loud = nullptr;
    CDynaSymbolChunk* soft = nullptr;
};

TEST(MeasureDynamicsTest, AMarkGovernsFromItsPlaceToTheNextMarkAcrossBarlines) {
    TDynamicsFixture f;
    using TChain = std::vector<std::vector<int>>;
    // The loud mark stands after the first bar's event; the soft one before the third bar's.
    EXPECT_EQ(f.Chain({f.loud, f.soft}), (TChain{{-1, 0, -1}, {0, 0, 0}, {0, 1, 1}, {1, 1, 1}}));
    EXPECT_EQ(f.loud->GetMeasures(false), (std::vector<CMeasure*>{f.staff->GetMeasure(1), f.staff->GetMeasure(2)}));
    EXPECT_EQ(f.loud->GetEvents().size(), 1U);
    // The other staves have no dynamics.
    for (CMeasure* measure : f.part->GetSystemManager()->GetStaff(1)->GetMeasures())
        EXPECT_EQ(measure->GetEndDynamic(), nullptr);
    // The staff's relink gives the same chain.
    f.staff->RelinkDynamics();
    EXPECT_EQ(f.Chain({f.loud, f.soft}), (TChain{{-1, 0, -1}, {0, 0, 0}, {0, 1, 1}, {1, 1, 1}}));
}

TEST(MeasureDynamicsTest, TheChainFollowsAMarksMoveAndDeletionThroughUndoAndRedo) {
    TDynamicsFixture f;
    using TChain = std::vector<std::vector<int>>;
    const TChain start{{-1, 0, -1}, {0, 0, 0}, {0, 1, 1}, {1, 1, 1}};
    COperationRecorder& recorder = f.Recorder();
    // Moved before the first bar's event, the loud mark governs it too.
    recorder.Begin(0);
    ASSERT_TRUE(f.loud->SetPositionWithUndo(&recorder, 0x5000));
    ASSERT_TRUE(recorder.End());
    EXPECT_EQ(f.Chain({f.loud, f.soft}), (TChain{{-1, 0, 0}, {0, 0, 0}, {0, 1, 1}, {1, 1, 1}}));
    ASSERT_TRUE(f.History().Undo());
    EXPECT_EQ(f.Chain({f.loud, f.soft}), start);
    // Deleted, the soft mark leaves the loud one in force to the end.
    recorder.Begin(0);
    ASSERT_TRUE(f.soft->Delete(&recorder));
    ASSERT_TRUE(recorder.End());
    EXPECT_EQ(f.Chain({f.loud}), (TChain{{-1, 0, -1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
    // Undo brings a mark back at the soft one's place, and it governs again.
    ASSERT_TRUE(f.History().Undo());
    auto* back = dynamic_cast<CDynaSymbolChunk*>(f.staff->GetMeasure(2)->FindFirstChunkOfKind(kDynamicKind));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(f.Chain({f.loud, back}), start);
    ASSERT_TRUE(f.History().Redo());
    EXPECT_EQ(f.Chain({f.loud}), (TChain{{-1, 0, -1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}));
}

// A mark that goes with its measure's chunks, or a measure that goes while a mark governs it, leaves nothing
// pointing at what is gone (the address checker reports any such read).
TEST(MeasureDynamicsTest, NothingPointsAtAMarkOrMeasureThatIsGone) {
    TDynamicsFixture f;
    f.staff->GetMeasure(0)->ClearAllChunks(nullptr, false);
    for (const CMeasure* measure : f.staff->GetMeasures()) {
        EXPECT_NE(measure->GetStartDynamic(), f.loud);
        EXPECT_NE(measure->GetEndDynamic(), f.loud);
    }
    EXPECT_EQ(f.staff->GetMeasure(2)->GetEndDynamic(), f.soft);
    EXPECT_EQ(f.staff->GetMeasure(3)->GetStartDynamic(), f.soft);
    EXPECT_EQ(f.EventOf(1)->GetDynamic(), nullptr);
    // The last measure's events are deleted with its chunks; the soft mark keeps no event of it.
    f.staff->GetMeasure(3)->ClearAllChunks(nullptr, false);
    EXPECT_EQ(f.soft->GetEvents().size(), 1U);
}

}  // namespace
}  // namespace corv::test
