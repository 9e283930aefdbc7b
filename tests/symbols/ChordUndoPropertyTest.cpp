// Random edits of notes and chords (accidentals, pitches alone and along ties, velocities, head kinds, stem
// lengths and flips, articulations) and of the key and time signatures above them, with undo and redo: undo must give
// back the saved bytes from before each edit, redo those from after it. One sequence has a fixed seed; the second takes
// a new seed every run (printed; CORV_UNDO_SEED=<seed> replays it).

#include <gtest/gtest.h>

#include <iostream>
#include <vector>

#include "base/COperationRecorder.h"
#include "model/CSystem.h"
#include "support/CTestEditDocument.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/PitchTestScore.h"

namespace corv::test {
namespace {

constexpr std::uint32_t kFixedSeed = 20261213;
constexpr int kSteps = 1200;

int Pick(std::mt19937& random, int count) {
    return std::uniform_int_distribution<int>(0, count - 1)(random);
}

// Two staves over two systems under one time signature, a clef and a key on each staff, and in every measure
// three chords of one to three notes.
struct TChordFixture {
    TChordFixture() {
        CScore& score = document.m_score;
        auto owned = std::make_unique<CPart>(document.Next());
        CPart* part = owned.get();
        part->Init(&score, document.Next(), document.Next(), document.Next(), document.Next(), document.Next());
        score.AddPart(std::move(owned));
        CSystemManager& manager = *part->GetSystemManager();
        manager.CreateStaff(0, CStaff::kNormal, 1);
        manager.CreateMeasuresForStaff(1);
        manager.CreateSystemAt(1, 2000);
        time = new CTimeSignatureChunk(document.Next());
        for (CSystem* system : manager.GetSystems())
            time->AddSystem(system, true);
        int n = 0;
        for (CStaff* staff : manager.GetStaves()) {
            for (CMeasure* measure : staff->GetMeasures()) {
                measure->SetShown(true);
                for (const std::int32_t position : {0x1000, 0x3000, 0x5000}) {
                    auto* event = new CVerticalEventChunk(document.Next());
                    event->SetPosition(position);
                    event->AttachToMeasure(*measure);
                    auto* chord = new CStemChunk(document.Next(), CDurationChunk::kQuarter + n % 2, 0);
                    int slot = -1;
                    event->AddDurationChunk(*chord, slot);
                    for (int i = 0; i <= n % 3; ++i)
                        chord->AddNewNote(document.Next(), kC4 + 2 * i + n % 5, i == 1 ? 0x80 : 0);
                    chords.push_back(chord);
                    ++n;
                }
            }
            auto* key = new CKeySignatureChunk(document.Next());
            key->AddMeasure(staff->GetMeasure(0));
            key->SetKey(2, CKeySignatureChunk::kSharps, false);
            staff->RelinkKeySignatures();
            auto* clef = new CClefChunk(document.Next());
            clef->AttachToMeasure(*staff->GetMeasure(0));
            staff->GetMeasure(0)->SortChunks();
            staff->PropagateClefs();
        }
    }

