// The MIDI model's queries of program changes, events and systems, and its undoable system, key, note and
// event-kind edits on a pure MIDI part: each edit checked with its undo and redo against the model's dump.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidiControlEvent.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiMetaText.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiProgramChange.h"
#include "midi/CMidiSysExEvent.h"
#include "midi/CMidiTempo.h"
#include "midi/CMidiTimeSignature.h"
#include "midi/MidiStatus.h"
#include "midi/MidiTestModel.h"
#include "midi/MidiUndoTestSupport.h"

namespace corv {
namespace {

// Four 4/4 systems of 480 ticks a quarter and two user tracks, with a recorder that keeps an undo history.
class MidiModelEditsTest : public testing::Test {
protected:
    // Piano and harp share channel 0 and port 0 and differ in program alone, so a later change to
    // one supersedes the other there. The fourth instrument has channel 0 too but port 1, so a
    // lookup that ignored the port would mix it up with the piano.
    MidiModelEditsTest() {
        m_history.SetDocument(&m_document);
        // At 480 ticks a quarter a 4/4 bar has 1920 ticks, so the four systems start at 0, 1920,
        // 3840 and 5760 and the part ends at 7680. The tick numbers in the tests rest on this.
        m_model.Midi().SetDivision(480);
        m_piano = MakeInstrument(0, 0, 0);
        m_organ = MakeInstrument(3, 0, 19);
        m_harp = MakeInstrument(0, 0, 46);
        m_otherPort = MakeInstrument(0, 1, 5);
    }

    CMidiInstrument* MakeInstrument(int channel, std::uint32_t port, int program) {
        CMidiInstrument* instrument = m_model.Document().m_instruments.CreateInstrument();
        instrument->SetChannel(channel);
        instrument->SetPort(port);
        instrument->SetProgram(program);
        return instrument;
    }

    // The offset counts from the start of the bar: system 1 with offset 480 is tick 1920 + 480 =
    // 2400. Both offsets are set before the event goes into its measure, because the measure
    // places an event by them. A null instrument leaves the event's own untouched.
    template <class TEvent>
    TEvent* Add(TEvent* event, int system, std::int32_t offset, CMidiInstrument* instrument, int slot = 1) {
        event->SetOffsets(offset, offset);
        if (instrument)
            event->SetInstrument(instrument);
        EXPECT_TRUE(m_model.Measure(system, slot).AddEvent(event));
        return event;
    }
    CMidiProgramChange* AddProgram(int system, std::int32_t offset, CMidiInstrument* instrument, int slot = 1) {
        return Add(new CMidiProgramChange(m_model.Midi().NewObjectId()), system, offset, instrument, slot);
    }
    // Makes a note of key 60, velocity 80 and 240 ticks. The offset 0 given to the constructor is
    // a placeholder that Add overwrites.
    CMidiNote* AddNote(int system, std::int32_t offset, CMidiInstrument* instrument, int slot = 1) {
        return Add(new CMidiNote(m_model.Midi().NewObjectId(), 60, 80, 0, 240), system, offset, instrument, slot);
    }

    // The edit is left in force once its undo and redo are checked, so a test can go on to read
    // the edited model and later edits build on earlier ones.
    void CheckEdit(const std::string& name, const std::function<bool(COperationRecorder&)>& edit) {
        test::CheckMidiEdit(m_model.Midi(), m_recorder, m_history, name, edit);
    }
    // An insertion checked so, and what it made as the redo made it again (null when nothing was made).
    CMidiTrackEvent* CheckInsert(const std::string& name,
                                 const std::function<CMidiTrackEvent*(COperationRecorder&)>& make) {
        // The id is kept rather than the pointer: undo takes the inserted event away and redo may
        // build another object, so the pointer from the first run must not be used afterwards. The
        // redo has to bring the event back under the same id for the lookup below to find it.
        std::int32_t id = 0;
        CheckEdit(name, [&](auto& r) {
            const CMidiTrackEvent* made = make(r);
            id = made ? made->GetId() : 0;
            return made != nullptr;
        });
        return id != 0 ? m_model.Part().FindEventById(id) : nullptr;
    }

