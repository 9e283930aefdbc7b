// The MIDI model as the root of undoable operations, and the ...WithUndo edits of its events: each edit, its
// undo and its redo checked against a text dump of the whole model (ids, offsets, file bytes, instruments),
// moves across measures, deletion and insertion under the same id, and a random do/undo/redo sequence.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/CMidiAtomOperation.h"
#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "base/IEditDocument.h"
#include "base/UndoNames.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidiChannelPressure.h"
#include "midi/CMidiControlEvent.h"
#include "midi/CMidiFileBuffer.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiMetaText.h"
#include "midi/CMidiPitchBend.h"
#include "midi/CMidiProgramChange.h"
#include "midi/CMidiSysExEvent.h"
#include "midi/CMidiTempo.h"
#include "midi/COpMidiEventValueChg.h"
#include "midi/MidiStatus.h"
#include "midi/MidiTestModel.h"
#include "midi/MidiUndoTestSupport.h"

namespace corv {
namespace {

using L = IMidiPathObject;

using test::CMidiEditDocument;
using test::DumpModel;

// A pure MIDI model of three systems and two user tracks, one event of every editable kind, and a recorder
// with an undo history over it.
class MidiEventUndoTest : public testing::Test {
protected:
    // The instruments are made first because Add() gives m_piano to each channel event it creates.
    // All events go straight into their measures, past the recorder, so a test starts with an
    // empty history and with no end of track on track 1. Measure() with one argument is the
    // measure of track 1; the second argument picks another slot, from 0 to 2.
    MidiEventUndoTest() {
        m_piano = m_model.Document().m_instruments.CreateInstrument();
        m_organ = m_model.Document().m_instruments.CreateInstrument();
        m_organ->SetChannel(3);
        m_history.SetDocument(&m_document);
        m_pressure = Add<CMidiChannelPressure>(0, 10);
        m_keyPressure = Add<CMidiKeyPressure>(0, 20);
        m_control = Add<CMidiControlEvent>(0, 30);
        // The main value stands above seven finer bits, so 100 << 7 stores 12800 with the fine
        // part at zero.
        m_control->SetControl(7, 100 << 7);
        m_bend = Add<CMidiPitchBend>(1, 40);
        m_program = Add<CMidiProgramChange>(1, 0);
        m_sysEx = AddTo<CMidiSysExEvent>(50, m_model.Measure(1, 2));
        m_sysEx->SetData({0x7E, 0x7F});
        m_data = AddTo<CMidiMetaData>(60, m_model.Measure(2, 2), 0x7F);
        m_number = AddTo<CMidiMetaNumber>(70, m_model.Measure(2, 2), kMetaSequenceNumber, 2);
        m_smpte = AddTo<CMidiMetaSMPTE>(80, m_model.Measure(0, 2));
        m_text = AddTo<CMidiMetaText>(90, m_model.Measure(0, 2), kMetaMarker);
        m_text->SetText("verse");
        m_key = AddTo<CMidiMetaKeySignature>(0, m_model.Measure(0, 0));
        m_tempo = AddTo<CMidiTempo>(0, m_model.Measure(1, 0));
        m_name = AddTo<CMidiInstrumentNameText>(0, m_model.Measure(2, 2));
    }

    // The extra arguments are passed on to the event's constructor after the new id, which is how
    // the meta events get their type.
    template <typename TEvent, typename... TArgs>
    TEvent* AddTo(std::int32_t offset, CMidiMeasure& measure, TArgs... args) {
        auto* event = new TEvent(m_model.Midi().NewObjectId(), args...);
        event->SetOffsets(offset, offset);
        // A function that returns a value cannot use ASSERT_TRUE, so a refused event is reported
        // here and the setup goes on.
        EXPECT_TRUE(measure.AddEvent(event));
        return event;
    }
    // A channel event on the piano in track 1.
    template <typename TEvent>
    TEvent* Add(int system, std::int32_t offset) {
        auto* event = new TEvent(m_model.Midi().NewObjectId());
        // The instrument is set before the event joins its measure. The deletion test counts on
        // exactly five events made here for the piano, both on the instrument and on the track, so
        // another Add() call in the constructor changes those numbers.
        event->SetInstrument(m_piano);
        event->SetOffsets(offset, offset);
        EXPECT_TRUE(m_model.Measure(system).AddEvent(event));
        return event;
    }

