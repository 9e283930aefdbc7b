#include "midi/CMidiTrack.h"

#include <gtest/gtest.h>

#include <string>

#include "midi/CMidiDurationEndEvent.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiNote.h"
#include "midi/MidiStatus.h"
#include "midi/MidiTestModel.h"

namespace corv {
namespace {

using test::CMidiTestModel;

// The chain from the note on: "system:offset+duration" per note, then "| end at <tick>".
std::string Chain(CMidiNote* note) {
    std::string text;
    for (CMidiNote* n = note; n; n = n->GetTieNext()) {
        if (!text.empty())
            text += ' ';
        text += std::to_string(n->GetMidiMeasure()->GetSystem()->GetIndex()) + ':' + std::to_string(n->GetOffset()) +
                '+' + std::to_string(n->GetDuration());
    }
    const CMidiDurationEndEvent* end = note->GetChainEndEvent();
    text += end ? " | end at " + std::to_string(end->GetTime()) : " | no end";
    return text;
}

int CountNotes(const CMidiTrack& track) {
    int count = 0;
    for (int i = 0; i < track.GetMeasureCount(); ++i) {
        for (const CMidiTrackEvent* event : track.GetMeasure(i)->GetEvents())
            count += event->GetStatusByte() == kMidiNoteOn;
    }
    return count;
}

TEST(CMidiTrackTest, LengtheningAndShorteningSplitsAndTrimsAtBarLines) {
    CMidiTestModel model(2);
    CMidiTrack& track = model.Track();
    auto* note = new CMidiNote(model.Midi().NewObjectId(), 60, 80, 360, 60);
    model.Measure(0).AddEvent(note);

    ASSERT_TRUE(track.ApplyNoteDuration(note, 240));
    EXPECT_EQ(Chain(note), "0:360+120 1:0+120 | end at 600");

    // Past the part's end: systems are appended, one tied note per bar touched.
    ASSERT_TRUE(track.ApplyNoteDuration(note, 120 + 480 + 480 + 10));
    EXPECT_EQ(Chain(note), "0:360+120 1:0+480 2:0+480 3:0+10 | end at 1450");
    EXPECT_EQ(model.Part().GetSystemCount(), 4);
    EXPECT_EQ(CountNotes(track), 4);

    ASSERT_TRUE(track.ApplyNoteDuration(note, 60));
    EXPECT_EQ(Chain(note), "0:360+60 | end at 420");
    EXPECT_EQ(CountNotes(track), 1);
    EXPECT_EQ(note->GetEndEvent()->GetMidiMeasure(), &model.Measure(0));

    // Moving keeps the chain's length and splits it again where it now crosses a bar line.
    ASSERT_TRUE(track.MoveNote(note, 940, -1));
    EXPECT_EQ(Chain(note), "1:460+20 2:0+40 | end at 1000");
}

TEST(CMidiTrackTest, DivisionChangeKeepsAbsoluteTicks) {
    CMidiTestModel model(3);
    CMidiTrack& track = model.Track();
    auto* first = new CMidiNote(model.Midi().NewObjectId(), 60, 80, 0, 480);
    model.Measure(1).AddEvent(first);  // tick 480
    auto* across = new CMidiNote(model.Midi().NewObjectId(), 62, 80, 360, 60);
    model.Measure(0).AddEvent(across);
    ASSERT_TRUE(track.ApplyNoteDuration(across, 240));  // ticks 360..600, tied over the bar line
    auto* late = new CMidiNote(model.Midi().NewObjectId(), 64, 80, 100, 20);
    model.Measure(2).AddEvent(late);  // tick 1060
    track.SetEndOfTrack(model.Part().GetEndTime());

    ASSERT_TRUE(model.Midi().SetDivision(240));

    // A 4/4 bar is now 960 ticks: tick 480 is the second half of the first bar, and the tied note fits in it.
    EXPECT_EQ(first->GetTime(), 480);
    EXPECT_EQ(first->GetMidiMeasure(), &model.Measure(0));
    EXPECT_EQ(model.Measure(0).GetTicksPerBeat(), 240);
    EXPECT_EQ(Chain(across), "0:360+240 | end at 600");
    EXPECT_EQ(late->GetTime(), 1060);
    EXPECT_EQ(Chain(late), "1:100+20 | end at 1080");
    ASSERT_NE(track.GetEndOfTrack(), nullptr);
    EXPECT_EQ(track.GetEndOfTrack()->GetTime(), 3 * 480);
    EXPECT_EQ(CountNotes(track), 3);
    // Refused divisions change nothing.
    EXPECT_FALSE(model.Midi().SetDivision(0));
    EXPECT_EQ(model.Midi().GetDivision(), 240);
}

TEST(CMidiTrackTest, MovingBeyondTheEndAppendsSystemsForEveryTrack) {
    CMidiTestModel model(1, 2);
    auto* event = new test::CTestChannelEvent(model.Midi().NewObjectId(), kMidiControlChange, 7, 1);
    model.Measure(0).AddEvent(event);
    ASSERT_TRUE(model.Track().MoveEvent(event, 1000, false));
    EXPECT_EQ(model.Part().GetSystemCount(), 3);
    EXPECT_EQ(event->GetMidiMeasure(), &model.Measure(2));
    EXPECT_EQ(event->GetOffset(), 40);
    for (int system = 0; system < 3; ++system) {
        for (int slot = 0; slot < 3; ++slot)
            EXPECT_NE(model.System(system).GetMeasure(slot), nullptr) << system << "/" << slot;
    }

    // The end of track may stand on the last bar's end tick; any other event there opens a new system.
    model.Track().SetEndOfTrack(1440);
    EXPECT_EQ(model.Part().GetSystemCount(), 3);
    EXPECT_EQ(model.Track().GetEndOfTrack()->GetMidiMeasure(), &model.Measure(2));
    ASSERT_TRUE(model.Track().MoveEvent(event, 1440, false));
    EXPECT_EQ(model.Part().GetSystemCount(), 4);
    EXPECT_EQ(model.Track().FindEventAt(1440, kMidiControlChange, 7), event);
    EXPECT_EQ(model.Track().FindLastEventBefore(1441, kMidiControlChange, 7), event);
    EXPECT_EQ(model.Track().FindLastEventBefore(1440, kMidiControlChange, 7), nullptr);
}

TEST(CMidiTrackTest, InstrumentUsesAreCountedAndTheViewsTold) {
    CMidiTestModel model(2);
    CMidiTrack& track = model.Track();
    CMidiInstrument* instrument = model.Document().m_instruments.CreateInstrument();
    auto* a = new CMidiNote(1, 60, 80, 0, 10);
    auto* b = new CMidiNote(2, 62, 80, 0, 10);
    a->SetInstrument(instrument);
    b->SetInstrument(instrument);
    model.Document().m_hints.clear();
    model.Measure(0).AddEvent(a);
    model.Measure(1).AddEvent(b);
    EXPECT_EQ(track.GetNoteInstrumentUseCount(instrument), 2);
    EXPECT_EQ(track.GetInstrumentUseCount(instrument), 2);
    ASSERT_EQ(model.Document().m_hints.size(), 1u);
    EXPECT_EQ(model.Document().m_hints[0].code, kMidiHintTrackInstruments);
    EXPECT_EQ(model.Document().m_hints[0].objectId, track.GetId());

    model.Measure(0).RemoveEvent(a, true);
    model.Measure(1).RemoveEvent(b, true);
    EXPECT_EQ(track.GetInstrumentUseCount(instrument), 0);
    EXPECT_EQ(instrument->GetUseCount(), 0);
    EXPECT_EQ(model.Document().m_hints.size(), 2u);
}

}  // namespace
}  // namespace corv
