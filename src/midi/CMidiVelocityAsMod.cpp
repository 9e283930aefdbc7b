/*
 * Generate turns the velocities of a chord's notes in one measure into a single controller event,
 * creating it on the first run and updating it on later ones. DeleteControl takes that event away
 * when the group goes, is bound to another chord, or finds nothing to generate from. All of them
 * share m_control, which ForgetEvent clears when the event disappears by another route.
 */
#include "midi/CMidiVelocityAsMod.h"

#include "midi/CMidi.h"
#include "midi/CMidiControlEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiTrack.h"
#include "midi/ScoreToMidi.h"
#include "model/CMeasure.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"

namespace corv {

CMidiVelocityAsMod::~CMidiVelocityAsMod() {
    DeleteControl();
}

void CMidiVelocityAsMod::DeleteControl() {
    if (!m_control)
        return;
    // While this flag is set ForgetEvent ignores the control, so a notification arriving during
    // the removal cannot clear m_control under this method.
    m_busy = true;
    if (CMidiMeasure* measure = m_control->GetMidiMeasure())
        measure->RemoveEvent(m_control, true);
    else
        delete m_control;
    m_control = nullptr;
    m_busy = false;
}

void CMidiVelocityAsMod::SetDurationChunk(CDurationChunk* chunk) {
    // Binding the same chord again keeps the control and its id.
    if (chunk != GetDurationChunk())
        DeleteControl();
    CMidiArticulationGroup::SetDurationChunk(chunk);
}

void CMidiVelocityAsMod::ForgetEvent(const CMidiTrackEvent* event) {
    if (!m_busy && event == m_control)
        m_control = nullptr;
}

void CMidiVelocityAsMod::Generate(CMidiMeasure& measure) {
    const CStemChunk* stem = GetStem();
    CMidiTrack* track = measure.GetTrack();
    CMidi* midi = track ? track->GetMidi() : nullptr;
    const std::vector<std::pair<const CNoteChunk*, CMidiNote*>> notes = NotesIn(measure);
    if (!stem || !midi || notes.empty()) {
        DeleteControl();
        return;
    }
    std::int64_t sum = 0;
    for (const auto& [head, note] : notes)
        sum += note->GetVelocity();
    const std::int64_t average = sum / static_cast<std::int64_t>(notes.size());
    std::int32_t offset = 0;
    ClipChunkToMidiMeasure(*stem, measure, offset);
    // A later run reuses the event, so its id stays the same across regenerations.
    if (!m_control) {
        m_control = new CMidiControlEvent(midi->NewObjectId());
        m_control->SetOwnerGroup(this);
    }
    // Multiplying before dividing keeps the precision: velocities 100 and 81 average to 90, which
    // gives 90 * 16383 / 128 = 11519. The highest velocity, 127, gives 16255, so the value stays
    // within 14 bits.
    m_control->SetControl(kModulationController, static_cast<int>(average * 0x3FFF / 128));
    m_control->SetInstrument(notes.front().second->GetInstrument());
    // The control stays in the chord's measure, at its end for a chord clipped there, not in the bar after it
    // (the track's last bar has none, and placing it there would add one).
    m_control->SetOffsets(offset, offset);
    PlaceIn(measure, *m_control);
}

}  // namespace corv
