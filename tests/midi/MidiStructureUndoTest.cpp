// The MIDI operations of tracks, systems, measures, instruments, channels and notes, and the event factory:
// each edit, its undo and its redo checked against a text dump of the whole model (tracks, systems and
// measures by id, every event with its file bytes, every instrument with all it keeps), and the refusals that
// change nothing.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "base/IEditDocument.h"
#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidiChannelPressure.h"
#include "midi/CMidiControlEvent.h"
#include "midi/CMidiDurationEndEvent.h"
#include "midi/CMidiFileBuffer.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiMetaText.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPitchBend.h"
#include "midi/CMidiSysExEvent.h"
#include "midi/CMidiTempo.h"
#include "midi/COpMidiEventChanChg.h"
#include "midi/COpMidiEventIns.h"
#include "midi/COpMidiEventTimeChg.h"
#include "midi/COpMidiEventValueChg.h"
#include "midi/COpMidiInstrumentBase.h"
#include "midi/COpMidiNoteChg.h"
#include "midi/COpMidiTimeSignatureChg.h"
#include "midi/MidiEventFactory.h"
#include "midi/MidiStatus.h"
#include "midi/MidiStructureOperations.h"
#include "midi/MidiTestModel.h"
#include "midi/MidiUndoTestSupport.h"
#include "model/CStaff.h"

namespace corv {
namespace {

using test::CMidiEditDocument;
using test::DumpModel;
using test::FirstDifference;

// A pure MIDI model of three systems and two user tracks with a recorder that keeps an undo history.
class MidiStructureUndoTest : public testing::Test {
protected:
    MidiStructureUndoTest() {
        m_history.SetDocument(&m_document);
        m_piano = m_model.Document().m_instruments.CreateInstrument();
        m_piano->SetProgram(0);
        m_organ = m_model.Document().m_instruments.CreateInstrument();
        m_organ->SetChannel(3);
        m_organ->SetProgram(19);
    }

    CMidiNote* AddNote(int system, std::int32_t offset, int key, std::int32_t duration, int slot = 1) {
        auto* note = new CMidiNote(m_model.Midi().NewObjectId(), key, 80, offset, duration);
        note->SetInstrument(m_piano);
        EXPECT_TRUE(m_model.Measure(system, slot).AddEvent(note));
        return note;
    }

    // Runs one edit in its own undo step and checks undo and redo against the dumps.
    void CheckEdit(const std::string& name, const std::function<bool(COperationRecorder&)>& edit) {
        test::CheckMidiEdit(m_model.Midi(), m_recorder, m_history, name, edit);
        ASSERT_TRUE(m_history.Undo());
    }

    // One operation executed alone through the recorder: whether it was kept, and the model unchanged if not.
    bool Refused(std::unique_ptr<CAtomOperation> operation) {
        const std::string before = DumpModel(m_model.Midi());
        m_recorder.Begin(44164);
        const bool done = m_recorder.Do(std::move(operation));
        m_recorder.End();
        EXPECT_EQ(DumpModel(m_model.Midi()), before);
        return !done;
    }

