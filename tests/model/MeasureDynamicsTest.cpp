// The dynamics in force along a staff: each measure's start and end dynamic and each vertical event's, chained
// across barlines, following a mark's moves and deletion and their undo, and never left pointing at a mark
// that is gone.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "base/COperationHistory.h"
#include "base/ScoreKinds.h"
#include "model/COpSwapMeasures.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/ScoreUndoFixture.h"
#include "support/ReopenedScore.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CPedalBaseChunk.h"
#include "symbols/MeasureChunkInsertion.h"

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
    // The staff's relink gives the same chain, and the marks list their measures in staff order again.
    f.staff->RelinkDynamics();
    EXPECT_EQ(f.Chain({f.loud, f.soft}), (TChain{{-1, 0, -1}, {0, 0, 0}, {0, 1, 1}, {1, 1, 1}}));
    EXPECT_EQ(f.loud->GetMeasures(false), (std::vector<CMeasure*>{f.staff->GetMeasure(1), f.staff->GetMeasure(2)}));
    EXPECT_EQ(f.loud->GetMeasures(true), (std::vector<CMeasure*>{f.staff->GetMeasure(0), f.staff->GetMeasure(1)}));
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

// Start, end and event dynamics of every measure of a staff, the marks counted in staff order (-1: none),
// and whether every mark lists exactly the measures and events that point at it, each once.
struct TStaffDynamics {
    std::vector<std::vector<int>> chain;
    bool listsMatch = true;
};

TStaffDynamics DynamicsOf(const CStaff& staff) {
    std::vector<const CDynaSymbolChunk*> marks;
    for (const CMeasure* measure : staff.GetMeasures()) {
        for (const CMeasureChunk* chunk : measure->GetChunks()) {
            if (const auto* mark = dynamic_cast<const CDynaSymbolChunk*>(chunk))
                marks.push_back(mark);
        }
    }
    const auto index = [&marks](const CDynaSymbolChunk* mark) {
        const auto at = std::find(marks.begin(), marks.end(), mark);
        return at == marks.end() ? -1 : static_cast<int>(at - marks.begin());
    };
    const auto listedOnce = [](const auto& list, const auto* item) {
        return std::count(list.begin(), list.end(), item) == 1;
    };
    TStaffDynamics result;
    for (const CMeasure* measure : staff.GetMeasures()) {
        std::vector<int> row{index(measure->GetStartDynamic()), index(measure->GetEndDynamic())};
        for (const CDynaSymbolChunk* mark : marks) {
            const bool starts = measure->GetStartDynamic() == mark, ends = measure->GetEndDynamic() == mark;
            if (starts != listedOnce(mark->GetMeasures(false), measure) ||
                ends != listedOnce(mark->GetMeasures(true), measure))
                result.listsMatch = false;
        }
        for (const CMeasureChunk* chunk : measure->GetChunks()) {
            if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk)) {
                row.push_back(index(event->GetDynamic()));
                if (event->GetDynamic() && !listedOnce(event->GetDynamic()->GetEvents(), event))
                    result.listsMatch = false;
            }
        }
        result.chain.push_back(row);
    }
    // Nothing else is listed: a mark lists as many events as point at it.
    for (const CDynaSymbolChunk* mark : marks) {
        std::size_t pointing = 0;
        for (const CMeasure* measure : staff.GetMeasures()) {
            for (const CMeasureChunk* chunk : measure->GetChunks()) {
                const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
                pointing += event && event->GetDynamic() == mark ? 1 : 0;
            }
        }
        if (mark->GetEvents().size() != pointing)
            result.listsMatch = false;
    }
    return result;
}