    // The members are initialised in this order, and the recorder takes the addresses of the
    // document and the history and the model's id counter. It must therefore stay below all three.
    test::CMidiTestModel m_model{4, 2};
    test::CMidiEditDocument m_document{m_model.Midi()};
    COperationHistory m_history;
    COperationRecorder m_recorder{&m_document, &m_history, m_model.Document().GetIdCounter()};
    CMidiInstrument* m_piano = nullptr;
    CMidiInstrument* m_organ = nullptr;
    CMidiInstrument* m_harp = nullptr;
    CMidiInstrument* m_otherPort = nullptr;
};

// A program change counts from its own tick on, and the channel and the port must both match. The
// changes lie at 0 (piano), 1920 (organ), 2400 (other port) and, in track 2, at 4800 (harp).
TEST_F(MidiModelEditsTest, TheProgramChangeInForceIsTheLatestOnTheChannelAndPort) {
    CMidiProgramChange* piano = AddProgram(0, 0, m_piano);
    CMidiProgramChange* organ = AddProgram(1, 0, m_organ);
    CMidiProgramChange* other = AddProgram(1, 480, m_otherPort);
    CMidiProgramChange* harp = AddProgram(2, 960, m_harp, 2);
    CMidiTrack& first = m_model.Track(1);
    // The rows straddle those ticks: at 2399 port 1 has no answer, at 2400 it has. From 4800 on
    // the two columns differ, because track 1 still finds its piano while the part finds the later
    // harp of track 2.
    const struct {
        std::int32_t tick;
        int channel;
        std::uint32_t port;
        CMidiProgramChange* ofTrack;  // track 1's answer
        CMidiProgramChange* ofPart;   // the latest over every track
    } rows[] = {
        {0, 0, 0, piano, piano},        {1919, 0, 0, piano, piano}, {1920, 3, 0, organ, organ},
        {1919, 3, 0, nullptr, nullptr}, {2400, 0, 1, other, other}, {2399, 0, 1, nullptr, nullptr},
        {4799, 0, 0, piano, piano},     {4800, 0, 0, piano, harp},  {7679, 0, 0, piano, harp},
        {7679, 5, 0, nullptr, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.tick) + " channel " + std::to_string(row.channel));
        EXPECT_EQ(first.FindLastProgramChange(row.tick, row.channel, row.port), row.ofTrack);
        EXPECT_EQ(m_model.Part().FindLastProgramChange(row.tick, row.channel, row.port), row.ofPart);
    }
    EXPECT_EQ(first.GetInstrumentInForce(2000, 3, 0), m_organ);

    // An event's own track answers first; only a track without one defers to the latest of all.
    CMidiNote* own = AddNote(3, 0, m_piano);
    // Both notes stand at 3 * 1920 = 5760, after the harp's 4800, so the harp is the part's latest
    // change on channel 0 for either of them.
    CMidiNote* elsewhere = AddNote(3, 0, m_piano, 2);
    // Track 1 has the piano at tick 0, and that wins over the harp although the harp is later in
    // the part.
    EXPECT_EQ(m_model.Part().FindProgramChangeFor(*own, 0, 0), piano);
    EXPECT_EQ(m_model.Part().FindProgramChangeFor(*elsewhere, 0, 0), harp);

