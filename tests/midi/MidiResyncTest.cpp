// Edits of a score's MIDI twin carried back into the score: a moved note moves its head with its stem length,
// articulations, fermata and lyrics; a velocity change lands on the head; ties over bar lines stay; one undo gives the
// score's bytes of before; a MIDI model without a score is left alone.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "midi/CMidiPart.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiResync.h"
#include "midi/MidiToScore.h"
#include "midi/ScoreMidiFixture.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/CLyricItem.h"
#include "symbols/CRestChunk.h"

namespace corv {
namespace {

using test::kC4;
using test::kE4;
using test::kG4;

constexpr std::int32_t kBar = 1920;  // a 4/4 bar at division 480

// The tests put chords into the score, fill the twin from it with Rebuild, change the twin's notes
// directly, and then call Resync to carry the change back. What they read afterwards is the score
// and the twin refilled from it.
class MidiResyncTest : public test::CScoreMidiFixture {
protected:
    // The division is set before a twin is built, so that the offsets the tests write and read
    // count 480 ticks a quarter.
    MidiResyncTest() { EXPECT_TRUE(m_midi.SetDivision(480)); }

    void Rebuild() { m_twins.BuildFromScore(&m_doc.m_score); }

    // Returns the first note of that key in the bar's event order, or null. A resync, an undo or a
    // redo refills the twin, so callers look the note up again afterwards instead of keeping the
    // pointer.
    CMidiNote* MidiNote(int bar, int key) {
        for (CMidiTrackEvent* event : MidiBar(bar).GetEvents()) {
            if (auto* note = dynamic_cast<CMidiNote*>(event); note && note->GetKey() == key)
                return note;
        }
        return nullptr;
    }
    // The heads of the bar with their places in quarters of the 4/4 bar.
    struct THead {
        CNoteChunk* head;
        double quarter;
    };
    std::vector<THead> Heads(int bar) {
        std::vector<THead> heads;
        // The score measures places as fractions of the bar's full range, so a position times 4
        // over that range gives quarters: half the range is quarter 2.
        const double length = CMeasureChunk::kMaxPosition;
        for (CMeasureChunk* chunk : Bar(bar).GetChunks()) {
            auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
            // The test of the pointer in the loop condition skips chunks that are not vertical
            // events, and the cast below skips voice slots without a chord.
            for (int slot = 0; event && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                if (auto* chord = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(slot))) {
                    for (CNoteChunk* head : chord->GetNotes())
                        heads.push_back({head, event->GetPosition() * 4 / length});
                }
            }
        }
        return heads;
    }
    // The place is written only when a head is found. Callers start from -1, which no head can
    // have, so a value left over cannot pass for a result.
    CNoteChunk* HeadOfKey(int bar, int key, double* quarter = nullptr) {
        for (const THead& head : Heads(bar)) {
            if (head.head->GetMidiKey(false) == key) {
                if (quarter)
                    *quarter = head.quarter;
                return head.head;
            }
        }
        return nullptr;
    }
    // The bars are numbered from 0. The shared recorder is what lets the tests undo a resync
    // through the document's history.
    bool Resync(std::vector<int> bars) {
        std::vector<CMidiMeasure*> measures;
        for (int bar : bars)
            measures.push_back(&MidiBar(bar));
        return ResyncMeasures(measures, &m_doc.m_recorder);
    }
};

TEST_F(MidiResyncTest, AMovedNoteMovesItsHeadWithItsStemArticulationsAndFermata) {
    AddChord(0, {kC4});
    CStemChunk* moved = AddChord(0, {kE4});
    // Stem length, accent and fermata are set away from their defaults, so that a chord newly made
    // from the MIDI note alone would be noticed.
    moved->SetStemLength(-2000);
    CStemArticulations marks;
    marks.bytes[CStemArticulations::kAccent] = 1;
    moved->SetArticulations(marks);
    moved->SetFermata(-1);
    Rebuild();
    // Taken after Rebuild, so that filling the twin is not counted as part of the edit.
    const std::vector<std::uint8_t> before = test::SnapshotScore(m_doc.m_score);

    CMidiNote* note = MidiNote(0, 64);
    ASSERT_NE(note, nullptr);
    // 1440 is 3 * 480, the fourth quarter of the bar; the note was at 480. This change is made on
    // the twin directly and is not recorded; the resync is the step that undo takes back.
    note->SetOffsets(1440, 1440);
    ASSERT_TRUE(Resync({0}));

    double quarter = -1;
    CNoteChunk* head = HeadOfKey(0, 64, &quarter);
    ASSERT_NE(head, nullptr);
    EXPECT_DOUBLE_EQ(quarter, 3.0);
    EXPECT_EQ(head->GetChord()->GetRecordedStemLength(), -2000);
    EXPECT_EQ(head->GetChord()->GetArticulations().bytes[CStemArticulations::kAccent], 1);
    EXPECT_EQ(head->GetChord()->GetFermata(), -1);
    ASSERT_NE(HeadOfKey(0, 60), nullptr);
    // The gap before the moved note is a rest; the twin is refilled from the score.
    bool rest = false;
    for (CMeasureChunk* chunk : Bar(0).GetChunks()) {
        auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
        rest = rest || (event && dynamic_cast<CRestChunk*>(event->GetVoiceChunk(0)));
    }
    EXPECT_TRUE(rest);
    CMidiNote* twin = MidiNote(0, 64);
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->GetOffset(), 1440);
    // The refilled note must point at the head now in the score, since a link to the replaced one
    // would lead the next edit astray.
    EXPECT_EQ(twin->GetScoreObject(), head);