// An opened score has the dynamics its staves had when it was saved: the chain along each staff and the marks'
// lists of what they govern, whether marks are rare (one governing the whole staff) or in every measure.
TEST(MeasureDynamicsTest, AnOpenedScoreChainsItsDynamicsAsTheSavedOneDid) {
    const struct {
        const char* name;
        std::vector<std::pair<int, std::int32_t>> marks;  // measure of the first staff, place
    } cases[] = {
        {"no mark", {}},
        {"one mark before the first event governs the staff", {{0, 0x1000}}},
        {"two marks, one after an event", {{0, 0x7000}, {2, 0x1000}}},
        {"a mark in every measure, two in one", {{0, 0x1000}, {1, 0x7000}, {2, 0x1000}, {2, 0x7000}, {3, 0x1000}}},
    };
    constexpr int kStaves = 2;
    constexpr int kSystems = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CStandaloneScoreDocument document;
        CScore score;
        score.SetDocument(&document);
        std::unique_ptr<CPart> owned = MakeGridPart(kStaves, kSystems);
        CPart& part = *owned;
        std::int32_t& ids = *part.GetIdCounter();
        CSystemManager& manager = *part.GetSystemManager();
        for (int s = 0; s < kStaves; ++s) {
            for (CMeasure* measure : manager.GetStaff(s)->GetMeasures()) {
                auto* event = new CVerticalEventChunk(++ids);
                event->SetPosition(0x6000);
                event->AttachToMeasure(*measure);
                (new CRestChunk(++ids, CDurationChunk::kQuarter, 0))->SetVerticalEvent(event);
            }
        }
        CStaff& staff = *manager.GetStaff(0);
        // A grand staff whose marked bars also hold a pedal: the opened staff makes the pedal's copies in the
        // staff below in the same walk that chains its dynamics, and neither disturbs the other.
        staff.SetGrouping(CStaff::kGroupMember | CStaff::kGroupStart);
        manager.GetStaff(1)->SetGrouping(CStaff::kGroupMember | CStaff::kGroupEnd);
        int pedals = 0;
        for (const auto& [system, place] : c.marks) {
            auto* dynamic = new CDynaSymbolChunk(++ids);
            dynamic->SetPosition(place);
            staff.GetMeasure(system)->AddChunk(*dynamic);
            auto* pedal = new CPedalChunk(++ids);
            pedal->SetPosition(place + 0x10);
            pedal->AttachToMeasure(*staff.GetMeasure(system));
            ++pedals;
        }
        score.AddPart(std::move(owned));
        ASSERT_TRUE(DynamicsOf(staff).listsMatch);
        CReopenedScore opened(score);
        ASSERT_EQ(opened.Status(), ScoreLoadStatus::Loaded);
        const auto* loadedPart = dynamic_cast<const CPart*>(opened.Score().GetPart(0));
        ASSERT_NE(loadedPart, nullptr);
        for (int s = 0; s < kStaves; ++s) {
            SCOPED_TRACE(s);
            const TStaffDynamics loaded = DynamicsOf(*loadedPart->GetSystemManager()->GetStaff(s));
            EXPECT_EQ(loaded.chain, DynamicsOf(*manager.GetStaff(s)).chain);
            EXPECT_TRUE(loaded.listsMatch);
        }
        int copies = 0;
        for (const CMeasure* measure : loadedPart->GetSystemManager()->GetStaff(1)->GetMeasures()) {
            copies += static_cast<int>(
                std::count_if(measure->GetChunks().begin(), measure->GetChunks().end(),
                              [](const CMeasureChunk* chunk) { return chunk->GetKind() == kVisitingPedalKind; }));
        }
        EXPECT_EQ(copies, pedals);
        EXPECT_TRUE(CheckScoreGrid(*loadedPart).empty());
    }
}