    // The note of track 2 plays the piano where the harp is in force: refreshing takes it to the harp.
    CheckEdit("instrument in force", [&](auto& r) { return elsewhere->RefreshInstrument(&r); });
    EXPECT_EQ(elsewhere->GetInstrument(), m_harp);
    EXPECT_EQ(own->GetInstrument(), m_piano);
}

// The track holds a control change at 0, a note at 240, a program change at 1920 and a note at
// 3840. A search for one kind must pass the others and cross the bar lines between them.
TEST_F(MidiModelEditsTest, TheFindersStepOverOtherKindsAndBarLines) {
    auto* control = new CMidiControlEvent(m_model.Midi().NewObjectId());
    control->SetControl(7, 100);
    Add(control, 0, 0, m_piano);
    CMidiNote* first = AddNote(0, 240, m_piano);
    CMidiProgramChange* change = AddProgram(1, 0, m_organ);
    CMidiNote* second = AddNote(2, 0, m_piano);
    const CMidiTrack& track = m_model.Track(1);
    // A null start means the whole track: forward the search begins before the first event, and
    // backward, further down, after the last one, which gives the later note.
    EXPECT_EQ(track.FindNextEvent(nullptr, kMidiNoteOn, 0), first);
    EXPECT_EQ(track.FindNextEvent(first, kMidiNoteOn, 0), second);
    EXPECT_EQ(track.FindNextEvent(control, kMidiProgramChange, 0), change);
    EXPECT_EQ(track.FindNextEvent(second, kMidiNoteOn, 0), nullptr);
    EXPECT_EQ(track.FindPrevEvent(nullptr, kMidiNoteOn, 0), second);
    // For control changes the last argument is the controller number. The stored event is
    // controller 7, so 7 finds it two bars back and 10 finds nothing.
    EXPECT_EQ(track.FindPrevEvent(second, kMidiControlChange, 7), control);
    EXPECT_EQ(track.FindPrevEvent(second, kMidiControlChange, 10), nullptr);
}

// The plain walk from the first system serves as the reference, so the two finders must agree even
// for ticks before the part and past its end, whatever start the nearer search is given.
TEST_F(MidiModelEditsTest, FindingASystemFromAnyStartGivesTheAnswerOfTheWalkFromTheFirst) {
    CMidiPart& part = m_model.Part();
    for (int from = 0; from < part.GetSystemCount(); ++from) {
        // The ticks lie on and beside the bar lines, where the exclusive flag can change the
        // answer: 1919, 1920 and 1921 surround the second system's start, and 7680 is the end of
        // the part.
        for (const std::int32_t tick : {-1, 0, 1, 1919, 1920, 1921, 3840, 5760, 7679, 7680, 9000}) {
            for (const bool exclusive : {false, true}) {
                SCOPED_TRACE(std::to_string(from) + " " + std::to_string(tick) + (exclusive ? " exclusive" : ""));
                EXPECT_EQ(part.FindSystemNear(part.GetSystem(from), tick, exclusive),
                          part.FindSystemAt(tick, exclusive));
            }
        }
    }
    // A null start is allowed. Tick 2000 lies between 1920 and 3840, hence the second system.
    EXPECT_EQ(part.FindSystemNear(nullptr, 2000, false), &m_model.System(1));
}

TEST_F(MidiModelEditsTest, OnlyTheConductorTrackOfAPureMidiPartStays) {
    CMidiPart& part = m_model.Part();
    EXPECT_FALSE(part.CanRemoveTrack(part.GetConductorTrack()));
    EXPECT_TRUE(part.CanRemoveTrack(&m_model.Track(2)));
    // The second part has a conductor track of its own. The first part must refuse that one as
    // well, and null too.
    CMidiPart* second = m_model.Midi().AddPart(1);
    EXPECT_FALSE(part.CanRemoveTrack(second->GetConductorTrack()));
    EXPECT_FALSE(part.CanRemoveTrack(nullptr));
}

TEST_F(MidiModelEditsTest, AnAddedSystemTakesTheMeterOfTheOneBeforeWithAMeasureInEveryTrack) {
    // The second system becomes 3/4 while the others stay 4/4, so the new system's meter shows
    // which neighbour it came from. The change is made without the recorder and so belongs to the
    // starting state of the checked edit.
    ASSERT_TRUE(m_model.System(1).SetTimeSignature(TMidiTimeSignature{3, 4, 24, 8}));
    std::int32_t id = 0;
    CheckEdit("system added", [&](auto& r) {
        // Index 2 puts the new system between the 3/4 bar and the old third bar, which moves up to
        // index 3.
        const CMidiSystem* made = CMidiSystem::AddSystemWithUndo(&r, m_model.Part(), 2);
        id = made ? made->GetId() : 0;
        return made != nullptr;
    });
    // The lookup by id comes after the redo, so it also shows that the system returned under the
    // id it was first given.
    CMidiSystem* added = m_model.Part().FindSystemById(id);
    ASSERT_EQ(added, &m_model.System(2));
    EXPECT_EQ(added->GetNumerator(), 3);
    EXPECT_EQ(added->GetDenominator(), 4);
    // The loop starts at slot 0, so it covers the slot below the two user tracks as well.
    for (int slot = 0; slot < m_model.Part().GetTrackCount(false); ++slot)
        EXPECT_NE(added->GetMeasure(slot), nullptr) << "slot " << slot;
    // A system already holding the track's measure takes no second one.
    EXPECT_EQ(CMidiMeasure::InsertMeasureWithUndo(&m_recorder, m_model.Track(1), *added), nullptr);
}

// A system without a key of its own answers with the event of the nearest earlier bar that has
// one. The bars get key 2 in the first and key -3 in the third, and the second has none.
TEST_F(MidiModelEditsTest, AKeyOfALaterBarLeavesTheKeyInForceBeforeIt) {
    CheckEdit("key of the first bar", [&](auto& r) { return m_model.Measure(0).SetKeySignatureWithUndo(&r, 2, 0); });
    CheckEdit("key of the third bar", [&](auto& r) { return m_model.Measure(2).SetKeySignatureWithUndo(&r, -3, 1); });
    const CMidiMetaKeySignature* first = m_model.System(1).GetKeySignature(1);
    ASSERT_NE(first, nullptr);
    // The event's measure is checked besides its value: the second system must answer with the
    // first bar's own event, not with a copy placed in the second bar.
    EXPECT_EQ(first->GetMidiMeasure(), &m_model.Measure(0));
    EXPECT_EQ(first->GetKey(), 2);
    const CMidiMetaKeySignature* third = m_model.System(2).GetKeySignature(1);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->GetMidiMeasure(), &m_model.Measure(2));
    EXPECT_EQ(third->GetKey(), -3);
    EXPECT_EQ(third->GetMode(), 1);
    // Keys beyond seven are kept to seven; the bar's own event changes.
    CheckEdit("key of the third bar again",
              [&](auto& r) { return m_model.Measure(2).SetKeySignatureWithUndo(&r, 9, 0); });
    // The given 9 is stored as 7, in place of the third bar's earlier -3.
    EXPECT_EQ(m_model.System(2).GetKeySignature(1)->GetKey(), 7);
    // Removing the second system's key removes nothing: its key is the first bar's.
    m_model.System(1).RemoveKeySignature(1);
    EXPECT_EQ(m_model.System(1).GetKeySignature(1), first);
    m_model.System(2).RemoveKeySignature(1);
    // With its own event gone, the third bar falls back to the first bar's key.
    EXPECT_EQ(m_model.System(2).GetKeySignature(1), first);
}

