// The MIDI twin of a real score follows its notes, ties, tempo marks and key signatures: heads inserted,
// deleted and moved between chords and bars change the MIDI notes of the measure twins, a tie chain over three
// bars shares one end event, and tempo marks and keys become conductor and key-signature events.

#include "midi/ScoreToMidi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/ScoreKinds.h"
#include "base/UndoNames.h"
#include "doctables/CDrumData.h"
#include "doctables/CDrumTrackList.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidiArpeggio.h"
#include "midi/CMidiChannelPressure.h"
#include "midi/CMidiControlEvent.h"
#include "midi/CMidiDurationEndEvent.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiMetaText.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPitchBend.h"
#include "midi/CMidiProgramChange.h"
#include "midi/CMidiScoreTwins.h"
#include "midi/CMidiSysExEvent.h"
#include "midi/CMidiTempo.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiTestModel.h"
#include "midi/ScoreMidiFixture.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "model/IControlChange.h"
#include "model/INoteAuditioner.h"
#include "platform/CDataFolders.h"
#include "spans/CAll8ChunkData.h"
#include "spans/CTieChunkData.h"
#include "support/CTestEditDocument.h"
#include "support/ScoreGridInvariants.h"
#include "support/TempFolder.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CLyricItem.h"
#include "symbols/CMidiChunk.h"
#include "symbols/CNoteBaseChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CPedalBaseChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

using test::kC4;
using test::kC5;
using test::kE4;
using test::kG4;

// Exercises the link from score to MIDI in both directions of an edit: a test changes score
// objects, then reads the twin through the head, symbol or bar it belongs to. The twin is normally
// kept in step by the score's change reports, and some tests also call BuildFromScore again to
// show that a fresh build gives the same result as the updates. Edits that go through the recorder
// stand between Begin and End, so that the history can undo and redo them as one step. Ticks are
// counted at 120 to the quarter, which makes a 4/4 bar 480 long.
class ScoreToMidiTest : public test::CScoreMidiFixture {};

// One chord is followed through its whole life, with the bar's note count checked on the way: 3
// after setup, 4 with a head added, 3 after its deletion, 2 when a head moves to the next bar and
// 1 when the chord's event leaves. The eighth at the start of the bar is the note that remains.
TEST_F(ScoreToMidiTest, HeadsInsertedDeletedAndMovedKeepTheirMidiNotesInStep) {
    AddChord(0, {kC4}, CDurationChunk::kEighth);
    CStemChunk* chord = AddChord(0, {kC4, kC5});
    // With division 120 a quarter after an eighth starts at tick 60 and lasts 120.
    ASSERT_EQ(NotesOf(MidiBar(0)).size(), 3u);
    for (CNoteChunk* head : chord->GetNotes()) {
        const CMidiNote* note = TwinOf(*head);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->GetScoreObject(), head);
        EXPECT_EQ(note->GetMidiMeasure(), &MidiBar(0));
        EXPECT_EQ(note->GetOffset(), 60);
        EXPECT_EQ(note->GetDuration(), 120);
        // Notated and performed times agree here because nothing shifts the playing of the chord;
        // an arpeggio makes them differ.
        EXPECT_EQ(note->GetNotatedOffset(), 60);
        EXPECT_EQ(note->GetNotatedDuration(), 120);
        EXPECT_EQ(note->GetVoice(), 0);
        ASSERT_NE(note->GetEndEvent(), nullptr);
        // The end event stands at start plus length, 60 + 120, and is counted from the start of
        // the bar like the note's own offset.
        EXPECT_EQ(note->GetEndEvent()->GetOffset(), 180);
    }
    EXPECT_EQ(TwinOf(*chord->GetNotes()[0])->GetKey(), 60);
    EXPECT_EQ(TwinOf(*chord->GetNotes()[1])->GetKey(), 72);

    // A head put into the chord sounds at once; a pitch change moves its key.
    CNoteChunk* added = chord->AddNewNote(Next(), kG4, 0);
    // Neither RecalcEventTimes nor PropagateClefs is called between adding the head and this
    // check, so the insertion itself has to create the note and settle its key. The pitch change
    // below is held to the same.
    ASSERT_NE(TwinOf(*added), nullptr);
    EXPECT_EQ(TwinOf(*added)->GetKey(), 67);
    added->SetPitch(kE4, false);
    EXPECT_EQ(TwinOf(*added)->GetKey(), 64);
    EXPECT_EQ(NotesOf(MidiBar(0)).size(), 4u);

    // A deleted head takes its MIDI note and that note's end event along.
    added->DetachAndDelete();
    EXPECT_EQ(NotesOf(MidiBar(0)).size(), 3u);
    // End events are separate entries in the bar's list. Counting them shows that the deleted note
    // left no stray end behind: three notes, three ends.
    int ends = 0;
    for (const CMidiTrackEvent* event : MidiBar(0).GetEvents())
        ends += dynamic_cast<const CMidiDurationEndEvent*>(event) != nullptr;
    EXPECT_EQ(ends, 3);

    // A head moved to a chord of the next bar sounds there instead.
    CStemChunk* later = AddChord(1, {kC4});
    // With the added head gone, index 1 is the C5 again, which is why key 72 is expected in the
    // other bar.
    CNoteChunk* moving = chord->GetNotes()[1];
    ASSERT_TRUE(moving->ChangeStemWithUndo(nullptr, *later));
    ASSERT_NE(TwinOf(*moving), nullptr);
    EXPECT_EQ(TwinOf(*moving)->GetMidiMeasure(), &MidiBar(1));
    EXPECT_EQ(TwinOf(*moving)->GetKey(), 72);
    // The receiving chord is the first event of its bar, so the head's offset falls from 60 to 0.
    // The first bar keeps the eighth and the chord's C4, the second holds its own C4 and the
    // arrival.
    EXPECT_EQ(TwinOf(*moving)->GetOffset(), 0);
    EXPECT_EQ(NotesOf(MidiBar(0)).size(), 2u);
    EXPECT_EQ(NotesOf(MidiBar(1)).size(), 2u);

    // A vertical event taken out of its bar silences all its heads.
    CVerticalEventChunk* event = chord->GetVerticalEvent();
    event->DetachFromMeasure(Bar(0), true, nullptr);
    EXPECT_EQ(NotesOf(MidiBar(0)).size(), 1u);
}

// Whole notes fill their bars, so each piece ends exactly where the next begins and the ties can
// link them. The chain is checked once complete and once cut back to two notes.
TEST_F(ScoreToMidiTest, ATieChainOverThreeBarsHasOneEndEventThatMovesWhenTheLastNoteGoes) {
    std::vector<CNoteChunk*> heads;
    for (int bar = 0; bar < 3; ++bar)
        heads.push_back(AddChord(bar, {kC4}, CDurationChunk::kWhole)->GetNotes()[0]);
    Tie(*heads[0], *heads[1]);
    CTieChunkData* last = Tie(*heads[1], *heads[2]);

    CMidiNote* notes[3] = {TwinOf(*heads[0]), TwinOf(*heads[1]), TwinOf(*heads[2])};
    ASSERT_NE(notes[0], nullptr);
    EXPECT_EQ(notes[0]->GetTieNext(), notes[1]);
    EXPECT_EQ(notes[1]->GetTieNext(), notes[2]);
    // The chain's length is asked of its first note and adds up the three bars, 1440 ticks,
    // although each note lasts 480 by itself.
    EXPECT_EQ(notes[0]->GetTieChainLength(kModePerformed), 3 * 480);
    EXPECT_EQ(notes[0]->GetEndEvent(), nullptr);
    EXPECT_EQ(notes[1]->GetEndEvent(), nullptr);
    ASSERT_NE(notes[2]->GetEndEvent(), nullptr);
    // GetTime counts from the start of the piece, unlike GetOffset, so the end of the third bar is
    // 1440 and not 480.
    EXPECT_EQ(notes[2]->GetEndEvent()->GetTime(), 3 * 480);

    // Deleting the last tie's end note hands the end event to the middle note.
    last->DeleteMarking();
    heads[2]->DetachAndDelete();
    EXPECT_TRUE(NotesOf(MidiBar(2)).empty());
    EXPECT_EQ(notes[1]->GetTieNext(), nullptr);
    ASSERT_NE(notes[1]->GetEndEvent(), nullptr);
    // The middle note now closes the chain at the end of the second bar, 960. The first note still
    // leads on to it and so still has no end event of its own.
    EXPECT_EQ(notes[1]->GetEndEvent()->GetTime(), 2 * 480);
    EXPECT_EQ(notes[0]->GetEndEvent(), nullptr);
}

