#pragma once
// One undo step around an edit, for the ...WithUndo setters that name a step of their own.

#include <cstdint>

#include "base/COperationRecorder.h"
#include "model/UndoRecording.h"

namespace corv {

// Begin(name), the edit, End; without a history only the edit. True when the edit and the step both succeeded.
template <typename TEdit>
bool InGroup(COperationRecorder* recorder, std::int32_t undoName, TEdit edit) {
    if (!KeepsHistory(recorder))
        return edit();
    recorder->Begin(undoName);
    const bool done = edit();
    return recorder->End() && done;
}

}  // namespace corv
