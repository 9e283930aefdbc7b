#pragma once
// One named undo step around the changes an event makes for one edit of the MIDI event list or one delete or
// insert: the recorder's transaction when there is a recorder, the bare change otherwise.

#include <cstdint>

#include "base/COperationRecorder.h"

namespace corv {

// True when the change succeeded and the recorder kept it (or had nothing to keep).
template <typename TChange>
bool InUndoGroup(COperationRecorder* recorder, std::int32_t undoNameId, TChange change) {
    if (!recorder)
        return change();
    recorder->Begin(undoNameId);
    const bool changed = change();
    return recorder->End() && changed;
}

}  // namespace corv
