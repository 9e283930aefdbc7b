// Undoable insertion of one MIDI event under a given id.

#include "midi/COpMidiEventIns.h"

#include "midi/CMidi.h"
#include "midi/CMidiEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiTrack.h"
#include "midi/CMidiTrackEvent.h"
#include "midi/COpMidiEventDel.h"
#include "midi/MidiEventFactory.h"

namespace corv {

// Offsets count from the start of a system, so equal offsets mean the same tick only within one
// measure. A note at 480 ending at 480 in its measure qualifies; one ending at 480 in the next
// measure does not.
bool EndsOnItsStart(const CMidiTrackEvent& event, const CMidiTrackEvent& end) {
    return end.GetMidiMeasure() == event.GetMidiMeasure() && end.GetOffset() == event.GetOffset();
}

COpMidiEventIns::COpMidiEventIns(const CMidiMeasure& measure, std::int32_t id, std::int32_t offset, int status,
                                 int type)
    : m_id(id), m_offset(offset), m_status(status), m_type(type) {
    const CMidiTrack* track = measure.GetTrack();
    SetRoot(track ? track->GetMidi() : nullptr);
    SetPathFromMeasure(measure, Ids());
    SetDepth(IMidiPathObject::kMeasure);
}

COpMidiEventIns::COpMidiEventIns(const CMidiMeasure& measure, std::unique_ptr<CMidiTrackEvent> prototype,
                                 std::int32_t instrumentId)
    : m_id(prototype ? prototype->GetId() : 0), m_prototype(std::move(prototype)), m_instrumentId(instrumentId) {
    const CMidiTrack* track = measure.GetTrack();
    SetRoot(track ? track->GetMidi() : nullptr);
    SetPathFromMeasure(measure, Ids());
    SetDepth(IMidiPathObject::kMeasure);
}

COpMidiEventIns::COpMidiEventIns(const CMidiAtomOperation& other, std::unique_ptr<CMidiTrackEvent> prototype,
                                 std::int32_t instrumentId)
    : COpMidiEvent(other),
      m_id(prototype ? prototype->GetId() : 0),
      m_prototype(std::move(prototype)),
      m_instrumentId(instrumentId) {
    // The path taken over may name the event itself, which does not exist yet, so it is cut back
    // to the measure that receives it.
    Ids()[IMidiPathObject::kEvent] = 0;
    SetDepth(IMidiPathObject::kMeasure);
}

COpMidiEventIns::~COpMidiEventIns() = default;

bool COpMidiEventIns::Apply() {
    auto* measure = dynamic_cast<CMidiMeasure*>(GetObject(IMidiPathObject::kMeasure));
    // Two events under one id would make every later lookup of the id ambiguous.
    if (!measure || m_id == 0 || measure->FindEvent(m_id))
        return false;
    // Cloning leaves the prototype with the operation, so each execution can insert a new copy
    // under the same id.
    std::unique_ptr<CMidiTrackEvent> event(m_prototype ? m_prototype->Clone()
                                                       : CreateMidiEvent(m_id, m_status, m_type).release());
    if (!event)
        return false;
    // A clone brings its own offsets, including that of its end, so just a fresh event is placed
    // here.
    if (!m_prototype)
        event->SetOffsets(m_offset, m_offset);
    const CMidiTrack* track = measure->GetTrack();
    CMidiInstrument* instrument = FindInstrument(track ? track->GetMidi() : nullptr, m_instrumentId);
    if (auto* channelEvent = dynamic_cast<CMidiEvent*>(event.get()); channelEvent && instrument)
        channelEvent->SetInstrument(instrument);
    // The event is still owned here during the call, so a refused insertion deletes it.
    if (!measure->AddEventAtRank(event.get(), m_rank))
        return false;
    // An end on its own note's offset stays right behind the note, where the note put it.
    if (CMidiTrackEvent* end = event->GetEndEventOf(); end && end->GetMidiMeasure() && !EndsOnItsStart(*event, *end))
        end->GetMidiMeasure()->MoveToRank(end, m_endRank);
    // The measure holds the event from here on, so the local owner must let go without deleting
    // it.
    event.release();
    m_applied = true;
    return true;
}

std::unique_ptr<CAtomOperation> COpMidiEventIns::CreateAtomInverse() const {
    if (!m_applied)
        return nullptr;
    // The id is enough for the inverse, as it finds the inserted event by id in the same measure.
    return std::make_unique<COpMidiEventDel>(*this, m_id);
}

}  // namespace corv