    CTestEditDocument document;
    CTimeSignatureChunk* time = nullptr;
    std::vector<CStemChunk*> chords;  // the fixture's chords; edits here never delete one
};

CMeasure* AnyMeasure(std::mt19937& random, CScore& score) {
    CSystemManager& manager = *dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject()).GetSystemManager();
    return manager.GetStaff(Pick(random, manager.GetStaffCount()))->GetMeasure(Pick(random, manager.GetSystemCount()));
}

// The key signature a random measure starts, or null.
CKeySignatureChunk* AnyKey(std::mt19937& random, CScore& score) {
    CMeasure* measure = AnyMeasure(random, score);
    return measure->OwnsKeySignature() ? measure->GetKeySignature() : nullptr;
}

CNoteChunk* AnyNote(std::mt19937& random, const std::vector<CStemChunk*>& chords) {
    const CStemChunk* chord = chords[static_cast<std::size_t>(Pick(random, static_cast<int>(chords.size())))];
    return chord->GetNotes()[static_cast<std::size_t>(Pick(random, static_cast<int>(chord->GetNotes().size())))];
}

std::vector<TUndoAction> ChordActions(const TChordFixture& fixture) {
    const std::vector<CStemChunk*>& chords = fixture.chords;
    CTimeSignatureChunk* time = fixture.time;
    using R = std::mt19937;
    using Rec = COperationRecorder;
    const std::uint8_t accidentals[] = {0, 0x08, 0x20, 0x30, 0x80, 0xC0, 0x84};
    return {
        {"accidental",
         [&chords, accidentals](R& r, Rec& rec, CScore&) {
             return AnyNote(r, chords)->SetAccidentalWithUndo(&rec, accidentals[Pick(r, 7)]);
         }},
        {"pitch",
         [&chords](R& r, Rec& rec, CScore&) {
             return AnyNote(r, chords)->SetPitchWithUndo(&rec, kC4 + Pick(r, 12), Pick(r, 2) == 1);
         }},
        {"velocity",
         [&chords](R& r, Rec& rec, CScore&) { return AnyNote(r, chords)->SetRawVelocityWithUndo(&rec, Pick(r, 128)); }},
        {"head kind",
         [&chords](R& r, Rec& rec, CScore&) { return AnyNote(r, chords)->SetParam4WithUndo(&rec, Pick(r, 6)); }},
        {"stem length",
         [&chords](R& r, Rec& rec, CScore&) {
             return chords[static_cast<std::size_t>(Pick(r, static_cast<int>(chords.size())))]->SetStemLengthWithUndo(
                 &rec, 256 * (Pick(r, 17) - 8));
         }},
        {"stem flipped",
         [&chords](R& r, Rec& rec, CScore&) {
             return chords[static_cast<std::size_t>(Pick(r, static_cast<int>(chords.size())))]->FlipStemWithUndo(&rec,
                                                                                                                 false);
         }},
        {"chord transposed",
         [&chords](R& r, Rec& rec, CScore&) {
             // On the own staff: the spelling of notes on a neighbouring staff follows that staff's accidentals,
             // which the edits here do not recompute.
             return chords[static_cast<std::size_t>(Pick(r, static_cast<int>(chords.size())))]->ShiftWithUndo(
                 &rec, Pick(r, 5) - 2, 0);
         }},
        {"key changed",
         [](R& r, Rec& rec, CScore& s) {
             CKeySignatureChunk* key = AnyKey(r, s);
             return key &&
                    key->SetKeyWithUndo(&rec, static_cast<std::uint8_t>(Pick(r, 8)),
                                        Pick(r, 2) == 1 ? CKeySignatureChunk::kSharps : CKeySignatureChunk::kFlats,
                                        Pick(r, 2) == 1);
         }},
        {"key hidden",
         [](R& r, Rec& rec, CScore& s) {
             CKeySignatureChunk* key = AnyKey(r, s);
             return key && key->SetHiddenWithUndo(&rec, Pick(r, 2) == 1);
         }},
        {"key inserted",
         [](R& r, Rec& rec, CScore& s) {
             return InsertKeySignature(&rec, static_cast<TObjectId>(rec.NewObjectId()), *AnyMeasure(r, s)) != nullptr;
         }},
        {"key deleted",
         [](R& r, Rec& rec, CScore& s) {
             CKeySignatureChunk* key = AnyKey(r, s);
             return key && key->Delete(&rec);
         }},
        {"time changed",
         [time](R& r, Rec& rec, CScore&) {
             const std::int32_t denominators[] = {0, 2, 4, 8};
             return time->SetSignatureWithUndo(&rec, 1 + Pick(r, 7), denominators[Pick(r, 4)], Pick(r, 2) == 1);
         }},
        {"time hidden", [time](R& r, Rec& rec, CScore&) { return time->SetHiddenWithUndo(&rec, Pick(r, 2) == 1); }},
        {"articulation",
         [&chords](R& r, Rec& rec, CScore&) {
             return chords[static_cast<std::size_t>(Pick(r, static_cast<int>(chords.size())))]
                 ->ChangeArticulationWithUndo(&rec, 1 + Pick(r, 15), Pick(r, 2) == 1);
         }},
    };
}

void RunSequence(std::uint32_t seed) {
    TChordFixture fixture;
    const TUndoRunResult result = RunUndoProperty(fixture.document, ChordActions(fixture), seed, kSteps);
    std::cout << "seed " << seed << ": " << result.edits << " edits, " << result.undos << " undos, " << result.redos
              << " redos\n";
    EXPECT_EQ(result.failure, "");
    EXPECT_GT(result.edits, kSteps / 4);
    EXPECT_GT(result.undos, kSteps / 10);
}

TEST(ChordUndoPropertyTest, FixedSeed) {
    RunSequence(kFixedSeed);
}

TEST(ChordUndoPropertyTest, SeedOfThisRun) {
    const std::uint32_t seed = UndoPropertyRunSeed();
    std::cout << "this run's seed: " << seed << " (CORV_UNDO_SEED=" << seed << " replays it)\n";
    RunSequence(seed);
}

}  // namespace
}  // namespace corv::test
