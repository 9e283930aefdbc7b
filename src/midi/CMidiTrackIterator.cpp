/*
 * Walks the events of one track forward or backward, either straight through the part's systems or
 * along a play order that may leave their stored sequence. A seek rewinds and then stands just
 * short of the wanted tick, so a step must follow to reach the first event. Step moves inside the
 * current measure and passes to EnterNextSystem or EnterPreviousSystem at its ends. They share the
 * system, its measure, the cursor and m_startTick, the start of the current system on the walk's
 * own time line. Where the play order jumps, the walk stops once on a position without event.
 */
#include "midi/CMidiTrackIterator.h"

#include "midi/CMidiMeasure.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiPlayOrder.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"
#include "midi/CMidiTrackEvent.h"

#include <algorithm>
#include <limits>

namespace corv {

namespace {

constexpr std::int32_t kEarliest = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kLatest = std::numeric_limits<std::int32_t>::max();

// Sums are handed over in 64 bits, so a tick beyond the 32-bit range stops at the limit instead of
// wrapping round.
std::int32_t ClampTick(std::int64_t tick) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(tick, kEarliest, kLatest));
}

}  // namespace

CMidiTrackIterator::CMidiTrackIterator(bool forward, CMidiTrack* track, const CMidiPlayOrder* playOrder,
                                       bool ownsPlayOrder)
    : m_track(track), m_playOrder(playOrder), m_forward(forward) {
    // An order that is not owned is only borrowed and must outlive the iterator.
    if (ownsPlayOrder)
        m_ownedOrder.reset(playOrder);
}

CMidiTrackIterator::~CMidiTrackIterator() = default;

CMidiMeasure* CMidiTrackIterator::PlayedMeasure() const {
    return m_system && m_track ? m_system->GetMeasureForTrack(m_track) : nullptr;
}

int CMidiTrackIterator::EventCount() const {
    return m_played ? m_played->GetEventCount() : 0;
}

void CMidiTrackIterator::SetEventPosition(int messageIndex) {
    m_position = {nullptr, m_played->GetEvent(m_cursor), messageIndex};
}

// Before the first step and past the last event the answer is the extreme tick of that side, so a
// walk that has run out sorts after the others in its direction. A seek leaves m_beforeStart set,
// so the extreme is also the answer until the next step.
std::int32_t CMidiTrackIterator::GetTime(int mode) const {
    if (m_beforeStart)
        return m_forward ? kEarliest : kLatest;
    if (m_position.IsEmpty())
        return m_forward ? kLatest : kEarliest;
    // A jump position has no event. It lies at the edge where the walk enters the system: its
    // start when going forward, its end when going backward.
    if (!m_position.event) {
        const std::int64_t length = m_forward || !m_system ? 0 : m_system->GetLength();
        return ClampTick(m_startTick + length);
    }
    return ClampTick(m_startTick + m_position.event->GetModeOffset(mode));
}

// Ends the walk when there is no system or the track has no measure in it. With m_beforeStart
// false and m_played null, further steps answer false until a seek or a change of direction.
bool CMidiTrackIterator::TakePlayedMeasure() {
    m_beforeStart = false;
    m_played = PlayedMeasure();
    if (m_system && m_played)
        return true;
    ClearPosition();
    m_played = nullptr;
    m_startTick = 0;
    return false;
}

bool CMidiTrackIterator::EnterNextSystem() {
    if ((!m_played || !m_system) && !m_beforeStart)
        return false;
    m_jumpPending = false;
    const CMidiPart* part = m_track ? m_track->GetPart() : nullptr;
    // Systems whose measure is empty are passed over, but one reached by a jump is kept even when
    // empty, so that the jump is reported. After the first pass m_played is set, so later passes
    // move on instead of starting again.
    while (true) {
        const CMidiSystem* previous = m_system;
        // The length of the system being left is added, not the distance between stored start
        // ticks, so time keeps rising when a system is played again.
        if (m_system)
            m_startTick += m_system->GetLength();
        if (m_playOrder) {
            if (m_played && m_system) {
                ++m_entry;
            } else {
                m_entry = 0;
                m_startTick = m_playOrder->TimeOfEntry(0);
            }
            m_system = m_playOrder->GetSystem(m_entry);
            // Any entry other than the stored successor is a jump, for instance a return to the
            // first system at a repeat.
            if (m_system && previous && m_system != previous->GetNext())
                m_jumpPending = true;
        } else if (m_played && m_system) {
            m_system = m_system->GetNext();
        } else {
            m_system = part ? part->GetFirstSystem() : nullptr;
            m_startTick = m_system ? m_system->GetStartTick() : 0;
        }
        if (!TakePlayedMeasure())
            return false;
        if (m_jumpPending || m_played->GetEventCount() > 0)
            break;
    }
    m_cursor = 0;
    if (m_jumpPending) {
        // The cursor stays at 0 with the jump pending, so the next step gives event 0 without
        // first advancing.
        m_position = {m_played, nullptr, 1};
        return true;
    }
    SetEventPosition(1);
    return true;
}

