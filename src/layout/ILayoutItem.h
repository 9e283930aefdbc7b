#pragma once
// What layout boxes and drag handles need of the staff entry whose lists hold them: removing an index from
// those lists when a box or handle is released, its frame and staff space, turning an x of the entry into an x
// inside one of its measures for a drag, moving the handles of the selection together, and where its lyrics
// stand. The staff entry implements it.

#include <cstdint>
#include <optional>
#include <vector>

namespace corv {

class COperationRecorder;
class ILayoutOwner;

// Box flags that choose the staff entry's list; all other bits are the owner's part codes.
constexpr int kLayoutBoxLyricList = 0x10;
constexpr int kLayoutBoxBarlineList = 0x20;

class ILayoutItem {
public:
    virtual ~ILayoutItem() = default;

    // Removes a box index from the list its flags choose (lyric, barline or main list).
    virtual void RemoveLayoutBoxIndex(int index, int flags) = 0;
    virtual void RemoveDragHandleIndex(int index) = 0;
    // A copy of the entry's handle list (moves may rebuild the list while a caller walks it).
    virtual std::vector<int> GetDragHandles() const = 0;

    // An ossia staff entry: barlines get no handles there.
    virtual bool IsOssia() const = 0;
    virtual std::int32_t GetStaffSpace() const = 0;
    // The entry's left edge, page units in the system line's frame.
    virtual std::int32_t GetLeftX() const = 0;
    // x of the entry taken inside the owner's measure (x minus the left edge and the widths of the earlier
    // measures); none when the owner's measure is not in the entry.
    virtual std::optional<std::int32_t> XInOwnerMeasure(ILayoutOwner& owner, std::int32_t x) const = 0;
    // x of the entry taken inside the measure under it; none when no measure is there.
    virtual std::optional<std::int32_t> XInMeasureAt(std::int32_t x) const = 0;

    // Moves by (dx, dy) every handle of the entry of that kind whose owner is selected: a drag of one selected
    // symbol's handle drags the same handle of every selected symbol on the row.
    virtual void MoveHandlesOf(COperationRecorder* recorder, std::int32_t dx, std::int32_t dy, std::int32_t kind) = 0;

    // The entry's width (its measures' widths together), which closes the room of the last syllable of a lyric
    // line, and the staff position of the baseline of its first lyric line.
    virtual std::int32_t GetRowWidth() const = 0;
    virtual std::int32_t GetLyricBaseline() const = 0;
};

}  // namespace corv