    test::CMidiTestModel m_model{3, 2};
    CMidiEditDocument m_document{m_model.Midi()};
    COperationHistory m_history;
    COperationRecorder m_recorder{&m_document, &m_history, m_model.Document().GetIdCounter()};
    CMidiInstrument* m_piano = nullptr;
    CMidiInstrument* m_organ = nullptr;
};

TEST(MidiEventFactoryTest, OneTableFromStatusAndMetaTypeToClass) {
    const struct {
        int status;
        int subKind;
        bool made;
        int storedStatus;
        int storedSubKind;
    } rows[] = {
        {0x90, 0, true, 0x90, 0},       {0x91, 0, false, 0, 0},         {0x80, 0, false, 0, 0},
        {0xB0, 0, true, 0xB0, 0},       {0xE0, 0, true, 0xE0, 0},       {0xF0, 0x33, true, 0xF0, 0xF0},
        {0xF7, 0xF2, true, 0xF7, 0xF2}, {0xF2, 0, false, 0, 0},         {0xFF, 0x00, true, 0xFF, 0x00},
        {0xFF, 0x20, true, 0xFF, 0x20}, {0xFF, 0x7F, true, 0xFF, 0x7F}, {0xFF, 0x0A, true, 0xFF, 0x0A},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.status) + "/" + std::to_string(row.subKind));
        const std::unique_ptr<CMidiTrackEvent> event = CreateMidiEvent(7, row.status, row.subKind);
        ASSERT_EQ(event != nullptr, row.made);
        if (!event)
            continue;
        EXPECT_EQ(event->GetId(), 7);
        EXPECT_EQ(event->GetStatusByte(), row.storedStatus);
        EXPECT_EQ(event->GetSubType(), row.storedSubKind);
        EXPECT_EQ(event->GetMidiMeasure(), nullptr);
    }
    // Numbers take two bytes for a sequence number and one for the prefixes; unknown meta types keep raw data.
    EXPECT_EQ(dynamic_cast<CMidiMetaNumber&>(*CreateMidiEvent(1, 0xFF, 0x00)).GetData().size(), 2u);
    EXPECT_EQ(dynamic_cast<CMidiMetaNumber&>(*CreateMidiEvent(1, 0xFF, 0x21)).GetData().size(), 1u);
    EXPECT_NE(dynamic_cast<CMidiMetaData*>(CreateMidiEvent(1, 0xFF, 0x0A).get()), nullptr);
    EXPECT_NE(dynamic_cast<CMidiNote*>(CreateMidiEvent(1, 0x90, 0).get()), nullptr);
}

TEST_F(MidiStructureUndoTest, InsertMidiEventSetsBothOffsetsAndARefusedStatusLeavesTheMeasure) {
    CMidiMeasure& measure = m_model.Measure(1);
    ASSERT_TRUE(InsertMidiEvent(measure, 500, 240, kMidiPitchBend, 0));
    const CMidiTrackEvent* event = measure.FindEvent(500);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetOffset(), 240);
    EXPECT_EQ(event->GetNotatedOffset(), 240);
    const std::string before = DumpModel(m_model.Midi());
    EXPECT_FALSE(InsertMidiEvent(measure, 501, 0, 0x91, 0));
    EXPECT_EQ(DumpModel(m_model.Midi()), before);
    // The undoable insertion refuses the same status without a trace.
    EXPECT_TRUE(Refused(std::make_unique<COpMidiEventIns>(measure, 502, 0, 0x91, 0)));
    EXPECT_EQ(m_history.GetUndoCount(), 0);
}

TEST_F(MidiStructureUndoTest, TracksSystemsAndMeasuresComeBackUnderTheirIds) {
    AddNote(0, 0, 60, 240);
    AddNote(1, 120, 64, 240, 2);
    CMidiTrack& second = m_model.Track(2);
    CheckEdit("a track inserted",
              [&](auto& r) { return m_model.Part().InsertTrackWithUndo(&r, 2, "strings") != nullptr; });
    CheckEdit("a track deleted with its measures and notes", [&](auto& r) { return second.DeleteWithUndo(&r); });
    CheckEdit("a system inserted in the middle",
              [&](auto& r) { return m_model.Part().InsertSystemWithUndo(&r, 1) != nullptr; });
    CheckEdit("a measure deleted with its note", [&](auto& r) { return m_model.Measure(0).DeleteWithUndo(&r); });
    ASSERT_TRUE(m_model.Measure(2).DeleteWithUndo(nullptr));
    CheckEdit("a measure inserted where one is missing", [&](auto& r) {
        return CMidiMeasure::InsertMeasureWithUndo(&r, m_model.Track(1), m_model.System(2)) != nullptr;
    });
    // The conductor track is no user's to delete, and a system holds one measure of a track.
    EXPECT_FALSE(m_model.Part().GetConductorTrack()->DeleteWithUndo(&m_recorder));
    EXPECT_EQ(CMidiMeasure::InsertMeasureWithUndo(&m_recorder, m_model.Track(1), m_model.System(0)), nullptr);
}

