// The families' own ...WithUndo members: the one-step edits open a group named for the edit around their one
// operation, the others only record it in the caller's edit; without an undo history each executes its
// operation once, directly. Every one needs the marking on a staff.

#include <memory>
#include <utility>

#include "base/COperationRecorder.h"
#include "base/UndoNames.h"
#include "model/UndoGroups.h"
#include "model/UndoRecording.h"
#include "spans/CAccelerandoChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CSpanFamilyValueOperation.h"
#include "spans/CTrillChunkData.h"
#include "spans/CTupletChunkData.h"

namespace corv {
namespace {

// The lambda captures the arguments by reference and forwards them into the operation, so it must
// run inside this call and not more than once.
template <typename TOperation, typename... TArgs>
bool RecordOneEdit(const CLongChunkData& data, COperationRecorder* recorder, std::int32_t undoName, TArgs&&... args) {
    // Tested before InGroup, so a refused edit opens no group.
    if (!data.GetStaff())
        return false;
    return InGroup(recorder, undoName,
                   [&] { return RecordOrExecute<TOperation>(recorder, std::forward<TArgs>(args)...); });
}

}  // namespace

bool CAccelerandoChunkData::SetBeginEndValuesWithUndo(COperationRecorder* recorder, int begin, int end) {
    return RecordOneEdit<COpAccelBeginEndValues>(*this, recorder, kUndoAccelerandoProperties, this, begin, end);
}

bool CDynamicsChunkData::SetBeginEndVelocityWithUndo(COperationRecorder* recorder, int begin, int end) {
    return RecordOneEdit<COpDynamicsBeginEndVelocity>(*this, recorder, kUndoDynamicsProperties, this, begin, end);
}

bool CTrillChunkData::SetValueWithUndo(COperationRecorder* recorder, int value) {
    return RecordOneEdit<COpTrillChangeValue>(*this, recorder, kUndoTrillProperties, this, value);
}

bool CTrillChunkData::SetAccidentalWithUndo(COperationRecorder* recorder, int accidental) {
    return RecordOneEdit<COpTrillChangeAccdt>(*this, recorder, kUndoChangeTrillAccidental, this, accidental);
}

// Percent and switch travel in one operation, so changing both is a single edit.
bool CSlurChunkData::SetExtendDurationWithUndo(COperationRecorder* recorder, int percent, bool on) {
    return RecordOneEdit<COpSlurExtendDurationValue>(*this, recorder, kUndoSlurProperties, this, percent, on);
}

// Opens no group of its own. The label is taken by value and moved on, so the caller's string is
// untouched.
bool CTupletChunkData::SetDataWithUndo(COperationRecorder* recorder, std::int32_t actual, std::int32_t normal,
                                       std::string label) {
    return GetStaff() && RecordOrExecute<COpTupletSetData>(recorder, this, actual, normal, std::move(label));
}

// The index is checked before the operation is built: 0 and 1 go through, while 2 or -1 returns
// false and records nothing.
bool CTupletChunkData::SetPositionWithUndo(COperationRecorder* recorder, int index, std::int32_t height) {
    return GetStaff() && (index == 0 || index == 1) && RecordOrExecute<COpTupletParam>(recorder, this, index, height);
}

// An arc takes point indexes 0 to 3 here, and a false result from the staff or index test means
// that no operation was made.
bool CArcChunkData::SetPointWithUndo(COperationRecorder* recorder, int index, ArcPoint point) {
    return GetStaff() && index >= 0 && index < 4 &&
           RecordOrExecute<COpArcChangePoint>(recorder, this, index, point.x, point.y);
}

// Changes the height of an end point and keeps its x, because the operation stores a whole point.
// For the far end with height 40, index 3 is written as its present x and 40. The staff test is
// left to SetPointWithUndo.
bool CArcChunkData::SetEndHeightWithUndo(COperationRecorder* recorder, bool start, std::int32_t height) {
    const int index = start ? 0 : 3;
    return SetPointWithUndo(recorder, index, {GetPoints()[static_cast<std::size_t>(index)].x, height});
}

}  // namespace corv
