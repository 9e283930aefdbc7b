// The ...WithUndo members of the MIDI events: each records its operation through a recorder that keeps an
// undo history, or makes the change at once (no recorder, or one without history: readers, conversions). A
// change to the value the event already holds records nothing and succeeds. Events that are twins of score
// symbols are refused: their changes are made on the score side, which then refreshes the twin.

#include <algorithm>
#include <memory>
#include <utility>

#include "base/COperationRecorder.h"
#include "base/UndoNames.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidi.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTimeSignature.h"
#include "midi/CMidiTrack.h"
#include "midi/COpMidiEventDel.h"
#include "midi/COpMidiEventIns.h"
#include "midi/COpMidiEventTimeChg.h"
#include "midi/COpMidiEventValueChg.h"
#include "midi/COpMidiNoteChg.h"
#include "midi/COpMidiTimeSignatureChg.h"
#include "midi/MidiStatus.h"
#include "midi/MidiUndoGroup.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CSystem.h"
#include "model/ITempoChange.h"
#include "model/UndoRecording.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CLyricItem.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CTempoSymbolChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

namespace {

// The change of one value through its operation class; the event must lie in a model for the operation to
// find it, with or without history.
template <typename TOperation>
bool ChangeWithUndo(COperationRecorder* recorder, typename TOperation::TEventClass& event,
                    typename TOperation::TValueType value) {
    if (TOperation::Read(event) == value)
        return true;
    if (event.IsScoreLinked())
        return false;
    return RecordOrExecute<TOperation>(recorder, event, std::move(value));
}

// The instrument (of the model's list) an event plays through or names; set at once without history.
template <typename TOperation, typename TEvent>
bool ChangeInstrumentWithUndo(COperationRecorder* recorder, TEvent& event, CMidiInstrument* instrument) {
    if (instrument == event.GetInstrument())
        return true;
    if (!KeepsHistory(recorder)) {
        event.SetInstrument(instrument);
        return true;
    }
    return recorder->Do(std::make_unique<TOperation>(event, instrument ? instrument->GetId() : 0));
}

bool IsEndOfTrack(const CMidiTrackEvent& event) {
    return event.GetStatusByte() == kMidiMeta && event.GetSubType() == kMetaEndOfTrack;
}

}  // namespace

bool CMidiTrackEvent::SetTimeWithUndo(COperationRecorder* recorder, std::int32_t tick) {
    if (!m_measure || IsScoreLinked())
        return false;
    if (tick == GetTime())
        return true;
    // An end of track may stand on the very end of its measure; it is what the upkeep below moves.
    const bool endOfTrack = IsEndOfTrack(*this);
    CMidiTrack* track = GetTrack();
    CMidiPart* part = track ? track->GetPart() : nullptr;
    auto* note = dynamic_cast<CMidiNote*>(this);
    const std::int32_t length = note ? note->GetTieChainLength(kModePerformed) : -1;
    return InUndoGroup(recorder, kUndoChangeNoteStartTime, [&] {
        // A move past the part's end first appends the systems it needs, so that undo takes them away again.
        while (part && !MidiPartHolds(*part, tick, length, endOfTrack)) {
            if (!part->InsertSystemWithUndo(recorder, part->GetSystemCount()))
                return false;
        }
        if (!RecordOrExecute<COpMidiEventTimeChg>(recorder, *this, tick, endOfTrack))
            return false;
        if (track && !endOfTrack)
            track->UpdateEndOfTrackWithUndo(recorder, false);
        return true;
    });
}

bool CMidiTrackEvent::DeleteWithUndo(COperationRecorder* recorder) {
    if (!m_measure || IsScoreLinked())
        return false;
    // A staff's own program change goes with the last event of its instrument, never on its own.
    if (CMidiTrack::IsAutoProgramChange(*this))
        return true;
    // The operation deletes this event: nothing of it may be touched after the change.
    CMidiTrack* track = IsEndOfTrack(*this) ? nullptr : GetTrack();
    return InUndoGroup(recorder, kUndoDeleteMidiEvent, [&] {
        if (!RecordOrExecute<COpMidiEventDel>(recorder, *this))
            return false;
        if (track)
            track->UpdateEndOfTrackWithUndo(recorder, false);
        return true;
    });
}