    // Runs one edit in its own undo step and checks undo and redo against the dumps.
    void CheckEdit(const std::string& name, const std::function<bool(COperationRecorder&)>& edit) {
        // The model is left with the edit redone. A test can go on from the result, and a single
        // Undo() afterwards takes back exactly this edit.
        test::CheckMidiEdit(m_model.Midi(), m_recorder, m_history, name, edit);
    }

    // The order of these four members matters: the document wraps the model, and the recorder is
    // built from the document, the history and the model's id counter. Members are built from top
    // to bottom and destroyed in reverse, so the recorder goes before everything it points to.
    test::CMidiTestModel m_model{3, 2};
    CMidiEditDocument m_document{m_model.Midi()};
    COperationHistory m_history;
    COperationRecorder m_recorder{&m_document, &m_history, m_model.Document().GetIdCounter()};
    // These pointers are shortcuts into the model and own nothing. An event pointer must not be
    // used once its event was deleted, or made anew by an undo or redo; look the event up by id
    // instead.
    CMidiInstrument* m_piano = nullptr;
    CMidiInstrument* m_organ = nullptr;
    CMidiChannelPressure* m_pressure = nullptr;
    CMidiKeyPressure* m_keyPressure = nullptr;
    CMidiControlEvent* m_control = nullptr;
    CMidiPitchBend* m_bend = nullptr;
    CMidiProgramChange* m_program = nullptr;
    CMidiSysExEvent* m_sysEx = nullptr;
    CMidiMetaData* m_data = nullptr;
    CMidiMetaNumber* m_number = nullptr;
    CMidiMetaSMPTE* m_smpte = nullptr;
    CMidiMetaText* m_text = nullptr;
    CMidiMetaKeySignature* m_key = nullptr;
    CMidiTempo* m_tempo = nullptr;
    CMidiInstrumentNameText* m_name = nullptr;
};

TEST_F(MidiEventUndoTest, TheModelFindsEveryLevelByIdAndObjectsNameTheirOwners) {
    CMidi& midi = m_model.Midi();
    CMidiMeasure& measure = m_model.Measure(1);
    // The path holds one id for each level. The measure fills in the levels from the part down to
    // itself, and the event's id has to be added by hand.
    CMidiAtomOperation::TIdPath ids{};
    CMidiAtomOperation::SetPathFromMeasure(measure, ids);
    ids[L::kEvent] = m_bend->GetId();
    EXPECT_EQ(ids[L::kPart], m_model.Part().GetId());
    EXPECT_EQ(ids[L::kSystem], m_model.System(1).GetId());
    EXPECT_EQ(ids[L::kTrack], m_model.Track().GetId());

    IMidiPathObject* part = midi.FindPartById(ids[L::kPart]);
    ASSERT_EQ(part, &m_model.Part());
    EXPECT_EQ(midi.FindChildById(*part, L::kSystem, ids[L::kSystem]), &m_model.System(1));
    EXPECT_EQ(midi.FindChildById(*part, L::kTrack, ids[L::kTrack]), &m_model.Track());
    // A measure hangs below both its system and its track, so the same id must lead to the same
    // object by either way.
    EXPECT_EQ(midi.FindChildById(m_model.System(1), L::kMeasure, ids[L::kMeasure]), &measure);
    EXPECT_EQ(midi.FindChildById(m_model.Track(), L::kMeasure, ids[L::kMeasure]), &measure);
    EXPECT_EQ(midi.FindChildById(measure, L::kEvent, ids[L::kEvent]), m_bend);
    // A level asked of an owner of the wrong class, or an id of another object, finds nothing.
    EXPECT_EQ(midi.FindChildById(measure, L::kSystem, ids[L::kSystem]), nullptr);
    EXPECT_EQ(midi.FindChildById(m_model.Measure(0), L::kEvent, ids[L::kEvent]), nullptr);
    EXPECT_EQ(midi.FindPartById(ids[L::kSystem]), nullptr);

    EXPECT_EQ(m_bend->GetPathOwner(L::kMeasure), &measure);
    EXPECT_EQ(m_bend->GetPathOwner(L::kPart), &m_model.Part());
    EXPECT_EQ(measure.GetPathOwner(L::kSystem), &m_model.System(1));
    EXPECT_EQ(m_model.Track().GetPathOwner(L::kPart), &m_model.Part());
    // The part is the top of the path and has no owner of its own level, which ends a walk
    // upwards.
    EXPECT_EQ(m_model.Part().GetPathOwner(L::kPart), nullptr);
}

TEST_F(MidiEventUndoTest, EveryValueEditUndoesAndRedoesExactly) {
    const struct {
        const char* name;
        std::function<bool(COperationRecorder&)> edit;
    } edits[] = {
        {"channel pressure", [&](auto& r) { return m_pressure->SetPressureWithUndo(&r, 99); }},
        {"key pressure key", [&](auto& r) { return m_keyPressure->SetKeyWithUndo(&r, 200); }},
        {"controller", [&](auto& r) { return m_control->SetControlWithUndo(&r, 7, 90 << 7 | 5); }},
        {"pitch bend", [&](auto& r) { return m_bend->SetBendWithUndo(&r, -8192); }},
        {"program", [&](auto& r) { return m_program->SetProgramWithUndo(&r, 40); }},
        {"system exclusive",
         [&](auto& r) {
             return m_sysEx->SetDataWithUndo(&r, {0x7E, 0x7F, 0x09, 0x01});
         }},
        {"meta data",
         [&](auto& r) {
             return m_data->SetDataWithUndo(&r, {1, 2, 3});
         }},
        {"meta number", [&](auto& r) { return m_number->SetValueWithUndo(&r, 513); }},
        {"smpte offset", [&](auto& r) { return m_smpte->SetOffsetWithUndo(&r, 0x1D3B3B17, 99); }},
        {"text", [&](auto& r) { return m_text->SetTextWithUndo(&r, "chorus"); }},
        {"key", [&](auto& r) { return m_key->SetKeyWithUndo(&r, -9); }},
        {"mode", [&](auto& r) { return m_key->SetModeWithUndo(&r, 1); }},
        {"tempo", [&](auto& r) { return m_tempo->SetTempoWithUndo(&r, 400000); }},
        {"instrument", [&](auto& r) { return m_bend->SetInstrumentWithUndo(&r, m_organ); }},
        {"time in the measure", [&](auto& r) { return m_control->SetTimeWithUndo(&r, 35); }},
    };
    // The rows run in order on one model, each starting from the redone result of the row before.
    // A row that deletes an event would break later rows that still use its pointer.
    for (const auto& row : edits)
        CheckEdit(row.name, row.edit);
    // The values the edits stored, after their redo.
    EXPECT_EQ(m_keyPressure->GetKey(), 127);
    // The shift binds tighter than the bitwise or, so the value is 90 * 128 + 5 = 11525, with a
    // fine part that is not zero.
    EXPECT_EQ(m_control->GetValue(), 90 << 7 | 5);
    // Values outside the range are stored at its nearest end: -9 becomes -7 here, as key 200
    // became 127 above.
    EXPECT_EQ(m_key->GetKey(), -7);
    EXPECT_EQ(m_bend->GetInstrument(), m_organ);
    // The bend is the only event that was moved to the organ, so both the instrument and the track
    // must count one use, even after the undo and redo in between.
    EXPECT_EQ(m_organ->GetUseCount(), 1);
    EXPECT_EQ(m_model.Track().GetInstrumentUseCount(m_organ), 1);
}

TEST_F(MidiEventUndoTest, AnEditToTheCurrentValueRecordsNothing) {
    m_recorder.Begin(44164);
    // An edit to the value already held counts as a success, so callers need not compare first.
    // The closed step stays empty, and an empty step must not reach the undo list.
    EXPECT_TRUE(m_pressure->SetPressureWithUndo(&m_recorder, m_pressure->GetPressure()));
    EXPECT_TRUE(m_sysEx->SetDataWithUndo(&m_recorder, m_sysEx->GetData()));
    EXPECT_TRUE(m_text->SetTextWithUndo(&m_recorder, "verse"));
    EXPECT_TRUE(m_bend->SetTimeWithUndo(&m_recorder, m_bend->GetTime()));
    EXPECT_TRUE(m_recorder.End());
    EXPECT_FALSE(m_history.CanUndo());
}

TEST_F(MidiEventUndoTest, AMoveIntoAnotherMeasureComesBackUnderItsIdAndGoesAgain) {
    const std::int32_t id = m_pressure->GetId();
    // Times are absolute ticks, while offsets count from the start of the measure. With bars of
    // 480 ticks the target is 960 + 5 = 965, which lies in the third bar at offset 5.
    const std::int32_t target = m_model.System(2).GetStartTick() + 5;
    CheckEdit("move to the third bar", [&](auto& r) { return m_pressure->SetTimeWithUndo(&r, target); });
    // The comparison is by pointer: a move hands over the same object, unlike a deletion and its
    // undo, after which the event has to be looked up again.
    EXPECT_EQ(m_model.Measure(2).FindEvent(id), m_pressure);
    EXPECT_EQ(m_pressure->GetTime(), target);
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(m_model.Measure(0).FindEvent(id), m_pressure);
    EXPECT_EQ(m_pressure->GetOffset(), 10);
}

TEST_F(MidiEventUndoTest, ADeletedEventReturnsWithItsIdValuesAndInstrument) {
    const std::int32_t id = m_control->GetId();
    CheckEdit("delete", [&](auto& r) { return m_control->DeleteWithUndo(&r); });
    EXPECT_EQ(m_model.Measure(0).FindEvent(id), nullptr);
    EXPECT_EQ(m_piano->GetUseCount(), 4);
    ASSERT_TRUE(m_history.Undo());
    // The event is fetched by its id because m_control may not outlive the deletion. The cast also
    // checks that the undo restored the right class.
    auto* back = dynamic_cast<CMidiControlEvent*>(m_model.Measure(0).FindEvent(id));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetValue(), 100 << 7);
    EXPECT_EQ(back->GetInstrument(), m_piano);
    EXPECT_EQ(m_piano->GetUseCount(), 5);
    EXPECT_EQ(m_model.Track().GetInstrumentUseCount(m_piano), 5);