// The mirror of EnterNextSystem. A walk that has not begun enters at the last entry or the last
// system of the part.
bool CMidiTrackIterator::EnterPreviousSystem() {
    if ((!m_played || !m_system) && !m_beforeStart)
        return false;
    m_jumpPending = false;
    const CMidiPart* part = m_track ? m_track->GetPart() : nullptr;
    while (true) {
        const CMidiSystem* previous = m_system;
        if (m_playOrder) {
            if (m_played && m_system) {
                --m_entry;
                m_system = m_playOrder->GetSystem(m_entry);
                // Going back, the length of the system entered is what counts: from a start of
                // 3840 into a system 960 long gives 2880.
                if (m_system)
                    m_startTick -= m_system->GetLength();
            } else {
                m_entry = m_playOrder->GetCount() - 1;
                m_system = m_playOrder->GetSystem(m_entry);
                m_startTick = m_playOrder->TimeOfEntry(m_entry);
            }
            if (m_system && previous && m_system != previous->GetPrevious())
                m_jumpPending = true;
        } else if (m_played && m_system) {
            m_system = m_system->GetPrevious();
            if (m_system)
                m_startTick -= m_system->GetLength();
        } else {
            m_system = part ? part->GetLastSystem() : nullptr;
            m_startTick = m_system ? m_system->GetStartTick() : 0;
        }
        if (!TakePlayedMeasure())
            return false;
        if (m_jumpPending || m_played->GetEventCount() > 0)
            break;
    }
    // One past the last event. A jump position keeps this value, and the next step then lowers it
    // to the last event.
    m_cursor = EventCount();
    if (m_jumpPending) {
        m_position = {m_played, nullptr, 1};
        return true;
    }
    --m_cursor;
    SetEventPosition(1);
    return true;
}

bool CMidiTrackIterator::Step() {
    if (m_forward) {
        if (!m_played)
            return m_beforeStart && EnterNextSystem();
        m_beforeStart = false;
        if (m_cursor >= EventCount())
            return EnterNextSystem();
        // After a jump the cursor already names the event to give, so advancing would skip the
        // first event of the system.
        if (!m_jumpPending)
            ++m_cursor;
        m_jumpPending = false;
        if (m_cursor >= EventCount())
            return EnterNextSystem();
        SetEventPosition(1);
        return true;
    }
    if (!m_played)
        return m_beforeStart && EnterPreviousSystem();
    m_jumpPending = false;
    m_beforeStart = false;
    if (m_cursor <= 0)
        return EnterPreviousSystem();
    --m_cursor;
    SetEventPosition(-1);
    return true;
}

// Without a system m_beforeStart stays set from Rewind, so the next step begins at the first
// system, or at the last when walking backward.
bool CMidiTrackIterator::TakeSystemStart() {
    if (!m_system) {
        m_played = nullptr;
        ClearPosition();
        m_startTick = 0;
        return false;
    }
    m_startTick = m_playOrder ? m_playOrder->TimeOfEntry(m_entry) : m_system->GetStartTick();
    return true;
}

void CMidiTrackIterator::Rewind() {
    m_beforeStart = true;
    m_jumpPending = false;
    m_system = nullptr;
    m_entry = -1;
}

void CMidiTrackIterator::Seek(int mode, std::int64_t tick) {
    Rewind();
    const CMidiPart* part = m_track ? m_track->GetPart() : nullptr;
    // A tick of 0 or less rewinds in either direction: backward too, the next step gives the last event.
    if (m_forward ? tick >= 0 : tick > 0) {
        if (m_playOrder) {
            // Backward, the events wanted lie before the tick. A tick on the boundary of two
            // entries is therefore looked up one earlier, to land in the entry that ends there.
            m_entry = m_playOrder->EntryAtTime(m_forward ? tick : tick - 1);
            m_system = m_playOrder->GetSystem(m_entry);
        } else if (part) {
            m_system = part->FindSystemAt(ClampTick(tick), m_forward);
        }
    }
    if (!TakeSystemStart())
        return;
    PositionInSystem(mode, tick - m_startTick);
}