CMidiTrackEvent* CMidiTrackEvent::InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure,
                                                 std::int32_t offset, int status, int type) {
    if (!recorder)
        return nullptr;
    const std::int32_t id = recorder->NewObjectId();
    const bool inserted = InUndoGroup(recorder, kUndoInsertMidiEvent, [&] {
        if (!RecordOrExecute<COpMidiEventIns>(recorder, measure, id, offset, status, type))
            return false;
        // The track keeps its end of track after its events; inserting that event itself is all it takes.
        CMidiTrack* track = measure.GetTrack();
        if (track && !(status == kMidiMeta && type == kMetaEndOfTrack))
            track->UpdateEndOfTrackWithUndo(recorder, false);
        return true;
    });
    return inserted ? measure.FindEvent(id) : nullptr;
}

bool CMidiEvent::SetInstrumentWithUndo(COperationRecorder* recorder, CMidiInstrument* instrument) {
    return ChangeInstrumentWithUndo<COpMidiEventInstrChg>(recorder, *this, instrument);
}

bool CMidiChannelPressure::SetPressureWithUndo(COperationRecorder* recorder, int pressure) {
    return ChangeWithUndo<COpMidiChannelPressureChg>(recorder, *this, std::clamp(pressure, 0, 127));
}

bool CMidiKeyPressure::SetKeyWithUndo(COperationRecorder* recorder, int key) {
    return ChangeWithUndo<COpMidiKeyPressureChg>(recorder, *this, {GetPressure(), std::clamp(key, 0, 127)});
}

bool CMidiControlEvent::SetControlWithUndo(COperationRecorder* recorder, int controller, int value) {
    controller = std::clamp(controller, 0, 127);
    value &= IsCoarseController(controller) ? 0x3FFF : 0x7F;
    return ChangeWithUndo<COpMidiControlChg>(recorder, *this, {controller, value});
}

bool CMidiControlEvent::SetFine(COperationRecorder* recorder, int fine) {
    if (!IsCoarseController(m_controller))
        return false;
    return SetControlWithUndo(recorder, m_controller, (m_value & ~0x7F) | (fine & 0x7F));
}

bool CMidiPitchBend::SetBendWithUndo(COperationRecorder* recorder, int bend) {
    return ChangeWithUndo<COpMidiPitchBendChg>(recorder, *this, bend);
}

bool CMidiProgramChange::SetProgramWithUndo(COperationRecorder* recorder, int program) {
    if (program == GetProgram())
        return true;
    if (m_follows)
        return false;
    return ChangeWithUndo<COpMidiPChChg>(recorder, *this, {program & 0x7F, false});
}

CMidiChannelPressure* CMidiChannelPressure::InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure,
                                                           CMidiInstrument* instrument, std::int32_t offset,
                                                           int pressure) {
    auto* event =
        InsertOfClassWithUndo<CMidiChannelPressure>(recorder, measure, instrument, offset, kMidiChannelPressure);
    if (event)
        event->SetPressureWithUndo(recorder, pressure);
    return event;
}

CMidiKeyPressure* CMidiKeyPressure::InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure,
                                                   CMidiInstrument* instrument, std::int32_t offset, int pressure,
                                                   int key) {
    auto* event = InsertOfClassWithUndo<CMidiKeyPressure>(recorder, measure, instrument, offset, kMidiKeyPressure);
    if (event) {
        event->SetKeyWithUndo(recorder, key);
        event->SetPressureWithUndo(recorder, pressure);
    }
    return event;
}

CMidiControlEvent* CMidiControlEvent::InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure,
                                                     CMidiInstrument* instrument, std::int32_t offset, int controller,
                                                     int value) {
    auto* event = InsertOfClassWithUndo<CMidiControlEvent>(recorder, measure, instrument, offset, kMidiControlChange);
    if (event)
        event->SetControlWithUndo(recorder, controller, value);
    return event;
}

CMidiPitchBend* CMidiPitchBend::InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure,
                                               CMidiInstrument* instrument, std::int32_t offset, int bend) {
    auto* event = InsertOfClassWithUndo<CMidiPitchBend>(recorder, measure, instrument, offset, kMidiPitchBend);
    if (event)
        event->SetBendWithUndo(recorder, bend);
    return event;
}