    // Outside any open edit the deletion is an edit of its own, named for the undo list.
    ASSERT_TRUE(m_sysEx->DeleteWithUndo(&m_recorder));
    ASSERT_NE(m_history.GetCurrent(), nullptr);
    EXPECT_EQ(m_history.GetCurrent()->GetUndoNameId(), kUndoDeleteMidiEvent);
}

TEST_F(MidiEventUndoTest, InsertionMakesTheClassOfTheStatusAndRedoKeepsItsId) {
    const struct {
        int status;
        int type;
        int subType;
    } rows[] = {
        {kMidiPitchBend, 0, 0},       {kMidiControlChange, 0, 0},
        {kMidiSysCommon, 0xF3, 0xF3}, {kMidiMeta, kMetaTempo, kMetaTempo},
        {kMidiMeta, 0x10, 0x10},
    };
    // The rows build on each other: each ends with its event redone, so the next row inserts into
    // a measure that already holds the earlier ones at the same offset.
    for (const auto& row : rows) {
        // Packs both numbers into one, with the type in the low eight bits, so that a failure
        // names its row.
        SCOPED_TRACE(row.status * 256 + row.type);
        CMidiTrackEvent* inserted =
            CMidiTrackEvent::InsertWithUndo(&m_recorder, m_model.Measure(2), 15, row.status, row.type);
        ASSERT_NE(inserted, nullptr);
        // The id is copied before the undo, since the pointer must not be used after the insertion
        // is taken back.
        const std::int32_t id = inserted->GetId();
        EXPECT_EQ(inserted->GetStatusByte(), row.status);
        EXPECT_EQ(inserted->GetSubType(), row.subType);
        EXPECT_EQ(inserted->GetOffset(), 15);
        ASSERT_TRUE(m_history.Undo());
        EXPECT_EQ(m_model.Measure(2).FindEvent(id), nullptr);
        ASSERT_TRUE(m_history.Redo());
        EXPECT_NE(m_model.Measure(2).FindEvent(id), nullptr);
    }
    // An unknown status makes no event and leaves no undo step.
    const int steps = m_history.GetUndoCount();
    // 0xF4 is a status that the MIDI standard leaves undefined.
    EXPECT_EQ(CMidiTrackEvent::InsertWithUndo(&m_recorder, m_model.Measure(2), 0, 0xF4, 0), nullptr);
    EXPECT_EQ(m_history.GetUndoCount(), steps);
}

TEST_F(MidiEventUndoTest, AnOperationWhoseEventIsGoneFailsAndChangesNothing) {
    // The operation is built while the bend is still in the model, and the event is removed only
    // then. The dump is taken after the removal, so it shows what the failed operation itself
    // would have changed.
    auto operation = std::make_unique<COpMidiPitchBendChg>(*m_bend, 5);
    m_model.Measure(1).RemoveEvent(m_bend, true);
    const std::string before = DumpModel(m_model.Midi());
    m_recorder.Begin(44164);
    EXPECT_FALSE(m_recorder.Do(std::move(operation)));
    // One failed operation makes the whole step fail: End() returns false too, and nothing is left
    // to undo.
    EXPECT_FALSE(m_recorder.End());
    EXPECT_EQ(DumpModel(m_model.Midi()), before);
    EXPECT_FALSE(m_history.CanUndo());
}

TEST_F(MidiEventUndoTest, WithoutHistoryTheEditsChangeTheModelAtOnce) {
    // Two ways to work without undo are covered: a recorder that has no history, and a null
    // recorder. Both must change the model directly and leave m_history empty.
    COperationRecorder plain(&m_document, nullptr, m_model.Document().GetIdCounter());
    EXPECT_TRUE(m_tempo->SetTempoWithUndo(&plain, 250000));
    EXPECT_EQ(m_tempo->GetTempo(), 250000);
    EXPECT_TRUE(m_bend->SetInstrumentWithUndo(nullptr, m_organ));
    EXPECT_EQ(m_bend->GetInstrument(), m_organ);
    CMidiTrackEvent* inserted = CMidiTrackEvent::InsertWithUndo(&plain, m_model.Measure(0), 1, kMidiChannelPressure, 0);
    ASSERT_NE(inserted, nullptr);
    EXPECT_TRUE(inserted->DeleteWithUndo(&plain));
    EXPECT_FALSE(m_history.CanUndo());
}

// A new division keeps every event on its absolute tick; the bars grow around them.
TEST_F(MidiEventUndoTest, ADivisionChangeKeepsEveryTickAndUndoesToTheSameModel) {
    CMidi& midi = m_model.Midi();
    const std::string before = DumpModel(midi);
    m_recorder.Begin(44164);
    // The division is already 120, so this first call records nothing. That is why the closed step
    // has one child and not two.
    EXPECT_TRUE(midi.ChangeDivisionWithUndo(&m_recorder, 120));
    EXPECT_TRUE(midi.ChangeDivisionWithUndo(&m_recorder, 480));
    ASSERT_TRUE(m_recorder.End());
    EXPECT_EQ(midi.GetDivision(), 480);
    // The bend stood in the second bar at 480 + 40 = 520. At division 480 a bar is 1920 ticks
    // long, so tick 520 now falls into the first bar and the event changes its measure.
    EXPECT_EQ(m_bend->GetTime(), 520);
    EXPECT_EQ(m_bend->GetMidiMeasure(), &m_model.Measure(0));
    EXPECT_EQ(m_history.GetCurrent()->GetChildCount(), 1);
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(midi.GetDivision(), 120);
    EXPECT_EQ(DumpModel(midi), before);
    EXPECT_EQ(m_bend->GetMidiMeasure(), &m_model.Measure(1));
    ASSERT_TRUE(m_history.Redo());
    EXPECT_EQ(m_model.System(1).GetStartTick(), 1920);
}

TEST_F(MidiEventUndoTest, AnInstrumentGoneFromTheListLeavesTheEventWithoutOne) {
    m_recorder.Begin(44164);
    // No instrument has the id 999. The operation still succeeds and clears the event's
    // instrument, and its undo must bring the piano back.
    ASSERT_TRUE(m_recorder.Do(std::make_unique<COpMidiEventInstrChg>(*m_bend, 999)));
    ASSERT_TRUE(m_recorder.End());
    EXPECT_EQ(m_bend->GetInstrument(), nullptr);
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(m_bend->GetInstrument(), m_piano);
}

// A track of a pure MIDI part keeps its end of track at its last event as events are inserted, moved and
// deleted, each time inside the edit's own undo step.
TEST_F(MidiEventUndoTest, TheEndOfTrackFollowsTheLastEventOfItsTrackWithUndo) {
    CMidiTrack& track = m_model.Track(1);
    // The fixture added its events without the recorder, so the first insertion with undo has to
    // create the end of track, not just move it.
    ASSERT_EQ(track.GetEndOfTrack(), nullptr);
    const std::int32_t bar3 = m_model.System(2).GetStartTick();

    std::int32_t insertedId = 0;
    CheckEdit("insert", [&](auto& r) {
        CMidiTrackEvent* inserted = CMidiTrackEvent::InsertWithUndo(&r, m_model.Measure(2), 100, kMidiPitchBend, 0);
        insertedId = inserted ? inserted->GetId() : 0;
        return inserted != nullptr;
    });
    ASSERT_NE(track.GetEndOfTrack(), nullptr);
    EXPECT_EQ(track.GetEndOfTrack()->GetTime(), bar3 + 100);
    // Both events stand at offset 100, so the end of track is last only because ties at one offset
    // put it behind the others.
    EXPECT_EQ(m_model.Measure(2).GetEvents().back(), track.GetEndOfTrack());
    const std::int32_t endId = track.GetEndOfTrack()->GetId();

    // Redo made the event anew under its id.
    CMidiTrackEvent* inserted = m_model.Measure(2).FindEvent(insertedId);
    ASSERT_NE(inserted, nullptr);
    CheckEdit("move later", [&](auto& r) { return inserted->SetTimeWithUndo(&r, bar3 + 300); });
    // The same id shows that the end of track was moved, not replaced by a new event.
    EXPECT_EQ(track.GetEndOfTrack()->GetId(), endId);
    EXPECT_EQ(track.GetEndOfTrack()->GetTime(), bar3 + 300);
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(track.GetEndOfTrack()->GetTime(), bar3 + 100);
    ASSERT_TRUE(m_history.Redo());

    // An earlier event moved or deleted leaves the end where it is: it is itself the last event.
    CheckEdit("delete", [&](auto& r) { return m_bend->DeleteWithUndo(&r); });
    EXPECT_EQ(track.GetEndOfTrack()->GetTime(), bar3 + 300);

    // At the measure end the event may stand on the very end of the last bar.
    m_recorder.Begin(44164);
    CMidiTrackEvent* end = track.UpdateEndOfTrackWithUndo(&m_recorder, true);
    ASSERT_TRUE(m_recorder.End());
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->GetTime(), m_model.System(2).GetEndTime());
    EXPECT_EQ(end->GetMidiMeasure(), &m_model.Measure(2));
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(track.GetEndOfTrack()->GetTime(), bar3 + 300);