TEST_F(ScoreToMidiTest, TiesJoinOnlyNotesThatTouch) {
    // A half note ends in the middle of its bar: tied to the next bar's note, it leaves a gap and stays apart.
    CNoteChunk* early = AddChord(0, {kC4}, CDurationChunk::kHalf)->GetNotes()[0];
    CNoteChunk* next = AddChord(1, {kC4}, CDurationChunk::kWhole)->GetNotes()[0];
    Tie(*early, *next);
    EXPECT_EQ(TwinOf(*early)->GetTieNext(), nullptr);
    // Notes that stay apart each need their own end event, or the first would never be switched
    // off.
    EXPECT_NE(TwinOf(*early)->GetEndEvent(), nullptr);
    EXPECT_NE(TwinOf(*next)->GetEndEvent(), nullptr);

    // The rows give an end with its bar and a start with its bar. An end at or past the bar's 480
    // ticks meets offset 0 of the next bar, so 500 still touches, while 240 falls short and a
    // start at 10 comes late. In one bar the two offsets must be equal: 240 meets 240 but not 241.
    // A skipped bar or an earlier one does not count as touching.
    const struct {
        std::int32_t end;
        int endBar;
        std::int32_t start;
        int startBar;
        bool touch;
    } cases[] = {
        {480, 0, 0, 1, true},   {500, 0, 0, 1, true},    {240, 0, 0, 1, false}, {480, 0, 10, 1, false},
        {240, 0, 240, 0, true}, {240, 0, 241, 0, false}, {480, 0, 0, 2, false}, {480, 1, 0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsContiguous(c.end, &MidiBar(c.endBar), c.start, &MidiBar(c.startBar)), c.touch)
            << c.end << " in bar " << c.endBar << ", " << c.start << " in bar " << c.startBar;
    // A missing measure on the ending side gives false, even with both offsets at 0.
    EXPECT_FALSE(IsContiguous(0, nullptr, 0, &MidiBar(0)));
}

// A tie chain sounds as one note whatever ticks its pieces fall between. At 120 ticks a quarter a 64th lasts 7.5
// ticks: a piece starting half-way between two ticks ends where the next piece starts (once it ended a tick early,
// and the tie sounded as two notes).
struct TTiePiece {
    // The pieces are added in the order listed, each after the last event of its bar, so the notes
    // before a piece decide the tick it starts on.
    int bar;
    int code;
    bool chain;  // a piece of the tied C4; otherwise an E4 that places the chain
};
// Both bounds run through the piece, not the bar: an end of 600 is tick 120 of the second bar.
struct TTieChainCase {
    const char* name;
    std::vector<TTiePiece> pieces;
    std::int32_t start;  // where the chain sounds, in ticks from the start of the piece
    std::int32_t end;
};

class ScoreToMidiTieChainTest : public test::CScoreMidiFixture, public testing::WithParamInterface<TTieChainCase> {};

// The score is built from the row first, then the chain is walked from its first MIDI note by the
// tie links. Each step checks one more piece, and the count at the end catches a chain that breaks
// early as well as one that ends on the wrong note.
TEST_P(ScoreToMidiTieChainTest, ATieChainSoundsAsOneNote) {
    std::vector<CNoteChunk*> chain;
    for (const TTiePiece& piece : GetParam().pieces) {
        CNoteChunk* head = AddChord(piece.bar, {piece.chain ? kC4 : kE4}, piece.code)->GetNotes()[0];
        // An E4 takes up time but is neither tied nor remembered, so the tie below joins
        // neighbouring chain pieces.
        if (!piece.chain)
            continue;
        if (!chain.empty())
            Tie(*chain.back(), *head);
        chain.push_back(head);
    }
    // A chain of fewer than two heads would have no tie to test, and front() below needs at least
    // one.
    ASSERT_GE(chain.size(), 2u);
    CMidiNote* first = TwinOf(*chain.front());
    ASSERT_NE(first, nullptr);
    std::size_t pieces = 1;
    CMidiNote* last = first;
    for (; last->GetTieNext(); last = last->GetTieNext()) {
        EXPECT_EQ(last->GetEndEvent(), nullptr) << "a piece the chain goes on from ends nothing";
        ++pieces;
    }
    EXPECT_EQ(pieces, chain.size()) << "every piece joins the chain";
    EXPECT_EQ(last, TwinOf(*chain.back()));
    EXPECT_EQ(first->GetTime(), GetParam().start);
    // Length and end are checked separately: the length comes from the first note's sum over the
    // chain, the end from the event on the last note, and both must give the same tick.
    EXPECT_EQ(first->GetTieChainLength(kModePerformed), GetParam().end - GetParam().start);
    ASSERT_NE(last->GetEndEvent(), nullptr);
    EXPECT_EQ(last->GetEndEvent()->GetTime(), GetParam().end);
}

// The codes go up by one as the note value halves: 6 for a 16th, 7 for a 32nd and 8 for a 64th.
constexpr int k16th = 6;
constexpr int k32nd = 7;
constexpr int k64th = 8;
// In the first row the tied 64th starts at 7.5, which becomes tick 7, and ends at 15 where the
// 16th begins; 30 more ticks give 45. Rounding its length down by itself would end it at 7 + 7 =
// 14, a tick short of the 16th. The second row adds an eighth of 60 for 105. In the third the
// notes before the chain take 240 + 120 + 60 + 30 + 15 + 7.5 = 472.5 ticks, so the last 64th
// starts at 472 and reaches the bar line at 480, and the quarter after it ends at 600.
INSTANTIATE_TEST_SUITE_P(
    PiecesBetweenTicks, ScoreToMidiTieChainTest,
    testing::Values(
        TTieChainCase{
            "a 64th between ticks tied to a 16th", {{0, k64th, false}, {0, k64th, true}, {0, k16th, true}}, 7, 45},
        TTieChainCase{"three pieces",
                      {{0, k64th, false}, {0, k64th, true}, {0, k16th, true}, {0, CDurationChunk::kEighth, true}},
                      7,
                      105},
        TTieChainCase{"the bar's last 64th tied over the bar line",
                      {{0, CDurationChunk::kHalf, false},
                       {0, CDurationChunk::kQuarter, false},
                       {0, CDurationChunk::kEighth, false},
                       {0, k16th, false},
                       {0, k32nd, false},
                       {0, k64th, false},
                       {0, k64th, true},
                       {1, CDurationChunk::kQuarter, true}},
                      472,
                      600}),
    [](const testing::TestParamInfo<TTieChainCase>& row) {
        // GoogleTest rejects spaces and apostrophes in test names, so the readable row name is
        // stripped to letters and digits. The cast matters because isalnum is undefined for
        // negative char values.
        std::string name;
        for (const char* c = row.param.name; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        return name;
    });

// The line covers chords by position, from its start anchor in one bar to its end anchor in
// another. Moving an anchor, changing the subtype and deleting the line must each reach the keys
// of the chords involved.
TEST_F(ScoreToMidiTest, NotesUnderAnOctaveLineSoundAnOctaveAwayOnceItTakesTheirChords) {
    CStemChunk* before = AddChord(0, {kC4});
    CStemChunk* under = AddChord(0, {kC4, kG4});
    CStemChunk* nextBar = AddChord(1, {kE4});
    auto* line = new CAll8ChunkData(Next());
    line->SetStaff(&Staff());
    // The clef is the first chunk of the bar, so AddChord puts the first chord at 0x2000 and the
    // second at 0x3000. A start at 0x2800 falls between them, and an end at 0x8000 lies behind the
    // next bar's chord.
    for (const auto& [kind, bar, position] :
         {std::tuple{kOctaveLineStartKind, 0, 0x2800}, {kOctaveLineEndKind, 1, 0x8000}}) {
        auto* anchor = new CLongChunkEnd(kind, Next());
        anchor->SetPosition(position);
        anchor->AttachToMeasure(Bar(bar));
        // The anchor is joined to the line before its bar is sorted, because the sort is what
        // hands the line its chords.
        line->AttachAnchor(*anchor);
        Bar(bar).SortChunks();
    }
    // Keys are listed in score order: one for the chord before the line, two for the chord under
    // it and one for the next bar.
    const auto keys = [&] {
        std::vector<int> found;
        for (const CStemChunk* chord : {before, under, nextBar}) {
            for (const CNoteChunk* head : chord->GetNotes())
                found.push_back(TwinOf(*head)->GetKey());
        }
        return found;
    };
    // Written C4, G4 and E4 are 60, 67 and 64; under the line they sound 12 higher as 72, 79 and
    // 76, while the first chord stays at 60.
    EXPECT_EQ(keys(), (std::vector<int>{60, 72, 79, 76})) << "sorting the bars hands the line its chords";
    Staff().RebuildSpanningMarkings();
    EXPECT_EQ(keys(), (std::vector<int>{60, 72, 79, 76})) << "a rebuild takes the same chords";
    // The other direction takes 12 off the written keys instead of adding it: 48, 55 and 52. The
    // keys must come from the written pitch, not from the 72, 79 and 76 sounding before.
    line->SetSubtype(CAll8ChunkData::kOttavaBassa);
    EXPECT_EQ(keys(), (std::vector<int>{60, 48, 55, 52}));
    // A start at 0x7000 lies behind both chords of the first bar, so the next bar's chord is the
    // one still covered.
    line->GetStartAnchor()->SetPosition(0x7000);
    Bar(0).SortChunks();
    Staff().RebuildSpanningMarkings();
    EXPECT_EQ(keys(), (std::vector<int>{60, 60, 67, 52})) << "the chord the line left sounds as written again";
    line->DeleteWithUndo(nullptr);
    EXPECT_EQ(keys(), (std::vector<int>{60, 60, 67, 64})) << "a deleted line lets every chord go";
}

// The signature goes in at the second system, so the first keeps 480 ticks and the second shrinks
// to three quarters, 360. The third then starts at 480 + 360 = 840. Its half note moves there with
// it and keeps its 240 ticks, since note values do not depend on the signature.
TEST_F(ScoreToMidiTest, ANewTimeSignatureResizesTheSystemsItGovernsAndMovesTheirNotes) {
    AddChord(1, {kC4});
    CStemChunk* late = AddChord(2, {kC4}, CDurationChunk::kHalf);
    InsertTimeSignature(nullptr, Next(), *Manager().GetSystem(1))->SetSignature(3, 4, false);
    const CMidiPart& part = *m_midi.GetPart(0);
    EXPECT_EQ(part.GetSystem(0)->GetLength(), 480);
    EXPECT_EQ(part.GetSystem(1)->GetLength(), 360);
    EXPECT_EQ(part.GetSystem(2)->GetStartTick(), 840);
    ASSERT_NE(TwinOf(*late->GetNotes()[0]), nullptr);
    EXPECT_EQ(TwinOf(*late->GetNotes()[0])->GetTime(), 840);
    EXPECT_EQ(TwinOf(*late->GetNotes()[0])->GetDuration(), 240);
}

// Both symbols are followed through creation, a change of value and the event they leave in the
// twin. A tempo event goes into the conductor track's measure of the same system, while a key
// event goes into the staff's own measure.
TEST_F(ScoreToMidiTest, TempoMarksAndKeySignaturesBecomeMetaEvents) {
    auto* mark = new CTempoMarkChunk(Next());
    TTempoMarkData data = mark->GetData();
    data.beatsPerMinute = 90;
    mark->SetData(data);
    mark->AttachToMeasure(Bar(1));
    auto* tempo = dynamic_cast<CMidiTempo*>(mark->GetMidiObject());
    ASSERT_NE(tempo, nullptr);
    CMidiSystem* system = MidiBar(1).GetSystem();
    EXPECT_EQ(tempo->GetMidiMeasure(), system->GetMeasure(0)) << "the conductor track's measure";
    // The tempo is compared with the mark's own figure in quarters rather than with 90, so the
    // check holds whatever note value the mark counts in.
    EXPECT_EQ(tempo->GetBpm(), mark->GetQuarterTempo());
    data.beatsPerMinute = 60;
    mark->SetData(data);
    // The pointer from before the change is read again: new data has to update the event that
    // exists, not replace it.
    EXPECT_EQ(tempo->GetBpm(), mark->GetQuarterTempo());
    mark->DetachFromMeasure(Bar(1), true, nullptr);
    // The search covers the second system's conductor measure. The default tempo stands in the
    // first system, so it cannot be found here by mistake.
    EXPECT_EQ(system->GetMeasure(0)->FindNextOfKind(nullptr, kMidiMeta, kMetaTempo), nullptr);

    // Two flats from the second bar on: one event in the second bar, none in the third, which follows it.
    auto* key = new CKeySignatureChunk(Next());
    key->AddMeasure(&Bar(1));
    key->AddMeasure(&Bar(2));
    key->SetKey(2, CKeySignatureChunk::kFlats, false);
    // A system keeps the key in force for each track, so the lookup needs the slot of the staff's
    // track.
    const int slot = MidiBar(1).GetTrack()->GetSlotIndex();
    const CMidiMetaKeySignature* inSecond = MidiBar(1).GetSystem()->GetKeySignature(slot);
    ASSERT_NE(inSecond, nullptr);
    // Flats count below zero and sharps above, as in a MIDI key signature: two flats are -2, three
    // sharps 3.
    EXPECT_EQ(inSecond->GetKey(), -2);
    EXPECT_EQ(inSecond->GetMidiMeasure(), &MidiBar(1));
    // The third system answers with the very event of the second, which shows that the key is
    // carried on and not written again.
    EXPECT_EQ(MidiBar(2).GetSystem()->GetKeySignature(slot), inSecond);
    EXPECT_EQ(MidiBar(2).FindNextOfKind(nullptr, kMidiMeta, kMetaKeySignature), nullptr);
    key->SetKey(3, CKeySignatureChunk::kSharps, false);
    EXPECT_EQ(inSecond->GetKey(), 3);
}

// The key in force and the number of key events are checked side by side. A key that is taken away
// must leave neither an event in its own bar nor a value carried on in the bar after it, whether
// it goes by undo, by deletion or by redoing the deletion.
TEST_F(ScoreToMidiTest, AMeasureLeavingItsKeySignatureLosesItsMidiKey) {
    const int slot = MidiBar(0).GetTrack()->GetSlotIndex();
    // The key each bar plays: that of the key event in force, 0 without one.
    auto keys = [&] {
        std::vector<int> played;
        for (int bar = 0; bar < 3; ++bar) {
            const CMidiMetaKeySignature* key = MidiBar(bar).GetSystem()->GetKeySignature(slot);
            played.push_back(key ? key->GetKey() : 0);
        }
        return played;
    };
    auto keyEvents = [&] {
        int count = 0;
        // This counts bars that hold a key event. The key of 3 is in force in two bars, yet the
        // count is 1 because the later bar has no event of its own.
        for (int bar = 0; bar < 3; ++bar)
            count += MidiBar(bar).FindNextOfKind(nullptr, kMidiMeta, kMetaKeySignature) ? 1 : 0;
        return count;
    };
    m_doc.m_recorder.Begin(kInsertKey);
    CKeySignatureChunk* key = InsertKeySignature(&m_doc.m_recorder, m_doc.m_recorder.NewObjectId(), Bar(1));
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(key->SetKeyWithUndo(&m_doc.m_recorder, 3, CKeySignatureChunk::kSharps, false));
    ASSERT_TRUE(m_doc.m_recorder.End());
    EXPECT_EQ(keys(), (std::vector<int>{0, 3, 3}));
    EXPECT_EQ(keyEvents(), 1);

    ASSERT_TRUE(m_doc.m_history.Undo());
    EXPECT_EQ(keys(), (std::vector<int>{0, 0, 0})) << "undoing the insertion";
    EXPECT_EQ(keyEvents(), 0);
    ASSERT_TRUE(m_doc.m_history.Redo());
    EXPECT_EQ(keys(), (std::vector<int>{0, 3, 3}));

    // The key is fetched from the bar again, because undo and redo of the insertion lie between
    // here and the pointer got at first.
    key = Bar(1).GetKeySignature();
    ASSERT_NE(key, nullptr);
    m_doc.m_recorder.Begin(kInsertKey);
    ASSERT_TRUE(key->DeleteWithUndo(&m_doc.m_recorder));
    ASSERT_TRUE(m_doc.m_recorder.End());
    EXPECT_EQ(keys(), (std::vector<int>{0, 0, 0})) << "deleting it";
    EXPECT_EQ(keyEvents(), 0);
    ASSERT_TRUE(m_doc.m_history.Undo());
    EXPECT_EQ(keys(), (std::vector<int>{0, 3, 3}));
    ASSERT_TRUE(m_doc.m_history.Redo());
    EXPECT_EQ(keys(), (std::vector<int>{0, 0, 0}));
}

// The instrument's mark belongs to the insertion's undo step: undo clears it along with the note,
// and redo sets both again. The empty chord is added outside the recorder, so it is still there to
// take a note after each undo.
TEST_F(ScoreToMidiTest, InsertingANoteWithFixedChannelsMarksItsInstrumentUntilUndone) {
    CStemChunk* chord = AddChord(0, {});
    m_midi.SetFixedChannels(true);
    CMidiInstrument* voice = Staff().GetVoice(0);
    ASSERT_NE(voice, nullptr);
    // The setting is already on at this point, so an unmarked instrument shows that the marking
    // comes with the note and not with the setting.
    EXPECT_FALSE(voice->IsFixedChannel()) << "no note plays through it yet";

    m_doc.m_recorder.Begin(44164);
    CNoteChunk* note = CreateNote(&m_doc.m_recorder, *chord, kG4);
    ASSERT_TRUE(m_doc.m_recorder.End());
    ASSERT_NE(note, nullptr);
    ASSERT_NE(TwinOf(*note), nullptr);
    EXPECT_EQ(TwinOf(*note)->GetInstrument(), voice);
    EXPECT_TRUE(voice->IsFixedChannel());

    ASSERT_TRUE(m_doc.m_history.Undo());
    EXPECT_FALSE(voice->IsFixedChannel());
    EXPECT_TRUE(NotesOf(MidiBar(0)).empty());
    ASSERT_TRUE(m_doc.m_history.Redo());
    EXPECT_TRUE(voice->IsFixedChannel());
    EXPECT_EQ(NotesOf(MidiBar(0)).size(), 1u);

    // Without fixed channels an insertion marks nothing.
    ASSERT_TRUE(m_doc.m_history.Undo());
    m_midi.SetFixedChannels(false);
    m_doc.m_recorder.Begin(44164);
    ASSERT_NE(CreateNote(&m_doc.m_recorder, *chord, kG4), nullptr);
    ASSERT_TRUE(m_doc.m_recorder.End());
    EXPECT_FALSE(voice->IsFixedChannel());
}

// The automatic program changes of a staff's track, as (offset, program) per bar, of every instrument.
std::vector<std::vector<std::pair<std::int32_t, int>>> AutoPrograms(const CMidiTrack& track,
                                                                    const CMidiInstrument* instrument) {
    // Each measure gets an entry, even an empty one, so the position in the result tells the bar
    // and a misplaced change shows up in a comparison.
    std::vector<std::vector<std::pair<std::int32_t, int>>> bars;
    for (int m = 0; m < track.GetMeasureCount(); ++m) {
        bars.emplace_back();
        for (const CMidiTrackEvent* event : track.GetMeasure(m)->GetEvents()) {
            const auto* change = dynamic_cast<const CMidiProgramChange*>(event);
            // Changes that do not follow their instrument, such as one placed by hand, are left
            // out, and so are those of instruments other than the one asked for.
            if (change && change->FollowsInstrument() && change->GetInstrument() == instrument)
                bars.back().emplace_back(change->GetOffset(), change->GetProgram());
        }
    }
    return bars;
}

// A staff's track sends the program of the instrument it plays from its start: the first note with the
// instrument, wherever it stands, brings one program change that follows the instrument to the start of the
// first bar; more notes bring no more; when the last note goes, so does the program change. The MIDI editor's
// delete leaves it alone, and undo and redo of the note bring the track's program change in step.
TEST_F(ScoreToMidiTest, AStaffsTrackSendsItsInstrumentsProgramFromItsStart) {
    CMidiTrack& track = *MidiBar(0).GetTrack();
    CMidiInstrument* voice = Staff().GetVoice(0);
    ASSERT_NE(voice, nullptr);
    voice->SetProgram(40);
    using TBars = std::vector<std::vector<std::pair<std::int32_t, int>>>;
    // The twin has three bars, so an absence is three empty lists, and the wanted state is program
    // 40 at offset 0 of the first bar alone.
    const TBars none(3);
    const TBars atStart{{{0, 40}}, {}, {}};
    EXPECT_EQ(AutoPrograms(track, voice), none) << "an empty staff plays nothing";

    // The note stands in the second bar and the first is still empty, yet the change has to appear
    // in the first.
    CStemChunk* later = AddChord(1, {kG4});
    EXPECT_EQ(AutoPrograms(track, voice), atStart);
    AddChord(2, {kC4, kE4});
    EXPECT_EQ(AutoPrograms(track, voice), atStart) << "one program change per instrument";
    // Asking for a change to be ensured while one exists has to hand back that same object instead
    // of adding a second.
    EXPECT_EQ(track.FindAutoProgramChange(voice), track.EnsureProgramChange(voice));

    CMidiProgramChange* change = track.FindAutoProgramChange(voice);
    ASSERT_NE(change, nullptr);
    EXPECT_TRUE(CMidiTrack::IsAutoProgramChange(*change));
    // The call reports success although nothing goes, so its result alone does not tell whether
    // the change was removed; the next check does.
    EXPECT_TRUE(change->DeleteWithUndo(&m_doc.m_recorder));
    EXPECT_EQ(AutoPrograms(track, voice), atStart) << "the editor's delete leaves the staff's own change";

    // The notes go one chord after the other; the change goes with the last.
    later->GetVerticalEvent()->DetachFromMeasure(Bar(1), true, nullptr);
    EXPECT_EQ(AutoPrograms(track, voice), atStart);
    // This chord has no heads and so does not count as a use of the instrument. It is there to
    // take the recorded note further down.
    CStemChunk* chord = AddChord(0, {});
    const auto chunks = Bar(2).GetChunks();
    // The loop runs over a copy of the chunk pointers because each detach takes a chunk out of the
    // list of the bar being walked.
    for (CMeasureChunk* chunk : std::vector<CMeasureChunk*>(chunks.begin(), chunks.end())) {
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
            event->DetachFromMeasure(Bar(2), true, nullptr);
    }
    EXPECT_EQ(AutoPrograms(track, voice), none);
    // The track counts the notes that play through an instrument, and the change goes when that
    // count falls to 0.
    EXPECT_EQ(track.GetInstrumentUseCount(voice), 0);

    m_doc.m_recorder.Begin(44164);
    ASSERT_NE(CreateNote(&m_doc.m_recorder, *chord, kG4), nullptr);
    ASSERT_TRUE(m_doc.m_recorder.End());
    EXPECT_EQ(AutoPrograms(track, voice), atStart);
    ASSERT_TRUE(m_doc.m_history.Undo());
    EXPECT_EQ(AutoPrograms(track, voice), none);
    ASSERT_TRUE(m_doc.m_history.Redo());
    EXPECT_EQ(AutoPrograms(track, voice), atStart);
    // A fresh build of the twin gives the same.
    m_twins.BuildFromScore(&m_doc.m_score);
    // The rebuild makes the twin anew, so the track is asked for again instead of using the
    // reference taken at the start.
    EXPECT_EQ(AutoPrograms(*MidiBar(0).GetTrack(), voice), atStart);
}

TEST_F(ScoreToMidiTest, AnArpeggioRollsItsChordAndUndoPlaysItTogetherAgain) {
    // Half notes of 240 ticks at division 120: playback 64 spreads over half the shortest note, 120 ticks,
    // in three equal steps for three keys.
    CStemChunk* chord = AddChord(0, {kC4, kE4, kG4}, CDurationChunk::kHalf);
    CArpeggioChunk* arpeggio = Arpeggiate(*chord, 0, 64);
    ASSERT_NE(arpeggio, nullptr);
    const auto* group = dynamic_cast<const CMidiArpeggio*>(arpeggio->GetMidiObject());
    ASSERT_NE(group, nullptr);
    // The group holds one MIDI note for each head of the chord, and it is these notes whose starts
    // are spread.
    EXPECT_EQ(group->GetMembers().size(), 3u);
    EXPECT_EQ(Starts(*chord), (std::vector<std::int32_t>{0, 40, 80}));
    for (const CNoteChunk* head : chord->GetNotes()) {
        SCOPED_TRACE(head->GetId());
        const CMidiNote& note = *TwinOf(*head);
        // A late start shortens the note from the front: 0 + 240, 40 + 200 and 80 + 160 all end at
        // 240. The notated values stay as written, so the score's rhythm can still be read from
        // the twin.
        EXPECT_EQ(note.GetOffset() + note.GetDuration(), 240) << "each note keeps its end";
        EXPECT_EQ(note.GetNotatedOffset(), 0);
        EXPECT_EQ(note.GetNotatedDuration(), 240);
        EXPECT_EQ(note.GetEndEventOf()->GetOffset(), 240);
    }

    // The arrowed arpeggio rolls from the top; the full setting spreads over the whole shortest note.
    CStemChunk* downward = AddChord(1, {kC4, kE4, kG4}, CDurationChunk::kHalf);
    // The setting of 128 is the full 240 ticks, so three keys are 80 apart. Starts lists the
    // lowest head first, which is why a roll from the top reads 160, 80, 0.
    ASSERT_NE(Arpeggiate(*downward, CArpeggioChunk::kArrowStyle, 128), nullptr);
    EXPECT_EQ(Starts(*downward), (std::vector<std::int32_t>{160, 80, 0}));

    // Each step of undo and redo plays what the score shows.
    ASSERT_TRUE(m_doc.m_history.Undo());
    EXPECT_EQ(Starts(*downward), (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(m_midi.GetNoteGroupCount(), 1) << "the group of the arpeggio undone went with it";
    EXPECT_EQ(Starts(*chord), (std::vector<std::int32_t>{0, 40, 80})) << "the other bar is left alone";
    ASSERT_TRUE(m_doc.m_history.Redo());
    EXPECT_EQ(Starts(*downward), (std::vector<std::int32_t>{160, 80, 0}));

    m_doc.m_recorder.Begin(kInsertArpeggio);
    // Playback 0 keeps the symbol in the score but starts the notes together; the undo after it
    // brings back 64 and its steps of 40.
    ASSERT_TRUE(arpeggio->SetPropertyWithUndo(&m_doc.m_recorder, 0));
    ASSERT_TRUE(m_doc.m_recorder.End());
    EXPECT_EQ(Starts(*chord), (std::vector<std::int32_t>{0, 0, 0})) << "\"Don't play arpeggio\"";
    ASSERT_TRUE(m_doc.m_history.Undo());
    EXPECT_EQ(Starts(*chord), (std::vector<std::int32_t>{0, 40, 80}));

    // Delete stands here without Begin and End around it, and the one undo that follows restores
    // the roll.
    ASSERT_TRUE(arpeggio->Delete(&m_doc.m_recorder));
    EXPECT_EQ(Starts(*chord), (std::vector<std::int32_t>{0, 0, 0}));
    ASSERT_TRUE(m_doc.m_history.Undo());
    EXPECT_EQ(Starts(*chord), (std::vector<std::int32_t>{0, 40, 80}));

    // A model built afresh from the score rolls both chords too.
    m_twins.BuildFromScore(&m_doc.m_score);
    // The two arpeggios give two groups; a build that kept the old groups beside the new ones
    // would count more.
    EXPECT_EQ(m_midi.GetNoteGroupCount(), 2);
    EXPECT_EQ(Starts(*chord), (std::vector<std::int32_t>{0, 40, 80}));
    EXPECT_EQ(Starts(*downward), (std::vector<std::int32_t>{160, 80, 0}));

    // A chord of one key has nothing to roll.
    CStemChunk* single = AddChord(2, {kC4}, CDurationChunk::kHalf);
    ASSERT_NE(Arpeggiate(*single, 0, 128), nullptr);
    // With one key there is a single step, which begins at 0, so the note keeps its start and its
    // full 240 ticks even at the full setting.
    EXPECT_EQ(Starts(*single), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(TwinOf(*single->GetNotes()[0])->GetDuration(), 240);
}

// The twin's members are derived from two things, the event the arpeggio stands on and its pitch
// limits. Either one may change while the twin object stays the same.
TEST_F(ScoreToMidiTest, AnArpeggioTwinHoldsTheNotesItsLimitsCover) {
    CStemChunk* chord = AddChord(0, {kC4, kE4, kG4}, CDurationChunk::kHalf);
    CArpeggioChunk* arpeggio = Arpeggiate(*chord, 0, 64);
    ASSERT_NE(arpeggio, nullptr);
    CMidiArpeggio* twin = arpeggio->GetMidiArpeggio();
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin, dynamic_cast<CMidiArpeggio*>(arpeggio->GetMidiObject()));
    EXPECT_EQ(twin->GetMembers().size(), 3u);
    const std::vector<CNoteChunk*> heads = chord->GetNotes();
    ASSERT_EQ(heads.size(), 3u);

    // Limits that leave out the top head: the twin holds the two others at once.
    arpeggio->SetPitchRange(heads[1]->GetStep(), heads[0]->GetStep());
    EXPECT_EQ(twin->GetMembers(), (std::vector<CMidiNote*>{TwinOf(*heads[0]), TwinOf(*heads[1])}));
    // Off its event it covers nothing; back on it, what the limits cover again.
    CVerticalEventChunk* event = arpeggio->GetVerticalEvent();
    // The twin outlives the detachment and is only emptied, so the pointer taken earlier can still
    // be read.
    arpeggio->DetachFromVerticalEvent(false);
    EXPECT_TRUE(twin->GetMembers().empty());
    arpeggio->SetVerticalEvent(event);
    // Setting the event back is followed by an explicit refill. Two members and not three show
    // that the limits were kept while the arpeggio was off its event.
    arpeggio->RefillMidiArpeggio();
    EXPECT_EQ(twin->GetMembers().size(), 2u);

    // An arpeggio without a twin has none to fill.
    CArpeggioChunk loose(Next());
    EXPECT_EQ(loose.GetMidiArpeggio(), nullptr);
    loose.RefillMidiArpeggio();
}

// Takes the place of the program's auditioner while it lives and keeps what it was asked to play.
class CAuditionLog : public INoteAuditioner {
public:
    // A call keeps the four arguments as they came. The instrument is a bare pointer that the log
    // does not own, used for comparing only.
    struct TCall {
        int key;
        std::int32_t duration;
        CMidiInstrument* instrument;
        bool hold;
    };
    // The registration is global, and the destructor sets it to null rather than to an earlier
    // auditioner. Two logs alive at once would therefore not work: the second takes over, and the
    // first to go unregisters whichever is in place.
    CAuditionLog() { SetNoteAuditioner(this); }
    ~CAuditionLog() override { SetNoteAuditioner(nullptr); }
    // A copy would clear the global pointer when destroyed and leave the registered log without
    // calls.
    CAuditionLog(const CAuditionLog&) = delete;
    CAuditionLog& operator=(const CAuditionLog&) = delete;
    void AuditionNote(int key, std::int32_t duration, CMidiInstrument* instrument, bool hold) override {
        calls.push_back({key, duration, instrument, hold});
    }
    std::vector<TCall> calls;
};

// The audition asks the head's twin for key, length and instrument, so the score note needs one to
// be heard. It is tried without an auditioner, with one, and with a note that has no twin.
TEST_F(ScoreToMidiTest, ANoteAuditionsItsTwinsKeyForHalfItsDurationOnItsInstrument) {
    CStemChunk* chord = AddChord(0, {kC4, kG4}, CDurationChunk::kHalf);
    CNoteChunk* g4 = chord->GetNotes()[1];
    const CMidiNote* twin = TwinOf(*g4);
    ASSERT_NE(twin, nullptr);
    ASSERT_NE(twin->GetInstrument(), nullptr);
    g4->Audition();  // no auditioner yet: nothing to ask

    CAuditionLog log;
    g4->Audition();
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].key, 67);
    EXPECT_EQ(log.calls[0].duration, 120) << "half of the half note's 240 ticks";
    EXPECT_EQ(log.calls[0].instrument, twin->GetInstrument());
    EXPECT_FALSE(log.calls[0].hold) << "played once";

    // This note belongs to no chord or bar. The count stays at the 1 reached before, so nothing
    // was passed on.
    CNoteChunk loose(Next(), kC4, 0);
    loose.Audition();
    EXPECT_EQ(log.calls.size(), 1u) << "a note without a twin plays nothing";
}

// Two arpeggios each roll their own chord until they are connected; then the spread and its steps
// are worked out over the keys of both staves together.
TEST_F(ScoreToMidiTest, ArpeggiosChainedOverStavesRollAsOne) {
    CStaff& lower = *Manager().CreateStaff(Manager().NewId(), CStaff::kNormal, 1);
    // The new staff needs its bars before a clef or chord can be put into it, and the clef before
    // its pitches can be settled. No rebuild follows, so the MIDI side of the staff has to come
    // from the change reports.
    Manager().CreateMeasuresForStaff(lower.GetIndex());
    auto* clef = new CClefChunk(Next());
    clef->SetClefKind(CClefChunk::kTreble);
    clef->AttachToMeasure(*lower.GetMeasure(0));
    lower.PropagateClefs();
    CStemChunk* top = AddChord(0, {kE4, kG4}, CDurationChunk::kHalf);
    CStemChunk* bottom = AddChordTo(lower, 0, {kC4}, CDurationChunk::kHalf);
    CArpeggioChunk* upper = Arpeggiate(*top, 0, 64);
    CArpeggioChunk* under = Arpeggiate(*bottom, 0, 64);
    ASSERT_TRUE(upper && under);
    EXPECT_EQ(Starts(*top), (std::vector<std::int32_t>{0, 60})) << "alone: two keys, two steps of 60";
    // One key by itself has nothing to spread, so the lower chord starts at 0 both alone and, as
    // the lowest key, in the chain.
    EXPECT_EQ(Starts(*bottom), (std::vector<std::int32_t>{0}));

    m_doc.m_recorder.Begin(kInsertArpeggio);
    ASSERT_TRUE(upper->ConnectWithUndo(&m_doc.m_recorder, under));
    ASSERT_TRUE(m_doc.m_recorder.End());
    EXPECT_EQ(Starts(*bottom), (std::vector<std::int32_t>{0}));
    // Connected, 120 ticks are shared by three keys in steps of 40: C4 at 0, E4 at 40 and G4 at
    // 80.
    EXPECT_EQ(Starts(*top), (std::vector<std::int32_t>{40, 80})) << "C4 on the lower staff comes first";

    ASSERT_TRUE(m_doc.m_history.Undo());
    EXPECT_EQ(Starts(*top), (std::vector<std::int32_t>{0, 60}));
    EXPECT_EQ(Starts(*bottom), (std::vector<std::int32_t>{0}));
    ASSERT_TRUE(m_doc.m_history.Redo());
    EXPECT_EQ(Starts(*top), (std::vector<std::int32_t>{40, 80}));

    // A change in the lower staff's bar rolls the whole chain again.
    bottom->AddNewNote(Next(), kG4 + 2, 0);
    lower.PropagateClefs();
    EXPECT_EQ(Starts(*bottom), (std::vector<std::int32_t>{0, 90}));
    EXPECT_EQ(Starts(*top), (std::vector<std::int32_t>{30, 60}));
}

TEST_F(ScoreToMidiTest, ScoreSideMidiSymbolsSoundAsTheirEvents) {
    // An eighth into the bar, in the staff's second voice.
    auto attach = [this](CMidiChunk* chunk, std::int32_t subtype, std::int32_t a, std::int32_t b,
                         std::vector<std::uint8_t> data = {}) {
        CMidiChunkValues values;
        values.time = 0x5400;
        values.voice = 1;
        values.subtype = subtype;
        values.valueA = a;
        values.valueB = b;
        values.data = std::move(data);
        chunk->SetValues(values);
        chunk->AttachToMeasure(Bar(0));
        return dynamic_cast<CMidiTrackEvent*>(chunk->GetMidiObject());
    };
    auto* keyChunk = new CKeyPressureChunk(Next());
    // For key pressure the first value is the key and the second the pressure.
    auto* key = dynamic_cast<CMidiKeyPressure*>(attach(keyChunk, 0, 61, 90));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetKey(), 61);
    EXPECT_EQ(key->GetPressure(), 90);
    EXPECT_EQ(key->GetOffset(), 60);
    EXPECT_EQ(key->GetMidiMeasure(), &MidiBar(0));
    EXPECT_EQ(key->GetInstrument(), Staff().GetVoice(1));
    EXPECT_EQ(key->GetScoreObject(), keyChunk);

    // Channel pressure has no key, yet it still reads its pressure from the second value; the
    // first is left at 0.
    auto* pressure = dynamic_cast<CMidiChannelPressure*>(attach(new CChanPressureChunk(Next()), 0, 0, 70));
    ASSERT_NE(pressure, nullptr);
    EXPECT_EQ(pressure->GetStatusByte(), kMidiChannelPressure);
    EXPECT_EQ(pressure->GetPressure(), 70);
    // The bend is a signed distance from the centre in the first value, so a negative number must
    // come through with its sign.
    auto* bend = dynamic_cast<CMidiPitchBend*>(attach(new CPitchBendChunk(Next()), 0, -1000, 0));
    ASSERT_NE(bend, nullptr);
    EXPECT_EQ(bend->GetBend(), -1000);
    auto* program = dynamic_cast<CMidiProgramChange*>(attach(new CProgramChangeChunk(Next()), 0, 41, 0));
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->GetProgram(), 41);
    // For a meta event the subtype is the meta type and the bytes are its content, here the text
    // of a track name.
    auto* name = dynamic_cast<CMidiTrackNameText*>(attach(new CMetaEvChunk(Next()), kMetaTrackName, 0, 0, {'H', 'i'}));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->GetData(), (std::vector<std::uint8_t>{'H', 'i'}));
    // Subtype 240 is the status byte 0xF0 of a system exclusive message. The data holds what comes
    // after it, up to and including the closing 0xF7.
    auto* exclusive = dynamic_cast<CMidiSysExEvent*>(attach(new CSysExEvChunk(Next()), 240, 0, 0, {0x7E, 0x7F, 0xF7}));
    ASSERT_NE(exclusive, nullptr);
    EXPECT_EQ(exclusive->GetStatusByte(), kMidiSysEx);
    EXPECT_EQ(exclusive->GetData(), (std::vector<std::uint8_t>{0x7E, 0x7F, 0xF7}));
    // With subtype 0 the first data byte, 0xF2, tells the type, and a system common event is made
    // instead of an exclusive one.
    auto* common = dynamic_cast<CMidiSysCommon*>(attach(new CSysExEvChunk(Next()), 0, 0, 0, {0xF2, 1, 2}));
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(common->GetType(), 0xF2);
    // A tempo meta event needs three data bytes: two make no event at all.
    EXPECT_EQ(attach(new CMetaEvChunk(Next()), kMetaTempo, 0, 0, {0x07, 0xA1}), nullptr);

    // A new value reaches the event; a detached symbol takes its event along.
    CMidiChunkValues values = keyChunk->GetValues();
    values.valueB = 20;
    // The values are read, changed in one field and set again as a whole, so time, voice and key
    // stay as they were. The symbol is attached by now, so the event takes the new pressure
    // without a further report.
    keyChunk->SetValues(values);
    EXPECT_EQ(key->GetPressure(), 20);
    const int before = MidiBar(0).GetEventCount();
    keyChunk->DetachFromMeasure(Bar(0), true, nullptr);
    EXPECT_EQ(MidiBar(0).GetEventCount(), before - 1);

    // A score-side controller event sends its control change, through the voice's instrument, named after
    // the symbol that made it; a new value reaches it and the symbol takes it along when it goes.
    auto* controlChunk = new CControlEvChunk(Next());
    // The returned pointer is not used for a controller; its event is looked for in the bar's list
    // instead, as the helper below does.
    attach(controlChunk, 0, 7, 100);
    auto controls = [this] {
        std::vector<CMidiControlEvent*> found;
        for (CMidiTrackEvent* event : MidiBar(0).GetEvents()) {
            if (auto* control = dynamic_cast<CMidiControlEvent*>(event))
                found.push_back(control);
        }
        return found;
    };
    ASSERT_EQ(controls().size(), 1u);
    CMidiControlEvent* volume = controls()[0];
    EXPECT_EQ(volume->GetController(), 7);
    EXPECT_EQ(volume->GetValue(), 100);
    EXPECT_EQ(volume->GetOffset(), 60);
    EXPECT_EQ(volume->GetInstrument(), Staff().GetVoice(1));
    // The cast turns the symbol's pointer into one to its control-change interface, which is the
    // type the event keeps as its source.
    EXPECT_EQ(volume->GetControlSource(), static_cast<const IControlChange*>(controlChunk));
    values = controlChunk->GetValues();
    values.valueB = 64;
    controlChunk->SetValues(values);
    ASSERT_EQ(controls().size(), 1u);
    EXPECT_EQ(controls()[0], volume) << "updated in place";
    EXPECT_EQ(volume->GetValue(), 64);
    controlChunk->DetachFromMeasure(Bar(0), true, nullptr);
    EXPECT_TRUE(controls().empty());
}