TEST_F(MidiStructureUndoTest, ARefusedMeasureInsertionMakesNothingAndAnswersFalse) {
    // A measure id the track already has, and a system that already holds a measure of the track.
    EXPECT_TRUE(Refused(std::make_unique<COpMidiMeasureIns>(m_model.Track(1), m_model.System(1), 9000)));
    ASSERT_TRUE(m_model.Measure(2).DeleteWithUndo(nullptr));
    const std::int32_t taken = m_model.Measure(1).GetId();
    EXPECT_TRUE(Refused(std::make_unique<COpMidiMeasureIns>(m_model.Track(1), m_model.System(2), taken)));
    CheckEdit("a fresh id", [&](auto& r) {
        return r.Do(std::make_unique<COpMidiMeasureIns>(m_model.Track(1), m_model.System(2), 9001));
    });
}

TEST_F(MidiStructureUndoTest, AMeasureEmptiedOfItsEventsKeepsTheEndOfTrackAndRefusesATiedNote) {
    CMidiMeasure& measure = m_model.Measure(1);
    AddNote(1, 0, 60, 240);
    AddNote(1, 0, 64, 480);
    ASSERT_TRUE(InsertMidiEvent(measure, 600, 120, kMidiControlChange, 0));
    ASSERT_TRUE(InsertMidiEvent(measure, 601, 900, kMidiMeta, kMetaEndOfTrack));
    CheckEdit("events deleted", [&](auto& r) { return measure.DeleteEventsWithUndo(&r); });
    m_recorder.Begin(44164);
    ASSERT_TRUE(measure.DeleteEventsWithUndo(&m_recorder));
    ASSERT_TRUE(m_recorder.End());
    ASSERT_EQ(measure.GetEventCount(), 1);
    EXPECT_EQ(measure.GetEvent(0)->GetId(), 601);
    ASSERT_TRUE(m_history.Undo());
    EXPECT_NE(measure.FindEvent(600), nullptr);
    // A note tied into the next bar would lose its tie.
    CMidiNote* tied = AddNote(0, 240, 67, 600);
    ASSERT_TRUE(m_model.Track(1).ApplyNoteDuration(tied, 600));
    ASSERT_NE(tied->GetTieNext(), nullptr);
    const std::string before = DumpModel(m_model.Midi());
    EXPECT_FALSE(m_model.Measure(0).DeleteEventsWithUndo(&m_recorder));
    EXPECT_EQ(DumpModel(m_model.Midi()), before);
}

TEST_F(MidiStructureUndoTest, UndoingAnInstrumentDeletionBringsBackTheWholeInstrument) {
    m_organ->SetPan(20);
    m_organ->SetVolume(90);
    m_organ->SetTransposition(-12);
    m_organ->SetName("Church organ");
    m_organ->SetMute(true);
    m_organ->SetSolo(true);
    m_organ->SetPercussion(true);
    m_organ->SetFixedChannel(true);
    m_organ->SetPort(2);
    CheckEdit("deleted", [&](auto& r) { return r.Do(std::make_unique<COpMidiInstrumentDel>(*m_organ)); });
    CheckEdit("program", [&](auto& r) { return r.Do(std::make_unique<COpMidiInstrumentChg>(*m_piano, 40)); });
    CheckEdit("inserted", [&](auto& r) {
        return r.Do(std::make_unique<COpMidiInstrumentIns>(&m_model.Midi(), r.NewObjectId(),
                                                           TMidiInstrumentValues{5, 1, 9, true, false}));
    });
}

TEST_F(MidiStructureUndoTest, InstrumentOperationsWithoutATargetAnswerFalse) {
    AddNote(0, 0, 60, 120);
    const TMidiInstrumentValues values{1, 0, 2, false, false};
    // A staff voice's instrument is the staff's: deleting it would leave the staff playing nothing it knows.
    {
        CStaff staff(1);
        staff.Init(nullptr, 0, 1);
        m_organ->SetStaff(&staff, 2);
        EXPECT_TRUE(Refused(std::make_unique<COpMidiInstrumentDel>(*m_organ)));
    }
    EXPECT_EQ(m_organ->GetStaff(), nullptr);
    EXPECT_TRUE(Refused(std::make_unique<COpMidiInstrumentIns>(&m_model.Midi(), 0, values)));
    // An id the list holds already.
    EXPECT_TRUE(Refused(std::make_unique<COpMidiInstrumentIns>(&m_model.Midi(), m_piano->GetId(), values)));
    // An instrument events still play through.
    EXPECT_TRUE(Refused(std::make_unique<COpMidiInstrumentDel>(*m_piano)));
    CMidiInstrument unlisted(0, nullptr);
    EXPECT_TRUE(Refused(std::make_unique<COpMidiInstrumentDel>(unlisted)));
    EXPECT_TRUE(Refused(std::make_unique<COpMidiInstrumentChg>(unlisted, 3)));
    // Without a MIDI root nothing is looked up.
    COpMidiInstrumentIns rootless(nullptr, 777, values);
    EXPECT_FALSE(rootless.Execute());
}