TEST_F(MidiModelEditsTest, EveryKindIsInsertedWithItsValuesAndCopiedAlike) {
    using TMake = std::function<CMidiTrackEvent*(COperationRecorder&, CMidiMeasure&)>;
    const std::vector<std::uint8_t> bytes{0x41, 0x10, 0x42};
    // The expected text is the status in hex, the sub type in decimal and the data bytes in
    // decimal. The number 513 is 2 * 256 + 1, hence "2 1"; the tempo 600000 is 9 * 65536 + 39 *
    // 256 + 192; the key -2 is stored as the byte 254. The SMPTE value 0x04030201 gives its lowest
    // byte first, then the 5.
    const struct {
        const char* name;
        TMake make;
        std::string values;
    } rows[] = {
        {"meta data", [&](auto& r, auto& m) { return CMidiMetaData::InsertWithUndo(&r, 0x0A, m, 120, bytes); },
         "ff 10 data 65 16 66"},
        {"sequence number",
         [&](auto& r, auto& m) { return CMidiMetaNumber::InsertWithUndo(&r, kMetaSequenceNumber, m, 120, 513); },
         "ff 0 data 2 1"},
        {"SMPTE offset", [&](auto& r, auto& m) { return CMidiMetaSMPTE::InsertWithUndo(&r, m, 120, 0x04030201, 5); },
         "ff 84 data 1 2 3 4 5"},
        {"marker", [&](auto& r, auto& m) { return CMidiMetaText::InsertWithUndo(&r, kMetaMarker, m, 120, "Go"); },
         "ff 6 data 71 111"},
        {"key signature", [&](auto& r, auto& m) { return CMidiMetaKeySignature::InsertWithUndo(&r, m, 120, -2, 1); },
         "ff 89 data 254 1"},
        {"tempo", [&](auto& r, auto& m) { return CMidiTempo::InsertWithUndo(&r, m, 120, 600000); },
         "ff 81 data 9 39 192"},
        {"system exclusive", [&](auto& r, auto& m) { return CMidiSysExEvent::InsertWithUndo(&r, m, 120, bytes); },
         "f0 240 data 65 16 66"},
        {"song select", [&](auto& r, auto& m) { return CMidiSysCommon::InsertWithUndo(&r, 0xF3, m, 120, {5}); },
         "f7 243 data 243 5"},
    };
    // Reads the event through its base class and casts to reach the data, since meta and system
    // events offer it through different classes. An event of neither class would give a text with
    // no bytes after "data".
    const auto values = [](const CMidiTrackEvent& event) {
        std::ostringstream status;
        status << std::hex << event.GetStatusByte();
        std::string text = status.str() + " " + std::to_string(event.GetSubType()) + " data";
        std::vector<std::uint8_t> data;
        if (const auto* meta = dynamic_cast<const CMidiMetaEvent*>(&event))
            data = meta->GetData();
        else if (const auto* system = dynamic_cast<const CMidiSysExEvent*>(&event))
            data = system->GetData();
        for (const std::uint8_t byte : data)
            text += " " + std::to_string(byte);
        return text;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The inserted events stay in the model from row to row, so they gather at offset 120 of
        // the second bar, and a later insertion must cope with earlier ones at the same tick.
        CMidiTrackEvent* event = CheckInsert(row.name, [&](auto& r) { return row.make(r, m_model.Measure(1)); });
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->GetTime(), 1920 + 120);
        EXPECT_EQ(values(*event), row.values);
        // The copy goes to another bar and another offset, so its time must come from the target,
        // 3 * 1920 = 5760, while its values come from the source.
        CMidiTrackEvent* copy = CheckInsert(std::string("copy of ") + row.name,
                                            [&](auto& r) { return event->InsertCopyAt(&r, m_model.Measure(3), 0); });
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetTime(), 3 * 1920);
        EXPECT_EQ(values(*copy), row.values);
    }
    // A time signature event carries its system's meter.
    const CMidiTrackEvent* signature = CheckInsert("time signature", [&](auto& r) {
        return CMidiTimeSignature::InsertWithUndo(&r, m_model.Measure(2, 0), 0, TMidiTimeSignature{6, 8, 36, 8});
    });
    ASSERT_NE(dynamic_cast<const CMidiTimeSignature*>(signature), nullptr);
    // The meter is read from the system and not from the event: inserting the event must have
    // changed the bar itself.
    EXPECT_EQ(m_model.System(2).GetNumerator(), 6);
    EXPECT_EQ(m_model.System(2).GetDenominator(), 8);
}