// A pedal mark belongs to the staff and not to a voice, so it has to be sent through the
// instrument of each of the four voices.
TEST_F(ScoreToMidiTest, APedalMarkSendsTheSustainPedalToEveryVoice) {
    auto* pedal = new CPedalChunk(Next());
    pedal->SetPedalKind(CPedalBaseChunk::kPedalDown);
    pedal->AttachToMeasure(Bar(0));
    std::vector<std::pair<int, int>> sent;  // value and voice instrument's index among the staff's voices
    for (const CMidiTrackEvent* event : MidiBar(0).GetEvents()) {
        const auto* control = dynamic_cast<const CMidiControlEvent*>(event);
        if (!control)
            continue;
        EXPECT_EQ(control->GetController(), CPedalBaseChunk::kSustainController);
        EXPECT_EQ(control->GetControlSource(), static_cast<const IControlChange*>(pedal));
        int voice = -1;
        // The loop runs through the voices and keeps the index whose instrument matches. An
        // instrument that belongs to no voice of the staff leaves -1.
        for (int v = 0; v < CStaff::kVoiceCount; ++v)
            voice = control->GetInstrument() == Staff().GetVoice(v) ? v : voice;
        sent.emplace_back(control->GetValue(), voice);
    }
    // A release and a press per voice; at one offset the releases of the pedal go first.
    ASSERT_EQ(sent.size(), 8u);
    // The press, value 127, is looked for once in the last voice; the four releases, value 0, have
    // to fill the first half of the list. Releasing first lets a pedal that is already down be
    // taken up and pressed again at one tick.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), std::make_pair(127, 3)), 1);
    EXPECT_EQ(std::count_if(sent.begin(), sent.begin() + 4, [](const auto& s) { return s.first == 0; }), 4);
    pedal->DetachFromMeasure(Bar(0), true, nullptr);
    for (const CMidiTrackEvent* event : MidiBar(0).GetEvents())
        EXPECT_EQ(dynamic_cast<const CMidiControlEvent*>(event), nullptr);
}

