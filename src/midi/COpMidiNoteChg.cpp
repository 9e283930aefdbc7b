// Undoable changes of a MIDI note's key, velocity, length and time.

#include "midi/COpMidiNoteChg.h"

#include <algorithm>

#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiTrack.h"
#include "midi/COpMidiEventTimeChg.h"

namespace corv {

namespace {

// The performed length of the tie chain from the note on: the notes tied before it keep theirs.
std::int32_t LengthFrom(CMidiNote& note) {
    // The sum starts at the given note and follows the next links only. In a chain of 480, 480 and
    // 240 ticks the second note therefore yields 720, not 1200.
    std::int32_t length = 0;
    for (CMidiNote* link = &note; link; link = link->GetTieNext())
        length += link->GetDuration();
    return length;
}

}  // namespace

// Key and velocity.

COpMidiNoteChg::COpMidiNoteChg(const CMidiNote& note, int key, int velocity)
    : COpMidiEvent(note), m_values{{key, velocity, velocity}} {}

// An inverse reuses the path of the operation it undoes. Its values come one per chain note, so
// notes that differed before the change get their differences back.
COpMidiNoteChg::COpMidiNoteChg(const CMidiAtomOperation& other, std::vector<TNoteValues> values)
    : COpMidiEvent(other), m_values(std::move(values)) {}

// Walking from the tie head gives the same order whichever note of the chain the path names. Apply
// relies on that order to pair a saved entry with its note.
std::vector<CMidiNote*> COpMidiNoteChg::ChainOf(CMidiNote& note) {
    if (note.GetNoteChunk())
        return {&note};
    std::vector<CMidiNote*> chain;
    for (CMidiNote* link = note.GetTieHead(); link; link = link->GetTieNext())
        chain.push_back(link);
    return chain;
}

bool COpMidiNoteChg::Apply() {
    auto* note = dynamic_cast<CMidiNote*>(GetEvent());
    if (!note)
        return false;
    const std::vector<CMidiNote*> chain = ChainOf(*note);
    // Checked before any note is touched, so a refusal leaves the chain unchanged. An inverse
    // holding three entries fits only a chain that again has three notes, while a single entry
    // fits any length.
    if (m_values.size() != 1 && m_values.size() != chain.size())
        return false;
    std::vector<TNoteValues> old;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        CMidiNote& link = *chain[i];
        // Read before the setters below overwrite the note. The order key, played, written must
        // match the fields of TNoteValues.
        old.push_back({link.GetKey(), link.GetVelocity(), link.GetWrittenVelocity()});
        const TNoteValues& values = m_values[m_values.size() == 1 ? 0 : i];
        link.SetKey(values.key);
        link.SetVelocities(values.played, values.written);
    }
    // Replaced only after the whole chain is written, so a refused execution keeps the values of
    // the last successful one.
    m_old = std::move(old);
    return true;
}

std::unique_ptr<CAtomOperation> COpMidiNoteChg::CreateAtomInverse() const {
    // Empty until an execution has succeeded, so there is nothing to give back yet.
    if (m_old.empty())
        return nullptr;
    return std::unique_ptr<CAtomOperation>(new COpMidiNoteChg(*this, m_old));
}

// Length.

COpMidiEventDurationChg::COpMidiEventDurationChg(const CMidiNote& note, std::int32_t duration)
    : COpMidiEvent(note), m_duration(duration) {}

COpMidiEventDurationChg::COpMidiEventDurationChg(const CMidiAtomOperation& other, std::int32_t duration)
    : COpMidiEvent(other), m_duration(duration) {}