TEST_F(MidiStructureUndoTest, AChannelChangeMakesAnInstrumentAndUndoTakesItAway) {
    CMidiNote* note = AddNote(0, 0, 60, 120);
    const int before = m_model.Document().m_instruments.GetCount();
    CheckEdit("to a free channel", [&](auto& r) { return note->SetChannelWithUndo(&r, 7); });
    EXPECT_EQ(m_model.Document().m_instruments.GetCount(), before);
    CheckEdit("to the organ's channel", [&](auto& r) { return note->SetChannelWithUndo(&r, 3); });
    ASSERT_TRUE(note->SetChannelWithUndo(&m_recorder, 3));
    EXPECT_EQ(note->GetInstrument(), m_organ);
    // Without history the instrument is made at once and kept.
    ASSERT_TRUE(note->SetChannelWithUndo(nullptr, 11));
    EXPECT_EQ(note->GetInstrument()->GetChannel(), 11);
    EXPECT_EQ(note->GetInstrument()->GetProgram(), 0);
    EXPECT_EQ(m_model.Document().m_instruments.GetCount(), before + 1);
}

TEST_F(MidiStructureUndoTest, NotesChangeKeyAlongTheirTieChainAndMoveAcrossMeasures) {
    CMidiNote* note = AddNote(0, 240, 60, 600);
    ASSERT_TRUE(m_model.Track(1).ApplyNoteDuration(note, 600));
    ASSERT_NE(note->GetTieNext(), nullptr);
    CheckEdit("key and velocity of a tied note",
              [&](auto& r) { return r.Do(std::make_unique<COpMidiNoteChg>(*note->GetTieNext(), 67, 30)); });
    m_recorder.Begin(44164);
    ASSERT_TRUE(m_recorder.Do(std::make_unique<COpMidiNoteChg>(*note, 62, 100)));
    ASSERT_TRUE(m_recorder.End());
    EXPECT_EQ(note->GetTieNext()->GetKey(), 62);
    ASSERT_TRUE(m_history.Undo());
    CMidiNote* lone = AddNote(1, 0, 72, 120);
    CheckEdit("length", [&](auto& r) { return r.Do(std::make_unique<COpMidiEventDurationChg>(*lone, 300)); });
    const std::int32_t next = m_model.Measure(2).GetStartTick() + 60;
    CheckEdit("into the next measure",
              [&](auto& r) { return r.Do(std::make_unique<COpMidiEventTimeDurationChg>(*lone, next, 240)); });
    m_recorder.Begin(44164);
    ASSERT_TRUE(m_recorder.Do(std::make_unique<COpMidiEventTimeDurationChg>(*lone, next, 240)));
    ASSERT_TRUE(m_recorder.End());
    EXPECT_EQ(lone->GetMidiMeasure(), &m_model.Measure(2));
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(m_model.Measure(1).FindEvent(lone->GetId()), lone);
    EXPECT_EQ(lone->GetTime(), m_model.Measure(1).GetStartTick());
}