TEST_F(ScoreToMidiTest, TheFirstLyricLineIsSungAsLyricEvents) {
    CStemChunk* chord = AddChord(0, {kC4}, CDurationChunk::kEighth);
    CStemChunk* later = AddChord(0, {kE4});
    // The lyric is set on the second chord, so its event has to take offset 60 from the chord and
    // not the start of the bar.
    CVerticalEventChunk& event = *later->GetVerticalEvent();
    // Each call replaces the text of the first lyric line and then asks the event for its twin
    // again, as an empty text leaves no twin at all.
    auto sing = [&event](const std::string& text, char separator) {
        CLyricItem item;
        item.InitFromText(text, separator, 0);
        event.SetLyric(0, item);
        return dynamic_cast<CMidiLyricText*>(event.GetMidiObject());
    };
    // The separator decides the sung text: the end of a word adds a space, a hyphen or an extender
    // adds none. A lone underscore is sung as empty text but still has its event.
    const struct {
        const char* text;
        char separator;
        const char* sung;
    } cases[] = {
        {"la", CLyricItem::kHyphen, "la"},
        {"la", CLyricItem::kWordEnd, "la "},
        {"la", CLyricItem::kExtender, "la"},
        {"_", CLyricItem::kExtender, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + c.separator);
        CMidiLyricText* lyric = sing(c.text, c.separator);
        ASSERT_NE(lyric, nullptr);
        EXPECT_EQ(lyric->GetText(), c.sung);
        EXPECT_EQ(lyric->GetOffset(), 60) << "at the chord after an eighth";
        EXPECT_EQ(lyric->GetMidiMeasure(), &MidiBar(0));
    }
    EXPECT_EQ(sing("", CLyricItem::kWordEnd), nullptr) << "an empty line sings nothing";
    EXPECT_EQ(MidiBar(0).FindNextOfKind(nullptr, kMidiMeta, kMetaLyric), nullptr);
    // The chord before it was given no lyric and must not have picked one up from its neighbour.
    EXPECT_EQ(dynamic_cast<CMidiLyricText*>(chord->GetVerticalEvent()->GetMidiObject()), nullptr);

    ASSERT_NE(sing("lo", CLyricItem::kWordEnd), nullptr);
    event.DetachFromMeasure(Bar(0), true, nullptr);
    EXPECT_EQ(MidiBar(0).FindNextOfKind(nullptr, kMidiMeta, kMetaLyric), nullptr) << "the event took it along";
}

