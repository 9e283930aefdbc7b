// Undoable moves of one MIDI event in time.

#include "midi/COpMidiEventTimeChg.h"

#include "midi/CMidiTrack.h"
#include "midi/CMidiTrackEvent.h"

namespace corv {

COpMidiEventTimeChg::COpMidiEventTimeChg(const CMidiTrackEvent& event, std::int32_t tick, bool atEnd)
    : COpMidiEvent(event), m_tick(tick), m_atEnd(atEnd) {}

COpMidiEventTimeChg::COpMidiEventTimeChg(const CMidiAtomOperation& other, std::int32_t tick, bool atEnd)
    : COpMidiEvent(other), m_tick(tick), m_atEnd(atEnd) {}

bool COpMidiEventTimeChg::Apply() {
    CMidiTrackEvent* event = GetEvent();
    CMidiTrack* track = event ? event->GetTrack() : nullptr;
    if (!track)
        return false;
    const std::int32_t oldTick = event->GetTime();
    if (!track->MoveEvent(event, m_tick, m_atEnd))
        return false;
    m_oldTick = oldTick;
    // The inverse looks the event up in the measure it lies in now; this operation keeps its own path for redo.
    const TIdPath path = GetPath();
    RetargetToEventMeasure(*event);
    m_movedPath = GetPath();
    Ids() = path;
    m_applied = true;
    return true;
}

std::unique_ptr<CAtomOperation> COpMidiEventTimeChg::CreateAtomInverse() const {
    if (!m_applied)
        return nullptr;
    auto inverse = std::unique_ptr<COpMidiEventTimeChg>(new COpMidiEventTimeChg(*this, m_oldTick, m_atEnd));
    inverse->Ids() = m_movedPath;
    return inverse;
}

}  // namespace corv