TEST_F(MidiStructureUndoTest, AnEventMovedPastTheEndBringsItsSystemsAndUndoTakesThemAway) {
    CMidiNote* note = AddNote(2, 0, 60, 120);
    const int systems = m_model.Part().GetSystemCount();
    const std::int32_t end = m_model.Part().GetEndTime();
    const std::int32_t bar = m_model.Measure(2).GetEndTick() - m_model.Measure(2).GetStartTick();
    // Into the third bar past the end: the systems come with the move, in the same step, under ids that redo
    // keeps.
    CheckEdit("past the end", [&](auto& r) { return note->SetTimeWithUndo(&r, end + 2 * bar + 60); });
    EXPECT_EQ(m_model.Part().GetSystemCount(), systems);
    ASSERT_TRUE(m_history.Redo());
    EXPECT_EQ(m_model.Part().GetSystemCount(), systems + 3);
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(m_model.Part().GetSystemCount(), systems);
    // The operation alone never appends systems: a move it cannot hold is refused.
    EXPECT_TRUE(Refused(std::make_unique<COpMidiEventTimeChg>(*note, end + 60, false)));
    EXPECT_TRUE(Refused(std::make_unique<COpMidiEventTimeDurationChg>(*note, end - 60, 240)));
    // Nor does a length: the systems it would append are not the inverse's to remove.
    EXPECT_TRUE(Refused(std::make_unique<COpMidiEventDurationChg>(*note, end - note->GetTime() + bar)));
    EXPECT_EQ(m_model.Part().GetSystemCount(), systems);
    EXPECT_EQ(m_history.GetRedoCount(), 1);
}

TEST_F(MidiStructureUndoTest, ValueOperationsStoreWhatTheEventKeeps) {
    auto* control = new CMidiControlEvent(m_model.Midi().NewObjectId());
    control->SetInstrument(m_piano);
    ASSERT_TRUE(m_model.Measure(0).AddEvent(control));
    const struct {
        int controller;
        int value;
        int stored;
    } rows[] = {{64, 200, 72}, {1, 200, 200}, {7, 0x4001, 0x0001}};
    m_recorder.Begin(44164);
    for (const auto& row : rows) {
        ASSERT_TRUE(control->SetControlWithUndo(&m_recorder, row.controller, row.value));
        EXPECT_EQ(control->GetValue(), row.stored) << row.controller;
    }
    auto* key = new CMidiMetaKeySignature(m_model.Midi().NewObjectId());
    ASSERT_TRUE(m_model.Measure(0).AddEvent(key));
    for (const auto& [given, stored] : {std::pair{9, 7}, std::pair{-9, -7}}) {
        ASSERT_TRUE(key->SetWithUndo(&m_recorder, given, 5));
        EXPECT_EQ(key->GetKey(), stored);
        EXPECT_EQ(key->GetMode(), 0);
    }
    ASSERT_TRUE(m_recorder.End());
}

// A system given a signature its predecessor lacks gets a time-signature event; undo takes that event away again,
// and redo brings it back under the same id.
TEST_F(MidiStructureUndoTest, ATimeSignatureEventTheChangeAddedGoesOnUndo) {
    CMidiSystem& system = *m_model.Part().GetSystem(1);
    ASSERT_NE(system.GetFirstMeasure(), nullptr);
    ASSERT_EQ(system.GetTimeSignatureEvent(), nullptr);
    std::int32_t added = 0;
    CheckEdit("time signature", [&](COperationRecorder& r) {
        const bool done = r.Do(std::make_unique<COpMidiTimeSignatureChg>(system, TMidiTimeSignature{3, 4, 24, 8}));
        added = system.GetTimeSignatureEvent() ? system.GetTimeSignatureEvent()->GetId() : 0;
        return done;
    });
    EXPECT_NE(added, 0);
    EXPECT_EQ(system.GetTimeSignatureEvent(), nullptr);
    EXPECT_EQ(system.GetNumerator(), 4);
    ASSERT_TRUE(m_history.Redo());
    ASSERT_NE(system.GetTimeSignatureEvent(), nullptr);
    EXPECT_EQ(system.GetTimeSignatureEvent()->GetId(), added);
    EXPECT_EQ(system.GetNumerator(), 3);
}