// Bars that come, go or move between staves and systems, and marks that move or go with them: afterwards every
// staff's chain is what a relink of the staff would make, and undo and redo give back the chains from before
// and after. Rows per bar: start and end dynamic, then each event's, as the staff's marks in staff order.
TEST(MeasureDynamicsTest, TheChainsFollowBarsAndMarksThatComeGoOrMove) {
    using TRows = std::vector<std::vector<int>>;
    const TRows start{{-1, 0, -1}, {0, 0, 0}, {0, 1, 1}, {1, 1, 1}};
    const TRows bare{{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};
    const TRows loudOnly{{-1, 0, -1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    const struct {
        const char* name;
        std::function<bool(TDynamicsFixture&, COperationRecorder*)> edit;
        bool withHistory;
        TRows first;   // the staff of the marks
        TRows second;  // the staff below it
    } cases[] = {
        {"a bar inserted where the loud mark governs, and a column put into it",
         [](TDynamicsFixture& f, COperationRecorder* r) {
             CSystem* system = f.part->GetSystemManager()->InsertSystemWithUndo(r, 1, false);
             return system && InsertMeasureChunk(r, *system->GetMeasure(0), kVerticalEventKind,
                                                 static_cast<TObjectId>(r->NewObjectId()), 0x4000) != nullptr;
         },
         true,
         {{-1, 0, -1}, {0, 0, 0}, {0, 0, 0}, {0, 1, 1}, {1, 1, 1}},
         {{-1, -1, -1}, {-1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}},
        {"the soft mark's bar deleted",
         [](TDynamicsFixture& f, COperationRecorder* r) {
             return f.part->GetSystemManager()->GetSystem(2)->DeleteWithUndo(r);
         },
         true,
         {{-1, 0, -1}, {0, 0, 0}, {0, 0, 0}},
         {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}},
        {"the soft mark's bar deleted without a history",
         [](TDynamicsFixture& f, COperationRecorder*) {
             return f.part->GetSystemManager()->GetSystem(2)->DeleteWithUndo(nullptr);
         },
         false,
         {{-1, 0, -1}, {0, 0, 0}, {0, 0, 0}},
         {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}},
        {"the soft mark's bar swapped with the bar below it",
         [](TDynamicsFixture& f, COperationRecorder* r) {
             CSystemManager& manager = *f.part->GetSystemManager();
             return r->Do(std::make_unique<COpSwapMeasures>(f.staff, manager.GetSystem(2), manager.GetStaff(1),
                                                            manager.GetSystem(2)));
         },
         true,
         loudOnly,
         {{-1, -1, -1}, {-1, -1, -1}, {-1, 0, 0}, {0, 0, 0}}},
        {"the loud mark's bar swapped with the last bar of its staff",
         [](TDynamicsFixture& f, COperationRecorder* r) {
             CSystemManager& manager = *f.part->GetSystemManager();
             return r->Do(
                 std::make_unique<COpSwapMeasures>(f.staff, manager.GetSystem(0), f.staff, manager.GetSystem(3)));
         },
         true,
         {{-1, -1, -1}, {-1, -1, -1}, {-1, 0, 0}, {0, 1, 0}},
         bare},
        {"the soft mark moved into the last bar of the staff below",
         [](TDynamicsFixture& f, COperationRecorder* r) {
             return f.soft->ChangeMeasureWithUndo(r, *f.part->GetSystemManager()->GetStaff(1)->GetMeasure(3));
         },
         true,
         loudOnly,
         {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, 0, 0}}},
        {"the content of the soft mark's bar cleared",
         [](TDynamicsFixture& f, COperationRecorder* r) {
             return f.staff->GetMeasure(2)->ClearContentWithUndo(r, false);
         },
         true,
         {{-1, 0, -1}, {0, 0, 0}, {0, 0}, {0, 0, 0}},
         bare},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDynamicsFixture f;
        CSystemManager& manager = *f.part->GetSystemManager();
        const auto expect = [&manager](const TRows& first, const TRows& second) {
            for (const auto& [staff, rows] : {std::pair{0, &first}, std::pair{1, &second}}) {
                SCOPED_TRACE(staff);
                const TStaffDynamics now = DynamicsOf(*manager.GetStaff(staff));
                EXPECT_EQ(now.chain, *rows);
                EXPECT_TRUE(now.listsMatch);
            }
        };
        expect(start, bare);
        COperationRecorder& recorder = f.Recorder();
        if (!c.withHistory) {
            ASSERT_TRUE(c.edit(f, nullptr));
            expect(c.first, c.second);
            continue;
        }
        recorder.Begin(0);
        ASSERT_TRUE(c.edit(f, &recorder));
        ASSERT_TRUE(recorder.End());
        expect(c.first, c.second);
        ASSERT_TRUE(f.History().Undo());
        expect(start, bare);
        ASSERT_TRUE(f.History().Redo());
        expect(c.first, c.second);
    }
}

}  // namespace
}  // namespace corv::test
