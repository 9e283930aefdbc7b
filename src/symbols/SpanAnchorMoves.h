#pragma once
// The one rule by which duration chunks and vertical events pull the anchors of the markings they begin or end
// along when they move: tuplet anchors of a chunk, and the anchors of the span data an event lists.

#include <cstdint>

namespace corv {

class CLongChunkEnd;
class CMeasure;
class COperationRecorder;

// Moves `anchor` to `measure` at `position` (held within 0..0x8000) when the anchor lies in that measure, or
// `anyMeasure` is set, and either it lies in another measure or `admitted` holds (the caller's side and keep
// conditions). True when the anchor stays (no anchor, or the rule leaves it) or the move succeeded.
bool MoveSpanAnchorWithUndo(COperationRecorder* recorder, CLongChunkEnd* anchor, CMeasure& measure,
                            std::int32_t position, bool anyMeasure, bool admitted);

}  // namespace corv