    // One undo gives the score of before, and the twin follows it.
    ASSERT_TRUE(m_doc.m_history.Undo());
    EXPECT_EQ(test::SnapshotScore(m_doc.m_score), before);
    ASSERT_NE(MidiNote(0, 64), nullptr);
    // The old offset was never recorded, so it can come back only because the twin is refilled
    // from the restored score.
    EXPECT_EQ(MidiNote(0, 64)->GetOffset(), 480);
    ASSERT_TRUE(m_doc.m_history.Redo());
    EXPECT_EQ(MidiNote(0, 64)->GetOffset(), 1440);
    ASSERT_NE(HeadOfKey(0, 64, &quarter), nullptr);
    EXPECT_DOUBLE_EQ(quarter, 3.0);
}

TEST_F(MidiResyncTest, AVelocityChangeIsStoredOnTheHead) {
    // The changed note shares its chord with C4, so the test also shows whether a difference in
    // velocity splits the chord into two.
    AddChord(0, {kC4, kG4});
    AddChord(0, {kE4}, CDurationChunk::kHalf);
    Rebuild();
    CMidiNote* note = MidiNote(0, 67);
    ASSERT_NE(note, nullptr);
    note->SetPlayedVelocity(101, false);
    ASSERT_TRUE(Resync({0}));
    ASSERT_NE(HeadOfKey(0, 67), nullptr);
    // Checked in the score first and then in the twin: the twin is refilled from the score, so it
    // keeps 101 only if the head stored it.
    EXPECT_EQ(HeadOfKey(0, 67)->GetStoredVelocity(), 101);
    EXPECT_EQ(MidiNote(0, 67)->GetVelocity(), 101);
    // The chord stays one chord.
    EXPECT_EQ(HeadOfKey(0, 67)->GetChord(), HeadOfKey(0, 60)->GetChord());
}

TEST_F(MidiResyncTest, ATieOverTheBarLineSurvivesAnEditOnEitherSide) {
    // Quarter, half and quarter fill the first bar, so the last E4 runs up to the bar line and its
    // tie leads into the whole note of the next bar.
    AddChord(0, {kC4});
    AddChord(0, {kG4}, CDurationChunk::kHalf);
    CNoteChunk* from = AddChord(0, {kE4})->GetNotes()[0];
    CNoteChunk* to = AddChord(1, {kE4}, CDurationChunk::kWhole)->GetNotes()[0];
    Tie(*from, *to);
    Rebuild();
    const std::vector<std::uint8_t> before = test::SnapshotScore(m_doc.m_score);
    // Each edit is undone before the next.
    for (const std::vector<int>& bars : std::vector<std::vector<int>>{{0}, {1}, {0, 1}}) {
        SCOPED_TRACE(testing::Message() << "bars " << bars.front() << " to " << bars.back());
        ASSERT_NE(MidiNote(0, 64), nullptr);
        // Holds at the start of each round only if the undo of the round before also restored the
        // twin's tie.
        ASSERT_EQ(MidiNote(0, 64)->GetTieNext(), MidiNote(1, 64));
        MidiNote(0, 60)->SetPlayedVelocity(70, false);
        MidiNote(1, 64)->SetPlayedVelocity(70, true);
        ASSERT_TRUE(Resync(bars));
        // The heads are looked up again, since the resync may have replaced the ones the test
        // tied.
        CNoteChunk* first = HeadOfKey(0, 64);
        CNoteChunk* second = HeadOfKey(1, 64);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(first->GetNextTiedNote(), second);
        EXPECT_EQ(MidiNote(0, 64)->GetTieNext(), MidiNote(1, 64));
        // A quarter of 480 ticks and a whole bar of 1920 make a chain of 2400. A tie that was lost
        // would leave 480.
        EXPECT_EQ(MidiNote(0, 64)->GetTieChainLength(kModeNotated), kBar / 4 + kBar);
        ASSERT_TRUE(m_doc.m_history.Undo());
        EXPECT_EQ(test::SnapshotScore(m_doc.m_score), before);
    }
}

