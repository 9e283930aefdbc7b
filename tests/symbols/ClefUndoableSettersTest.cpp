// Clefs inserted, changed, given string pitches and deleted, with and without undo, and the staff- and part-wide
// pass that leaves one clef per staff: the clef in force follows every change, undo restores the saved bytes,
// and random sequences of these edits undo and redo exactly.

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "model/CLongChunkEnd.h"
#include "model/CPasteAssociations.h"
#include "model/ScoreUndoFixture.h"
#include "spans/CAll8ChunkData.h"
#include "support/CUndoPropertyHarness.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CClefChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/MeasureChunkInsertion.h"

namespace corv::test {
namespace {

constexpr std::uint32_t kFixedSeed = 20261213;
constexpr int kSteps = 800;

CStaff& Staff(TScoreUndoFixture& fixture, int index) {
    return *fixture.part->GetSystemManager()->GetStaff(index);
}

CMeasure& MeasureAt(TScoreUndoFixture& fixture, int staff, int system) {
    return *Staff(fixture, staff).GetMeasure(system);
}

// The kind of the clef in force at the start of each measure of the staff, 0 where none is.
std::vector<int> KindsInForce(CStaff& staff) {
    std::vector<int> kinds;
    for (const CMeasure* measure : staff.GetMeasures()) {
        const CClefChunk* clef = measure ? measure->GetClefAt(0) : nullptr;
        kinds.push_back(clef ? clef->GetClefKind() : 0);
    }
    return kinds;
}

int ClefCount(CStaff& staff) {
    int count = 0;
    for (const CMeasure* measure : staff.GetMeasures()) {
        for (const CMeasureChunk* chunk : measure->GetChunks())
            count += chunk->GetKind() == kClefKind ? 1 : 0;
    }
    return count;
}

// A quarter note at the pitch word in a new event at the position of the measure (the chord in the first free
// slot); null when the event refused the chord.
CNoteChunk* PutQuarterNote(TScoreUndoFixture& fixture, CMeasure& measure, std::int32_t position, std::int32_t pitch) {
    auto* event = new CVerticalEventChunk(fixture.document.Next());
    event->SetPosition(position);
    event->AttachToMeasure(measure);
    auto* chord = new CStemChunk(fixture.document.Next(), CDurationChunk::kQuarter, 0);
    CNoteChunk* note = chord->AddNewNote(fixture.document.Next(), pitch);
    int slot = -1;
    if (!event->AddDurationChunk(*chord, slot)) {
        delete chord;
        return nullptr;
    }
    measure.SortChunks();
    return note;
}

TEST(ClefUndoableSettersTest, InsertChangeAndDeleteMoveTheClefInForceAndUndoGivesTheBytesBack) {
    TScoreUndoFixture fixture;
    COperationRecorder& recorder = fixture.Recorder();
    const auto before = SnapshotScore(fixture.Score());

    recorder.Begin(44164);
    CClefChunk* bass = InsertClef(&recorder, MeasureAt(fixture, 0, 1), 0, recorder.NewObjectId());
    ASSERT_NE(bass, nullptr);
    EXPECT_EQ(bass->GetClefKind(), CClefChunk::kTreble);
    EXPECT_TRUE(bass->SetClefWithUndo(&recorder, CClefChunk::kBass));
    EXPECT_TRUE(bass->SetStringPitchWithUndo(&recorder, 3, 50));
    ASSERT_TRUE(recorder.End());
    EXPECT_EQ(KindsInForce(Staff(fixture, 0)), (std::vector<int>{0, 2, 2, 2}));
    EXPECT_EQ(bass->GetStringPitches(), (std::vector<std::int32_t>{0, 0, 0, 50}));
    EXPECT_EQ(CheckScoreGrid(*fixture.part), std::vector<std::string>{});
    const auto inserted = SnapshotScore(fixture.Score());

    // A second clef later in the bar takes over from its position on; deleting the first leaves the second.
    recorder.Begin(44164);
    CClefChunk* alto = InsertClef(&recorder, MeasureAt(fixture, 0, 2), 0x2000, recorder.NewObjectId());
    ASSERT_NE(alto, nullptr);
    EXPECT_TRUE(alto->SetClefWithUndo(&recorder, CClefChunk::kAlto));
    ASSERT_TRUE(recorder.End());
    EXPECT_EQ(KindsInForce(Staff(fixture, 0)), (std::vector<int>{0, 2, 2, 4}));
    EXPECT_TRUE(bass->Delete(&recorder));
    EXPECT_EQ(KindsInForce(Staff(fixture, 0)), (std::vector<int>{0, 0, 0, 4}));

    ASSERT_TRUE(fixture.History().Undo());
    ASSERT_TRUE(fixture.History().Undo());
    EXPECT_EQ(SnapshotScore(fixture.Score()), inserted);
    EXPECT_EQ(KindsInForce(Staff(fixture, 0)), (std::vector<int>{0, 2, 2, 2}));
    ASSERT_TRUE(fixture.History().Undo());
    EXPECT_EQ(SnapshotScore(fixture.Score()), before);
    EXPECT_EQ(KindsInForce(Staff(fixture, 0)), (std::vector<int>{0, 0, 0, 0}));
}

// A clef inserted inside a bar spells the notes after it afresh, and only those, across the barline; undo gives
// every note its old spelling and sound back, and redo the new ones.
TEST(ClefUndoableSettersTest, AClefInsideABarRespellsOnlyTheNotesAfterIt) {
    TScoreUndoFixture fixture;
    COperationRecorder& recorder = fixture.Recorder();
    ASSERT_NE(InsertClef(nullptr, MeasureAt(fixture, 0, 0), 0, fixture.document.Next()), nullptr);
    constexpr std::int32_t kMiddleLine = 0x88004;
    std::vector<CNoteChunk*> notes;
    for (const auto& [system, position] : {std::pair{0, 0x1000}, {0, 0x3000}, {1, 0x2000}}) {
        CMeasure& measure = MeasureAt(fixture, 0, system);
        auto* event = new CVerticalEventChunk(fixture.document.Next());
        event->SetPosition(position);
        event->AttachToMeasure(measure);
        auto* chord = new CStemChunk(fixture.document.Next(), CDurationChunk::kQuarter, 0);
        int slot = 2;
        ASSERT_TRUE(event->AddDurationChunk(*chord, slot));
        notes.push_back(chord->AddNewNote(fixture.document.Next(), kMiddleLine, 0));
        measure.SortChunks();
    }
    Staff(fixture, 0).PropagateClefs();
    const auto keys = [&notes] {
        std::vector<std::int32_t> found;
        for (const CNoteChunk* note : notes)
            found.push_back(note->GetMidiKey(false));
        return found;
    };
    // The middle line: B4 under the treble clef, D3 under the bass clef.
    const std::vector<std::int32_t> treble{71, 71, 71};
    ASSERT_EQ(keys(), treble);
    const auto before = SnapshotScore(fixture.Score());
    recorder.Begin(44164);
    CClefChunk* bass = InsertClef(&recorder, MeasureAt(fixture, 0, 0), 0x2000, recorder.NewObjectId());
    ASSERT_NE(bass, nullptr);
    ASSERT_TRUE(bass->SetClefWithUndo(&recorder, CClefChunk::kBass));
    ASSERT_TRUE(recorder.End());
    const std::vector<std::int32_t> changed{71, 50, 50};
    EXPECT_EQ(keys(), changed);
    EXPECT_EQ(notes[0]->GetStep(), 41);
    EXPECT_EQ(notes[1]->GetStep(), 29);
    const auto after = SnapshotScore(fixture.Score());
    ASSERT_TRUE(fixture.History().Undo());
    EXPECT_EQ(keys(), treble);
    EXPECT_EQ(notes[1]->GetStep(), 41);
    EXPECT_EQ(SnapshotScore(fixture.Score()), before);
    ASSERT_TRUE(fixture.History().Redo());
    EXPECT_EQ(keys(), changed);
    EXPECT_EQ(SnapshotScore(fixture.Score()), after);
}

// A note under no clef keeps the spelling it was saved with. A clef put before it spells it afresh; undoing
// the clef gives the saved spelling back, and redo the clef's.
TEST(ClefUndoableSettersTest, UndoingAClefOverUnclefedNotesGivesTheirSavedSpellingBack) {
    TScoreUndoFixture fixture;
    COperationRecorder& recorder = fixture.Recorder();
    CMeasure& measure = MeasureAt(fixture, 1, 1);
    CNoteChunk* note = PutQuarterNote(fixture, measure, 0x3000, 0x88004);
    ASSERT_NE(note, nullptr);
    note->SetStoredSpelling(12, 1);
    ASSERT_EQ(note->GetClef(), nullptr);
    const auto before = SnapshotScore(fixture.Score());

    recorder.Begin(44164);
    ASSERT_NE(InsertClef(&recorder, measure, 0x1000, recorder.NewObjectId()), nullptr);
    ASSERT_TRUE(recorder.End());
    ASSERT_NE(note->GetClef(), nullptr);
    const std::int32_t clefStep = note->GetStep();
    EXPECT_NE(clefStep, 12);
    const auto inserted = SnapshotScore(fixture.Score());

    ASSERT_TRUE(fixture.History().Undo());
    EXPECT_EQ(note->GetStep(), 12);
    EXPECT_EQ(note->GetKeyAlteration(), 1);
    EXPECT_EQ(SnapshotScore(fixture.Score()), before);
    ASSERT_TRUE(fixture.History().Redo());
    EXPECT_EQ(note->GetStep(), clefStep);
    EXPECT_EQ(SnapshotScore(fixture.Score()), inserted);
    ASSERT_TRUE(fixture.History().Undo());
    EXPECT_EQ(SnapshotScore(fixture.Score()), before);
}

// A note under an octave line, with a treble clef in force, whose saved spelling is an octave below the one the
// clef gives (a file can hold such a note: spelling is not worked out again while the clef stays). A bass clef
// inserted in front of it re-spells it; undo gives back the spelling the file saved, not a fresh one from the
// treble clef, and the saved bytes; redo the inserted ones.
TEST(ClefUndoableSettersTest, UndoingAClefBeforeANoteUnderAnOctaveLineGivesItsSavedSpellingBack) {
    TScoreUndoFixture fixture;
    COperationRecorder& recorder = fixture.Recorder();
    ASSERT_NE(InsertClef(nullptr, MeasureAt(fixture, 1, 0), 0, fixture.document.Next()), nullptr);
    CMeasure& measure = MeasureAt(fixture, 1, 1);
    CNoteChunk* note = PutQuarterNote(fixture, measure, 0x3000, 0x88004);
    ASSERT_NE(note, nullptr);
    Staff(fixture, 1).PropagateClefs();
    ASSERT_NE(note->GetClef(), nullptr);
    const std::int32_t trebleStep = note->GetStep();
    const std::int32_t savedStep = trebleStep - 7;
    const std::int32_t savedAlteration = note->GetKeyAlteration();

    auto* line = new CAll8ChunkData(fixture.document.Next());
    line->SetSubtype(CAll8ChunkData::kOttavaAlta);
    line->SetStaff(&Staff(fixture, 1));
    for (const auto& [kind, position] : {std::pair{kOctaveLineStartKind, 0x1000}, {kOctaveLineEndKind, 0x6000}}) {
        auto* anchor = new CLongChunkEnd(kind, fixture.document.Next());
        anchor->SetPosition(position);
        anchor->AttachToMeasure(measure);
        line->AttachAnchor(*anchor);
    }
    measure.SortChunks();
    line->RebuildPieces();
    ASSERT_EQ(dynamic_cast<CStemChunk&>(*note->GetStem()).GetOctaveShift(), 1);
    note->SetStoredSpelling(savedStep, savedAlteration);
    const auto before = SnapshotScore(fixture.Score());

    recorder.Begin(44164);
    CClefChunk* bass = InsertClef(&recorder, measure, 0x2000, recorder.NewObjectId());
    ASSERT_NE(bass, nullptr);
    EXPECT_TRUE(bass->SetClefWithUndo(&recorder, CClefChunk::kBass));
    ASSERT_TRUE(recorder.End());
    ASSERT_EQ(note->GetClef(), bass);
    const std::int32_t bassStep = note->GetStep();
    EXPECT_NE(bassStep, savedStep);
    EXPECT_NE(bassStep, trebleStep);
    const auto inserted = SnapshotScore(fixture.Score());

    ASSERT_TRUE(fixture.History().Undo());
    EXPECT_EQ(note->GetStep(), savedStep);
    EXPECT_EQ(note->GetKeyAlteration(), savedAlteration);
    EXPECT_EQ(SnapshotScore(fixture.Score()), before);
    ASSERT_TRUE(fixture.History().Redo());
    EXPECT_EQ(note->GetStep(), bassStep);
    EXPECT_EQ(SnapshotScore(fixture.Score()), inserted);
    ASSERT_TRUE(fixture.History().Undo());
    EXPECT_EQ(SnapshotScore(fixture.Score()), before);
    EXPECT_EQ(CheckScoreGrid(*fixture.part), std::vector<std::string>{});
}

// A note may keep a spelling no clef gives it (a pasted note's, kept until the next pitch pass). Whatever
// re-spells it under another clef, its undo gives that spelling back: a clef pasted from elsewhere before it,
// and a change of the clef's kind. Before, both left the spelling the other clef gave, and the saved bytes
// differed after undo.
TEST(ClefUndoableSettersTest, UndoGivesAStoredSpellingBackWhateverRespelledIt) {
    const struct {
        const char* name;
        bool (*edit)(COperationRecorder& recorder, CMeasure& measure, CClefChunk& clef);
    } cases[] = {
        {"a clef pasted before the note",
         [](COperationRecorder& recorder, CMeasure& measure, CClefChunk&) {
             CClefChunk source(9999);
             source.SetClefKind(CClefChunk::kBass);
             CPasteAssociations associations;
             return source.Paste(measure, &recorder, associations, 0x1000) != nullptr;
         }},
        {"the clef's kind changed",
         [](COperationRecorder& recorder, CMeasure&, CClefChunk& clef) {
             return clef.SetClefWithUndo(&recorder, CClefChunk::kBass);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture fixture;
        COperationRecorder& recorder = fixture.Recorder();
        CMeasure& measure = MeasureAt(fixture, 0, 0);
        CClefChunk* treble = InsertClef(nullptr, measure, 0, fixture.document.Next());
        ASSERT_NE(treble, nullptr);
        CNoteChunk* note = PutQuarterNote(fixture, measure, 0x3000, 0x88004);
        ASSERT_NE(note, nullptr);
        note->SetStoredSpelling(12, 1);
        const auto before = SnapshotScore(fixture.Score());

        recorder.Begin(44164);
        ASSERT_TRUE(c.edit(recorder, measure, *treble));
        ASSERT_TRUE(recorder.End());
        EXPECT_EQ(note->GetStep(), 29);  // the middle line under the bass clef
        const auto after = SnapshotScore(fixture.Score());

        ASSERT_TRUE(fixture.History().Undo());
        EXPECT_EQ(note->GetStep(), 12);
        EXPECT_EQ(note->GetKeyAlteration(), 1);
        EXPECT_EQ(SnapshotScore(fixture.Score()), before);
        ASSERT_TRUE(fixture.History().Redo());
        EXPECT_EQ(SnapshotScore(fixture.Score()), after);
        ASSERT_TRUE(fixture.History().Undo());
        EXPECT_EQ(SnapshotScore(fixture.Score()), before);
    }
}

TEST(ClefUndoableSettersTest, RefusedInsertionsChangeNothing) {
    TScoreUndoFixture fixture;
    COperationRecorder& recorder = fixture.Recorder();
    CMeasure& measure = MeasureAt(fixture, 1, 0);
    const TObjectId taken = measure.GetChunks().front()->GetId();
    const auto before = SnapshotScore(fixture.Score());
    recorder.Begin(44164);
    EXPECT_EQ(InsertClef(&recorder, measure, 0, taken), nullptr);
    recorder.End();
    recorder.Begin(44164);
    EXPECT_EQ(InsertClef(&recorder, measure, 0, 0), nullptr);
    recorder.End();
    EXPECT_EQ(SnapshotScore(fixture.Score()), before);
    EXPECT_FALSE(fixture.History().CanUndo());
}

TEST(ClefUndoableSettersTest, UnifyingLeavesOneClefPerStaffOfTheFirstShownMeasure) {
    const struct {
        const char* name;
        bool hideFirst;
        std::vector<std::pair<int, int>> clefs;  // (system, kind) at position 0 of staff 0, plus one mid-bar alto
        int expected;
    } cases[] = {
        {"no clef: treble", false, {}, CClefChunk::kTreble},
        {"the first measure's clef", false, {{0, CClefChunk::kBass}, {2, CClefChunk::kTenor}}, CClefChunk::kBass},
        {"a hidden first measure gives way to the next",
         true,
         {{0, CClefChunk::kBass}, {1, CClefChunk::kTenor}},
         CClefChunk::kTenor},
        {"a shown measure without a start clef: treble",
         true,
         {{0, CClefChunk::kBass}, {2, CClefChunk::kTenor}},
         CClefChunk::kTreble},
    };
    for (const bool history : {true, false}) {
        for (const auto& c : cases) {
            TScoreUndoFixture fixture;
            CStaff& staff = Staff(fixture, 0);
            for (const auto& [system, kind] : c.clefs)
                InsertClef(nullptr, *staff.GetMeasure(system), 0, fixture.document.Next())->SetClefKind(kind);
            InsertClef(nullptr, *staff.GetMeasure(3), 0x3000, fixture.document.Next())->SetClefKind(CClefChunk::kAlto);
            staff.GetMeasure(0)->SetShown(!c.hideFirst);
            const auto before = SnapshotScore(fixture.Score());

            COperationRecorder direct(nullptr, nullptr, &fixture.document.m_counter);
            COperationRecorder& recorder = history ? fixture.Recorder() : direct;
            recorder.Begin(44164);
            EXPECT_TRUE(fixture.part->UnifyClefs(&recorder)) << c.name;
            recorder.End();
            EXPECT_EQ(ClefCount(staff), 1) << c.name;
            EXPECT_EQ(ClefCount(Staff(fixture, 1)), 1) << c.name;
            EXPECT_EQ(KindsInForce(staff), std::vector<int>(4, c.expected)) << c.name;
            EXPECT_EQ(KindsInForce(Staff(fixture, 2)), std::vector<int>(4, CClefChunk::kTreble)) << c.name;
            EXPECT_EQ(CheckScoreGrid(*fixture.part), std::vector<std::string>{}) << c.name;
            if (history) {
                ASSERT_TRUE(fixture.History().Undo());
                EXPECT_EQ(SnapshotScore(fixture.Score()), before) << c.name;
            }
        }
    }
}

using R = std::mt19937;
using Rec = COperationRecorder;

int Pick(R& random, int count) {
    return std::uniform_int_distribution<int>(0, count - 1)(random);
}

CMeasure& AnyMeasure(R& random, CScore& score) {
    CSystemManager& manager = *dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject()).GetSystemManager();
    return *manager.GetSystem(Pick(random, manager.GetSystemCount()))
                ->GetMeasure(Pick(random, manager.GetStaffCount()));
}

CClefChunk* AnyClef(R& random, CScore& score) {
    std::vector<CClefChunk*> found;
    CSystemManager& manager = *dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject()).GetSystemManager();
    for (CSystem* system : manager.GetSystems()) {
        for (CMeasure* measure : system->GetMeasures()) {
            for (CMeasureChunk* chunk : measure->GetChunks()) {
                if (auto* clef = dynamic_cast<CClefChunk*>(chunk))
                    found.push_back(clef);
            }
        }
    }
    return found.empty() ? nullptr : found[static_cast<std::size_t>(Pick(random, static_cast<int>(found.size())))];
}

std::vector<TUndoAction> ClefActions() {
    return {
        {"clef inserted",
         [](R& r, Rec& rec, CScore& s) {
             return InsertClef(&rec, AnyMeasure(r, s), Pick(r, 2) ? 0 : 0x800 * Pick(r, 16), rec.NewObjectId()) !=
                    nullptr;
         }},
        {"clef kind",
         [](R& r, Rec& rec, CScore& s) {
             CClefChunk* clef = AnyClef(r, s);
             return clef && clef->SetClefWithUndo(&rec, 1 + Pick(r, 11));
         }},
        {"string pitch",
         [](R& r, Rec& rec, CScore& s) {
             CClefChunk* clef = AnyClef(r, s);
             return clef && clef->SetStringPitchWithUndo(&rec, Pick(r, 8), 30 + Pick(r, 40));
         }},
        {"clef hidden",
         [](R& r, Rec& rec, CScore& s) {
             CClefChunk* clef = AnyClef(r, s);
             return clef && clef->SetHiddenWithUndo(&rec, Pick(r, 2) == 1);
         }},
        {"clef deleted",
         [](R& r, Rec& rec, CScore& s) {
             CClefChunk* clef = AnyClef(r, s);
             return clef && clef->Delete(&rec);
         }},
        {"staff clefs unified",
         [](R& r, Rec& rec, CScore& s) {
             CStaff* staff = AnyMeasure(r, s).GetStaff();
             return staff && staff->UnifyClefsWithUndo(&rec);
         }},
        {"part clefs unified",
         [](R&, Rec& rec, CScore& s) { return dynamic_cast<CPart&>(s.GetPart(0)->GetPartObject()).UnifyClefs(&rec); }},
    };
}

void RunSequence(std::uint32_t seed) {
    TScoreUndoFixture fixture;
    const TUndoRunResult result = RunUndoProperty(fixture.document, ClefActions(), seed, kSteps);
    PrintUndoRun(seed, result);
    EXPECT_EQ(result.failure, "");
    EXPECT_GT(result.edits, kSteps / 4);
}

TEST(ClefUndoPropertyTest, FixedSeed) {
    RunSequence(kFixedSeed);
}

TEST(ClefUndoPropertyTest, SeedOfThisRun) {
    const std::uint32_t seed = UndoPropertyRunSeed();
    std::cout << "this run's seed: " << seed << " (CORV_UNDO_SEED=" << seed << " replays it)\n";
    RunSequence(seed);
}

}  // namespace
}  // namespace corv::test
