// Undoable moves of one MIDI event in time.

#include "midi/COpMidiEventTimeChg.h"

#include <algorithm>

#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiTrack.h"
#include "midi/CMidiTrackEvent.h"
#include "midi/MidiStatus.h"

namespace corv {

// The sum is taken in 64 bits, so a late tick plus a long chain cannot overflow. With a part
// ending at 1920, a note at 1680 of length 240 is held, since it ends exactly on 1920, while
// length 241 is not.
bool MidiPartHolds(const CMidiPart& part, std::int32_t tick, std::int32_t length, bool atEnd) {
    const std::int64_t end = part.GetEndTime();
    if (length >= 0)
        return tick < end && static_cast<std::int64_t>(tick) + length <= end;
    return tick < end || (atEnd && tick == end);
}

COpMidiEventTimeChg::COpMidiEventTimeChg(const CMidiTrackEvent& event, std::int32_t tick, bool atEnd)
    : COpMidiEvent(event), m_tick(tick), m_atEnd(atEnd) {}

COpMidiEventTimeChg::COpMidiEventTimeChg(const CMidiAtomOperation& other, std::int32_t tick, bool atEnd)
    : COpMidiEvent(other), m_tick(tick), m_atEnd(atEnd) {}

bool COpMidiEventTimeChg::Apply() {
    CMidiTrackEvent* event = GetEvent();
    CMidiTrack* track = event ? event->GetTrack() : nullptr;
    if (!track)
        return false;
    auto* note = dynamic_cast<CMidiNote*>(event);
    // The -1 marks an event that is no note, which selects the rule without a length in
    // MidiPartHolds.
    const std::int32_t length = note ? note->GetTieChainLength(kModePerformed) : -1;
    const bool held = PartHolds(*track, m_tick, length, m_atEnd);
    if (!held && !MayGoOutside())
        return false;
    const std::int32_t oldTick = event->GetTime();
    const std::int64_t reach = std::max<std::int64_t>(length, 0);
    // The range covers the old and the new place plus the length of the chain; -1 counts as 0.
    // Moving a note of length 240 from 480 to 960 gives 480 to 1200.
    KeepLayoutBefore(*event, std::min(oldTick, m_tick), static_cast<std::int64_t>(std::max(oldTick, m_tick)) + reach);
    if (held && !track->MoveEvent(event, m_tick, m_atEnd) && !MayGoOutside())
        return false;
    KeepLayoutAfter(*event);
    m_oldTick = oldTick;
    // Taken after the move, because the event may now stand in another measure and the path it was
    // found by would no longer lead to it.
    m_movedPath = PathInEventMeasure(*event);
    m_applied = true;
    return true;
}

std::unique_ptr<CAtomOperation> COpMidiEventTimeChg::CreateAtomInverse() const {
    if (!m_applied)
        return nullptr;
    // Copying this operation brings its path from before the move, so the next line replaces it
    // with the path the move left.
    auto inverse = std::unique_ptr<COpMidiEventTimeChg>(new COpMidiEventTimeChg(*this, m_oldTick, m_atEnd));
    inverse->Ids() = m_movedPath;
    inverse->RestoreLayoutOf(*this);
    return inverse;
}

}  // namespace corv
