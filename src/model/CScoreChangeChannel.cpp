/*
 * Turns each model change into one call per registered listener. The notification methods differ
 * only in the lambda they build; all go through Tell, so the mute test and the listener snapshot
 * are kept in one place. Calls are synchronous: a notification returns after the last listener has
 * returned.
 */
#include "model/CScoreChangeChannel.h"

#include <algorithm>

namespace corv {

void CScoreChangeChannel::AddListener(IScoreChangeListener& listener) {
    // Compares addresses, so adding a listener twice keeps one entry: it hears each change once
    // and a single removal is enough.
    if (std::find(m_listeners.begin(), m_listeners.end(), &listener) == m_listeners.end())
        m_listeners.push_back(&listener);
}

void CScoreChangeChannel::RemoveListener(IScoreChangeListener& listener) {
    // Keeps the order of the rest: {A, B, C} without B becomes {A, C}. An unregistered listener
    // changes nothing.
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), &listener), m_listeners.end());
}

template <typename TCall>
void CScoreChangeChannel::Tell(TCall call) {
    // Tested once per change: what happens while muted is dropped, not queued, and muting midway
    // does not stop a round already begun.
    if (m_muted)
        return;
    // A copy: a listener may leave the channel while it is told.
    const std::vector<IScoreChangeListener*> listeners = m_listeners;
    // A listener added during this round first hears the next change.
    for (IScoreChangeListener* listener : listeners)
        call(*listener);
}

void CScoreChangeChannel::StaffAdded(CStaff& staff) {
    Tell([&](IScoreChangeListener& l) { l.StaffAdded(staff); });
}

void CScoreChangeChannel::StaffRemoved(CStaff& staff) {
    Tell([&](IScoreChangeListener& l) { l.StaffRemoved(staff); });
}

void CScoreChangeChannel::SystemAdded(CSystem& system) {
    Tell([&](IScoreChangeListener& l) { l.SystemAdded(system); });
}

void CScoreChangeChannel::SystemRemoved(CSystem& system) {
    Tell([&](IScoreChangeListener& l) { l.SystemRemoved(system); });
}

void CScoreChangeChannel::MeasureAttached(CMeasure& measure) {
    Tell([&](IScoreChangeListener& l) { l.MeasureAttached(measure); });
}

void CScoreChangeChannel::MeasuresSwapped(CMeasure& first, CMeasure& second) {
    Tell([&](IScoreChangeListener& l) { l.MeasuresSwapped(first, second); });
}

void CScoreChangeChannel::ChunkAttached(CMeasureChunk& chunk, IChunkMeasure& measure) {
    Tell([&](IScoreChangeListener& l) { l.ChunkAttached(chunk, measure); });
}

void CScoreChangeChannel::ChunkDetached(CMeasureChunk& chunk, IChunkMeasure& measure) {
    Tell([&](IScoreChangeListener& l) { l.ChunkDetached(chunk, measure); });
}

void CScoreChangeChannel::ChunkChanged(CMeasureChunk& chunk, IChunkMeasure& measure) {
    Tell([&](IScoreChangeListener& l) { l.ChunkChanged(chunk, measure); });
}

void CScoreChangeChannel::MeasureChanged(CMeasure& measure) {
    Tell([&](IScoreChangeListener& l) { l.MeasureChanged(measure); });
}

void CScoreChangeChannel::PartAdded(IScorePart& part) {
    Tell([&](IScoreChangeListener& l) { l.PartAdded(part); });
}

void CScoreChangeChannel::PartRemoved(IScorePart& part) {
    Tell([&](IScoreChangeListener& l) { l.PartRemoved(part); });
}

// The part comes as a pointer and is passed on unchecked, so listeners must allow for null.
void CScoreChangeChannel::DrumTrackPartChanged(IScorePart* part) {
    Tell([&](IScoreChangeListener& l) { l.DrumTrackPartChanged(part); });
}

void CScoreChangeChannel::PortVolumesChanged(int port, std::uint32_t left, std::uint32_t right) {
    Tell([&](IScoreChangeListener& l) { l.PortVolumesChanged(port, left, right); });
}

}  // namespace corv
