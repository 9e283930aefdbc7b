// Tablature stems and notes: the tuning a note sounds through, the string a pitch lands on, fret entry, the drag
// to a neighbouring string, voice changes and deletions with undo, and their records (version gates, byte-stable
// round trips, damaged copies).

#include "symbols/CTabulatureStemChunk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <vector>

#include "base/CDizReadStream.h"
#include "base/ScoreKinds.h"
#include "base/UndoNames.h"
#include "layout/CDragHandle.h"
#include "model/CKindFactory.h"
#include "model/CPasteAssociations.h"
#include "model/CScore.h"
#include "spans/CBeamChunkData.h"
#include "support/CDizFixtureWriter.h"
#include "support/CUndoPropertyHarness.h"
#include "support/DamageHarness.h"
#include "support/DizIdRenaming.h"
#include "support/ScoreGridInvariants.h"
#include "support/TestScoreSymbols.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTabulatureNoteChunk.h"
#include "symbols/DamagedScoreReads.h"
#include "symbols/SymbolRecordTestSupport.h"
#include "symbols/TablatureTestScore.h"

namespace corv {
namespace {

using test::TTablatureScore;

// Every tablature note of the part as (voice, string, fret, key), in score order.
struct TTabNote {
    // Holds the slot index of the event, counted from 0, not a voice number as SetVoiceWithUndo
    // takes it, where 3 means slot 1.
    int voice;
    std::int32_t string;
    std::int32_t fret;
    // Derived at collection time from the staff's tuning and the fret, so a note compares equal
    // only if the tuning agrees as well: string 3 at fret 99 gives 67 + 99 = 166.
    std::int32_t key;
    bool operator==(const TTabNote&) const = default;
};

// Walks events in score order and slots upwards within each event, so two scores with the same
// notes give equal lists and can be compared whole.
std::vector<TTabNote> TabNotes(CPart& part) {
    std::vector<TTabNote> notes;
    test::ForEachVerticalEvent(part, [&notes](CVerticalEventChunk& event) {
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            // The cast gives null both for an empty slot and for a voice chunk of another kind, so
            // staff chords in the same part are skipped.
            if (const auto* stem = dynamic_cast<CTabulatureStemChunk*>(event.GetVoiceChunk(slot))) {
                for (const CTabulatureNoteChunk* note : stem->GetNotes())
                    notes.push_back({slot, note->GetString(), note->GetFret(), note->GetMidiKey(false)});
            }
        }
    });
    return notes;
}

// Reads the bytes into the score and answers the load result as a plain int, where 0 is success.
// The score keeps hold of the document it is given, so the caller must let the document outlive
// it. The damage test also passes this function on as its loader.
int Load(CScore& score, test::CTestScoreDocument& document, std::vector<std::uint8_t> bytes) {
    score.SetDocument(&document);
    CDizReadStream in(std::move(bytes), &document);
    return static_cast<int>(score.LoadFromStream(&document, in, ScoreKindFactory()));
}

// Runs the edit as one undo step; answers what the edit answered.
template <typename TEdit>
bool InStep(TTablatureScore& f, TEdit edit) {
    f.Recorder().Begin(kUndoDeleteSymbol);
    const bool done = edit();
    // End comes first on purpose: with the operands swapped, a refused edit would short-circuit
    // past it and leave the undo step open for the next edit.
    return f.Recorder().End() && done;
}

// Runs the edit as one undo step and checks that undo gives back the bytes of before and redo those of after.
template <typename TEdit>
void ExpectUndoRedo(TTablatureScore& f, TEdit edit) {
    // The helper returns void because the ASSERT macros leave it with a bare return. A failed
    // check therefore ends the helper only, and the calling test runs on. On success the redo
    // leaves the edit applied, so successive calls build on one another.
    const std::vector<std::uint8_t> before = test::SnapshotScore(f.Score());
    f.Recorder().Begin(kUndoDeleteSymbol);
    ASSERT_TRUE(edit());
    ASSERT_TRUE(f.Recorder().End());
    EXPECT_EQ(test::CheckScoreGrid(*f.part), std::vector<std::string>{});
    const std::vector<std::uint8_t> after = test::SnapshotScore(f.Score());
    // An edit that changed no byte would let the undo and redo comparisons below pass without
    // proving anything.
    ASSERT_NE(after, before);
    ASSERT_TRUE(f.document.m_history.Undo());
    EXPECT_EQ(test::SnapshotScore(f.Score()), before);
    ASSERT_TRUE(f.document.m_history.Redo());
    EXPECT_EQ(test::SnapshotScore(f.Score()), after);
}

TEST(CTabulatureStemChunkTest, ATablatureStaffSoundsItsClefsTuningPlusTheFret) {
    TTablatureScore f;
    CMeasure& tab = *f.tab->GetMeasure(1);
    EXPECT_TRUE(tab.IsTablature());
    EXPECT_FALSE(f.treble->GetMeasure(0)->IsTablature());
    // String 0 is open at 52, and 52 + 12 = 64.
    EXPECT_EQ(tab.GetTabStringPitch(0, 12), 64);
    EXPECT_EQ(tab.GetTabStringPitch(5, 0), 76);
    f.tabClef->SetStringPitch(0, 50);  // drop D
    // The measure looks the tuning up through the clef at each call, so the change counts at once:
    // 50 + 2 = 52.
    EXPECT_EQ(tab.GetTabStringPitch(0, 2), 52);
    // Without a tablature clef the default tuning of the line count: an octave lower unless six lines.
    CMeasure& treble = *f.treble->GetMeasure(0);
    // String 1 is 57 in the six-line tuning, and an octave lower is 57 - 12 = 45.
    EXPECT_EQ(treble.GetTabStringPitch(1, 0), 45);

    CTabulatureStemChunk* stem = f.AddStem(*f.AddEvent(tab, 0x1000), 0, CDurationChunk::kQuarter, {{0, 2}, {3, 0}});
    ASSERT_NE(stem, nullptr);
    // Still sounds through the retuned string 0: in the standard tuning fret 2 would give 54.
    EXPECT_EQ(stem->GetNotes()[0]->GetMidiKey(false), 52);
    EXPECT_EQ(stem->GetNotes()[1]->GetMidiKey(false), 67);
    // The open string's fret 0 is left out of the minimum, otherwise the answer would be 0. The
    // event's hand position below follows the same fretted note.
    EXPECT_EQ(stem->GetLowestFret(), 2);
    EXPECT_EQ(stem->GetVerticalEvent()->GetHandPosition(), 2);
    EXPECT_EQ(stem->FindNoteOnString(3), stem->GetNotes()[1]);
    EXPECT_FALSE(stem->HasNoteOnString(1));
    // A tablature stem spans the staff; voice 0 stems up, voice 1 down.
    EXPECT_EQ(stem->GetBottomPosition(), 0x80000 | TTablatureScore::kBottomStep);
    // Neighbouring strings lie two staff steps apart, so the five gaps between six strings make 10
    // steps.
    EXPECT_EQ(stem->GetTopPosition(), 0x80000 | (TTablatureScore::kBottomStep + 10));
    EXPECT_FALSE(stem->IsStemDown());
}

// Picking a stem shows its note value, its place in a beam and its dots as the current palette tools.
TEST(CTabulatureStemChunkTest, AStemNamesItsNoteValueBeamAndDotTools) {
    TTablatureScore f;
    CMeasure& tab = *f.tab->GetMeasure(1);
    // Codes 1 to 9 in this table map to 16399 + code, so 5 gives 16404. Code 10 falls outside that
    // row and shares 16403 with code 4. Without dots the dot tool is 0, and three dots answer the
    // same tool as one.
    const struct {
        int code, dots;
        int tool, dotTool;
    } cases[] = {
        {1, 0, 16400, 0},     {3, 1, 16402, 16432}, {4, 2, 16403, 16433},
        {5, 3, 16404, 16432}, {9, 0, 16408, 0},     {10, 0, 16403, 0},
    };
    // Raised before each use, so the six events sit at 0x800 to 0x1C00, clear of the beamed ones
    // from 0x5000 on.
    std::int32_t position = 0x400;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        CTabulatureStemChunk* stem = f.AddStem(*f.AddEvent(tab, position += 0x400), 0, c.code, {{0, 2}});
        ASSERT_NE(stem, nullptr);
        stem->SetDots(c.dots);
        // Asks through the base class, as a caller would that knows only that some chunk was
        // picked.
        const CChunk& chunk = *stem;
        EXPECT_EQ(chunk.GetToolCommand(), c.tool);
        EXPECT_EQ(chunk.GetToolCommand2(), 0) << "not beamed";
        EXPECT_EQ(chunk.GetToolCommand3(), c.dotTool);
    }