// Without a score there is nothing to carry over, and that counts as success: the calls answer
// true, record no step and leave the notes as they are.
TEST_F(MidiResyncTest, AModelWithoutAScoreIsLeftAlone) {
    test::CMidiTestModel plain;
    auto* note = new CMidiNote(plain.Midi().NewObjectId(), 60, 90, 100, 200);
    ASSERT_TRUE(plain.Measure(0).AddEvent(note));
    ASSERT_TRUE(ResyncPart(plain.Part(), &m_doc.m_recorder));
    ASSERT_TRUE(ResyncTrack(plain.Track(), &m_doc.m_recorder));
    ASSERT_TRUE(ResyncMeasures({&plain.Measure(0), &plain.Measure(1)}, &m_doc.m_recorder));
    // The note accounts for two entries, itself and the event that marks its end.
    ASSERT_EQ(plain.Measure(0).GetEventCount(), 2);
    EXPECT_EQ(plain.Measure(0).GetEvent(0), note);
    EXPECT_EQ(note->GetOffset(), 100);
    EXPECT_FALSE(m_doc.m_history.CanUndo());
    // An empty list of measures is accepted in the same way.
    EXPECT_TRUE(ResyncMeasures({}, &m_doc.m_recorder));
}

// The snap command and the step after a recording, as the MIDI editor calls them: the twin's notes go onto the
// grid and the score follows, in one undo step.
TEST_F(MidiResyncTest, SnappingAndRecordingCarryTheGridIntoTheScore) {
    AddChord(0, {kC4});
    AddChord(0, {kE4});
    Rebuild();
    const std::vector<std::uint8_t> before = test::SnapshotScore(m_doc.m_score);
    const struct {
        const char* name;
        bool recording;
    } cases[] = {{"snap", false}, {"after recording", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMidiNote* note = MidiNote(0, 64);
        ASSERT_NE(note, nullptr);
        // 1000 is 40 ticks from 960 and 440 from 1440, so a grid of 480 takes the note to 960,
        // which is quarter 2 of the bar.
        note->SetOffsets(1000, 1000);
        note->Select();
        CMidiTrack& track = *MidiBar(0).GetTrack();
        ASSERT_TRUE(c.recording ? FinishRecordingIntoScore({&track}, 480, &m_doc.m_recorder)
                                : SnapPartNotes(*track.GetPart(), 480, &m_doc.m_recorder));
        double quarter = -1;
        ASSERT_NE(HeadOfKey(0, 64, &quarter), nullptr);
        EXPECT_DOUBLE_EQ(quarter, 2.0);
        EXPECT_EQ(MidiNote(0, 64)->GetOffset(), 960);
        // Moving the notes onto the grid and updating the score must share one step; a count of 2
        // would make the user undo twice.
        EXPECT_EQ(m_doc.m_history.GetUndoCount(), 1);
        ASSERT_TRUE(m_doc.m_history.Undo());
        EXPECT_EQ(test::SnapshotScore(m_doc.m_score), before);
        // The note returns to the 480 of the score and not to the 1000 set by hand, since the twin
        // follows the restored score.
        EXPECT_EQ(MidiNote(0, 64)->GetOffset(), 480);
        // Drops the undone step, so that the next case starts with an empty history and its count
        // of one step means its own.
        m_doc.m_history.DropRedoTail();
    }
}

// The syllables sung on the replaced events stay with their notes: a moved note takes its syllables along, an
// edit that moves nothing leaves every syllable where it was; undo and redo give the bytes of each side.
TEST_F(MidiResyncTest, LyricsStayWithTheirNotes) {
    auto syllable = [](const char* text, int line) {
        CLyricItem item;
        item.InitFromText(text, CLyricItem::kWordEnd, line);
        return item;
    };
    // The second note starts at quarter 1. Moved to offset 1440 it lands on quarter 3; with a new
    // velocity alone it stays, though its chord may still be replaced.
    const struct {
        const char* name;
        bool move;
        double quarter;  // where the second note's syllables end up
    } cases[] = {{"moved note", true, 3.0}, {"velocity only", false, 1.0}};
    CVerticalEventChunk* first = AddChord(0, {kC4})->GetVerticalEvent();
    CVerticalEventChunk* second = AddChord(0, {kE4})->GetVerticalEvent();
    ASSERT_TRUE(first->SetLyric(0, syllable("Sing", 0)));
    // The second note has two lines of text, so losing a line or swapping the two would show, and
    // the first note's syllable shows whether text strays to a neighbour.
    ASSERT_TRUE(second->SetLyric(0, syllable("low", 0)));
    ASSERT_TRUE(second->SetLyric(1, syllable("high", 1)));
    Rebuild();
    const std::vector<std::uint8_t> before = test::SnapshotScore(m_doc.m_score);
    // Each edit is undone before the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMidiNote* note = MidiNote(0, 64);
        ASSERT_NE(note, nullptr);
        if (c.move)
            note->SetOffsets(1440, 1440);
        else
            note->SetPlayedVelocity(99, false);
        ASSERT_TRUE(Resync({0}));
        // Finds the heads afresh on each call, so the same check serves after the edit and again
        // after the redo. A failed assertion inside leaves this lambda and not the test.
        auto check = [&] {
            double quarter = -1;
            CNoteChunk* moved = HeadOfKey(0, 64, &quarter);
            CNoteChunk* kept = HeadOfKey(0, 60);
            ASSERT_NE(moved, nullptr);
            ASSERT_NE(kept, nullptr);
            EXPECT_DOUBLE_EQ(quarter, c.quarter);
            EXPECT_EQ(moved->GetChord()->GetVerticalEvent()->GetLyric(0).GetText(), "low");
            EXPECT_EQ(moved->GetChord()->GetVerticalEvent()->GetLyric(1).GetText(), "high");
            EXPECT_EQ(kept->GetChord()->GetVerticalEvent()->GetLyric(0).GetText(), "Sing");
            int sung = 0;
            for (CMeasureChunk* chunk : Bar(0).GetChunks()) {
                if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
                    sung += event->CountFilledLyrics();
            }
            // One syllable on the first note and two on the second make three. A higher count
            // would mean that text was copied and also left at the old place.
            EXPECT_EQ(sung, 3);
        };
        check();
        const std::vector<std::uint8_t> after = test::SnapshotScore(m_doc.m_score);
        ASSERT_TRUE(m_doc.m_history.Undo());
        EXPECT_EQ(test::SnapshotScore(m_doc.m_score), before);
        ASSERT_TRUE(m_doc.m_history.Redo());
        EXPECT_EQ(test::SnapshotScore(m_doc.m_score), after);
        check();
        // Returns the score to its starting state, since the next case begins from the same notes.
        ASSERT_TRUE(m_doc.m_history.Undo());
        m_doc.m_history.DropRedoTail();
    }
}

TEST_F(MidiResyncTest, TieChainMeasuresAreCollectedInOrderOnce) {
    CNoteChunk* a = AddChord(0, {kC4}, CDurationChunk::kWhole)->GetNotes()[0];
    CNoteChunk* b = AddChord(1, {kC4}, CDurationChunk::kWhole)->GetNotes()[0];
    CNoteChunk* c = AddChord(2, {kC4}, CDurationChunk::kWhole)->GetNotes()[0];
    Tie(*a, *b);
    Tie(*b, *c);
    Rebuild();
    // The list already holds the middle bar and the chain is entered from its last note. The walk
    // must therefore go back to the first bar, add the middle one no second time and put the
    // result in the order of the bars.
    std::vector<CMidiMeasure*> measures{&MidiBar(1)};
    CollectTieChainMeasures(*MidiNote(2, 60), measures);
    EXPECT_EQ(measures, (std::vector<CMidiMeasure*>{&MidiBar(0), &MidiBar(1), &MidiBar(2)}));
}

}  // namespace
}  // namespace corv