TEST_F(ScoreToMidiTest, TheDefaultTempoStandsAtTheStartOfTheConductorTrack) {
    const CMidiTempo* tempo = m_midi.GetDefaultTempo();
    ASSERT_NE(tempo, nullptr);
    EXPECT_EQ(tempo->GetMidiMeasure(), MidiBar(0).GetSystem()->GetMeasure(0));
    EXPECT_EQ(tempo->GetOffset(), 0);
    EXPECT_EQ(tempo->GetBpm(), 120);

    // 80 dotted quarters a minute are 120 quarters; a rebuild makes one event again.
    m_doc.m_score.SetDefaultTempo({4, true, 80});
    m_twins.BuildFromScore(&m_doc.m_score);
    tempo = m_midi.GetDefaultTempo();
    ASSERT_NE(tempo, nullptr);
    EXPECT_EQ(tempo->GetBpm(), 120);
    m_doc.m_score.SetDefaultTempo({3, false, 50});
    m_twins.BuildFromScore(&m_doc.m_score);
    ASSERT_NE(m_midi.GetDefaultTempo(), nullptr);
    // A half lasts two quarters, so 50 of them make 100. This differs from the 120 of the two
    // checks before, so a tempo left over from an earlier build would be noticed.
    EXPECT_EQ(m_midi.GetDefaultTempo()->GetBpm(), 100) << "50 halves";
    // The score has been built three times by now; one tempo event in the measure shows that the
    // builds did not pile up.
    int tempos = 0;
    for (const CMidiTrackEvent* event : MidiBar(0).GetSystem()->GetMeasure(0)->GetEvents())
        tempos += dynamic_cast<const CMidiTempo*>(event) ? 1 : 0;
    EXPECT_EQ(tempos, 1);
}