void CMidiTrackIterator::SeekInDirection(bool forward, int mode, std::int64_t tick) {
    // A seek rewinds whatever the walk held: the direction needs none of SetDirection's upkeep.
    m_forward = forward;
    Seek(mode, tick);
}

void CMidiTrackIterator::SeekScoreTimeInDirection(bool forward, int mode, std::int64_t tick) {
    m_forward = forward;
    SeekScoreTime(mode, tick);
}

// Takes a tick of the stored time line, where Seek takes one of the played line. With a system
// stored at 1920 but played at 5760, tick 2400 becomes offset 480, and an event there is reported
// at 6240 once stepped to.
void CMidiTrackIterator::SeekScoreTime(int mode, std::int64_t tick) {
    Rewind();
    const CMidiPart* part = m_track ? m_track->GetPart() : nullptr;
    if (tick >= 0 && part)
        m_system = part->FindSystemAt(ClampTick(tick), m_forward);
    if (m_playOrder && m_system) {
        m_entry = m_playOrder->FindEntryNear(m_system, m_forward);
        m_system = m_entry >= 0 ? m_playOrder->GetSystem(m_entry) : nullptr;
    }
    if (!TakeSystemStart())
        return;
    // The offset inside the system the walk now stands in, measured on the stored time line.
    PositionInSystem(mode, tick - m_system->GetStartTick());
}

// Stands on the neighbour of the wanted event, seen from the direction of the walk. With offsets
// 0, 480, 480, 960 and a wanted offset of 480, forward stands on index 0 and the next step gives
// the first 480; backward stands on index 1 and the next step gives the event at 0.
void CMidiTrackIterator::PositionInSystem(int mode, std::int64_t offset) {
    m_played = PlayedMeasure();
    if (!m_played)
        return;
    const std::vector<CMidiTrackEvent*>& events = m_played->GetEvents();
    int found = -1;
    for (int i = 0; i < static_cast<int>(events.size()); ++i) {
        const std::int64_t at = events[static_cast<std::size_t>(i)]->GetModeOffset(mode);
        // No break here: the last match in list order is wanted, so the scan has to run to the
        // end.
        if (m_forward && at < offset)
            found = i;
        if (!m_forward && at >= offset) {
            found = i;
            break;
        }
    }
    if (found >= 0) {
        m_cursor = found;
        SetEventPosition(m_forward ? 1 : -1);
        return;
    }
    ClearPosition();
    if (!events.empty()) {
        // Stand at the far end of the neighbouring system, so that the next step enters this one.
        if (m_playOrder) {
            m_entry += m_forward ? -1 : 1;
            m_system = m_playOrder->GetSystem(m_entry);
        } else {
            // At the edge of the part there is no neighbour. m_played then becomes null, and the
            // next step starts from the outermost system, which is this one.
            m_system = m_forward ? m_system->GetPrevious() : m_system->GetNext();
        }
        if (m_system)
            m_startTick = m_playOrder ? m_playOrder->TimeOfEntry(m_entry) : m_system->GetStartTick();
    }
    m_played = PlayedMeasure();
    // The cursor stands at the exhausted end, so the next step leaves this system. This also
    // carries the walk past a measure without events.
    if (m_played)
        m_cursor = m_forward ? EventCount() : 0;
}

// Turning round swaps the two ends: a walk not yet begun counts as finished in the new direction,
// and a finished one as not yet begun. In between, the cursor stays where it is, so the event just
// given is not given again by the next step.
void CMidiTrackIterator::SetDirection(bool forward) {
    if (forward == m_forward)
        return;
    if (m_beforeStart) {
        m_beforeStart = false;
        ClearPosition();
        m_played = nullptr;
    } else if (m_position.IsEmpty()) {
        m_beforeStart = true;
        ClearPosition();
        m_played = nullptr;
        m_system = nullptr;
    }
    m_forward = forward;
}

// The system behind the walk in its own direction, so when walking backward it is the one that
// follows. With a play order it is the neighbouring entry, which need not be the stored neighbour.
CMidiSystem* CMidiTrackIterator::GetPreviousSystem() const {
    if (m_playOrder)
        return m_playOrder->GetSystem(m_forward ? m_entry - 1 : m_entry + 1);
    if (!m_system)
        return nullptr;
    return m_forward ? m_system->GetPrevious() : m_system->GetNext();
}

}  // namespace corv