// A division change keeps every event on its tick while the bars take their new length in ticks: finer bars
// need more systems for the last notes, and a tie chain splits at other bar lines. Undo gives back the systems
// and the chain's notes under their ids, redo the state the change left.
TEST_F(MidiStructureUndoTest, ADivisionChangeIsUndoneWithItsSystemsAndTieChains) {
    CMidiNote* tied = AddNote(0, 400, 60, 80);
    ASSERT_TRUE(m_model.Track(1).ApplyNoteDuration(tied, 160));
    ASSERT_NE(tied->GetTieNext(), nullptr);
    AddNote(2, 400, 64, 80);
    for (const std::int32_t division : {240, 60, 121}) {
        const int systems = m_model.Part().GetSystemCount();
        CheckEdit("division " + std::to_string(division),
                  [&](auto& r) { return m_model.Midi().ChangeDivisionWithUndo(&r, division); });
        EXPECT_EQ(m_model.Part().GetSystemCount(), systems);
        EXPECT_EQ(m_model.Midi().GetDivision(), CMidi::kDefaultDivision);
    }
}

// An event past the end of the last bar (its bar was shortened after it was placed) lies within the bars of a
// coarser grid; the undo puts it back past the end without leaving a system behind for its tick.
TEST_F(MidiStructureUndoTest, ADivisionChangeUndoLeavesNoSystemForAnEventPastTheLastBar) {
    AddNote(2, 400, 64, 60);
    ASSERT_TRUE(m_model.System(2).SetTimeSignature(TMidiTimeSignature{2, 4, 24, 8}));
    ASSERT_GT(m_model.Part().GetSystem(2)->GetMeasure(1)->GetEvent(0)->GetTime(), m_model.Part().GetEndTime());
    const int systems = m_model.Part().GetSystemCount();
    CheckEdit("a coarser grid", [&](auto& r) { return m_model.Midi().ChangeDivisionWithUndo(&r, 240); });
    EXPECT_EQ(m_model.Part().GetSystemCount(), systems);
}

// Shortening the last bar leaves events past the end of the part, where no edit may put an event. Edits that
// bring such an event, or a note's end, back within the bars are undone all the same, and the undo appends no
// system for the place it gives back.
TEST_F(MidiStructureUndoTest, EditsOfEventsPastTheLastBarAreUndone) {
    CMidiNote* past = AddNote(2, 400, 60, 60);
    CMidiNote* across = AddNote(2, 200, 62, 120);
    auto* control = new CMidiControlEvent(m_model.Midi().NewObjectId());
    control->SetControl(7, 100);
    control->SetInstrument(m_piano);
    ASSERT_TRUE(m_model.Measure(2).AddEvent(control));
    control->SetOffsets(300, 300);
    ASSERT_TRUE(m_model.System(2).SetTimeSignature(TMidiTimeSignature{2, 4, 24, 8}));
    const std::int32_t end = m_model.Part().GetEndTime();
    ASSERT_GT(past->GetTime(), end);
    ASSERT_GT(across->GetTime() + across->GetDuration(), end);
    const std::int32_t inside = m_model.Measure(2).GetStartTick() + 10;
    const int systems = m_model.Part().GetSystemCount();
    const struct {
        const char* name;
        std::function<bool(COperationRecorder&)> edit;
    } edits[] = {
        {"a note moved in with its length",
         [&](auto& r) { return r.Do(std::make_unique<COpMidiEventTimeDurationChg>(*past, inside, 60)); }},
        {"a note moved in", [&](auto& r) { return past->SetTimeWithUndo(&r, inside); }},
        {"an event moved in", [&](auto& r) { return control->SetTimeWithUndo(&r, inside); }},
        {"a note ending past the end shortened",
         [&](auto& r) { return r.Do(std::make_unique<COpMidiEventDurationChg>(*across, 20)); }},
    };
    for (const auto& row : edits) {
        CheckEdit(row.name, row.edit);
        EXPECT_EQ(m_model.Part().GetSystemCount(), systems) << row.name;
    }
}

// A note past the end of a shortened bar has the tick of the next system, where its track may have no measure;
// a move within its bar is undone all the same.
TEST_F(MidiStructureUndoTest, ANoteMovedFromPastItsBarIntoItIsUndoneWhereTheNextBarIsMissing) {
    CMidiNote* note = AddNote(1, 400, 60, 60);
    ASSERT_TRUE(m_model.System(1).SetTimeSignature(TMidiTimeSignature{2, 4, 24, 8}));
    ASSERT_TRUE(m_model.Track(1).RemoveMeasure(&m_model.Measure(2), false));
    const std::int32_t inside = m_model.Measure(1).GetStartTick() + 10;
    CheckEdit("moved with its length",
              [&](auto& r) { return r.Do(std::make_unique<COpMidiEventTimeDurationChg>(*note, inside, 30)); });
    CheckEdit("moved", [&](auto& r) { return note->SetTimeWithUndo(&r, inside); });
}