    // Undoing the first insertion takes the end of track with it.
    while (m_history.CanUndo())
        ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(track.GetEndOfTrack(), nullptr);
}

// Random edits of random events, undone and redone at random: every undo gives back the dump from before the
// edit, every redo the dump from after it.
TEST_F(MidiEventUndoTest, RandomEditsUndoAndRedoToTheSameModel) {
    std::mt19937 random(20261213);
    // snapshots[applied] is always the dump of the current model. Entries below it are the states
    // that undo returns to, and entries above it are those that redo can reach.
    std::vector<std::string> snapshots{DumpModel(m_model.Midi())};
    std::size_t applied = 0;
    // Collects the events anew on each call, because undo and redo may replace event objects; the
    // fixture's event pointers are therefore not used in this test. Returns null when no event is
    // left.
    auto anyEvent = [&]() -> CMidiTrackEvent* {
        std::vector<CMidiTrackEvent*> events;
        for (int s = 0; s < 3; ++s) {
            for (int slot = 0; slot < 3; ++slot) {
                for (CMidiTrackEvent* event : m_model.Measure(s, slot).GetEvents())
                    events.push_back(event);
            }
        }
        return events.empty() ? nullptr : events[random() % events.size()];
    };
    const std::function<bool(COperationRecorder&)> actions[] = {
        [&](auto& r) {
            CMidiTrackEvent* event = anyEvent();
            // Three bars of 480 ticks give 0 to 1439, so the target lies inside the model.
            const std::int32_t tick = static_cast<std::int32_t>(random() % (3 * 480));
            return event && event->GetSubType() != kMetaTimeSignature && event->SetTimeWithUndo(&r, tick);
        },
        [&](auto& r) {
            CMidiTrackEvent* event = anyEvent();
            return event && event->DeleteWithUndo(&r);
        },
        [&](auto& r) {
            const int statuses[] = {kMidiPitchBend, kMidiChannelPressure, kMidiSysEx, kMidiMeta};
            const int status = statuses[random() % 4];
            return CMidiTrackEvent::InsertWithUndo(&r, m_model.Measure(static_cast<int>(random() % 3)),
                                                   static_cast<std::int32_t>(random() % 480), status,
                                                   kMetaText) != nullptr;
        },
        [&](auto& r) {
            // The cast gives null for an event of another class, as well as for a null event. The
            // action then returns false, which also tests steps that record nothing.
            auto* event = dynamic_cast<CMidiEvent*>(anyEvent());
            return event && event->SetInstrumentWithUndo(&r, random() % 2 ? m_organ : m_piano);
        },
        [&](auto& r) {
            auto* event = dynamic_cast<CMidiPitchBend*>(anyEvent());
            // The cast to int comes before the subtraction, since an unsigned result would wrap
            // around below zero. The range is -8192 to 8191.
            return event && event->SetBendWithUndo(&r, static_cast<int>(random() % 16384) - 8192);
        },
    };
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE(step);
        const unsigned pick = random() % 4;
        if (pick < 2) {
            const int undos = m_history.GetUndoCount();
            m_recorder.Begin(44164);
            // The result is ignored on purpose: an edit may fail or change nothing, and the undo
            // count below tells whether a step was recorded.
            actions[random() % std::size(actions)](m_recorder);
            m_recorder.End();
            if (m_history.GetUndoCount() > undos) {
                // A new edit drops the states that could be redone. With four snapshots and
                // applied at 1, applied becomes 2, entries 0 and 1 are kept, and the new dump
                // lands at index 2.
                snapshots.resize(++applied);
                snapshots.push_back(DumpModel(m_model.Midi()));
            } else {
                // Without a new undo step the model must be unchanged, so an edit that failed
                // halfway would show here.
                ASSERT_EQ(DumpModel(m_model.Midi()), snapshots[applied]);
            }
        } else if (pick == 2 && m_history.CanUndo()) {
            ASSERT_TRUE(m_history.Undo());
            ASSERT_EQ(DumpModel(m_model.Midi()), snapshots[--applied]);
        } else if (pick == 3 && m_history.CanRedo()) {
            ASSERT_TRUE(m_history.Redo());
            ASSERT_EQ(DumpModel(m_model.Midi()), snapshots[++applied]);
        }
    }
}

}  // namespace
}  // namespace corv