    // Three stems are the fewest that give a beam a first, a middle and a last member, each of
    // which answers its own tool.
    std::vector<CDurationChunk*> beamed;
    for (std::int32_t at : {0x5000, 0x5800, 0x6000})
        beamed.push_back(f.AddStem(*f.AddEvent(tab, at), 0, CDurationChunk::kEighth, {{1, 3}}));
    ASSERT_TRUE(CBeamChunkData::Create(*f.tab, beamed));
    EXPECT_EQ(beamed[0]->GetToolCommand2(), 16410);
    EXPECT_EQ(beamed[1]->GetToolCommand2(), 16411);
    EXPECT_EQ(beamed[2]->GetToolCommand2(), 16412);
}

TEST(CTabulatureStemChunkTest, APitchLandsOnTheNearestStringThatReachesIt) {
    // Each note starts at fret 5 of the given string. Key 80 would need fret 80 - 52 = 28 on
    // string 0, which is too high, so it moves to string 1 at 80 - 57 = 23. Key 55 lies below the
    // open strings 3, 2 and 1 (67, 62, 57) and lands on string 0 at 55 - 52 = 3. Key 110 would
    // need fret 34 even on the top string.
    const struct {
        const char* name;
        std::int32_t string, key;
        bool done;
        std::int32_t newString, newFret;
    } cases[] = {
        {"on its own string", 0, 64, true, 0, 12},
        {"up to the first string within two octaves", 0, 80, true, 1, 23},
        {"down to a lower string", 3, 55, true, 0, 3},
        {"below the lowest string", 0, 40, false, 0, 5},
        {"beyond every string", 0, 110, false, 0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTablatureScore f;
        CTabulatureStemChunk* stem =
            f.AddStem(*f.AddEvent(*f.tab->GetMeasure(0), 0x1000), 0, CDurationChunk::kQuarter, {{c.string, 5}});
        CTabulatureNoteChunk& note = *stem->GetNotes()[0];
        const std::int32_t oldString = note.GetString();
        // A refused placement must leave both string and fret as they were, which the next two
        // checks cover for the cases that are not done.
        EXPECT_EQ(InStep(f, [&] { return note.PlaceKeyOnStringWithUndo(c.key, &f.Recorder()); }), c.done);
        EXPECT_EQ(note.GetString(), c.done ? c.newString : oldString);
        EXPECT_EQ(note.GetFret(), c.done ? c.newFret : 5);
        if (c.done) {
            EXPECT_EQ(note.GetMidiKey(false), c.key);
        }
    }
}

// No Begin or End surrounds the calls: each digit opens and closes its own undo step, and the undo
// at the end relies on that.
TEST(CTabulatureStemChunkTest, FretDigitsReplaceInFreshEntryAndAppendAfter) {
    TTablatureScore f;
    CTabulatureStemChunk* stem =
        f.AddStem(*f.AddEvent(*f.tab->GetMeasure(0), 0x1000), 0, CDurationChunk::kQuarter, {{2, 7}});
    CTabulatureNoteChunk& note = *stem->GetNotes()[0];
    note.SetEntryState(CTabulatureNoteChunk::kEntryFocused);
    // In the focused state the first digit replaces the old fret, so 7 becomes 1 and not 71.
    ASSERT_TRUE(note.TypeFretDigit(&f.Recorder(), 1));
    EXPECT_EQ(note.GetFret(), 1);
    // The test moves the entry state on by hand; from here digits are appended to the fret.
    note.SetEntryState(CTabulatureNoteChunk::kEntryTyping);
    ASSERT_TRUE(note.TypeFretDigit(&f.Recorder(), 2));
    EXPECT_EQ(note.GetFret(), 12);
    // Appending 3 to 12 would give 123. Only the last two digits are kept, which holds the fret
    // within 0..99.
    ASSERT_TRUE(note.TypeFretDigit(&f.Recorder(), 3));
    EXPECT_EQ(note.GetFret(), 23);
    // Drops the last digit: 23 becomes 2.
    ASSERT_TRUE(note.RemoveFretDigit(&f.Recorder()));
    EXPECT_EQ(note.GetFret(), 2);
    // Each digit is one undo step.
    ASSERT_TRUE(f.document.m_history.Undo());
    EXPECT_EQ(note.GetFret(), 23);
}

TEST(CTabulatureStemChunkTest, DraggingANoteToANeighbouringStringKeepsItsPitch) {
    const std::int32_t bottom = TTablatureScore::kBottomStep;
    // The pitch is held by working out the fret anew on the target string. String 0 at fret 9 is
    // 52 + 9 = 61, which is fret 61 - 57 = 4 on string 1. In the swap the displaced 57 goes to
    // string 0 at 57 - 52 = 5. The refused 54 would need fret -3 on string 1.
    const struct {
        const char* name;
        // The first pair is the note that is dragged.
        std::vector<std::pair<std::int32_t, std::int32_t>> frets;
        std::int32_t step;  // the handle's new staff step
        // Listed in the order of the notes in frets, not by string, so entry i describes the same
        // note before and after.
        std::vector<std::pair<std::int32_t, std::int32_t>> after;
    } cases[] = {
        {"up a string", {{0, 9}}, bottom + 2, {{1, 4}}},
        {"up onto a note, which swaps", {{0, 9}, {1, 0}}, bottom + 2, {{1, 4}, {0, 5}}},
        {"down a string", {{2, 1}}, bottom + 2, {{1, 6}}},
        {"a fret below 0 refuses", {{0, 2}}, bottom + 2, {{0, 2}}},
        {"one step is no move", {{1, 3}}, bottom + 3, {{1, 3}}},
        {"nothing below string 0", {{0, 3}}, bottom - 2, {{0, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTablatureScore f;
        CTabulatureStemChunk* stem =
            f.AddStem(*f.AddEvent(*f.tab->GetMeasure(0), 0x1000), 0, CDurationChunk::kQuarter, {});
        for (const auto& [string, fret] : c.frets) {
            CTabulatureNoteChunk* note = stem->AddNewNote(f.document.Next());
            note->SetParam(CTabulatureNoteChunk::kParamString, string);
            note->SetParam(CTabulatureNoteChunk::kParamFret, fret);
        }
        // The notes as made: the stem keeps them in string order, which a swap changes.
        const std::vector<CTabulatureNoteChunk*> notes = stem->GetNotes();
        std::vector<std::int32_t> keys;
        for (const CTabulatureNoteChunk* note : notes)
            keys.push_back(note->GetMidiKey(false));
        CDragHandle handle;
        handle.Set(0, 0, 1, notes[0], CTabulatureNoteChunk::kStringHandleKind);
        // The answer is dropped, since refused drags run through here as well and may leave
        // nothing to record.
        InStep(f, [&] {
            // The handle position carries the staff step above its low eight bits, hence the
            // shift.
            notes[0]->DragHandle(handle, 0, (0x80000 | c.step) << 8, &f.Recorder());
            return true;
        });
        for (std::size_t i = 0; i < c.after.size(); ++i) {
            EXPECT_EQ(notes[i]->GetString(), c.after[i].first) << i;
            EXPECT_EQ(notes[i]->GetFret(), c.after[i].second) << i;
            // Compared with the keys taken before the drag, so a swap has to keep the pitch of
            // both notes, and a refusal must change neither.
            EXPECT_EQ(notes[i]->GetMidiKey(false), keys[i]) << i;
        }
    }
}

TEST(CTabulatureStemChunkTest, StemsAndNotesAreMadeChangedAndDeletedWithUndo) {
    TTablatureScore f;
    CMeasure& measure = *f.tab->GetMeasure(0);
    CVerticalEventChunk& event = *f.AddEvent(measure, 0x1000);
    f.AddStem(event, 0, CDurationChunk::kQuarter, {{0, 3}, {2, 2}});
    CVerticalEventChunk& lone = *f.AddEvent(measure, 0x5000);
    f.AddStem(lone, 1, CDurationChunk::kHalf, {{4, 0}});
    COperationRecorder* rec = &f.Recorder();
    // Looks the slot up afresh each time: edits, undo and redo can change what it holds, so a stem
    // pointer kept across them could be stale.
    const auto stemIn = [&](CVerticalEventChunk& e, int slot) {
        return dynamic_cast<CTabulatureStemChunk*>(e.GetVoiceChunk(slot));
    };

    // Slot 1 is empty at first, so the stem and its two notes are made within one step and a
    // single undo must remove all three.
    ExpectUndoRedo(f, [&] {
        auto* stem =
            dynamic_cast<CTabulatureStemChunk*>(GetOrCreateTabulatureStem(rec, event, 1, CDurationChunk::kEighth));
        return stem && CreateTabulatureNote(rec, *stem, 5) && CreateTabulatureNoteAtStep(rec, *stem, 0x88003);
    });
    ASSERT_NE(stemIn(event, 1), nullptr);
    // The step 0x88003 falls on string 2, and a new note starts at fret 0, so it sounds the open
    // string's 62.
    EXPECT_THAT(TabNotes(*f.part), testing::Contains(TTabNote{1, 2, 0, 62}));
    // The slot holds a stem: it is answered as it is.
    EXPECT_EQ(GetOrCreateTabulatureStem(rec, event, 1, CDurationChunk::kHalf), stemIn(event, 1));

    // A note of a stem of several notes goes alone; voice 3 means slot 1.
    ExpectUndoRedo(f, [&] { return stemIn(event, 0)->GetNotes()[0]->Delete(rec); });
    ExpectUndoRedo(f, [&] { return stemIn(event, 0)->GetNotes()[0]->SetVoiceWithUndo(rec, 3); });
    // The note moved was the last one left in slot 0, so its stem went with it. Slot 1 now has the
    // two notes made above and this one.
    EXPECT_EQ(stemIn(event, 0), nullptr);
    EXPECT_EQ(stemIn(event, 1)->GetNotes().size(), 3u);
    ExpectUndoRedo(f, [&] { return stemIn(event, 1)->Delete(rec); });
    // Deleting a stem directly empties the slot but leaves the event in the measure, unlike the
    // deletion of an only note below.
    EXPECT_FALSE(event.HasVoices());
    // The event's only note takes the whole event.
    const std::size_t chunks = measure.GetChunks().size();
    ExpectUndoRedo(f, [&] { return stemIn(lone, 1)->GetNotes()[0]->Delete(rec); });
    // The count drops by one because the event itself is gone, so lone must not be used from here
    // on.
    EXPECT_EQ(measure.GetChunks().size(), chunks - 1);
}

TEST(CTabulatureStemChunkTest, NotesPasteBetweenTablatureAndStaffChords) {
    TTablatureScore f;
    COperationRecorder* rec = &f.Recorder();
    // These notes sound 57 + 3 = 60 and 71 + 1 = 72, the keys expected on both ways across.
    CTabulatureStemChunk* source =
        f.AddStem(*f.AddEvent(*f.tab->GetMeasure(0), 0x1000), 0, CDurationChunk::kEighth, {{1, 3}, {4, 1}});
    CVerticalEventChunk& staffEvent = *f.AddEvent(*f.treble->GetMeasure(1), 0x1000);
    CPasteAssociations associations;
    CStemChunk* chord = nullptr;
    ASSERT_TRUE(InStep(f, [&] {
        chord = dynamic_cast<CStemChunk*>(source->PasteInto(staffEvent, 0, rec, associations));
        return chord != nullptr;
    }));
    ASSERT_NE(chord, nullptr);
    ASSERT_EQ(chord->GetNotes().size(), 2u);
    EXPECT_EQ(chord->GetDurationCode(), CDurationChunk::kEighth);
    EXPECT_EQ(chord->GetNotes()[0]->GetMidiKey(false), 60);
    EXPECT_EQ(chord->GetNotes()[1]->GetMidiKey(false), 72);
    // The paste records which new object stands for each source id. The qualified call asks for
    // the id kept by the CScoreObject base.
    EXPECT_EQ(associations.Find(source->GetNotes()[1]->CScoreObject::GetId()), chord->GetNotes()[1]);

    CVerticalEventChunk& tabEvent = *f.AddEvent(*f.tab->GetMeasure(1), 0x2000);
    CTabulatureStemChunk* stem = nullptr;
    ASSERT_TRUE(InStep(f, [&] {
        stem =
            dynamic_cast<CTabulatureStemChunk*>(GetOrCreateTabulatureStem(rec, tabEvent, 1, chord->GetDurationCode()));
        // If no stem could be made, the empty list skips the loop and the return below reports the
        // failure.
        for (CNoteChunk* note : stem ? chord->GetNotes() : std::vector<CNoteChunk*>{}) {
            if (!note->PasteIntoTablature(*stem, rec, associations))
                return false;
        }
        return stem != nullptr;
    }));
    ASSERT_EQ(stem->GetNotes().size(), 2u);
    // Only keys are compared on the way back: a pitch can be played on several strings, so string
    // and fret need not match the source.
    EXPECT_EQ(stem->GetNotes()[0]->GetMidiKey(false), 60);
    EXPECT_EQ(stem->GetNotes()[1]->GetMidiKey(false), 72);
}

// Writes the same stem and note once for each side of the version gate. Fields passed to BESince
// are written from 579 on only, so a reader that ignored the version would misread the 578
// records.
TEST(CTabulatureStemChunkTest, RecordsBeforeVersion579HaveNoBeamVelocityOrKey) {
    for (const int version : {578, 579}) {
        SCOPED_TRACE(version);
        test::CDizFixtureWriter file(version);
        file.BeginRecord("tstm", 7).BE(3, 4).BE(1, 1).BE(0xFF, 1).BE(5, 2).BE(1, 1).BE(2, 1).BE(0, 1).BE(50, 1);
        // The count 2 is followed by the ids 8 and 9, which read back as references of group 2.
        // Version 579 adds a second list with the single id 40, read back as group 1.
        file.BE(0, 1).BE(0xFFFF, 2).BE(2, 2).BE(8, 4).BE(9, 4).BESince(579, 1, 2).BESince(579, 40, 4).EndRecord();
        // The stored key agrees with string and fret in the standard tuning: string 4 is 71, and
        // 71 + 12 = 83.
        file.BeginRecord("tnot", 8).BE(7, 4).BE(4, 1).BE(12, 1).BESince(579, 90, 1).BESince(579, 83, 1).EndRecord();
        CDizReadStream in(file.Result());
        in.ReadHeader();
        CTabulatureStemChunk stem(7);
        // Records have to be read in the order written, the stem before its note. The macro ends
        // this test if the helper fails fatally, which the helper's own return would not do.
        ASSERT_NO_FATAL_FAILURE(test::ExpectNextRecordReadWhole(in, stem));
        EXPECT_EQ(stem.GetDurationCode(), 5);
        EXPECT_EQ(stem.GetDots(), 1);
        EXPECT_TRUE(stem.HasReference(2, 9));
        EXPECT_EQ(stem.HasReference(1, 40), version >= 579);
        CTabulatureNoteChunk note(8);
        ASSERT_NO_FATAL_FAILURE(test::ExpectNextRecordReadWhole(in, note));
        EXPECT_EQ(note.GetString(), 4);
        EXPECT_EQ(note.GetFret(), 12);
        EXPECT_EQ(note.GetStoredVelocity(), version >= 579 ? 90 : CNoteBaseChunk::kDefaultVelocity);
        // Asks for the cached key because this note belongs to no staff whose tuning could give
        // one. In a 578 record the field is absent and the cache stays 0.
        EXPECT_EQ(note.GetCachedMidiKey(), version >= 579 ? 83 : 0);
    }
}

// Builds a small score that covers the shapes a record can take: a chord, two voices in one event,
// a dotted stem, a second measure and the highest fret, 99. It holds six notes, which the round
// trip counts.
class CTabulatureDocumentTest : public testing::Test {
protected:
    void SetUp() override {
        CMeasure& first = *m_score.tab->GetMeasure(0);
        m_score.AddStem(*m_score.AddEvent(first, 0x1000), 0, CDurationChunk::kEighth, {{0, 3}, {2, 2}, {5, 12}});
        CVerticalEventChunk& both = *m_score.AddEvent(first, 0x3000);
        m_score.AddStem(both, 0, CDurationChunk::kEighth, {{1, 0}});
        m_score.AddStem(both, 1, CDurationChunk::kHalf, {{4, 7}})->SetDots(1);
        m_score.AddStem(*m_score.AddEvent(*m_score.tab->GetMeasure(1), 0x1000), 1, CDurationChunk::kWhole, {{3, 99}});
        m_score.tab->GetMeasure(0)->RecalcEventTimes(false);
    }

    TTablatureScore m_score;
};

TEST_F(CTabulatureDocumentTest, TablatureRoundTripsByteIdenticalWithItsStringsAndFrets) {
    const std::vector<TTabNote> notes = TabNotes(*m_score.part);
    ASSERT_EQ(notes.size(), 6u);
    // The key is not limited to the MIDI range: 67 + 99 = 166 must survive the round trip as it
    // is.
    EXPECT_EQ(notes.back(), (TTabNote{1, 3, 99, 166}));
    const std::vector<std::uint8_t> first = test::SnapshotScore(m_score.Score());
    // Declared before its score so that it is destroyed after it; the score holds a pointer to it.
    test::CTestScoreDocument secondDocument;
    CScore second;
    ASSERT_EQ(Load(second, secondDocument, first), 0);
    CPart& secondPart = dynamic_cast<CPart&>(second.GetPart(0)->GetPartObject());
    EXPECT_EQ(TabNotes(secondPart), notes);
    // A load gives every object a fresh id in record order; from the second save on the bytes agree exactly.
    const std::vector<std::uint8_t> secondBytes = test::SnapshotScore(second);
    // The first comparison has to look past ids, since the load renumbers them. The second save
    // already has ids in record order, so the third must equal it byte for byte.
    EXPECT_EQ(test::DifferenceBeyondIds(first, secondBytes), "");
    test::CTestScoreDocument thirdDocument;
    CScore third;
    ASSERT_EQ(Load(third, thirdDocument, secondBytes), 0);
    EXPECT_EQ(test::SnapshotScore(third), secondBytes);
}

TEST_F(CTabulatureDocumentTest, DamagedTablatureIsRefusedNeverLoadedInPart) {
    const std::vector<std::uint8_t> valid = test::SnapshotScore(m_score.Score());
    // Answers the load result for one copy of the bytes and checks the tablature stems of the
    // events it visits, so a copy that loads in spite of its damage must still have sound links
    // and frets.
    const auto read = [](std::span<const std::uint8_t> bytes) {
        return test::ReadCheckingEachEvent(bytes, Load, [](CVerticalEventChunk& event) {
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                const auto* stem = dynamic_cast<CTabulatureStemChunk*>(event.GetVoiceChunk(slot));
                for (const CTabulatureNoteChunk* note :
                     stem ? stem->GetNotes() : std::vector<CTabulatureNoteChunk*>{}) {
                    // Each note must point back to the stem that lists it.
                    EXPECT_EQ(note->GetTabStem(), stem);
                    EXPECT_LE(note->GetFret(), CTabulatureNoteChunk::kMaxFret);
                }
            }
        });
    };
    // The undamaged bytes and the ends of their records go in along with the reader, so that
    // damage can be placed at record borders too.
    test::ExpectDamagedCopiesRefused(valid, read, test::RecordEnds(valid));
}

}  // namespace
}  // namespace corv