CMidiProgramChange* CMidiProgramChange::InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure,
                                                       CMidiInstrument* instrument, std::int32_t offset, bool follows,
                                                       int program) {
    auto* event = InsertOfClassWithUndo<CMidiProgramChange>(recorder, measure, instrument, offset, kMidiProgramChange);
    if (!event)
        return nullptr;
    if (follows)
        ChangeWithUndo<COpMidiPChChg>(recorder, *event, {instrument ? instrument->GetProgram() : program & 0x7F, true});
    else
        event->SetProgramWithUndo(recorder, program);
    return event;
}

CMidiNote* CMidiNote::InsertWithUndo(COperationRecorder* recorder, CMidiMeasure& measure, CMidiInstrument* instrument,
                                     std::int32_t offset, std::int32_t duration, int key, int velocity) {
    auto* note = InsertOfClassWithUndo<CMidiNote>(recorder, measure, instrument, offset, kMidiNoteOn);
    if (!note)
        return nullptr;
    const bool done = recorder->Do(std::make_unique<COpMidiEventDurationChg>(*note, duration)) &&
                      recorder->Do(std::make_unique<COpMidiNoteChg>(*note, key, velocity));
    return done ? note : nullptr;
}

bool CMidiSysExEvent::SetDataWithUndo(COperationRecorder* recorder, const std::vector<std::uint8_t>& bytes) {
    return ChangeWithUndo<COpMidiSysExChg>(recorder, *this, bytes);
}

bool CMidiMetaData::SetDataWithUndo(COperationRecorder* recorder, const std::vector<std::uint8_t>& bytes) {
    return ChangeWithUndo<COpMidiMetaDataChg>(recorder, *this, bytes);
}

bool CMidiMetaNumber::SetValueWithUndo(COperationRecorder* recorder, std::uint32_t value) {
    return ChangeWithUndo<COpMidiMetaNumberChg>(recorder, *this, value);
}

bool CMidiMetaSMPTE::SetOffsetWithUndo(COperationRecorder* recorder, std::uint32_t packed, int fractional) {
    const TMidiSmpteBytes bytes{static_cast<std::uint8_t>(packed), static_cast<std::uint8_t>(packed >> 8),
                                static_cast<std::uint8_t>(packed >> 16), static_cast<std::uint8_t>(packed >> 24),
                                static_cast<std::uint8_t>(fractional)};
    return ChangeWithUndo<COpMidiSMPTEChg>(recorder, *this, bytes);
}

bool CMidiMetaKeySignature::SetKeyWithUndo(COperationRecorder* recorder, int key) {
    return SetWithUndo(recorder, key, m_mode);
}

bool CMidiMetaKeySignature::SetModeWithUndo(COperationRecorder* recorder, int mode) {
    return SetWithUndo(recorder, m_key, mode);
}

bool CMidiMetaKeySignature::SetWithUndo(COperationRecorder* recorder, int key, int mode) {
    // A key signature of a score-linked measure is the score measure's to change.
    const CMidiMeasure* measure = GetMidiMeasure();
    if (!measure || measure->GetMeasure())
        return false;
    return ChangeWithUndo<COpMidiKeySignatureChg>(recorder, *this, {std::clamp(key, -7, 7), mode == 1 ? 1 : 0});
}

bool CMidiTimeSignature::SetWithUndo(COperationRecorder* recorder, const TMidiTimeSignature& signature) {
    const CMidiMeasure* measure = GetMidiMeasure();
    const CMidiSystem* system = measure ? measure->GetSystem() : nullptr;
    if (!system || system->GetScoreSystem())
        return false;
    if (signature == system->GetTimeSignature())
        return true;
    return RecordOrExecute<COpMidiTimeSignatureChg>(recorder, *this, signature);
}

bool CMidiTempo::SetTempoWithUndo(COperationRecorder* recorder, std::int32_t microseconds) {
    if (microseconds == GetTempo())
        return true;
    // The tempo of a score symbol is the symbol's, in quarter notes per minute; its twin follows.
    const std::int32_t quarterTempo = TempoBpmToMicroseconds(microseconds);
    if (auto* mark = dynamic_cast<CTempoMarkChunk*>(GetScoreObject()))
        return mark->SetQuarterTempoWithUndo(recorder, quarterTempo);
    if (auto* word = dynamic_cast<CTempoSymbolChunk*>(GetScoreObject()))
        return word->SetTempoWithUndo(recorder, quarterTempo);
    return ChangeWithUndo<COpMidiTempoChg>(recorder, *this, microseconds);
}

