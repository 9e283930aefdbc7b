/*
 * Tests the edits a track offers on its notes and events, and the rules that must still hold
 * afterwards. A note that crosses a bar line is kept as a chain of tied notes, one per measure,
 * and the last of them owns the end event. Lengthening, moving and division changes rebuild such
 * chains and append systems when the part is too short. The fixed cases check exact ticks, while
 * the random one runs CheckTrack after each edit to compare measures, ties and end events with
 * each other.
 */
#include "midi/CMidiTrack.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "doctables/CMidiInstrument.h"
#include "midi/CMidiDurationEndEvent.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiNote.h"
#include "midi/MidiEventOrder.h"
#include "midi/MidiStatus.h"
#include "midi/MidiTestModel.h"

namespace corv {
namespace {

using test::CMidiTestModel;
using test::CTestChannelEvent;

// The chain from the note on: "system:offset+duration" per note, then "| end at <tick>".
std::string Chain(CMidiNote* note) {
    // Follows the ties onward from the given note, so callers pass the head to see the whole
    // chain. Offsets are relative to each note's own measure, but the end is an absolute tick.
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

// Counts note-on events, so each tied piece counts as one note and the end events do not count.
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

    // Starting at 360, the note has 120 ticks left in its 480-tick bar. The other 120 go to a tied
    // note in the next bar, and the end is at 360 + 240 = 600.
    ASSERT_TRUE(track.ApplyNoteDuration(note, 240));
    EXPECT_EQ(Chain(note), "0:360+120 1:0+120 | end at 600");

    // Past the part's end: systems are appended, one tied note per bar touched.
    ASSERT_TRUE(track.ApplyNoteDuration(note, 120 + 480 + 480 + 10));
    EXPECT_EQ(Chain(note), "0:360+120 1:0+480 2:0+480 3:0+10 | end at 1450");
    EXPECT_EQ(model.Part().GetSystemCount(), 4);
    EXPECT_EQ(CountNotes(track), 4);

    // Shortening has to delete the three tied pieces and bring the end event back from the fourth
    // bar into the first.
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

    // Bars double in length while each event stays at its tick, so events have to change measure
    // and offset.
    ASSERT_TRUE(model.Midi().SetDivision(240));

    // A 4/4 bar is now 960 ticks: tick 480 is the second half of the first bar, and the tied note fits in it.
    EXPECT_EQ(first->GetTime(), 480);
    EXPECT_EQ(first->GetMidiMeasure(), &model.Measure(0));
    EXPECT_EQ(model.Measure(0).GetTicksPerBeat(), 240);
    // The two pieces become one note, since 360 + 240 = 600 now falls inside the 960-tick bar.
    EXPECT_EQ(Chain(across), "0:360+240 | end at 600");
    EXPECT_EQ(late->GetTime(), 1060);
    // Tick 1060 was offset 100 of the third bar and is now offset 100 of the second: 1060 - 960.
    EXPECT_EQ(Chain(late), "1:100+20 | end at 1080");
    ASSERT_NE(track.GetEndOfTrack(), nullptr);
    // The end of track keeps its tick, 1440, even though three bars now reach 2880.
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
    // Tick 1000 is 2 * 480 + 40, so two systems must be added to the single one before the event
    // has a measure to go to.
    ASSERT_TRUE(model.Track().MoveEvent(event, 1000, false));
    EXPECT_EQ(model.Part().GetSystemCount(), 3);
    EXPECT_EQ(event->GetMidiMeasure(), &model.Measure(2));
    EXPECT_EQ(event->GetOffset(), 40);
    for (int system = 0; system < 3; ++system) {
        // Slot 0 is the conductor track's and slots 1 and 2 belong to the two tracks; an appended
        // system must have a measure for each of them.
        for (int slot = 0; slot < 3; ++slot)
            EXPECT_NE(model.System(system).GetMeasure(slot), nullptr) << system << "/" << slot;
    }

    // The end of track may stand on the last bar's end tick; any other event there opens a new system.
    model.Track().SetEndOfTrack(1440);
    EXPECT_EQ(model.Part().GetSystemCount(), 3);
    EXPECT_EQ(model.Track().GetEndOfTrack()->GetMidiMeasure(), &model.Measure(2));
    // Tick 1440 is both the end of the third bar and the start of a fourth, and a control change
    // takes the second reading.
    ASSERT_TRUE(model.Track().MoveEvent(event, 1440, false));
    EXPECT_EQ(model.Part().GetSystemCount(), 4);
    EXPECT_EQ(model.Track().FindEventAt(1440, kMidiControlChange, 7), event);
    EXPECT_EQ(model.Track().FindLastEventBefore(1441, kMidiControlChange, 7), event);
    // The search stops strictly before its tick, so an event at 1440 is found from 1441 but not
    // from 1440.
    EXPECT_EQ(model.Track().FindLastEventBefore(1440, kMidiControlChange, 7), nullptr);
}

TEST(CMidiTrackTest, TheMetaEventInForceIsFoundBackThroughBarsOfNotesHoweverItCameAndWent) {
    CMidiTestModel model(5);
    for (int system = 0; system < 5; ++system)
        model.Measure(system).AddEvent(new CMidiNote(model.Midi().NewObjectId(), 60, 100, 0, -1));
    // Tick 1930, inside the last bar, so a search from here has to pass back over the notes of the
    // bars between.
    const std::int32_t late = model.System(4).GetStartTick() + 10;
    CMidiTrack& track = model.Track();
    auto* key = new CMidiMetaEvent(model.Midi().NewObjectId(), kMetaKeySignature);
    key->SetOffsets(30, 30);

    ASSERT_TRUE(model.Measure(1).AddEvent(key));
    EXPECT_EQ(track.FindLastEventBefore(late, kMidiMeta, kMetaKeySignature), key);
    EXPECT_EQ(track.FindLastEventBefore(late, kMidiMeta, kMetaTempo), nullptr);
    // Passing false takes the event out without deleting it, which lets the same object go into
    // another measure below.
    ASSERT_TRUE(model.Measure(1).RemoveEvent(key, false));
    EXPECT_EQ(track.FindLastEventBefore(late, kMidiMeta, kMetaKeySignature), nullptr);
    // Rank 0 puts the key first in the list, a different way in than AddEvent, and the search must
    // find it all the same.
    ASSERT_TRUE(model.Measure(2).AddEventAtRank(key, 0));
    EXPECT_EQ(track.FindLastEventBefore(late, kMidiMeta, kMetaKeySignature), key);
    EXPECT_EQ(model.Measure(2).FindPreviousOfKind(nullptr, kMidiMeta, kMetaKeySignature), key);
    // This deletes the key as well, so from here the pointer must not be used again.
    model.Measure(2).RemoveAllEvents(true);
    EXPECT_EQ(track.FindLastEventBefore(late, kMidiMeta, kMetaKeySignature), nullptr);
    EXPECT_EQ(model.Measure(2).FindNextOfKind(nullptr, kMidiMeta, kMetaKeySignature), nullptr);
}

// Stepping through the track's events goes on across bar lines and over an empty measure, either way, and
// visits what the measures list in their order; an event of another track has no neighbour in this one.
TEST(CMidiTrackTest, SteppingThroughEventsCrossesMeasuresEitherWay) {
    CMidiTestModel model(4, 2);
    for (int system : {0, 2, 3}) {
        for (int offset : {0, 240})
            model.Measure(system).AddEvent(new CMidiNote(model.Midi().NewObjectId(), 60 + system, 100, offset, 120));
    }
    // Makes sure the second measure is empty, so that stepping has a gap to cross.
    model.Measure(1).RemoveAllEvents(true);
    std::vector<const CMidiTrackEvent*> listed;
    for (int system = 0; system < 4; ++system) {
        for (const CMidiTrackEvent* event : model.Measure(system).GetEvents())
            listed.push_back(event);
    }
    // Three measures with two notes each give at least six events. The notes' end events are
    // listed too, so the exact number is not fixed here.
    ASSERT_GE(listed.size(), 6u);
    const CMidiTrack& track = model.Track();

    std::vector<const CMidiTrackEvent*> forward;
    // A null argument asks for the first event, or for the last one when going backward, and null
    // comes back when the track is exhausted.
    for (const CMidiTrackEvent* event = track.GetNextEvent(nullptr); event; event = track.GetNextEvent(event))
        forward.push_back(event);
    std::vector<const CMidiTrackEvent*> backward;
    for (const CMidiTrackEvent* event = track.GetPrevEvent(nullptr); event; event = track.GetPrevEvent(event))
        backward.insert(backward.begin(), event);
    EXPECT_EQ(forward, listed);
    EXPECT_EQ(backward, listed);

    CMidiTrackEvent* others[2] = {};
    for (int i = 0; i < 2; ++i) {
        others[i] = new CTestChannelEvent(model.Midi().NewObjectId(), kMidiControlChange, 7, i);
        others[i]->SetOffsets(240 * i, 240 * i);
        ASSERT_TRUE(model.Measure(0, 2).AddEvent(others[i]));
    }
    // Each of these events does have a neighbour in its own track, so a null here shows that the
    // track asked looks only at its own events.
    EXPECT_EQ(track.GetNextEvent(others[0]), nullptr);
    EXPECT_EQ(track.GetPrevEvent(others[1]), nullptr);
}

// The track keeps its end-of-track event once found. An event taken out is no longer the track's end and one put
// back is again; an end deleted in its track, and a track destroyed before an end it kept that left it, leave
// no pointer behind (the sanitizer reports any that is followed).
TEST(CMidiTrackTest, TheKeptEndOfTrackIsLetGoWhenItLeavesOrDies) {
    // Declared before the model so that it is destroyed after it: the event stored here at the end
    // of the test outlives the track that kept it.
    std::unique_ptr<CMidiTrackEvent> outlivesItsTrack;
    CMidiTestModel model(2);
    CMidiTrack& track = model.Track();
    track.SetEndOfTrack(900);
    CMidiTrackEvent* end = track.GetEndOfTrack();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->GetTime(), 900);
    CMidiMeasure& home = *end->GetMidiMeasure();
    // With false the event is removed but stays alive, so it can be added again and recognised by
    // its address.
    ASSERT_TRUE(home.RemoveEvent(end, false));
    EXPECT_EQ(track.GetEndOfTrack(), nullptr) << "taken out";
    ASSERT_TRUE(home.AddEvent(end));
    EXPECT_EQ(track.GetEndOfTrack(), end) << "put back";
    track.DetachEndOfTrack(nullptr);
    EXPECT_EQ(track.GetEndOfTrack(), end) << "another event's detach changes nothing";

