// The transposition pass: the interval and key tables, the spelling of single positions, and whole runs over
// laid-out scores through the editor's recorder (pitches heard, spellings, key signatures, ties, stems, undo).

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "base/CDizWriteStream.h"
#include "base/CMultiOperation.h"
#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "editor/CTransposeJob.h"
#include "editor/EditorScore.h"
#include "layout/CHitList.h"
#include "model/CLongChunkData.h"
#include "model/CMeasure.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "spans/CSlurChunkData.h"
#include "symbols/CClefChunk.h"
#include "symbols/CGuitarChordChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "symbols/MeasureChunkInsertion.h"
#include "symbols/PitchWord.h"

namespace corv::test {
namespace {

std::vector<std::uint8_t> SavedBytes(CScore& score) {
    CDizWriteStream out;
    score.Save(out, false);
    return {out.Bytes().begin(), out.Bytes().end()};
}

// What a reader of the score sees of each note, in score order: pitch word, written accidental, sounding key.
using TNoteView = std::tuple<std::int32_t, int, int>;

std::vector<TNoteView> Notes(CEditorScore& s, int staff = 0) {
    std::vector<TNoteView> notes;
    for (const CMeasure* measure : s.builder.Staff(staff).GetMeasures()) {
        for (CMeasureChunk* chunk : measure->GetChunks())
            if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
                for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot)
                    if (auto* chord = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(slot)))
                        for (CNoteChunk* note : chord->GetNotes())
                            notes.emplace_back(note->GetPitch(), note->GetAccidental(), note->GetMidiKey(false));
    }
    return notes;
}

struct TRun {
    int type = CTransposeJob::kPitch;
    int amount = 0;
    int direction = CTransposeJob::kUp;
    int initialKey = 0;
    int strategy = CTransposeJob::kLinkAccidentalsToKey;
    bool adjustStems = true;
    bool moveRests = false;
    int first = -1;
    int last = -1;
};

// What the Transpose command does once its dialog closed with OK: one undo group around the job.
bool Transpose(CEditorScore& s, const TRun& run, bool* failed = nullptr) {
    CHitList* selection = s.Editor().SelectForTranspose(run.first, run.last, -1);
    if (selection == nullptr)
        return false;
    COperationRecorder& recorder = s.Document().m_recorder;
    recorder.Begin(44184);
    CTransposeJob job(s.Editor(), *selection, run.initialKey,
                      run.type == CTransposeJob::kKey ? run.initialKey + run.amount : run.initialKey, -1,
                      run.adjustStems, true, run.type, run.strategy, CClefChunk::kTreble, run.moveRests);
    job.SetRecorder(&recorder, run.amount, run.direction, false);
    const bool result = job.Run();
    recorder.End();
    s.Editor().ClearSelection(true);
    if (failed != nullptr)
        *failed = job.HasFailed();
    return result;
}

CNoteChunk& AddNote(CScoreBuilder& b, int bar, std::int32_t position, std::int32_t pitch, std::uint8_t accidental = 0) {
    CNoteChunk* note = b.Chord(0, bar, position, CDurationChunk::kQuarter, {pitch}).GetLowestNote();
    note->SetAccidental(accidental);
    return *note;
}