// Events that compare equal keep the order they arrived in, and an undo must give that order back: an event
// moved away and back, a note whose end moves among other ends, a control change turned into a sustain pedal
// (which goes before the events of its offset, keeping the list in order) each come back to their old place.
TEST_F(MidiStructureUndoTest, UndoGivesEventsBackTheirPlaceAmongEquals) {
    auto control = [&](int controller, int value) {
        auto* event = new CMidiControlEvent(m_model.Midi().NewObjectId());
        event->SetControl(controller, value);
        event->SetInstrument(m_piano);
        EXPECT_TRUE(m_model.Measure(1).AddEvent(event));
        return event;
    };
    CMidiControlEvent* volume = control(7, 100);
    control(10, 64);
    CMidiControlEvent* expression = control(11, 90);
    CMidiNote* first = AddNote(1, 0, 60, 120);
    AddNote(1, 0, 64, 120);
    const struct {
        const char* name;
        std::function<bool(COperationRecorder&)> edit;
    } edits[] = {
        {"an event moved to another bar", [&](auto& r) { return volume->SetTimeWithUndo(&r, 1100); }},
        {"an event moved within its bar", [&](auto& r) { return volume->SetTimeWithUndo(&r, 700); }},
        {"a note's end moved", [&](auto& r) { return r.Do(std::make_unique<COpMidiEventDurationChg>(*first, 240)); }},
        {"a note moved with its end",
         [&](auto& r) { return r.Do(std::make_unique<COpMidiEventTimeDurationChg>(*first, 600, 120)); }},
        {"a control made a sustain pedal", [&](auto& r) { return expression->SetControlWithUndo(&r, 64, 127); }},
    };
    for (const auto& row : edits) {
        CheckEdit(row.name, row.edit);
        for (const CMidiTrackEvent* event : m_model.Measure(1).GetEvents())
            EXPECT_TRUE(m_model.Measure(1).IsInOrderAt(event)) << row.name;
    }
    // The pedal goes first among the events of its offset while it is one.
    ASSERT_TRUE(expression->SetControlWithUndo(nullptr, 64, 127));
    EXPECT_EQ(m_model.Measure(1).GetEvent(0), expression);
}

// A system that lost its time-signature event keeps its own signature; a change of the system before carries
// over it, and undo gives it its own signature back, not the one the earlier system had.
TEST_F(MidiStructureUndoTest, UndoingATimeSignatureChangeGivesEachSystemOfItsRunItsOwnSignature) {
    CMidiSystem& first = m_model.System(0);
    CMidiSystem& second = m_model.System(1);
    ASSERT_TRUE(second.SetTimeSignature(TMidiTimeSignature{3, 4, 24, 8}));
    ASSERT_NE(second.GetTimeSignatureEvent(), nullptr);
    ASSERT_TRUE(second.GetTimeSignatureEvent()->RemoveFromMeasure(*second.GetFirstMeasure(), true));
    CheckEdit("the first system's signature", [&](auto& r) {
        return r.Do(std::make_unique<COpMidiTimeSignatureChg>(first, TMidiTimeSignature{2, 4, 24, 8}));
    });
    EXPECT_EQ(second.GetNumerator(), 3);
}

// An instrument that an instrument-name text names is not deleted: the text would name freed memory.
TEST_F(MidiStructureUndoTest, AnInstrumentANameTextNamesIsNotDeleted) {
    auto* text = new CMidiInstrumentNameText(m_model.Midi().NewObjectId());
    text->SetInstrument(m_organ);
    ASSERT_TRUE(m_model.Measure(0).AddEvent(text));
    ASSERT_EQ(m_organ->GetUseCount(), 0);
    EXPECT_TRUE(Refused(std::make_unique<COpMidiInstrumentDel>(*m_organ)));
}