// Sets the length of the chain from the note on. A negative length is refused, which also keeps -1
// free in m_old as the mark for "not executed"; a length of 0 passes this check.
bool COpMidiEventDurationChg::Apply() {
    auto* note = dynamic_cast<CMidiNote*>(GetEvent());
    CMidiTrack* track = note ? note->GetTrack() : nullptr;
    if (!track || m_duration < 0)
        return false;
    // A length past the part's end would make the track append systems that the inverse never removes.
    const bool held = PartHolds(*track, note->GetTime(), m_duration, false);
    // A length the part cannot hold fails here unless going outside is allowed. When it is
    // allowed, the execution goes on and records its state, but the track is not asked to change
    // the note.
    if (!held && !MayGoOutside())
        return false;
    const std::int32_t old = LengthFrom(*note);
    // The kept layout has to cover the longer of the two lengths. With a note at 1920, going from
    // 480 to 960 or from 960 to 480 both reach to 2880. The sum is made in 64 bits so a late note
    // with a long duration cannot overflow.
    KeepLayoutBefore(*note, note->GetTime(), static_cast<std::int64_t>(note->GetTime()) + std::max(old, m_duration));
    if (held && !track->ApplyNoteDuration(note, m_duration))
        return false;
    KeepLayoutAfter(*note);
    m_old = old;
    return true;
}

std::unique_ptr<CAtomOperation> COpMidiEventDurationChg::CreateAtomInverse() const {
    if (m_old < 0)
        return nullptr;
    // The inverse carries the old length and the layout this execution kept, so undo gives back
    // both.
    auto inverse = std::unique_ptr<COpMidiEventDurationChg>(new COpMidiEventDurationChg(*this, m_old));
    inverse->RestoreLayoutOf(*this);
    return inverse;
}

// Time and length.

COpMidiEventTimeDurationChg::COpMidiEventTimeDurationChg(const CMidiNote& note, std::int32_t tick,
                                                         std::int32_t duration)
    : COpMidiEvent(note), m_tick(tick), m_duration(duration) {}

COpMidiEventTimeDurationChg::COpMidiEventTimeDurationChg(const CMidiAtomOperation& other, std::int32_t tick,
                                                         std::int32_t duration)
    : COpMidiEvent(other), m_tick(tick), m_duration(duration) {}

// Moves the note and sets its chain length in one step. The old tick and length are read before
// the track is called, because the move changes what the note reports.
bool COpMidiEventTimeDurationChg::Apply() {
    auto* note = dynamic_cast<CMidiNote*>(GetEvent());
    CMidiTrack* track = note ? note->GetTrack() : nullptr;
    if (!track || m_duration < 0)
        return false;
    // Systems the move would append are the caller's to insert with undo.
    const bool held = PartHolds(*track, m_tick, m_duration, false);
    if (!held && !MayGoOutside())
        return false;
    const std::int32_t oldTick = note->GetTime();
    const std::int32_t oldDuration = LengthFrom(*note);
    // The span runs from the earlier start to the later end. Moving a note of 480 ticks from 960
    // to 0 with a new length of 240 keeps the layout from 0 to 1440.
    KeepLayoutBefore(*note, std::min(oldTick, m_tick),
                     std::max<std::int64_t>(static_cast<std::int64_t>(oldTick) + oldDuration,
                                            static_cast<std::int64_t>(m_tick) + m_duration));
    if (held && !track->MoveNote(note, m_tick, m_duration) && !MayGoOutside())
        return false;
    KeepLayoutAfter(*note);
    m_oldTick = oldTick;
    m_oldDuration = oldDuration;
    // Taken after the move, since the note may now lie in another measure and its former path
    // would no longer lead to it.
    m_movedPath = PathInEventMeasure(*note);
    m_applied = true;
    return true;
}

std::unique_ptr<CAtomOperation> COpMidiEventTimeDurationChg::CreateAtomInverse() const {
    if (!m_applied)
        return nullptr;
    auto inverse =
        std::unique_ptr<COpMidiEventTimeDurationChg>(new COpMidiEventTimeDurationChg(*this, m_oldTick, m_oldDuration));
    // The constructor copied the path from before the move. It is replaced here so that undo looks
    // the note up where the move left it.
    inverse->Ids() = m_movedPath;
    inverse->RestoreLayoutOf(*this);
    return inverse;
}

}  // namespace corv