TEST(CTransposeJobTest, IntervalTable) {
    struct TCase {
        const char* what;
        int type;
        int sourceKey;
        int targetKey;
        int direction;
        int amount;
        int semitones;
        int steps;
    };
    const TCase cases[] = {
        {"C to G up", CTransposeJob::kKey, 0, 1, 1, 1, 7, 4},
        {"C to G closest", CTransposeJob::kKey, 0, 1, 2, 1, -5, -3},
        {"C to G down", CTransposeJob::kKey, 0, 1, -1, 1, -5, -3},
        {"C to C sharp up", CTransposeJob::kKey, 0, 7, 1, 7, 13, 7},
        {"C to C sharp closest", CTransposeJob::kKey, 0, 7, 2, 7, 1, 0},
        {"C to D up", CTransposeJob::kKey, 0, 2, 1, 2, 2, 1},
        {"D to C down", CTransposeJob::kKey, 2, 0, -1, -2, -2, -1},
        {"C to F closest", CTransposeJob::kKey, 0, -1, 2, -1, 5, 3},
        {"key change, notes kept", CTransposeJob::kKey, 0, 1, 0, 1, 0, 0},
        {"same key up an octave", CTransposeJob::kKey, 3, 3, 1, 0, 12, 7},
        {"same key down an octave", CTransposeJob::kKey, 3, 3, -1, 0, -12, -7},
        {"1 semitone", CTransposeJob::kPitch, 0, 0, 1, 1, 1, 0},
        {"2 semitones", CTransposeJob::kPitch, 0, 0, 1, 2, 2, 1},
        {"3 semitones", CTransposeJob::kPitch, 0, 0, 1, 3, 3, 2},
        {"5 semitones", CTransposeJob::kPitch, 0, 0, 1, 5, 5, 3},
        {"6 semitones", CTransposeJob::kPitch, 0, 0, 1, 6, 6, 3},
        {"8 semitones", CTransposeJob::kPitch, 0, 0, 1, 8, 8, 5},
        {"12 semitones", CTransposeJob::kPitch, 0, 0, 1, 12, 12, 7},
        {"-3 semitones", CTransposeJob::kPitch, 0, 0, -1, -3, -3, -2},
        {"0 semitones", CTransposeJob::kPitch, 0, 0, 1, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        CTransposeKeyState source;
        CTransposeKeyState target;
        source.type = target.type = c.type;
        source.sourceKey = target.sourceKey = c.sourceKey;
        source.targetKey = target.targetKey = c.targetKey;
        target.ComputeInterval(source, c.direction, c.amount);
        EXPECT_EQ(target.semitones, c.semitones) << c.what;
        EXPECT_EQ(target.steps, c.steps) << c.what;
    }

    // A clef change keeps the sound: treble to bass moves the notes twelve steps up the staff.
    CTransposeKeyState source;
    CTransposeKeyState target;
    source.type = target.type = CTransposeJob::kClef;
    source.clef = CClefChunk::kTreble;
    target.clef = CClefChunk::kBass;
    target.ComputeInterval(source, 0, 0);
    EXPECT_EQ(target.steps, 12);
    EXPECT_EQ(target.semitones, -20);
    source.BuildAccidentals(0);
    target.BuildAccidentals(0);
    const int bottomLine = 128;
    EXPECT_EQ(target.PitchAt(bottomLine + target.steps), source.PitchAt(bottomLine) + target.semitones);
}

TEST(CTransposeJobTest, KeyFoldingTable) {
    const std::pair<int, int> folds[] = {{8, -4}, {-8, 4}, {12, 0}, {7, 7}, {-7, -7}, {0, 0}, {9, -3}, {-12, 0}};
    for (const auto& [key, folded] : folds)
        EXPECT_EQ(transpose::FoldKey(key), folded) << key;
    EXPECT_EQ(transpose::NormalizeKey(8), -4);
    EXPECT_EQ(transpose::NormalizeKey(3), 3);
    EXPECT_EQ(transpose::NormalizeKey(-3), -3);
    for (int alteration = -2; alteration <= 2; ++alteration)
        EXPECT_EQ(transpose::AlterationOfCode(transpose::AccidentalCode(alteration)), alteration);
    EXPECT_EQ(transpose::AlterationOfCode(7), 0);
}

TEST(CTransposeJobTest, SpellingOfSinglePositions) {
    // Treble clef, C major, three semitones up: E (bottom line) becomes G two steps higher.
    CTransposeKeyState source;
    CTransposeKeyState target;
    source.type = target.type = CTransposeJob::kPitch;
    target.ComputeInterval(source, 1, 3);
    source.BuildAccidentals(0);
    target.BuildAccidentals(0);
    auto mapped = target.MapPosition(0, 128, source, CTransposeJob::kKeepLineSpace);
    EXPECT_EQ(mapped.position, 130);
    EXPECT_EQ(mapped.accidental, 0);
    // Six semitones: F (129) goes three steps up to B natural; C (126) to F sharp.
    target.ComputeInterval(source, 1, 6);
    mapped = target.MapPosition(0, 129, source, CTransposeJob::kKeepLineSpace);
    EXPECT_EQ(mapped.position, 132);
    EXPECT_EQ(mapped.accidental, 0);
    mapped = target.MapPosition(0, 126, source, CTransposeJob::kKeepLineSpace);
    EXPECT_EQ(mapped.position, 129);
    EXPECT_EQ(mapped.accidental, 128);
    // The sharp now holds for that F for the rest of the measure.
    mapped = target.MapPosition(0, 126, source, CTransposeJob::kKeepLineSpace);
    EXPECT_EQ(mapped.position, 129);
    EXPECT_EQ(mapped.accidental, 0);
    EXPECT_FALSE(target.failure);

    // A note far off the staff, beyond what the tables cover, keeps its place and the failure is reported.
    target.ComputeInterval(source, 1, 12);
    const int farAbove = 91 + 68;
    mapped = target.MapPosition(128, farAbove, source, CTransposeJob::kKeepLineSpace);
    EXPECT_EQ(mapped.position, farAbove);
    EXPECT_EQ(mapped.accidental, 128);
    EXPECT_TRUE(target.failure);
    // Far below as well: no table read before step 0.
    CTransposeKeyState low;
    low.type = CTransposeJob::kPitch;
    low.ComputeInterval(source, -1, -12);
    mapped = low.MapPosition(0, 0, source, CTransposeJob::kKeepLineSpace);
    EXPECT_EQ(mapped.position, 0);
}

TEST(CTransposeJobTest, UpAMajorSecondSoundsTwoHigherAndUndoesToTheSameBytes) {
    CEditorScore s(1, 1, 3, 0, [](CScoreBuilder& b) {
        AddNote(b, 0, 0, kC4);
        AddNote(b, 0, 0x2000, kF4, 128);  // F sharp
        AddNote(b, 0, 0x4000, kB4, 32);   // B flat
        AddNote(b, 0, 0x6000, kB4);       // still B flat
        AddNote(b, 1, 0, kE4);
        b.Chord(0, 1, 0x4000, CDurationChunk::kQuarter, {kC4, kE4, kG4});
        AddNote(b, 2, 0, kD5);
    });
    const std::vector<std::uint8_t> before = SavedBytes(s.Score());
    const std::vector<TNoteView> notesBefore = Notes(s);
    COperationHistory& history = s.Document().m_history;
    const int undoBefore = history.GetUndoCount();

    TRun run;
    run.amount = 2;
    ASSERT_TRUE(Transpose(s, run));

    const std::vector<TNoteView> notesAfter = Notes(s);
    ASSERT_EQ(notesAfter.size(), notesBefore.size());
    for (std::size_t i = 0; i < notesAfter.size(); ++i)
        EXPECT_EQ(std::get<2>(notesAfter[i]), std::get<2>(notesBefore[i]) + 2) << "note " << i;
    // Spelt a step higher: F sharp becomes G sharp, B flat C, and the second B flat a C without accidental.
    EXPECT_EQ(std::get<0>(notesAfter[1]), kG4);
    EXPECT_EQ(std::get<1>(notesAfter[1]), 128);
    EXPECT_EQ(std::get<0>(notesAfter[2]), kC5);
    EXPECT_EQ(std::get<0>(notesAfter[3]), kC5);
    EXPECT_EQ(std::get<1>(notesAfter[3]), 0);

    ASSERT_EQ(history.GetUndoCount(), undoBefore + 1);
    EXPECT_EQ(history.GetCurrent()->GetUndoNameId(), 44184);
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(SavedBytes(s.Score()), before);
}

TEST(CTransposeJobTest, KeyChangeThereAndBackGivesTheSameSpellings) {
    CEditorScore s(1, 1, 2, 0, [](CScoreBuilder& b) {
        AddNote(b, 0, 0, kC4);
        AddNote(b, 0, 0x2000, kF4, 128);
        AddNote(b, 0, 0x4000, kB4, 32);
        AddNote(b, 1, 0, kE4, 32);
        AddNote(b, 1, 0x2000, kA4);
    });
    const std::vector<TNoteView> original = Notes(s);

    TRun up;
    up.type = CTransposeJob::kKey;
    up.amount = 2;
    up.direction = CTransposeJob::kUp;
    ASSERT_TRUE(Transpose(s, up));
    for (int bar = 0; bar < 2; ++bar) {
        EXPECT_EQ(transpose::KeyOfMeasure(s.builder.Bar(0, bar)), 2) << bar;
    }
    const std::vector<TNoteView> inD = Notes(s);
    for (std::size_t i = 0; i < inD.size(); ++i)
        EXPECT_EQ(std::get<2>(inD[i]), std::get<2>(original[i]) + 2) << i;
    // F sharp becomes G sharp; C in D major is D, no accidental.
    EXPECT_EQ(std::get<1>(inD[0]), 0);
    EXPECT_EQ(std::get<0>(inD[1]), kG4);
    EXPECT_EQ(std::get<1>(inD[1]), 128);

    TRun down;
    down.type = CTransposeJob::kKey;
    down.initialKey = 2;
    down.amount = -2;
    down.direction = CTransposeJob::kDown;
    ASSERT_TRUE(Transpose(s, down));
    EXPECT_EQ(transpose::KeyOfMeasure(s.builder.Bar(0, 0)), 0);
    EXPECT_EQ(Notes(s), original);
}

TEST(CTransposeJobTest, KeyChangeWithoutMovingKeepsEveryPitch) {
    CEditorScore s(1, 1, 1, 0, [](CScoreBuilder& b) {
        AddNote(b, 0, 0, kF4);
        AddNote(b, 0, 0x2000, kF4);
        AddNote(b, 0, 0x4000, kC5, 128);
    });
    const std::vector<TNoteView> original = Notes(s);
    TRun run;
    run.type = CTransposeJob::kKey;
    run.amount = 1;
    run.direction = CTransposeJob::kStay;
    ASSERT_TRUE(Transpose(s, run));
    EXPECT_EQ(transpose::KeyOfMeasure(s.builder.Bar(0, 0)), 1);
    const std::vector<TNoteView> after = Notes(s);
    ASSERT_EQ(after.size(), original.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(std::get<0>(after[i]), std::get<0>(original[i])) << i;
        EXPECT_EQ(std::get<2>(after[i]), std::get<2>(original[i])) << i;
    }
    // The first F needs a natural in G major; it holds for the second.
    EXPECT_EQ(std::get<1>(after[0]), 8);
    EXPECT_EQ(std::get<1>(after[1]), 0);
}

TEST(CTransposeJobTest, KeySignaturesFoldPastSevenAccidentals) {
    CEditorScore s(1, 1, 1, 0, [](CScoreBuilder& b) {
        b.Key(0, 0, 6, 0x80);
        AddNote(b, 0, 0, kF4);
    });
    const int keyBefore = std::get<2>(Notes(s)[0]);
    TRun run;
    run.type = CTransposeJob::kKey;
    run.initialKey = 6;
    run.amount = 2;  // 8 sharps
    run.direction = CTransposeJob::kUp;
    ASSERT_TRUE(Transpose(s, run));
    EXPECT_EQ(transpose::KeyOfMeasure(s.builder.Bar(0, 0)), -4);
    EXPECT_EQ(std::get<2>(Notes(s)[0]), keyBefore + 2);
}

TEST(CTransposeJobTest, TieIntoAnUntransposedBarFollowsItsFirstNote) {
    CEditorScore s(1, 1, 2, 0, [](CScoreBuilder& b) {
        CNoteChunk& from = AddNote(b, 0, 0x6000, kG4);
        CNoteChunk& to = AddNote(b, 1, 0, kG4, 8);
        b.Tie(from, to);
    });
    TRun run;
    run.amount = 1;  // G to G sharp, on the same step
    run.first = 0;
    run.last = 0;
    ASSERT_TRUE(Transpose(s, run));
    const std::vector<TNoteView> after = Notes(s);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(std::get<0>(after[1]), std::get<0>(after[0]));
    EXPECT_EQ(std::get<1>(after[1]), 0) << "the end note's accidental is cleared";

    TRun third;
    third.amount = 3;  // G to B flat: the step changes, the tie is repaired onto it
    third.first = 0;
    third.last = 0;
    ASSERT_TRUE(Transpose(s, third));
    const std::vector<TNoteView> moved = Notes(s);
    EXPECT_EQ(std::get<0>(moved[1]), std::get<0>(moved[0]));
    EXPECT_NE(s.builder.Bar(0, 1).GetChunks().size(), 0u);
}

// Ties curve below low notes and above high ones: every tie of a chain follows its notes to their new place,
// and one Undo gives the bytes of before.
TEST(CTransposeJobTest, TiesOfAChainCurveToTheSideOfTheirNewPlace) {
    CNoteChunk* first = nullptr;
    CNoteChunk* second = nullptr;
    CEditorScore s(1, 1, 2, 0, [&](CScoreBuilder& b) {
        first = &AddNote(b, 0, 0x4000, kC4);
        second = &AddNote(b, 0, 0x6000, kC4);
        CNoteChunk& third = AddNote(b, 1, 0, kC4);
        b.Tie(*first, *second);
        b.Tie(*second, third);
    });
    const auto sides = [&] {
        return std::vector<std::int32_t>{first->GetTie(1)->GetProperty(1), second->GetTie(1)->GetProperty(1)};
    };
    const struct {
        int semitones;
        std::int32_t below;
    } steps[] = {{12, 0}, {-12, 1}, {-12, 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.semitones);
        const std::vector<std::uint8_t> before = SavedBytes(s.Score());
        TRun run;
        run.amount = step.semitones;
        run.direction = step.semitones > 0 ? CTransposeJob::kUp : CTransposeJob::kDown;
        ASSERT_TRUE(Transpose(s, run));
        EXPECT_EQ(sides(), (std::vector<std::int32_t>{step.below, step.below}));
        ASSERT_TRUE(s.Document().m_history.Undo());
        EXPECT_EQ(SavedBytes(s.Score()), before);
        ASSERT_TRUE(s.Document().m_history.Redo());
    }
}

// A slur's ends move with the notes of the bar that holds each anchor: a slur within the range moves whole, one
// that leaves it keeps the height of its end outside.
TEST(CTransposeJobTest, SlurEndsFollowTheNotesOfTheirBars) {
    CSlurChunkData* inside = nullptr;
    CSlurChunkData* leaving = nullptr;
    CEditorScore s(1, 1, 2, 0, [&](CScoreBuilder& b) {
        CStemChunk& first = b.Chord(0, 0, 0, CDurationChunk::kQuarter, {kC4});
        CStemChunk& second = b.Chord(0, 0, 0x2000, CDurationChunk::kQuarter, {kE4});
        CStemChunk& third = b.Chord(0, 0, 0x6000, CDurationChunk::kQuarter, {kG4});
        CStemChunk& fourth = b.Chord(0, 1, 0x2000, CDurationChunk::kQuarter, {kG4});
        inside = dynamic_cast<CSlurChunkData*>(&b.Slur(0, first, second));
        leaving = dynamic_cast<CSlurChunkData*>(&b.Slur(0, third, fourth));
    });
    ASSERT_TRUE(inside != nullptr && leaving != nullptr);
    const std::vector<std::uint8_t> before = SavedBytes(s.Score());
    const std::int32_t insideStart = inside->GetEndHeight(true);
    const std::int32_t insideEnd = inside->GetEndHeight(false);
    const std::int32_t leavingStart = leaving->GetEndHeight(true);
    const std::int32_t leavingEnd = leaving->GetEndHeight(false);
    TRun run;
    run.amount = 7;  // a fifth up: four steps, 256 height units each
    run.first = 0;
    run.last = 0;
    ASSERT_TRUE(Transpose(s, run));
    EXPECT_EQ(inside->GetEndHeight(true), insideStart + 4 * 256);
    EXPECT_EQ(inside->GetEndHeight(false), insideEnd + 4 * 256);
    EXPECT_EQ(leaving->GetEndHeight(true), leavingStart + 4 * 256);
    EXPECT_EQ(leaving->GetEndHeight(false), leavingEnd) << "its end lies in a bar outside the range";
    ASSERT_TRUE(s.Document().m_history.Undo());
    EXPECT_EQ(SavedBytes(s.Score()), before);
}

// A note of a treble chord written on the bass staff below is spelt in the bass clef: B2 up a major second is
// C sharp 3, not the A that its place would be in the treble clef. A clef change keeps its sound.
TEST(CTransposeJobTest, ANoteOnTheStaffBelowIsSpeltWithThatStaffsClef) {
    CNoteChunk* crossing = nullptr;
    CEditorScore s(1, 2, 1, 0, [&](CScoreBuilder& b) {
        for (CMeasureChunk* chunk : b.Bar(1, 0).GetChunks())
            if (auto* clef = dynamic_cast<CClefChunk*>(chunk))
                clef->SetClefKind(CClefChunk::kBass);
        b.Staff(1).PropagateClefs();
        const std::int32_t b2 = pitchword::kStaffBelow | (pitchword::kBottomLine + 2);
        crossing = b.Chord(0, 0, 0, CDurationChunk::kQuarter, {b2}).GetLowestNote();
    });
    ASSERT_NE(crossing, nullptr);
    const int keyBefore = crossing->GetMidiKey(false);
    ASSERT_EQ(keyBefore, 47) << "B2 on the bass staff";

    TRun clef;
    clef.type = CTransposeJob::kClef;
    clef.amount = CClefChunk::kAlto;
    clef.direction = 0;
    ASSERT_TRUE(Transpose(s, clef));
    EXPECT_EQ(crossing->GetMidiKey(false), keyBefore);
    ASSERT_TRUE(s.Document().m_history.Undo());

    TRun second;
    second.amount = 2;
    ASSERT_TRUE(Transpose(s, second));
    EXPECT_EQ(crossing->GetPitch(), pitchword::kStaffBelow | (pitchword::kBottomLine + 3));
    EXPECT_EQ(crossing->GetAccidental(), 128) << "C sharp";
    EXPECT_EQ(crossing->GetMidiKey(false), keyBefore + 2);
}

TEST(CTransposeJobTest, StemsFollowOnlyInOneVoiceMeasures) {
    std::vector<CStemChunk*> chords;
    CEditorScore s(1, 1, 2, 0, [&](CScoreBuilder& b) {
        // Bar 0: one voice, stem up on E4. Bar 1: two voices on one beat, stems up and down.
        CStemChunk& single = b.Chord(0, 0, 0, CDurationChunk::kQuarter, {kE4});
        CStemChunk& upper = b.Chord(0, 1, 0, CDurationChunk::kQuarter, {kE4});
        CStemChunk& lower = b.Chord(0, 1, 0, CDurationChunk::kQuarter, {kC4});
        single.SetStemLength(CStemChunk::kDefaultStemLength);
        upper.SetStemLength(CStemChunk::kDefaultStemLength);
        lower.SetStemLength(-CStemChunk::kDefaultStemLength);
        chords = {&single, &upper, &lower};
    });
    ASSERT_GT(chords[0]->GetRecordedStemLength(), 0);
    const std::int32_t upperBefore = chords[1]->GetRecordedStemLength();
    const std::int32_t lowerBefore = chords[2]->GetRecordedStemLength();
    TRun run;
    run.amount = 12;  // an octave up: E5 lies above the middle line
    ASSERT_TRUE(Transpose(s, run));
    EXPECT_LT(chords[0]->GetRecordedStemLength(), 0) << "one voice: the stem turns down";
    EXPECT_EQ(chords[1]->GetRecordedStemLength(), upperBefore) << "two voices keep their stems";
    EXPECT_EQ(chords[2]->GetRecordedStemLength(), lowerBefore);
}

TEST(CTransposeJobTest, JobWithoutRecorderChangesNothing) {
    CEditorScore s(1, 1, 2, 1);
    const std::vector<std::uint8_t> before = SavedBytes(s.Score());
    CHitList* selection = s.Editor().SelectForTranspose(-1, -1, -1);
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->Measures().size(), 2u);
    CTransposeJob job(s.Editor(), *selection, 0, 0, -1, true, true, CTransposeJob::kPitch,
                      CTransposeJob::kKeepLineSpace, 1, false);
    EXPECT_FALSE(job.Run());
    job.SetRecorder(nullptr, 2, 1, false);
    EXPECT_FALSE(job.Run());
    EXPECT_EQ(SavedBytes(s.Score()), before);
}

