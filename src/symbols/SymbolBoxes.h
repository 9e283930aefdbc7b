#pragma once
// What the symbols' layout files share when they make boxes: 64-bit sums cut into the 32-bit fields of a box,
// a new owned box of the pool, and the painter flags a chunk's own state adds.

#include <algorithm>
#include <climits>
#include <cstdint>

#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CScorePainter.h"
#include "model/CChunk.h"

namespace corv::symbolboxes {

inline std::int32_t Clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// A new box of the pool with the flags, set and owned; answers its index.
inline int NewBox(CLayoutBoxPool& pool, ILayoutOwner* owner, std::int64_t x1, std::int64_t y1, std::int64_t x2,
                  std::int64_t y2, std::int64_t value, int flags) {
    const int index = pool.Alloc();
    CLayoutBox& box = pool[index];
    box.SetFlags(flags);
    box.Set(owner, Clamp32(x1), Clamp32(y1), Clamp32(x2), Clamp32(y2), Clamp32(value));
    return index;
}

// The painter flags of a chunk: selected and hidden add their looks.
inline int ChunkFlags(const CChunk& chunk, int flags) {
    return flags | (chunk.IsSelected() ? kColorSelected : 0) | (chunk.IsHidden() ? kColorHidden : 0);
}

}  // namespace corv::symbolboxes