// The leading value of each kind, set alone: every kind keeps it to its own range, a control change masks the
// value it keeps to the width of its new controller, and a kind without such a value stores nothing.
TEST_F(MidiStructureUndoTest, EachKindStoresItsLeadingValueInItsOwnRange) {
    auto* control = new CMidiControlEvent(m_model.Midi().NewObjectId());
    control->SetControl(1, 200);
    auto* keyPressure = new CMidiKeyPressure(m_model.Midi().NewObjectId());
    keyPressure->SetKey(60);
    std::vector<CMidiTrackEvent*> events = {new CMidiChannelPressure(m_model.Midi().NewObjectId()),
                                            keyPressure,
                                            control,
                                            new CMidiPitchBend(m_model.Midi().NewObjectId()),
                                            new CMidiTempo(m_model.Midi().NewObjectId()),
                                            new CMidiMetaNumber(m_model.Midi().NewObjectId(), kMetaSequenceNumber, 0)};
    for (CMidiTrackEvent* event : events)
        ASSERT_TRUE(m_model.Measure(0).AddEvent(event));
    const struct {
        std::size_t event;
        std::int32_t given;
        std::function<int()> stored;
        int expected;
    } rows[] = {
        {0, 300, [&] { return dynamic_cast<CMidiChannelPressure&>(*events[0]).GetPressure(); }, 127},
        {0, -4, [&] { return dynamic_cast<CMidiChannelPressure&>(*events[0]).GetPressure(); }, 0},
        {1, 90, [&] { return keyPressure->GetPressure(); }, 90},
        {1, 90, [&] { return keyPressure->GetKey(); }, 60},
        // Controllers below 32 keep 14 bits: moved from controller 1 to 7 the kept 200 stays; moved on to
        // controller 64 it becomes 72, never a byte over 127.
        {2, 7, [&] { return control->GetValue(); }, 200},
        {2, 64, [&] { return control->GetController(); }, 64},
        {2, 64, [&] { return control->GetValue(); }, 72},
        {2, 300, [&] { return control->GetController(); }, 127},
        {3, 9000, [&] { return dynamic_cast<CMidiPitchBend&>(*events[3]).GetBend(); }, 8191},
        {4, 600000, [&] { return dynamic_cast<CMidiTempo&>(*events[4]).GetTempo(); }, 600000},
        {5, 513, [&] { return static_cast<int>(dynamic_cast<CMidiMetaNumber&>(*events[5]).GetValue()); }, 513},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.event) + " given " + std::to_string(row.given));
        EXPECT_TRUE(events[row.event]->SetValue(row.given));
        EXPECT_EQ(row.stored(), row.expected);
    }
    CMidiNote* note = AddNote(0, 0, 60, 240);
    const std::string before = DumpModel(m_model.Midi());
    EXPECT_FALSE(note->SetValue(99));
    EXPECT_EQ(DumpModel(m_model.Midi()), before);
}

// The control change operation sets the controller first and masks the value by the new one; undo and redo give
// back both pairs.
TEST_F(MidiStructureUndoTest, TheControlOperationMasksTheValueByItsNewController) {
    auto* control = new CMidiControlEvent(m_model.Midi().NewObjectId());
    control->SetInstrument(m_piano);
    control->SetControl(1, 5000);
    ASSERT_TRUE(m_model.Measure(0).AddEvent(control));
    const struct {
        int controller;
        int value;
        int stored;
    } rows[] = {{64, 200, 72}, {1, 200, 200}, {7, 0x3FFF, 0x3FFF}, {70, 0x3FFF, 0x7F}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.controller);
        const int oldController = control->GetController();
        const int oldValue = control->GetValue();
        test::CheckMidiEdit(m_model.Midi(), m_recorder, m_history, "control change", [&](COperationRecorder& r) {
            return r.Do(std::make_unique<COpMidiControlChg>(*control, TMidiValuePair{row.controller, row.value}));
        });
        EXPECT_EQ(control->GetController(), row.controller);
        EXPECT_EQ(control->GetValue(), row.stored);
        ASSERT_TRUE(m_history.Undo());
        EXPECT_EQ(control->GetController(), oldController);
        EXPECT_EQ(control->GetValue(), oldValue);
        ASSERT_TRUE(m_history.Redo());
    }
}

}  // namespace
}  // namespace corv