    // With true the event is deleted, so the track must drop its kept pointer and the next
    // SetEndOfTrack must supply another event.
    ASSERT_TRUE(home.RemoveEvent(end, true));
    EXPECT_EQ(track.GetEndOfTrack(), nullptr) << "deleted";
    track.SetEndOfTrack(700);
    end = track.GetEndOfTrack();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->GetTime(), 700);
    ASSERT_TRUE(end->GetMidiMeasure()->RemoveEvent(end, false));
    // The removed event no longer belongs to a measure, so the test has to take ownership of it.
    outlivesItsTrack.reset(end);
}

TEST(CMidiTrackTest, InstrumentUsesAreCountedAndTheViewsTold) {
    CMidiTestModel model(2);
    CMidiTrack& track = model.Track();
    CMidiInstrument* instrument = model.Document().m_instruments.CreateInstrument();
    auto* a = new CMidiNote(1, 60, 80, 0, 10);
    auto* b = new CMidiNote(2, 62, 80, 0, 10);
    a->SetInstrument(instrument);
    b->SetInstrument(instrument);
    // Clears what the setup sent, so that the counts below cover only adding and removing these
    // two notes.
    model.Document().m_hints.clear();
    model.Measure(0).AddEvent(a);
    model.Measure(1).AddEvent(b);
    EXPECT_EQ(track.GetNoteInstrumentUseCount(instrument), 2);
    EXPECT_EQ(track.GetInstrumentUseCount(instrument), 2);
    // Two notes were added but one hint was sent: the views are told when the track gains its
    // first use of an instrument, not at the second.
    ASSERT_EQ(model.Document().m_hints.size(), 1u);
    EXPECT_EQ(model.Document().m_hints[0].code, kMidiHintTrackInstruments);
    EXPECT_EQ(model.Document().m_hints[0].objectId, track.GetId());

    model.Measure(0).RemoveEvent(a, true);
    model.Measure(1).RemoveEvent(b, true);
    EXPECT_EQ(track.GetInstrumentUseCount(instrument), 0);
    EXPECT_EQ(instrument->GetUseCount(), 0);
    // Only the removal that brings the track's count down to 0 adds a hint, which makes two in
    // all.
    EXPECT_EQ(model.Document().m_hints.size(), 2u);
}

}  // namespace
}  // namespace corv

