// Moving a measure chunk to a time: the step the MIDI model takes when a tempo or controller event that stands
// for a score symbol is moved in a MIDI view.

#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CStaff.h"
#include "model/CSystem.h"

namespace corv {

namespace {

CMeasure* OwnMeasure(const CMeasureChunk& chunk) {
    IChunkMeasure* measure = chunk.GetMeasure();
    return measure ? dynamic_cast<CMeasure*>(&measure->GetMeasureObject()) : nullptr;
}

}  // namespace

bool CMeasureChunk::MoveToSystemWithUndo(COperationRecorder* recorder, CSystem* system) {
    CMeasure* measure = OwnMeasure(*this);
    if (!measure || !measure->GetStaff())
        return false;
    if (!system || system == measure->GetSystem())
        return true;
    CMeasure* destination = system->GetMeasure(measure->GetStaff()->GetIndex());
    return destination && destination->GetStaff() == measure->GetStaff() &&
           ChangeMeasureWithUndo(recorder, *destination);
}

bool CMeasureChunk::MoveToTimePositionWithUndo(COperationRecorder* recorder, CSystem* system, std::int32_t time) {
    if (!MoveToSystemWithUndo(recorder, system))
        return false;
    const CMeasure* measure = OwnMeasure(*this);
    std::int32_t position = measure->PositionFromTime(time);
    if (position == GetPosition())
        return true;
    std::int32_t allowed = position;
    if (!CanMoveTo(position, allowed))
        position = allowed;
    return position == GetPosition() || SetPositionWithUndo(recorder, position);
}

}  // namespace corv
