/*
 * Gives an event its place in time and in the object hierarchy, both derived through the measure
 * that holds it. The event stores only offsets from the start of its measure's system, so absolute
 * ticks are computed on demand, and an event without measure has no track or model to answer. The
 * virtual functions here are the plain cases that duration, channel and meta kinds can replace.
 */
#include "midi/CMidiTrackEvent.h"

#include "midi/CMidiMeasure.h"
#include "midi/CMidiNoteGroup.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiStatus.h"
#include "symbols/CNoteChunk.h"

namespace corv {

std::int32_t CMidiTrackEvent::GetModeOffset(int mode) const {
    return mode == kModeNotated ? m_notatedOffset : m_offset;
}

bool CMidiTrackEvent::SetOffset(std::int32_t offset) {
    m_offset = offset;
    return true;
}

bool CMidiTrackEvent::SetNotatedOffset(std::int32_t offset) {
    m_notatedOffset = offset;
    return true;
}

// Goes through the two virtual setters instead of the fields, so that a kind with an end event
// moves that along.
void CMidiTrackEvent::SetOffsets(std::int32_t offset, std::int32_t notatedOffset) {
    SetOffset(offset);
    SetNotatedOffset(notatedOffset);
}

CMidiTrack* CMidiTrackEvent::GetTrack() const {
    return m_measure ? m_measure->GetTrack() : nullptr;
}

// An event has nothing to answer at its own level. The measure level is answered directly, and
// higher levels are passed on to the measure.
IMidiPathObject* CMidiTrackEvent::GetPathOwner(int level) const {
    if (!m_measure || level == kEvent)
        return nullptr;
    return level == kMeasure ? m_measure : m_measure->GetPathOwner(level);
}

CMidi* CMidiTrackEvent::GetMidi() const {
    const CMidiTrack* track = GetTrack();
    const CMidiPart* part = track ? track->GetPart() : nullptr;
    return part ? part->GetMidi() : nullptr;
}

// A system starting at tick 1920 and an offset of 480 give 2400. Moving the system therefore moves
// its events without a change to their offsets.
std::int32_t CMidiTrackEvent::GetTime() const {
    const CMidiSystem* system = m_measure ? m_measure->GetSystem() : nullptr;
    return system ? system->GetStartTick() + m_offset : m_offset;
}

std::int32_t CMidiTrackEvent::GetNotatedTime() const {
    const CMidiSystem* system = m_measure ? m_measure->GetSystem() : nullptr;
    return system ? system->GetStartTick() + m_notatedOffset : 0;
}

std::int32_t CMidiTrackEvent::GetModeTime(int mode) const {
    return mode == kModeNotated ? GetNotatedTime() : GetTime();
}

std::uint32_t CMidiTrackEvent::GetStatus(int /*index*/) const {
    return static_cast<std::uint32_t>(m_status);
}

// The group keeps a pointer to the event it made, which would dangle if the event went without
// telling it.
CMidiTrackEvent::~CMidiTrackEvent() {
    if (m_ownerGroup)
        m_ownerGroup->ForgetEvent(this);
}

bool CMidiTrackEvent::RemoveFromMeasure(CMidiMeasure& measure, bool deleteEvent) {
    return measure.RemoveEvent(this, deleteEvent);
}

// Null both without a score object and for a score object that is not a note chunk.
CNoteChunk* CMidiTrackEvent::GetNoteChunk() const {
    return dynamic_cast<CNoteChunk*>(GetScoreObject());
}

bool CMidiTrackEvent::IsIncluded(int mode) const {
    return mode != kModeNotated || !m_ownerGroup;
}

bool CMidiTrackEvent::WriteToFile(CMidiFileBuffer& /*buffer*/, int /*mode*/) const {
    return false;
}

void CMidiTrackEvent::SetViewItem(const void* view, void* item) {
    // One entry per view: a second call for the same view replaces the item, and the old item is
    // left to the view that owns it.
    for (auto& [owner, held] : m_viewItems) {
        if (owner == view) {
            held = item;
            return;
        }
    }
    m_viewItems.emplace_back(view, item);
}

void CMidiTrackEvent::RemoveViewItem(const void* view) {
    std::erase_if(m_viewItems, [view](const auto& entry) { return entry.first == view; });
}

void* CMidiTrackEvent::FindViewItem(const void* view) const {
    for (const auto& [owner, held] : m_viewItems) {
        if (owner == view)
            return held;
    }
    return nullptr;
}

}  // namespace corv