namespace corv {
namespace {

// Everything that must hold of a track after any edit: the lists and the events agree, every list is in the
// performed order, and every sounding tie chain has exactly one end event, owned by its last note, at its end.
std::vector<std::string> CheckTrack(const CMidiTrack& track) {
    // Problems are collected instead of asserted here, so the caller can report them together with
    // the seed, step and action that led to them.
    std::vector<std::string> problems;
    const CMidiPart& part = *track.GetPart();
    for (int i = 0; i < track.GetMeasureCount(); ++i) {
        const CMidiMeasure& measure = *track.GetMeasure(i);
        const std::string at = "measure " + std::to_string(i);
        // Measure i of a track must be the one that system i holds in the track's slot, so the two
        // ways of reaching it are compared.
        if (measure.GetTrack() != &track || measure.GetSystem() != part.GetSystem(i) ||
            part.GetSystem(i)->GetMeasure(track.GetSlotIndex()) != &measure)
            problems.push_back(at + " out of place");
        const auto& events = measure.GetEvents();
        for (std::size_t e = 0; e < events.size(); ++e) {
            const CMidiTrackEvent* event = events[e];
            if (event->GetMidiMeasure() != &measure)
                problems.push_back(at + ": an event names another measure");
            // Reports a pair only when the later event must strictly come first, so events of
            // equal rank may stand in either order.
            if (e > 0 && MidiEventPrecedes(*event, *events[e - 1]))
                problems.push_back(at + ": out of order at " + std::to_string(e));
            if (const auto* end = dynamic_cast<const CMidiDurationEndEvent*>(event)) {
                const auto* owner = dynamic_cast<const CMidiNote*>(end->GetOwner());
                // The end shares its owner's measure even on the bar line: a note at 360 lasting
                // 120 has its end at offset 480 of the same measure, not at 0 of the next.
                if (!owner || owner->GetEndEvent() != end || owner->GetTieNext() ||
                    owner->GetMidiMeasure() != &measure ||
                    end->GetOffset() != owner->GetOffset() + owner->GetDuration())
                    problems.push_back(at + ": a stray end event");
            }
            const auto* note = dynamic_cast<const CMidiNote*>(event);
            if (note && note->GetStatusByte() == kMidiNoteOn) {
                if (note->GetTieNext() && note->GetEndEvent())
                    problems.push_back(at + ": an end event inside a chain");
                // A negative duration marks a note whose length is still open, so it may lack an
                // end event. From 0 upward the last note of a chain needs one.
                if (!note->GetTieNext() && note->GetDuration() >= 0 && !note->GetEndEvent())
                    problems.push_back(at + ": a chain without end");
                if (note->GetTieNext() && note->GetTieNext()->GetTiePrevious() != note)
                    problems.push_back(at + ": a one-way tie");
            }
        }
    }
    return problems;
}

// Returns pointers the track still owns. An edit may delete any of these notes, so the list holds
// only until the next edit.
std::vector<CMidiNote*> Notes(const CMidiTrack& track) {
    std::vector<CMidiNote*> notes;
    for (int i = 0; i < track.GetMeasureCount(); ++i) {
        for (CMidiTrackEvent* event : track.GetMeasure(i)->GetEvents()) {
            if (auto* note = dynamic_cast<CMidiNote*>(event); note && note->GetStatusByte() == kMidiNoteOn)
                notes.push_back(note);
        }
    }
    return notes;
}

// Random edits of every kind the track offers, on notes that are tied, moved, stretched, cut and deleted in
// any order, with division changes between them; the track must stay whole after each.
TEST(CMidiTrackTest, RandomEditsKeepTheTrackWhole) {
    // Fixed seeds make a failing run repeatable, and their parity decides which of the two tracks
    // is edited.
    for (unsigned seed : {3u, 1234u, 98765u}) {
        CMidiTestModel model(3, 2);
        CMidiTrack& track = model.Track(1 + static_cast<int>(seed % 2));
        std::mt19937 random(seed);
        // Gives a number from 0 to below - 1, so below must be at least 1; the note list is
        // indexed with it only when it is not empty.
        auto pick = [&random](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
        for (int step = 0; step < 250; ++step) {
            // Read again at each step, because the edit before it may have deleted or split notes.
            std::vector<CMidiNote*> notes = Notes(track);
            // With no notes left only action 0 is possible, since the other note edits use the
            // picked note, which is null then.
            const int action = notes.empty() ? 0 : pick(7);
            CMidiNote* some =
                notes.empty() ? nullptr : notes[static_cast<std::size_t>(pick(static_cast<int>(notes.size())))];
            switch (action) {
                case 0: {
                    auto* note = new CMidiNote(model.Midi().NewObjectId(), 40 + pick(40), 90, 0, 0);
                    // A successful move hands the new note to the track. If it fails, the note
                    // still belongs to the test and is deleted here. Ticks up to 2399 go beyond
                    // the initial 1440, so systems get appended too.
                    if (!track.MoveNote(note, pick(2400), 1 + pick(1200)))
                        delete note;
                    break;
                }
                case 1:
                    // Moves start from the head of the chain, so the picked piece stands for the
                    // whole note. About one move in three keeps the length through -1.
                    track.MoveNote(some->GetTieHead(), pick(2400), pick(3) == 0 ? -1 : 1 + pick(1200));
                    break;
                case 2:
                    track.ApplyNoteDuration(some->GetTieHead(), 1 + pick(1500));
                    break;
                case 3:
                    // The picked note may be the head, middle or tail of a chain, so ties and the
                    // end event must be mended whichever piece goes.
                    some->GetMidiMeasure()->RemoveEvent(some, true);
                    break;
                case 4:
                    // The target is any note of the track, possibly the note itself or an earlier
                    // one. Whether the tie is made is not checked, only that the track holds
                    // together afterwards.
                    some->SetTieNext(notes[static_cast<std::size_t>(pick(static_cast<int>(notes.size())))]);
                    break;
                case 5:
                    // Cutting a chain in the middle leaves two, and the first part then needs an
                    // end event of its own.
                    some->SetTieNext(nullptr);
                    break;
                default:
                    model.Midi().SetDivision(model.Midi().GetDivision() == 120 ? 240 : 120);
                    break;
            }
            const std::vector<std::string> problems = CheckTrack(track);
            // The message is built only on failure, so front() is not called on an empty list.
            ASSERT_TRUE(problems.empty())
                << "seed " << seed << " step " << step << " action " << action << ": " << problems.front();
        }
    }
}

// The track's main instrument: its first program change's, else its first note's, else none.
TEST(CMidiTrackMainInstrumentTest, ProgramChangeThenFirstNoteThenNone) {
    CMidiTestModel model(2, 1);
    CMidiInstrument* piano = model.Document().m_instruments.CreateInstrument();
    CMidiInstrument* organ = model.Document().m_instruments.CreateInstrument();
    organ->SetChannel(2);
    // The track has neither a note nor a program change yet, so there is no instrument to name.
    EXPECT_EQ(model.Track().GetMainInstrument(), nullptr);
    auto* note = new CMidiNote(model.Midi().NewObjectId(), 60, 90, 0, 120);
    note->SetInstrument(piano);
    ASSERT_TRUE(model.Measure(0).AddEvent(note));
    EXPECT_EQ(model.Track().GetMainInstrument(), piano);
    // A program change in a later bar rules over the earlier note.
    auto* program = new test::CTestChannelEvent(model.Midi().NewObjectId(), kMidiProgramChange);
    program->SetInstrument(organ);
    ASSERT_TRUE(model.Measure(1).AddEvent(program));
    EXPECT_EQ(model.Track().GetMainInstrument(), organ);
}

}  // namespace
}  // namespace corv
