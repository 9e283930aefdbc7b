#pragma once
// The two paths every ...WithUndo setter takes: record the change as an operation when the recorder keeps an
// undo history, else change the model directly (no recorder, or one without history: loaders, importers,
// recognition).

#include <memory>
#include <utility>

#include "base/COperationRecorder.h"

namespace corv {

inline bool KeepsHistory(const COperationRecorder* recorder) {
    return recorder && recorder->HasHistory();
}

// Records the operation when the recorder keeps a history; otherwise runs the direct change.
template <typename TOperation, typename TDirect, typename... TArgs>
bool RecordOrApply(COperationRecorder* recorder, TDirect direct, TArgs&&... args) {
    if (!KeepsHistory(recorder)) {
        direct();
        return true;
    }
    return recorder->Do(std::make_unique<TOperation>(std::forward<TArgs>(args)...));
}

// For changes whose direct form is the operation's own: records it, or executes it once without keeping it.
template <typename TOperation, typename... TArgs>
bool RecordOrExecute(COperationRecorder* recorder, TArgs&&... args) {
    auto operation = std::make_unique<TOperation>(std::forward<TArgs>(args)...);
    if (KeepsHistory(recorder))
        return recorder->Do(std::move(operation));
    return operation->Execute();
}

}  // namespace corv
