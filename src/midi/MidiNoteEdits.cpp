// The undoable value edits of a MIDI note: key and velocity, the length of its tie chain, and its time with
// that length. A note twinned with a score note takes its key and velocity through the score note; its time
// and length are the score's and are refused here. A length reaching past the part's end first appends, with
// undo, the systems that will hold it.

#include <algorithm>
#include <memory>

#include "base/COperationRecorder.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"
#include "midi/COpMidiNoteChg.h"
#include "midi/MidiStatus.h"
#include "midi/MidiUndoGroup.h"
#include "model/UndoRecording.h"
#include "symbols/CNoteChunk.h"

namespace corv {

namespace {

// A measure of the track in every system a chain from the tick on crosses, with undo: systems appended where
// the part ends before the chain does, and measures made where the track has none (a bar the user deleted),
// so that each piece of the chain lies in the bar of its time.
bool MakeRoomWithUndo(COperationRecorder* recorder, CMidiTrack* track, std::int64_t tick, std::int32_t duration) {
    CMidiPart* part = track ? track->GetPart() : nullptr;
    const std::int64_t end = tick + std::max(0, duration);
    if (!part || tick < 0 || end > INT32_MAX || !part->AppendMeasures(recorder, static_cast<std::int32_t>(end), true))
        return false;
    for (CMidiSystem* system = part->FindSystemAt(static_cast<std::int32_t>(tick), false);
         system && system->GetStartTick() < end; system = system->GetNext()) {
        if (!system->GetMeasureForTrack(track) && !CMidiMeasure::InsertMeasureWithUndo(recorder, *track, *system))
            return false;
    }
    return true;
}

}  // namespace

bool CMidiNote::SetKeyAndVelocityWithUndo(COperationRecorder* recorder, int key, int velocity) {
    key = std::clamp(key, 0, kMaxKey);
    velocity = std::clamp(velocity, 0, kMaxVelocity);
    if (key == GetKey() && velocity == GetVelocity())
        return true;
    CNoteChunk* scoreNote = GetNoteChunk();
    if (!scoreNote)
        return RecordOrExecute<COpMidiNoteChg>(recorder, *this, key, velocity);
    if (key != GetKey() && !scoreNote->SetMidiKeyWithUndo(key, recorder))
        return false;
    if (velocity == GetVelocity())
        return true;
    // The velocity is the written note's: every score note of the tie chain takes it.
    for (CMidiNote* note = GetTieHead(); note; note = note->GetTieNext()) {
        if (CNoteChunk* tied = note->GetNoteChunk(); tied && !tied->SetVelocityWithUndo(recorder, velocity))
            return false;
    }
    return true;
}

bool CMidiNote::SetKeyWithUndo(COperationRecorder* recorder, int key) {
    return SetKeyAndVelocityWithUndo(recorder, key, GetVelocity());
}

bool CMidiNote::SetVelocityWithUndo(COperationRecorder* recorder, int velocity) {
    return SetKeyAndVelocityWithUndo(recorder, GetKey(), velocity);
}

bool CMidiNote::SetChainDurationWithUndo(COperationRecorder* recorder, std::int32_t duration) {
    if (duration < 0 || !GetMidiMeasure() || IsScoreLinked())
        return false;
    if (duration == GetTieChainLength(kModePerformed))
        return true;
    return MakeRoomWithUndo(recorder, GetTrack(), GetTime(), duration) &&
           RecordOrExecute<COpMidiEventDurationChg>(recorder, *this, duration);
}

bool CMidiNote::SetTimeAndDurationWithUndo(COperationRecorder* recorder, std::int32_t tick, std::int32_t duration) {
    if (tick < 0 || duration < 0 || !GetMidiMeasure() || IsScoreLinked())
        return false;
    if (tick == GetTime() && duration == GetTieChainLength(kModePerformed))
        return true;
    return MakeRoomWithUndo(recorder, GetTrack(), tick, duration) &&
           RecordOrExecute<COpMidiEventTimeDurationChg>(recorder, *this, tick, duration);
}

CMidiNote* CMidiNote::InsertCopyWithDuration(COperationRecorder* recorder, CMidiMeasure& measure, std::int32_t offset,
                                             std::int32_t duration) const {
    if (!MakeRoomWithUndo(recorder, measure.GetTrack(), static_cast<std::int64_t>(measure.GetStartTick()) + offset,
                          duration))
        return nullptr;
    CMidiNote* copy = InsertWithUndo(recorder, measure, GetInstrument(), offset, duration, GetKey(), GetVelocity());
    if (copy)
        copy->SetVoice(GetVoice());
    return copy;
}

}  // namespace corv