bool CMidiTempo::DeleteWithUndo(COperationRecorder* recorder) {
    if (auto* symbol = dynamic_cast<CMeasureChunk*>(GetScoreObject()))
        return symbol->Delete(recorder);
    return CMidiMetaEvent::DeleteWithUndo(recorder);
}

bool CMidiTempo::SetTimeWithUndo(COperationRecorder* recorder, std::int32_t tick) {
    if (tick == GetTime())
        return true;
    auto* symbol = dynamic_cast<ITempoChange*>(GetScoreObject());
    if (!symbol)
        return CMidiMetaEvent::SetTimeWithUndo(recorder, tick);
    // The symbol moves to the bar of its staff in the score system the tick falls in, at the tick's score time.
    const CMidiTrack* track = GetTrack();
    const CMidiPart* part = track ? track->GetPart() : nullptr;
    CMidiSystem* system = part && tick >= 0 ? part->FindSystemAt(tick, false) : nullptr;
    CSystem* scoreSystem = system ? system->GetScoreSystem() : nullptr;
    if (!GetMidiMeasure() || !scoreSystem)
        return false;
    const auto time = static_cast<std::int32_t>(system->TicksToScoreTime(tick - system->GetStartTick()));
    return symbol->MoveToTimeWithUndo(recorder, scoreSystem, time);
}

bool CMidiMetaKeySignature::DeleteWithUndo(COperationRecorder* recorder) {
    // The key of a score-linked bar is its key signature's: that goes, and the bar plays the key before it.
    if (const CMidiMeasure* measure = GetMidiMeasure(); measure && measure->GetMeasure()) {
        CMeasure* scoreMeasure = measure->GetMeasure();
        return scoreMeasure->OwnsKeySignature() && scoreMeasure->GetKeySignature()->Delete(recorder);
    }
    return CMidiMetaEvent::DeleteWithUndo(recorder);
}

bool CMidiTimeSignature::DeleteWithUndo(COperationRecorder* recorder) {
    // A score-linked system's signature is the score's: the system's own signature goes, and the system takes
    // the one before it.
    const CMidiMeasure* measure = GetMidiMeasure();
    const CMidiSystem* system = measure ? measure->GetSystem() : nullptr;
    if (CSystem* scoreSystem = system ? system->GetScoreSystem() : nullptr)
        return scoreSystem->OwnsTimeSignature() && scoreSystem->GetTimeSignature()->DeleteWithUndo(recorder);
    return CMidiMetaEvent::DeleteWithUndo(recorder);
}

bool CMidiMetaText::SetTextWithUndo(COperationRecorder* recorder, const std::string& text) {
    // A track name of a staff's track is the staff's name.
    const CMidiTrack* track = GetTrack();
    if (GetType() == kMetaTrackName && track && track->GetStaff())
        return text == GetText();
    return ChangeWithUndo<COpMidiTextChg>(recorder, *this, text);
}

bool CMidiLyricText::SetTextWithUndo(COperationRecorder* recorder, const std::string& text) {
    auto* event = dynamic_cast<CVerticalEventChunk*>(GetScoreObject());
    if (!event)
        return CMidiMetaText::SetTextWithUndo(recorder, text);
    const char separator = !text.empty() && text.back() == ' ' ? ' ' : CLyricItem::kHyphen;
    CLyricItem item;
    item.InitFromText(text.empty() ? std::string(1, CLyricItem::kExtender) : text, separator, 0);
    return event->SetLyricWithUndo(recorder, 0, item);
}

bool CMidiInstrumentNameText::SetInstrumentWithUndo(COperationRecorder* recorder, CMidiInstrument* instrument) {
    return ChangeInstrumentWithUndo<COpMidiTextInstrChg>(recorder, *this, instrument);
}

bool CMidiProgramChange::RefreshInstrument(COperationRecorder* recorder) {
    CMidiTrack* track = GetTrack();
    CMidiPart* part = track ? track->GetPart() : nullptr;
    return !part || part->ReassignInstrumentsWithUndo(recorder);
}

}  // namespace corv
