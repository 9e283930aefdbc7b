/*
 * Keeps an event with a length and its separate end event in step. SetDuration and SetOffset store
 * the value, let UpdateEndEvent create or remove the end event, then let PlaceEndEvent move it;
 * the notated setters pass on only the notated offset. The end event's owner link decides who may
 * place or delete it, since it can be handed over to another event.
 */
#include "midi/CMidiDurationEvent.h"

#include "midi/CMidi.h"
#include "midi/CMidiDurationEndEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/MidiStatus.h"

namespace corv {

CMidiDurationEvent::~CMidiDurationEvent() {
    // An end event that was handed over names its new owner, so it is left alone here instead of
    // being deleted under that owner.
    if (m_endEvent && m_endEvent->GetOwner() == this)
        RemoveEndEvent();
    m_endEvent = nullptr;
}

CMidiTrackEvent* CMidiDurationEvent::GetEndEventOf() const {
    return m_endEvent;
}

std::int32_t CMidiDurationEvent::GetModeDuration(int mode) const {
    return mode == kModeNotated ? m_notatedDuration : m_duration;
}

bool CMidiDurationEvent::SetDuration(std::int32_t duration) {
    if (duration == m_duration)
        return true;
    m_duration = duration;
    // The end event must exist before it can be placed: inside a measure, going from -1 to 240
    // creates it here. Going back below 0 removes it, and PlaceEndEvent then finds nothing to do.
    UpdateEndEvent();
    PlaceEndEvent();
    return true;
}

bool CMidiDurationEvent::SetNotatedDuration(std::int32_t duration) {
    if (duration == m_notatedDuration)
        return true;
    m_notatedDuration = duration;
    if (m_endEvent)
        m_endEvent->SetNotatedOffset(GetNotatedOffset() + m_notatedDuration);
    return true;
}

void CMidiDurationEvent::SetDurations(std::int32_t duration, std::int32_t notatedDuration) {
    SetDuration(duration);
    SetNotatedDuration(notatedDuration);
}

bool CMidiDurationEvent::SetOffset(std::int32_t offset) {
    if (offset == GetOffset())
        return true;
    CMidiTrackEvent::SetOffset(offset);
    UpdateEndEvent();
    PlaceEndEvent();
    return true;
}

bool CMidiDurationEvent::SetNotatedOffset(std::int32_t offset) {
    if (offset == GetNotatedOffset())
        return true;
    CMidiTrackEvent::SetNotatedOffset(offset);
    if (m_endEvent)
        m_endEvent->SetNotatedOffset(offset + m_notatedDuration);
    return true;
}

void CMidiDurationEvent::PlaceEndEvent() {
    if (!m_endEvent || m_endEvent->GetOwner() != this)
        return;
    m_endEvent->SetOffsets(GetOffset() + m_duration, GetNotatedOffset() + m_notatedDuration);
    // This event is passed along only when both lie in the same measure; otherwise the argument is
    // null.
    if (CMidiMeasure* measure = m_endEvent->GetMidiMeasure())
        measure->RepositionEvent(m_endEvent, measure == GetMidiMeasure() ? this : nullptr);
}

void CMidiDurationEvent::UpdateEndEvent() {
    if (!GetMidiMeasure() || m_duration < 0) {
        RemoveEndEvent();
        return;
    }
    if (!m_endEvent)
        AttachEndEvent(CreateEndEvent());
}

CMidiDurationEndEvent* CMidiDurationEvent::CreateEndEvent() {
    CMidi* midi = GetMidi();
    const std::int32_t id = midi ? midi->NewObjectId() : 0;
    return new CMidiDurationEndEvent(id, this, m_endStatus);
}

void CMidiDurationEvent::AttachEndEvent(CMidiDurationEndEvent* end) {
    m_endEvent = end;
    if (!end)
        return;
    end->SetOwner(this);
    end->SetOffsets(GetOffset() + m_duration, GetNotatedOffset() + m_notatedDuration);
    CMidiMeasure* measure = GetMidiMeasure();
    if (!measure)
        return;
    if (!end->GetMidiMeasure())
        measure->AddEvent(end);
    if (end->GetMidiMeasure() == measure)
        measure->RepositionEvent(end, this);
}

void CMidiDurationEvent::RemoveEndEvent() {
    CMidiDurationEndEvent* end = m_endEvent;
    // The member is cleared before the measure or delete touches the end event, so nothing called
    // during the removal can reach it through this owner.
    m_endEvent = nullptr;
    if (!end)
        return;
    end->SetOwner(nullptr);
    if (CMidiMeasure* measure = end->GetMidiMeasure())
        measure->RemoveEvent(end, true);
    else
        delete end;
}

}  // namespace corv