TEST_F(MidiModelEditsTest, ANoteLengthenedPastThePartsEndGetsTheBarsItNeedsAndUndoTakesThemAway) {
    // The note starts at 5760 + 960 = 6720, halfway through the last bar.
    CMidiNote* note = AddNote(3, 960, m_piano);
    // The track lost its second bar: a chain crossing it gets a measure there.
    CMidiNote* early = AddNote(0, 1440, m_piano);
    // The measure is removed outside the recorder, so the gap is part of the state that undo must
    // return to.
    ASSERT_TRUE(m_model.Track(1).RemoveMeasure(&m_model.Measure(1), false));
    CheckEdit("chain over a bar without measure",
              [&](auto& r) { return early->SetChainDurationWithUndo(&r, 480 + 1920 + 240); });
    // The chain takes 480 ticks to the end of the first bar, the 1920 of the second and 240 of the
    // third, 2640 together. The second of these needs the measure that was removed.
    EXPECT_EQ(early->GetTieChainLength(kModePerformed), 480 + 1920 + 240);
    ASSERT_NE(early->GetTieNext(), nullptr);
    EXPECT_EQ(early->GetTieNext()->GetTime(), 1920);

    CheckEdit("chain past the end", [&](auto& r) { return note->SetChainDurationWithUndo(&r, 960 + 2 * 1920); });
    // 960 ticks fill the last bar, and the two further bars need systems of their own: 4 + 2 = 6.
    EXPECT_EQ(m_model.Part().GetSystemCount(), 6);
    EXPECT_EQ(note->GetTieChainLength(kModePerformed), 960 + 2 * 1920);
    CheckEdit("time and length", [&](auto& r) { return note->SetTimeAndDurationWithUndo(&r, 480, 240); });
    // The tied notes in the appended bars must go with the move, for a start at 480 with 240 ticks
    // fits into the first bar as a single note.
    EXPECT_EQ(note->GetTime(), 480);
    EXPECT_EQ(note->GetTieChainLength(kModePerformed), 240);
    CheckEdit("key and velocity", [&](auto& r) { return note->SetKeyAndVelocityWithUndo(&r, 200, 64); });
    // The key 200 is held to the top of the range, 127, while the velocity 64 is stored as given.
    EXPECT_EQ(note->GetKey(), 127);
    EXPECT_EQ(note->GetVelocity(), 64);
    const auto* copy = dynamic_cast<const CMidiNote*>(CheckInsert(
        "copy with a length", [&](auto& r) { return note->InsertCopyWithDuration(&r, m_model.Measure(2), 0, 960); }));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetKey(), 127);
    EXPECT_EQ(copy->GetInstrument(), m_piano);
    // The given 960 replaces the source's 240. It fits into the third bar from offset 0, so this
    // one note holds the whole length and no tie is made.
    EXPECT_EQ(copy->GetDuration(), 960);
}

}  // namespace
}  // namespace corv
