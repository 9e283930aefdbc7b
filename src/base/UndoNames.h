#pragma once
// String-table ids of the edits the model's own undoable members name in the undo list (texts in Strings.def).
// Commands name their edits with ids of the same block.

#include <cstdint>

namespace corv {

constexpr std::int32_t kUndoChangeArticulation = 44041;
constexpr std::int32_t kUndoInsertAccidental = 44046;
constexpr std::int32_t kUndoChangeKeySignature = 44069;
constexpr std::int32_t kUndoChangeChunkVisibility = 44115;

}  // namespace corv
