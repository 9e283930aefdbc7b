/*
 * Checks that a note keeps its end event, which sends the note-off, in step with its duration,
 * offset, ties and measure, which message words the pair gives, and when a note is included in a
 * mode. Notes are allocated here and handed to a measure with AddEvent. End events lie in the same
 * measure lists as the notes, so the tests find them by walking the track. Bars are 480 ticks
 * long.
 */
#include "midi/CMidiNote.h"

#include <gtest/gtest.h>

#include "midi/CMidiDurationEndEvent.h"
#include "midi/MidiStatus.h"
#include "midi/MidiTestModel.h"
#include "model/CScoreSyncObject.h"
#include "model/IMidiScoreNote.h"

namespace corv {
namespace {

using test::CMidiTestModel;

// Stands in for a score note: a sync partner with a voice.
class CStandInScoreNote : public CScoreSyncObject, public IMidiScoreNote {
public:
    explicit CStandInScoreNote(int voice, bool grace = false) : m_voice(voice), m_grace(grace) {}
    int GetMidiVoice() const override { return m_voice; }
    bool IsMidiGrace() const override { return m_grace; }

private:
    int m_voice;
    bool m_grace;
};

// Walks the whole track, so an end event left behind in a bar that no longer needs one shows up in
// the count.
int CountEndEvents(CMidiTrack& track) {
    int count = 0;
    for (int i = 0; i < track.GetMeasureCount(); ++i) {
        for (const CMidiTrackEvent* event : track.GetMeasure(i)->GetEvents())
            count += dynamic_cast<const CMidiDurationEndEvent*>(event) != nullptr;
    }
    return count;
}

// Three notes, one per bar, tied into one chain.
struct TTiedChain {
    // The notes join their measures before they are tied, so the ties have to take away the end
    // events of the first two. Each note fills its bar of 480 ticks.
    explicit TTiedChain(CMidiTestModel& model) {
        for (int i = 0; i < 3; ++i) {
            notes[i] = new CMidiNote(model.Midi().NewObjectId(), 60, 80, 0, 480);
            model.Measure(i).AddEvent(notes[i]);
        }
        notes[0]->SetTieNext(notes[1]);
        notes[1]->SetTieNext(notes[2]);
    }
    CMidiNote* notes[3] = {};
};

TEST(CMidiNoteTest, ATieChainHasOneEndEventOnItsLastNote) {
    CMidiTestModel model(3);
    TTiedChain chain(model);
    EXPECT_EQ(CountEndEvents(model.Track()), 1);
    ASSERT_NE(chain.notes[2]->GetEndEvent(), nullptr);
    EXPECT_EQ(chain.notes[2]->GetEndEvent()->GetMidiMeasure(), &model.Measure(2));
    // The tail starts at 960 and lasts 480 ticks, so the end lies at 1440, the end tick of the
    // third bar, and is still listed there.
    EXPECT_EQ(chain.notes[2]->GetEndEvent()->GetTime(), 3 * 480);
    EXPECT_EQ(chain.notes[0]->GetTieChainLength(kModePerformed), 3 * 480);
    EXPECT_EQ(chain.notes[1]->GetChainEndEvent(), chain.notes[2]->GetEndEvent());

    // Deleting the last note makes the second the tail, with an end event of its own.
    model.Measure(2).RemoveEvent(chain.notes[2], true);
    EXPECT_EQ(CountEndEvents(model.Track()), 1);
    ASSERT_NE(chain.notes[1]->GetEndEvent(), nullptr);
    EXPECT_EQ(chain.notes[1]->GetEndEvent()->GetTime(), 2 * 480);
    EXPECT_EQ(chain.notes[1]->GetEndEvent()->GetMidiMeasure(), &model.Measure(1));

    // Cutting the tie in the middle gives each piece its own end.
    chain.notes[0]->SetTieNext(nullptr);
    // The first note now ends at 480, while the second stays a tail and keeps its end at 960.
    EXPECT_EQ(CountEndEvents(model.Track()), 2);
    EXPECT_EQ(chain.notes[0]->GetEndEvent()->GetTime(), 480);
}

TEST(CMidiNoteTest, DurationEventsKeepTheirEndEventInStep) {
    CMidiTestModel model(1);
    auto* note = new CMidiNote(7, 64, 90, 100, 0);
    model.Measure(0).AddEvent(note);
    ASSERT_NE(note->GetEndEvent(), nullptr);
    EXPECT_EQ(note->GetEndEvent()->GetOffset(), 100);
    note->SetDuration(50);
    EXPECT_EQ(note->GetEndEvent()->GetOffset(), 150);
    note->SetOffset(200);
    EXPECT_EQ(note->GetEndEvent()->GetOffset(), 250);
    EXPECT_EQ(model.Measure(0).GetEvents().back(), note->GetEndEvent());
    // A length of 0 had an end event at the note's own offset, but a negative length has none.
    // Setting 10 afterwards makes one again, so that the removal has something to take along.
    note->SetDuration(-1);
    EXPECT_EQ(note->GetEndEvent(), nullptr);
    note->SetDuration(10);
    // Taken out without deleting, the note leaves its end event behind nowhere.
    model.Measure(0).RemoveEvent(note, false);
    EXPECT_EQ(note->GetEndEvent(), nullptr);
    EXPECT_EQ(model.Measure(0).GetEventCount(), 0);
    // RemoveEvent with false leaves the note to the caller, who must delete it.
    delete note;
}

TEST(CMidiNoteTest, AScoreLinkedChainWithoutLengthIsSilent) {
    CMidiTestModel model(2);
    CStandInScoreNote first(1);
    CStandInScoreNote second(1);
    auto* a = new CMidiNote(1, 60, 80, 0, 0);
    auto* b = new CMidiNote(2, 60, 80, 0, 0);
    a->SetScoreNote(&first);
    b->SetScoreNote(&second);
    model.Measure(0).AddEvent(a);
    model.Measure(1).AddEvent(b);
    a->SetTieNext(b);
    // Unlike the unlinked note of length 0 in the test before, these have score notes, so the
    // chain gets no end event until its tail has a length.
    EXPECT_EQ(CountEndEvents(model.Track()), 0);
    EXPECT_EQ(a->GetVoice(), 1);
    b->SetDuration(30);
    EXPECT_EQ(CountEndEvents(model.Track()), 1);
    EXPECT_EQ(b->GetEndEvent()->GetTime(), 480 + 30);
}

TEST(CMidiNoteTest, MessageWordsCarryChannelAndPort) {
    CMidiTestModel model(1);
    CMidiInstrument* instrument = model.Document().m_instruments.CreateInstrument();
    instrument->SetChannel(2);
    instrument->SetPort(1);
    auto* note = new CMidiNote(1, 60, 100, 0, 120);
    note->SetOffVelocities(64, 64);
    note->SetInstrument(instrument);
    model.Measure(0).AddEvent(note);

    // From the top byte down: port 1, velocity 0x64 (100), key 0x3C (60) and status 0x92, note-on
    // for channel 2. The end event uses the same layout with status 0x82 and the off velocity 0x40
    // (64).
    EXPECT_EQ(note->GetMessage(1), 0x01643C92u);
    EXPECT_EQ(note->GetEndEvent()->GetStatus(1), 0x01000082u);
    EXPECT_EQ(note->GetEndEvent()->GetMessage(1), 0x01403C82u);
    EXPECT_EQ(note->GetEndEvent()->GetMessageCount(), 1);
    EXPECT_EQ(instrument->GetUseCount(), 1);
    EXPECT_EQ(model.Track().GetNoteInstrumentUseCount(instrument), 1);

    // Without instrument a message carries channel 0 on port 0; data bytes keep 7 bits.
    CMidiNote bare(2, 0x90);
    bare.SetKey(200);
    // Key 200 is limited to 127 (0x7F); masking it to 7 bits would give 72 (0x48) instead.
    EXPECT_EQ(bare.GetMessage(1), 0x00007F90u);
    EXPECT_EQ(bare.GetStatus(-1), 0x80u);
}

TEST(CMidiNoteTest, AZeroLengthNoteAtTheEndOfItsMeasureTakesNoPart) {
    CMidiTestModel model(1);
    auto* atEnd = new CMidiNote(1, 60, 80, 480, 0);
    auto* inside = new CMidiNote(2, 60, 80, 240, 0);
    model.Measure(0).AddEvent(atEnd);
    model.Measure(0).AddEvent(inside);
    EXPECT_FALSE(atEnd->IsIncluded(kModePerformed));
    EXPECT_TRUE(inside->IsIncluded(kModePerformed));

    // A grace note of length 0 is still performed but drops out of the notated mode.
    CStandInScoreNote grace(0, true);
    inside->SetScoreNote(&grace);
    EXPECT_TRUE(inside->IsIncluded(kModePerformed));
    EXPECT_FALSE(inside->IsIncluded(kModeNotated));
}

}  // namespace
}  // namespace corv
