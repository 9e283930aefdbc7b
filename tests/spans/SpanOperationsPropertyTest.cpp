// Random creations, changes, anchor and pedal-step moves, pastes and deletions of the spanning markings of
// every family with anchors or steps, with undo and redo, on the small score of ScoreUndoFixture: undo must give
// back the saved bytes from before each edit, redo those from after it. Some sequences have fixed seeds; one
// takes a new seed every run (CORV_UNDO_SEED replays it).

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "base/COperationRecorder.h"
#include "model/CLongChunkEnd.h"
#include "model/ScoreUndoFixture.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/CLongPedalChunkData.h"
#include "spans/COssiaChunkData.h"
#include "spans/CSlurChunkData.h"
#include "support/CUndoPropertyHarness.h"

namespace corv::test {
namespace {

constexpr std::uint32_t kFixedSeed = 20261214;
constexpr int kSteps = 1200;

using R = std::mt19937;
using Rec = COperationRecorder;

int Pick(R& random, int count) {
    return std::uniform_int_distribution<int>(0, count - 1)(random);
}

CSystemManager& Manager(CScore& score) {
    return *dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject()).GetSystemManager();
}

// The staff's measures of every system, in order: the line the anchors move along.
std::vector<CMeasure*> LineOf(CScore& score, int staff) {
    std::vector<CMeasure*> line;
    for (CSystem* system : Manager(score).GetSystems())
        line.push_back(system->GetMeasure(staff));
    return line;
}

// A marking of any family on any staff, or null.
CAnchoredSpanData* AnyMarking(R& random, CScore& score) {
    std::vector<CAnchoredSpanData*> found;
    CSystemManager& manager = Manager(score);
    for (int staff = 0; staff < manager.GetStaffCount(); ++staff) {
        for (CLongChunkData* data : manager.GetStaff(staff)->GetSpanningData()) {
            if (auto* marking = dynamic_cast<CAnchoredSpanData*>(data))
                found.push_back(marking);
        }
    }
    return found.empty() ? nullptr : found[static_cast<std::size_t>(Pick(random, static_cast<int>(found.size())))];
}

// Two places on one staff, the second after the first: (staff, start system, start position, end system, end
// position).
struct TStretch {
    int staff = 0;
    int startSystem = 0;
    std::int32_t startPosition = 0;
    int endSystem = 0;
    std::int32_t endPosition = 0;
};

TStretch AnyStretch(R& random, CScore& score) {
    CSystemManager& manager = Manager(score);
    TStretch stretch;
    stretch.staff = Pick(random, manager.GetStaffCount());
    stretch.startSystem = Pick(random, manager.GetSystemCount());
    stretch.endSystem = stretch.startSystem + Pick(random, manager.GetSystemCount() - stretch.startSystem);
    stretch.startPosition = 0x1000 * Pick(random, 7);
    stretch.endPosition = stretch.endSystem == stretch.startSystem
                              ? stretch.startPosition + 0x1000 * (1 + Pick(random, 8 - stretch.startPosition / 0x1000))
                              : 0x1000 * Pick(random, 9);
    return stretch;
}

CMeasure& MeasureAt(CScore& score, int system, int staff) {
    return *Manager(score).GetSystem(system)->GetMeasure(staff);
}

std::vector<TUndoAction> SpanActions() {
    return {
        {"marking created",
         [](R& r, Rec& rec, CScore& s) {
             const TKindCode kinds[] = {MakeKind("acc-"), MakeKind("cre-"), MakeKind("dyn-"), MakeKind("slu-"),
                                        MakeKind("al8-"), MakeKind("tri-"), MakeKind("tup-")};
             const TStretch at = AnyStretch(r, s);
             return CAnchoredSpanData::CreateWithUndo(rec, kinds[Pick(r, 7)], 1 + Pick(r, 2),
                                                      MeasureAt(s, at.startSystem, at.staff), at.startPosition,
                                                      MeasureAt(s, at.endSystem, at.staff), at.endPosition) != nullptr;
         }},
        {"ossia created",
         [](R& r, Rec& rec, CScore& s) {
             const TStretch at = AnyStretch(r, s);
             return COssiaChunkData::CreateOssiaWithUndo(rec, MeasureAt(s, at.startSystem, at.staff), at.startPosition,
                                                         MeasureAt(s, at.endSystem, at.staff),
                                                         at.endPosition) != nullptr;
         }},
        {"pedal line created",
         [](R& r, Rec& rec, CScore& s) {
             const TStretch at = AnyStretch(r, s);
             return CLongPedalChunkData::CreateLongPedalWithUndo(
                        rec, Pick(r, 2) ? CLongPedalChunkData::kNotched : CLongPedalChunkData::kPlain,
                        MeasureAt(s, at.startSystem, at.staff), at.startPosition, MeasureAt(s, at.endSystem, at.staff),
                        at.endPosition) != nullptr;
         }},
        {"pedal step added",
         [](R& r, Rec& rec, CScore& s) {
             auto* line = dynamic_cast<CLongPedalChunkData*>(AnyMarking(r, s));
             const TStretch at = AnyStretch(r, s);
             return line && line->GetStaff() &&
                    line->CreateStepWithUndo(rec, MeasureAt(s, at.startSystem, line->GetStaff()->GetIndex()),
                                             at.startPosition) != nullptr;
         }},
        {"pedal step moved",
         [](R& r, Rec& rec, CScore& s) {
             auto* line = dynamic_cast<CLongPedalChunkData*>(AnyMarking(r, s));
             if (!line || !line->GetStaff() || line->GetSteps().empty())
                 return false;
             CLongPedalStepChunk* step =
                 line->GetSteps()[static_cast<std::size_t>(Pick(r, static_cast<int>(line->GetSteps().size())))];
             const std::vector<CMeasure*> measures = LineOf(s, line->GetStaff()->GetIndex());
             return step->MoveWithUndo(measures, 0x1000 * (Pick(r, 17) - 4), &rec);
         }},
        {"pedal step left or rejoined its line",
         [](R& r, Rec& rec, CScore& s) {
             auto* line = dynamic_cast<CLongPedalChunkData*>(AnyMarking(r, s));
             if (!line || line->GetSteps().empty())
                 return false;
             CLongPedalStepChunk* step =
                 line->GetSteps()[static_cast<std::size_t>(Pick(r, static_cast<int>(line->GetSteps().size())))];
             // A step that left stays in its bar; joining again (or a line taking a step of another) is the same
             // operation the other way.
             return line->DeassociateWithUndo(&rec, *step) && (Pick(r, 2) == 0 || line->AssociateWithUndo(&rec, *step));
         }},
        {"base position changed",
         [](R& r, Rec& rec, CScore& s) {
             CAnchoredSpanData* marking = AnyMarking(r, s);
             return marking && marking->SetBasePitchWithUndo(&rec, 0x8800000 + 256 * Pick(r, 20));
         }},
        {"voice changed",
         [](R& r, Rec& rec, CScore& s) {
             CAnchoredSpanData* marking = AnyMarking(r, s);
             return marking && marking->SetVoiceWithUndo(&rec, Pick(r, 5) - 1);
         }},
        {"value 0 changed",
         [](R& r, Rec& rec, CScore& s) {
             CAnchoredSpanData* marking = AnyMarking(r, s);
             return marking && marking->SetProperty0WithUndo(&rec, 256 * (1 + Pick(r, 8)));
         }},
        {"visibility changed",
         [](R& r, Rec& rec, CScore& s) {
             CAnchoredSpanData* marking = AnyMarking(r, s);
             return marking && marking->SetHiddenWithUndo(&rec, !marking->IsHidden());
         }},
        {"anchor moved",
         [](R& r, Rec& rec, CScore& s) {
             CAnchoredSpanData* marking = AnyMarking(r, s);
             if (!marking || !marking->GetStaff())
                 return false;
             CLongChunkEnd* end = Pick(r, 2) ? marking->GetStartAnchor() : marking->GetEndAnchor();
             const std::vector<CMeasure*> line = LineOf(s, marking->GetStaff()->GetIndex());
             // Positions outside the bar step into the neighbouring bars.
             return end && end->MoveWithUndo(line, 0x1000 * (Pick(r, 17) - 4), &rec);
         }},
        {"marking pasted",
         [](R& r, Rec& rec, CScore& s) {
             CAnchoredSpanData* marking = AnyMarking(r, s);
             CStaff* target = Manager(s).GetStaff(Pick(r, Manager(s).GetStaffCount()));
             return marking && marking->PasteWithUndo(*target, 0x1000 * Pick(r, 12), &rec) != nullptr;
         }},
        {"marking deleted",
         [](R& r, Rec& rec, CScore& s) {
             CAnchoredSpanData* marking = AnyMarking(r, s);
             return marking && marking->DeleteWithUndo(&rec);
         }},
    };
}

// As the editor does after each of its edits, every action ends by rebuilding the markings of every staff, so
// that the lengths a curve keeps from its lay-out are those of the current score.
std::vector<TUndoAction> RebuildingAfterEach(std::vector<TUndoAction> actions) {
    for (TUndoAction& action : actions) {
        action.run = [run = std::move(action.run)](R& r, Rec& rec, CScore& s) {
            const bool done = run(r, rec, s);
            CSystemManager& manager = Manager(s);
            for (int staff = 0; staff < manager.GetStaffCount(); ++staff)
                manager.GetStaff(staff)->RebuildSpanningMarkings();
            return done;
        };
    }
    return actions;
}

void RunSequence(std::uint32_t seed) {
    TScoreUndoFixture fixture;
    const TUndoRunResult result = RunUndoProperty(fixture.document, RebuildingAfterEach(SpanActions()), seed, kSteps);
    PrintUndoRun(seed, result);
    EXPECT_EQ(result.failure, "");
    EXPECT_GT(result.edits, kSteps / 4);
}

TEST(SpanOperationsPropertyTest, FixedSeeds) {
    // 7: an undone anchor move came back behind a chunk of equal position, its old list index counting the
    // pieces rebuilt since. 9: an undone deletion put an anchor after the rebuilt pieces at the bar's end.
    // 133: a slur with crossed anchors (no pieces) kept the length of the lay-out it had before the undo.
    // 202: a redone anchor move, merged with a later move of the other anchor past it, took its place among the
    // bar-end anchors from a list that move had already changed.
    for (const std::uint32_t seed : {kFixedSeed, 7u, 9u, 133u, 202u}) {
        SCOPED_TRACE(seed);
        RunSequence(seed);
    }
}

TEST(SpanOperationsPropertyTest, SeedOfThisRun) {
    const std::uint32_t seed = UndoPropertyRunSeed();
    std::cout << "this run's seed: " << seed << " (CORV_UNDO_SEED=" << seed << " replays it)\n";
    RunSequence(seed);
}

}  // namespace
}  // namespace corv::test