TEST(CTransposeJobTest, ClefChangeKeepsEveryKey) {
    CEditorScore s(1, 1, 2, 0, [](CScoreBuilder& b) {
        AddNote(b, 0, 0, kC4);
        AddNote(b, 0, 0x2000, kF4, 128);
        AddNote(b, 1, 0, kB4, 32);
    });
    const std::vector<TNoteView> original = Notes(s);
    TRun run;
    run.type = CTransposeJob::kClef;
    run.amount = CClefChunk::kBass;
    run.direction = 0;  // octaves
    ASSERT_TRUE(Transpose(s, run));
    ASSERT_NE(s.builder.Bar(0, 0).GetClefAt(0), nullptr);
    EXPECT_EQ(s.builder.Bar(0, 0).GetClefAt(0)->GetClefKind(), CClefChunk::kBass);
    const std::vector<TNoteView> after = Notes(s);
    ASSERT_EQ(after.size(), original.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(std::get<2>(after[i]), std::get<2>(original[i])) << i;
        EXPECT_EQ(std::get<0>(after[i]), std::get<0>(original[i]) + 12) << i;
    }
}

}  // namespace
TEST(CTransposeJobTest, ClefChangeOfAMiddleBarKeepsEveryKeyInAndAfterIt) {
    // Bar 1 reads its clef from bar 0; only bar 1 changes clef, so bar 2 must go on reading the treble clef.
    CEditorScore s(1, 1, 3, 0, [](CScoreBuilder& b) {
        AddNote(b, 0, 0, kC4);
        AddNote(b, 1, 0, kF4, 128);
        AddNote(b, 2, 0, kB4, 32);
    });
    ASSERT_EQ(s.builder.Bar(0, 1).FindStartClefChunk(), nullptr);
    const std::vector<TNoteView> original = Notes(s);
    const std::vector<std::uint8_t> before = SavedBytes(s.Score());
    TRun run;
    run.type = CTransposeJob::kClef;
    run.amount = CClefChunk::kBass;
    run.direction = 0;
    run.first = 1;
    run.last = 1;
    ASSERT_TRUE(Transpose(s, run));
    ASSERT_NE(s.builder.Bar(0, 1).GetClefAt(0), nullptr);
    EXPECT_EQ(s.builder.Bar(0, 1).GetClefAt(0)->GetClefKind(), CClefChunk::kBass);
    ASSERT_NE(s.builder.Bar(0, 2).GetClefAt(0), nullptr);
    EXPECT_EQ(s.builder.Bar(0, 2).GetClefAt(0)->GetClefKind(), CClefChunk::kTreble);
    const std::vector<TNoteView> after = Notes(s);
    ASSERT_EQ(after.size(), original.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(std::get<2>(after[i]), std::get<2>(original[i])) << i;
    EXPECT_EQ(std::get<0>(after[1]), std::get<0>(original[1]) + 12);
    EXPECT_EQ(std::get<0>(after[2]), std::get<0>(original[2]));
    ASSERT_TRUE(s.Document().m_history.Undo());
    EXPECT_EQ(SavedBytes(s.Score()), before);
}

// Chord symbols: a key change names their root and bass the interval higher, in the target key's spelling; the
// Pitch type leaves their names. The change undoes with the rest.
TEST(CTransposeJobTest, ChordSymbolsFollowAKeyChange) {
    constexpr std::uint8_t kC = 1;
    constexpr std::uint8_t kD = 2;
    constexpr std::uint8_t kE = 3;
    constexpr std::uint8_t kF = 4;
    constexpr std::uint8_t kB = 7;
    constexpr std::uint8_t kSharp = CGuitarChordData::kSharp;
    constexpr std::uint8_t kFlat = CGuitarChordData::kFlat;
    const struct {
        std::uint8_t note;
        int semitones;
        int key;
        std::uint8_t expected;
    } notes[] = {
        {kC, 2, 2, kD},           // C up a tone is D
        {kE, 2, 2, kF | kSharp},  // E is F sharp in D
        {kB | kFlat, 2, 0, kC},   // B flat is C
        {kE, 1, -5, kF},          // E a semitone up is F
        {kC, 1, -5, kD | kFlat},  // C sharp in a flat key is D flat
        {kC, -1, 0, kB},          // down a semitone wraps to B
        {0x3F, 2, 0, 0x3F},       // no letter: unchanged
    };
    for (const auto& n : notes) {
        EXPECT_EQ(transpose::TransposeChordNote(n.note, n.semitones, n.key), n.expected)
            << int(n.note) << " " << n.semitones;
    }

    CGuitarChordChunk* symbol = nullptr;
    CEditorScore s(1, 1, 1, 0, [&](CScoreBuilder& b) {
        AddNote(b, 0, 0, kC4);
        symbol = InsertGuitarChord(nullptr, b.Bar(0, 0), 0, b.Next());
        if (symbol == nullptr)
            return;
        CGuitarChordData chord;
        chord.root = kC;
        chord.bass = kE;
        symbol->SetChord(chord, CGuitarChordChunk::kUseDocumentMode);
    });
    ASSERT_NE(symbol, nullptr);
    const auto before = SavedBytes(s.Score());
    TRun up;
    up.type = CTransposeJob::kKey;
    up.amount = 2;
    ASSERT_TRUE(Transpose(s, up));
    EXPECT_EQ(symbol->GetChord().root, kD);
    EXPECT_EQ(symbol->GetChord().bass, kF | kSharp);
    EXPECT_EQ(symbol->GetChordName(false), "D/F#");
    ASSERT_TRUE(s.Document().m_history.Undo());
    EXPECT_EQ(SavedBytes(s.Score()), before);

    TRun pitch;
    pitch.amount = 2;
    ASSERT_TRUE(Transpose(s, pitch));
    EXPECT_EQ(symbol->GetChord().root, kC);
}

}  // namespace corv::test
