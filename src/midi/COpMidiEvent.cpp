// Paths of the operations on one MIDI event.

#include "midi/COpMidiEvent.h"

#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidi.h"
#include "midi/CMidiEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiTrack.h"
#include "midi/CMidiTrackEvent.h"
#include "midi/COpMidiEventTimeChg.h"

namespace corv {

COpMidiEvent::COpMidiEvent(const CMidiTrackEvent& event) {
    SetRoot(event.GetMidi());
    RetargetToEventMeasure(event);
}

void COpMidiEvent::RetargetToEventMeasure(const CMidiTrackEvent& event) {
    // Clearing first matters for an event outside any measure: no ids of an earlier path survive,
    // and the event id stands alone.
    Ids().fill(0);
    if (const CMidiMeasure* measure = event.GetMidiMeasure())
        SetPathFromMeasure(*measure, Ids());
    Ids()[IMidiPathObject::kEvent] = event.GetId();
    SetDepth(IMidiPathObject::kEvent);
}

// Borrows the operation's own path: the ids are saved, pointed at the event's present measure,
// read, and put back. The depth is not put back and stays at the event level, so this suits
// operations whose path already ends at an event.
COpMidiEvent::TIdPath COpMidiEvent::PathInEventMeasure(const CMidiTrackEvent& event) {
    const TIdPath path = GetPath();
    RetargetToEventMeasure(event);
    const TIdPath moved = GetPath();
    Ids() = path;
    return moved;
}

std::int32_t COpMidiEvent::InstrumentIdOf(const CMidiTrackEvent& event) {
    // Events that are not channel events carry no instrument and give 0, the same as a channel
    // event without one.
    const auto* channelEvent = dynamic_cast<const CMidiEvent*>(&event);
    const CMidiInstrument* instrument = channelEvent ? channelEvent->GetInstrument() : nullptr;
    return instrument ? instrument->GetId() : 0;
}

CMidiInstrument* COpMidiEvent::FindInstrument(const CMidi* midi, std::int32_t id) {
    const CInstrumentList* list = midi && id != 0 ? midi->GetInstrumentList() : nullptr;
    return list ? list->FindById(id) : nullptr;
}

bool COpMidiEvent::PartHolds(const CMidiTrack& track, std::int32_t tick, std::int32_t length, bool atEnd) {
    // A track without a part sets no limit, so every tick range counts as held.
    return !track.GetPart() || MidiPartHolds(*track.GetPart(), tick, length, atEnd);
}

void COpMidiEvent::KeepLayoutBefore(const CMidiTrackEvent& event, std::int64_t from, std::int64_t to) {
    if (const CMidi* midi = event.GetMidi())
        m_layouts.Before(*midi, &event, from, to);
}

void COpMidiEvent::KeepLayoutAfter(const CMidiTrackEvent& event) {
    if (CMidi* midi = event.GetMidi())
        m_layouts.After(*midi, &event);
}

CMidiTrackEvent* COpMidiEvent::GetEvent() const {
    // The cast gives null when the path leads to no event, so callers must test the result before
    // using it.
    return dynamic_cast<CMidiTrackEvent*>(GetObject(IMidiPathObject::kEvent));
}

}  // namespace corv