// The drum track is generated from the plan and not from written notes. The test follows it from a
// style file through the plan into bars of MIDI notes, then adds a system and finally takes the
// drum part away.
TEST_F(ScoreToMidiTest, TheDrumTrackPartPlaysTheDrumPlanThroughThePercussionInstrument) {
    // A one-bar style of two hits, on beat 1 and beat 3, saved where the plan looks for styles.
    test::CTempFolder folder;
    const CDataFolders folders(folder.Path(), folder.Path());
    CDrumData style;
    style.SetName("Beat");
    style.SetBeatsPerMeasure(4);
    CDrumEvent hit;
    hit.key = 36;
    hit.length = 500;
    hit.velocity = 100;
    style.AddEvent(hit);
    // The event is reused, so length and velocity carry over to the second hit. Beats count from
    // 0: beat 2 is the third beat, which comes out at 2 * 120 = 240 ticks.
    hit.beat = 2;
    hit.key = 38;
    style.AddEvent(hit);
    ASSERT_TRUE(style.Save(folders));

    // Silent in the first bar, the style from the second on.
    CDrumTrackList& plan = m_doc.m_score.GetDrumTrack();
    // The folders are set before the style is inserted by name, because that name has to be found
    // among the saved styles.
    plan.SetStyleFolders(&folders);
    plan.InsertFrom("Beat", 1);
    m_doc.m_score.SetDrumTrackPart(m_doc.m_score.GetPart(0));

    CMidiPart& part = *m_midi.GetPart(0);
    CMidiTrack* drums = part.GetDrumTrack();
    ASSERT_NE(drums, nullptr);
    EXPECT_EQ(drums->GetName(), "Automatic drum track");
    // The drum track takes the last slot of the part, behind the track of its staff.
    EXPECT_EQ(drums->GetSlotIndex(), part.GetTrackCount(false) - 1);
    ASSERT_EQ(drums->GetMeasureCount(), 3);
    CMidiInstrument* percussion = m_document.m_instruments.GetPercussionInstrument();
    const CMidiMeasure& first = *drums->GetMeasure(0);
    EXPECT_TRUE(NotesOf(first).empty());
    ASSERT_EQ(first.GetEventCount(), 3) << "the program, pan and volume of the percussion instrument";
    for (const CMidiTrackEvent* event : first.GetEvents())
        EXPECT_EQ(dynamic_cast<const CMidiEvent&>(*event).GetInstrument(), percussion);
    // The program change heads the list, so the percussion program is chosen before anything else
    // in the bar plays.
    EXPECT_EQ(drums->FindAutoProgramChange(percussion), first.GetEvents().front());
    // The style is one bar long and repeats, so both remaining bars hold the same two hits. Its
    // length of 500 comes out as 60 ticks, half a beat.
    for (int bar = 1; bar < 3; ++bar) {
        const std::vector<const CMidiNote*> notes = NotesOf(*drums->GetMeasure(bar));
        ASSERT_EQ(notes.size(), 2u) << bar;
        EXPECT_EQ(notes[0]->GetKey(), 36);
        EXPECT_EQ(notes[0]->GetOffset(), 0);
        EXPECT_EQ(notes[0]->GetDuration(), 60);
        EXPECT_EQ(notes[0]->GetVelocity(), 100);
        EXPECT_EQ(notes[1]->GetKey(), 38);
        EXPECT_EQ(notes[1]->GetOffset(), 240);
        EXPECT_EQ(notes[1]->GetInstrument(), percussion);
    }

    // A system added at the front moves the plan's bars: the new first bar is silent, the old first sounds.
    Manager().CreateSystemAt(0, 10000);
    // The plan counts bars from the front of the score. Its style starts at the second bar, which
    // after the insertion is the one that used to be first and silent.
    ASSERT_EQ(drums->GetMeasureCount(), 4);
    EXPECT_TRUE(NotesOf(*drums->GetMeasure(0)).empty());
    EXPECT_EQ(NotesOf(*drums->GetMeasure(1)).size(), 2u);
    // The track still sends the percussion instrument's program from its start, once.
    const CMidiProgramChange* program = drums->FindAutoProgramChange(percussion);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->GetMidiMeasure(), drums->GetMeasure(0));
    EXPECT_EQ(program->GetOffset(), 0);
    // The former first bar is now the second. Counting program changes over the whole track shows
    // that the change moved to the new start and left no copy behind.
    int programs = 0;
    for (int bar = 0; bar < drums->GetMeasureCount(); ++bar) {
        for (const CMidiTrackEvent* event : drums->GetMeasure(bar)->GetEvents())
            programs += dynamic_cast<const CMidiProgramChange*>(event) ? 1 : 0;
    }
    EXPECT_EQ(programs, 1);

    // No drum part: the track goes.
    m_doc.m_score.SetDrumTrackPart(nullptr);
    // The track is asked for again from the part; the drums pointer must not be used once the part
    // has lost its role.
    EXPECT_EQ(part.GetDrumTrack(), nullptr);
    EXPECT_EQ(part.GetTrackCount(false), 2);
}

// The switch holds back the update of the twin, not the change of the head. The head has velocity
// 40 from the first report on, while its MIDI note keeps the default until a report arrives with
// the switch on.
TEST_F(ScoreToMidiTest, WithTheRefreshSwitchOffAHeadChangeLeavesItsMidiNoteAlone) {
    EXPECT_TRUE(m_midi.IsMidiSyncEnabled()) << "the build switched it on";
    CStemChunk* chord = AddChord(0, {kC4});
    CNoteChunk& head = *chord->GetNotes()[0];
    m_midi.EnableMidiSync(false);
    head.SetVelocity(40);
    chord->GetVerticalEvent()->ReportChanged();
    EXPECT_EQ(TwinOf(head)->GetVelocity(), CNoteBaseChunk::kDefaultVelocity);
    m_midi.EnableMidiSync(true);
    chord->GetVerticalEvent()->ReportChanged();
    EXPECT_EQ(TwinOf(head)->GetVelocity(), 40);
}

}  // namespace
}  // namespace corv
