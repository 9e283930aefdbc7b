#pragma once
// String-table ids of the edits the model's own undoable setters name in the undo list (texts in Strings.def).
// Commands name their edits with ids of the same block.

#include <cstdint>

namespace corv {

constexpr std::int32_t kUndoShowHideMeasure = 44000;
constexpr std::int32_t kUndoInsertSystem = 44001;
constexpr std::int32_t kUndoDeleteSystem = 44003;
constexpr std::int32_t kUndoDeleteSymbol = 44040;
constexpr std::int32_t kUndoEditShapeAndPosition = 44090;
constexpr std::int32_t kUndoChangeHeader = 44103;
constexpr std::int32_t kUndoChangeBracketing = 44106;
constexpr std::int32_t kUndoChangeSpacing = 44114;
constexpr std::int32_t kUndoChangeChunkVisibility = 44115;
constexpr std::int32_t kUndoChangeStaffName = 44133;
constexpr std::int32_t kUndoStaffProperties = 44151;
constexpr std::int32_t kUndoSetDefaultTempo = 44098;
constexpr std::int32_t kUndoProperties = 44164;

}  // namespace corv
