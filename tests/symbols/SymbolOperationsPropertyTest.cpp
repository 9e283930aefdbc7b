// Random insertions, changes, deletions and pastes of measure-position symbols, texts, guitar chords and
// score-side MIDI events, with undo and redo, on the small score of ScoreUndoFixture (its first two staves a grand
// staff, so pedal marks keep copies): undo must give back the saved bytes from before each edit, redo those from
// after it. One sequence has a fixed seed; the second takes a new seed every run (CORV_UNDO_SEED replays it).

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "model/CPasteAssociations.h"
#include "model/IControlChange.h"
#include "model/ITempoChange.h"
#include "model/ScoreUndoFixture.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CMidiChunk.h"
#include "symbols/CPedalBaseChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/MeasureChunkInsertion.h"

namespace corv::test {
namespace {

// Feeds a table of named random edits to an undo harness that runs them on one score from a single
// seed. Each action takes the shared generator, the recorder and the score, picks its target
// afresh, draws its values and answers whether the edit call succeeded. No action keeps a chunk
// pointer for a later step, since deletes, undo and redo may have removed that chunk. All choices
// come from the one generator, so adding, dropping or reordering draws changes what a given seed
// produces.
constexpr std::uint32_t kFixedSeed = 20261213;
// Also sets the least number of edits a run must make, so changing it moves both the length and
// that bound.
constexpr int kSteps = 1500;

using R = std::mt19937;
using Rec = COperationRecorder;

// Both ends of the distribution are inclusive, hence the minus one: a count of 4 gives 0 to 3. The
// count must be at least 1, because a range from 0 to -1 is undefined.
int Pick(R& random, int count) {
    return std::uniform_int_distribution<int>(0, count - 1)(random);
}

CSystemManager& Manager(CScore& score) {
    // Works on the first part alone. The reference cast throws std::bad_cast if the part's object
    // is not a CPart, rather than giving null.
    return *dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject()).GetSystemManager();
}

CMeasure& AnyMeasure(R& random, CScore& score) {
    CSystemManager& manager = Manager(score);
    return *manager.GetSystem(Pick(random, manager.GetSystemCount()))
                ->GetMeasure(Pick(random, manager.GetStaffCount()));
}

// A symbol of the class anywhere in the score (visiting pedal copies left out), or null.
template <typename T>
T* Any(R& random, CScore& score) {
    // All matches are gathered before drawing, so each has the same chance wherever it stands in
    // the score.
    std::vector<T*> found;
    for (CSystem* system : Manager(score).GetSystems()) {
        for (CMeasure* measure : system->GetMeasures()) {
            for (CMeasureChunk* chunk : measure->GetChunks()) {
                // The cast also accepts classes derived from T, so asking for a base class draws
                // from its whole family. A pedal copy can pass the cast too, which is why its kind
                // is checked as well.
                if (auto* symbol = dynamic_cast<T*>(chunk); symbol && chunk->GetKind() != kVisitingPedalKind)
                    found.push_back(symbol);
            }
        }
    }
    // The empty case must answer before Pick, which cannot take a count of 0. It also uses up no
    // draw.
    return found.empty() ? nullptr : found[static_cast<std::size_t>(Pick(random, static_cast<int>(found.size())))];
}

std::int32_t AnyPosition(R& random) {
    // Nine places from 0 to 0x8000, so a draw of 3 gives 0x3000. With so few, symbols often land
    // on the same position.
    return 0x1000 * Pick(random, 9);
}

TObjectId NewId(Rec& recorder) {
    return static_cast<TObjectId>(recorder.NewObjectId());
}

CMidiChunkValues AnyMidiValues(R& random) {
    const TKindCode kinds[] = {kChanPressureKind,  kKeyPressureKind, kControlEventKind, kPitchBendKind,
                               kProgramChangeKind, kMetaEventKind,   kSysExEventKind};
    CMidiChunkValues values;
    // The 7 must match the length of the array above, as must the counts beside the other kind
    // lists.
    values.kind = kinds[Pick(random, 7)];
    values.time = 0x1000 * Pick(random, 8);
    values.voice = Pick(random, 5) - 1;
    // Only meta and SysEx events draw a subtype, from 0 to 4; the other kinds keep 0 and so get no
    // data below.
    values.subtype = values.kind == kMetaEventKind || values.kind == kSysExEventKind ? Pick(random, 5) : 0;
    values.valueA = Pick(random, 128);
    values.valueB = Pick(random, 128);
    // The data is one random byte repeated 0 to 5 times, so a non-zero subtype with empty data is
    // tried too.
    if (values.subtype != 0)
        values.data.assign(static_cast<std::size_t>(Pick(random, 6)), static_cast<std::uint8_t>(Pick(random, 256)));
    return values;
}

std::vector<TUndoAction> SymbolActions() {
    return {
        {"position symbol inserted",
         [](R& r, Rec& rec, CScore& s) {
             const TKindCode kinds[] = {kBreathKind,    kDynamicKind, kExpressionKind,
                                        kRehearsalKind, kPedalKind,   kTempoWordKind};
             return InsertSimpleMeasureChunk(&rec, AnyMeasure(r, s), kinds[Pick(r, 6)], Pick(r, 17) - 1,
                                             AnyPosition(r)) != nullptr;
         }},
        {"tempo mark inserted",
         [](R& r, Rec& rec, CScore& s) {
             return InsertTempoMark(&rec, AnyMeasure(r, s), AnyPosition(r), NewId(rec)) != nullptr;
         }},
        {"text inserted", [](R& r, Rec& rec, CScore& s) { return InsertText(&rec, AnyMeasure(r, s), AnyPosition(r)); }},
        {"guitar chord inserted",
         [](R& r, Rec& rec, CScore& s) {
             return InsertGuitarChord(&rec, AnyMeasure(r, s), AnyPosition(r), NewId(rec));
         }},
        {"measure kind inserted bare",
         [](R& r, Rec& rec, CScore& s) {
             // Several of these kinds are also made by the richer insertions; here they get only
             // an id and a position from the caller.
             const TKindCode kinds[] = {kPitchBendKind, kChanPressureKind,  kControlEventKind,  kKeyPressureKind,
                                        kMetaEventKind, kProgramChangeKind, kLongPedalStepKind, kSysExEventKind,
                                        kTempoMarkKind, kTextKind,          kVerticalEventKind};
             return InsertMeasureChunk(&rec, AnyMeasure(r, s), kinds[Pick(r, 11)], NewId(rec), AnyPosition(r));
         }},
        {"MIDI event inserted",
         [](R& r, Rec& rec, CScore& s) {
             return InsertMidiChunk(&rec, AnyMeasure(r, s), NewId(rec), AnyMidiValues(r)) != nullptr;
         }},
        {"staff position",
         [](R& r, Rec& rec, CScore& s) {
             auto* symbol = Any<CMeasureSimplePosChunk>(r, s);
             // Twenty values in steps of 0x100: a draw of 5 gives 0x8800500, and the highest is
             // 0x8801300.
             return symbol &&
                    symbol->SetPitchWithUndo(&rec, 0x8800000u + 0x100u * static_cast<std::uint32_t>(Pick(r, 20)));
         }},
        {"custom text",
         [](R& r, Rec& rec, CScore& s) {
             auto* symbol = Any<CSimpleMeasureChunk>(r, s);
             // Lengths run from 0 to 3, so setting an empty name is among the cases.
             return symbol &&
                    symbol->SetUncommonNameWithUndo(&rec, std::string(static_cast<std::size_t>(Pick(r, 4)), 'x'));
         }},
        {"tempo mark data",
         [](R& r, Rec& rec, CScore& s) {
             auto* mark = Any<CTempoMarkChunk>(r, s);
             return mark && mark->SetDataWithUndo(&rec, 2 + Pick(r, 5), Pick(r, 3), 40 + Pick(r, 100));
         }},
        {"dynamic volume",
         [](R& r, Rec& rec, CScore& s) {
             auto* dynamic = Any<CDynaSymbolChunk>(r, s);
             return dynamic && dynamic->SetVolumeWithUndo(&rec, Pick(r, 128));
         }},
        {"tempo word tempo",
         [](R& r, Rec& rec, CScore& s) {
             auto* word = Any<CTempoSymbolChunk>(r, s);
             return word && word->SetTempoWithUndo(&rec, Pick(r, 240));
         }},
        {"text changed",
         [](R& r, Rec& rec, CScore& s) {
             auto* text = Any<CTextChunk>(r, s);
             if (!text)
                 return false;
             // The changes are made on a local object and reach the symbol only through the
             // undoable call, which can then record the state before them.
             CTextData data = text->GetTextData();
             data.InsertChar(Pick(r, 3), Pick(r, data.LineCount()), 'a');
             // One time in three the text also gains a line, so later edits have more than one
             // line to choose from.
             if (Pick(r, 3) == 0)
                 data.SplitLine(1, 0);
             return text->SetTextDataWithUndo(&rec, data);
         }},
        {"guitar chord changed",
         [](R& r, Rec& rec, CScore& s) {
             auto* chord = Any<CGuitarChordChunk>(r, s);
             if (!chord)
                 return false;
             CGuitarChordData data = chord->GetChord();
             data.root = static_cast<std::uint8_t>(Pick(r, 8));
             data.SetKind(Pick(r, 2) ? "m" : "maj");
             // The largest product is 0x15 * 7 = 0x93, which still fits the byte.
             data.size = static_cast<std::uint8_t>(0x15 * Pick(r, 8));
             return chord->SetChordWithUndo(&rec, data, static_cast<std::uint8_t>(Pick(r, 4)));
         }},
        {"MIDI values",
         [](R& r, Rec& rec, CScore& s) {
             auto* event = Any<CMidiChunk>(r, s);
             if (!event)
                 return false;
             CMidiChunkValues values = AnyMidiValues(r);
             // The event keeps its own kind whatever was drawn. Subtype and data still follow the
             // drawn kind, so a pitch bend event can be handed a meta event's subtype 3 with
             // bytes.
             values.kind = event->GetKind();
             return event->SetValuesWithUndo(&rec, values);
         }},
        {"symbol deleted",
         [](R& r, Rec& rec, CScore& s) {
             // The two branches have different pointer types, so both are cast to the common base;
             // a null result stays null.
             CMeasureChunk* symbol = Pick(r, 2) ? static_cast<CMeasureChunk*>(Any<CMeasureSimplePosChunk>(r, s))
                                                : static_cast<CMeasureChunk*>(Any<CMidiChunk>(r, s));
             if (!symbol)
                 return false;
             // Half of the deletions hide the symbol first, putting two recorded changes into one
             // action. If hiding answers false, nothing is deleted.
             if (Pick(r, 2) == 1 && !symbol->SetHiddenWithUndo(&rec, true))
                 return false;
             return symbol->Delete(&rec);
         }},
        {"moved to a time",
         [](R& r, Rec& rec, CScore& s) {
             CMeasureChunk* symbol = Pick(r, 2) ? static_cast<CMeasureChunk*>(Any<CMeasureSimplePosChunk>(r, s))
                                                : static_cast<CMeasureChunk*>(Any<CMidiChunk>(r, s));
             CSystem* system = Pick(r, 2) ? nullptr : Manager(s).GetSystem(Pick(r, Manager(s).GetSystemCount()));
             const std::int32_t time = 0x2000 * Pick(r, 12);
             // A null symbol needs no check of its own: both casts give null for it and the action
             // answers false, as it does for a symbol with neither interface.
             if (auto* tempo = dynamic_cast<ITempoChange*>(symbol))
                 return tempo->MoveToTimeWithUndo(&rec, system, time);
             if (auto* control = dynamic_cast<IControlChange*>(symbol))
                 return control->MoveToTimeWithUndo(&rec, system, time);
             return false;
         }},
        {"symbol pasted",
         [](R& r, Rec& rec, CScore& s) {
             CMeasureChunk* symbol = Pick(r, 2) ? static_cast<CMeasureChunk*>(Any<CMeasureSimplePosChunk>(r, s))
                                                : static_cast<CMeasureChunk*>(Any<CMidiChunk>(r, s));
             // Made anew for every paste, so nothing noted during one paste carries over to the
             // next.
             CPasteAssociations associations;
             return symbol && symbol->Paste(AnyMeasure(r, s), &rec, associations, AnyPosition(r));
         }},
    };
}

void RunSequence(std::uint32_t seed) {
    TScoreUndoFixture fixture;
    CSystemManager& manager = *fixture.part->GetSystemManager();
    // The grouping is set directly, without the recorder and before the run, so it belongs to the
    // starting state and is no undo step.
    manager.GetStaff(0)->SetGrouping(CStaff::kGroupMember | CStaff::kGroupStart);
    manager.GetStaff(1)->SetGrouping(CStaff::kGroupMember | CStaff::kGroupEnd);
    const TUndoRunResult result = RunUndoProperty(fixture.document, SymbolActions(), seed, kSteps);
    PrintUndoRun(seed, result);
    EXPECT_EQ(result.failure, "");
    // Actions without a target answer false, so a run could pass while hardly editing. With 1500
    // steps, more than 375 must count as edits.
    EXPECT_GT(result.edits, kSteps / 4);
}

TEST(SymbolOperationsPropertyTest, FixedSeed) {
    RunSequence(kFixedSeed);
}

TEST(SymbolOperationsPropertyTest, SeedOfThisRun) {
    const std::uint32_t seed = UndoPropertyRunSeed();
    std::cout << "this run's seed: " << seed << " (CORV_UNDO_SEED=" << seed << " replays it)\n";
    RunSequence(seed);
}

}  // namespace
}  // namespace corv::test
