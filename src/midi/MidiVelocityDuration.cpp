/*
 * Scales the selected notes of one MIDI part in three stages: collect the notes that start their
 * tie chains, open an undo group, then change each note's velocity and its chain's total length.
 * Each change goes through the recorder as an operation or straight into the model, a choice made
 * once for the whole run. The first refusal stops the loop, and its result goes to the call that
 * closes the group.
 */
#include "midi/MidiVelocityDuration.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "base/COperationRecorder.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiQuantizer.h"
#include "midi/CMidiTrack.h"
#include "midi/COpMidiEventTimeChg.h"
#include "midi/COpMidiNoteChg.h"
#include "midi/MidiResync.h"
#include "midi/MidiStatus.h"
#include "model/UndoRecording.h"

namespace corv {

// Halves round away from zero, then the range is applied: 64 at 1.5 gives 96, 100 at 1.5 gives
// 127. The floor of 1 matters because a MIDI note-on with velocity 0 means note-off.
int ScaledVelocity(int velocity, double factor) {
    return static_cast<int>(std::clamp(std::lround(velocity * factor), 1L, 127L));
}

// The limits are applied while the value is still a double, since casting one too large for 32
// bits is undefined.
std::int32_t ScaledDuration(std::int32_t duration, double factor) {
    const double scaled = std::round(static_cast<double>(duration) * factor);
    return static_cast<std::int32_t>(std::clamp(scaled, 1.0, static_cast<double>(INT32_MAX / 2)));
}

namespace {

// The selected notes that head their tie chains: a chain is scaled once, from its head.
std::vector<CMidiNote*> SelectedChainHeads(CMidiPart& part) {
    std::vector<CMidiNote*> notes;
    for (int t = 0; t < part.GetTrackCount(false); ++t) {
        CMidiTrack* track = part.GetTrack(t);
        if (!track)
            continue;
        for (int m = 0; m < track->GetMeasureCount(); ++m) {
            CMidiMeasure* measure = track->GetMeasure(m);
            if (!measure)
                continue;
            for (CMidiTrackEvent* event : measure->GetEvents()) {
                auto* note = dynamic_cast<CMidiNote*>(event);
                // The mask drops the channel in the low four bits. A chain of which only a
                // continuation is selected is left out.
                if (note && (note->GetStatusByte() & 0xF0) == kMidiNoteOn && note->IsSelected() &&
                    !note->GetTiePrevious())
                    notes.push_back(note);
            }
        }
    }
    return notes;
}

// Appends systems at the part's end until the span fits; a refused insertion ends the loop.
bool MakeRoomFor(COperationRecorder* recorder, CMidiPart& part, std::int32_t tick, std::int32_t length) {
    while (!MidiPartHolds(part, tick, length, false)) {
        if (!part.InsertSystemWithUndo(recorder, part.GetSystemCount()))
            return false;
    }
    return true;
}

bool ScaleNote(COperationRecorder* recorder, CMidiPart& part, CMidiNote& note, double durationFactor,
               double velocityFactor, bool recorded) {
    const int velocity = ScaledVelocity(note.GetVelocity(), velocityFactor);
    // The factor is tested as well because the clamp alone could alter a stored velocity of 0 at
    // factor 1.
    if (velocityFactor != 1.0 && velocity != note.GetVelocity()) {
        if (recorded) {
            if (!recorder->Do(std::make_unique<COpMidiNoteChg>(note, note.GetKey(), velocity)))
                return false;
        } else {
            note.SetPlayedVelocity(velocity, true);
        }
    }
    if (durationFactor == 1.0)
        return true;
    // The length runs over the whole chain, so tied continuations must not be scaled again. One
    // tick at 0.5 rounds back to 1 and counts as unchanged.
    const std::int32_t length = ChainLengthFrom(note);
    const std::int32_t scaled = ScaledDuration(length, durationFactor);
    if (scaled == length)
        return true;
    // Room comes first: the longer chain may reach past the last system, and the change is not
    // tried if that fails.
    if (recorded)
        return MakeRoomFor(recorder, part, note.GetTime(), scaled) &&
               recorder->Do(std::make_unique<COpMidiEventDurationChg>(note, scaled));
    CMidiTrack* track = note.GetTrack();
    return track && track->ApplyNoteDuration(&note, scaled);
}

}  // namespace

bool ScalePartVelocitiesDurations(COperationRecorder* recorder, CMidiPart& part, double durationFactor,
                                  double velocityFactor) {
    if (durationFactor == 1.0 && velocityFactor == 1.0)
        return true;
    if (!recorder)
        return false;
    // Collected before the group opens, so an empty selection returns without starting an undo
    // step.
    const std::vector<CMidiNote*> notes = SelectedChainHeads(part);
    if (notes.empty())
        return true;
    // A score twin's notes change directly: the rebuild records the score's changes, and undo gives the twin
    // back from the restored score. A plain MIDI part records every change.
    const bool linked = part.GetScorePart() != nullptr;
    const bool recorded = !linked && KeepsHistory(recorder);
    recorder->Begin(kUndoChangeVelocitiesDurations);
    bool ok = true;
    // Notes are looked up again by id: a longer chain may move later notes into new measures.
    std::vector<std::int32_t> ids;
    ids.reserve(notes.size());
    for (const CMidiNote* note : notes)
        ids.push_back(note->GetId());
    for (const std::int32_t id : ids) {
        // An id that no longer finds a note is skipped and does not count as a failure.
        auto* note = dynamic_cast<CMidiNote*>(part.FindEventById(id));
        if (note && !ScaleNote(recorder, part, *note, durationFactor, velocityFactor, recorded)) {
            ok = false;
            break;
        }
    }
    // Reached after a failure too, so the group begun above is closed on both paths.
    return EndPartEditGroup(part, ok, recorder);
}

}  // namespace corv
