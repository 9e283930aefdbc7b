#pragma once
// What layout boxes and drag handles need of the symbol they belong to: the score object drawn, selected and
// highlighted through them, the symbol's own lists of box and handle indices, and the edits a dragged handle
// turns into. The chunk base implements it; a box or handle holds its owner through this interface only.

#include <cstdint>
#include <vector>

#include "layout/LayoutFwd.h"

namespace corv {

class COperationRecorder;
class CScoreObject;

class ILayoutOwner {
public:
    virtual ~ILayoutOwner() = default;

    virtual CScoreObject& GetLayoutObject() = 0;
    // Registers a box or handle of the pool with the owner.
    virtual void AddLayoutBox(CLayoutBoxPool& pool, int index) = 0;
    virtual void AddDragHandle(CDragHandlePool& pool, int index) = 0;
    // Forgets a box or handle; with `free` set the owner also returns the index to its pool.
    virtual void RemoveLayoutBox(int index, bool free) = 0;
    virtual void RemoveDragHandle(int index, bool free) = 0;

    // Allocates, sets and lists in `handles` the drag handles of the symbol drawn through `box`.
    virtual void CreateDragHandles(CDragHandlePool& pool, std::vector<int>& handles, CLayoutBox& box) = 0;
    // Turns a move of the handle to (x, y) into undoable edits through the recorder (which may be null). x is
    // relative to the entry's left edge, to the owner's measure or to the measure under the pointer, as
    // CDragHandle::MoveTo explains. The call may re-lay out the page: the handle reference is not valid after it.
    virtual void DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t y, COperationRecorder* recorder) = 0;
    // Whether dragged x values are taken inside the owner's own measure (span pieces and anchors).
    virtual bool KeepsXInOwnMeasure() const { return false; }
    // Spanning-marking pieces light up their whole span while one of their handles is dragged; others ignore it.
    virtual void SetAssociatedHighlight(bool /*on*/) {}
};

}  // namespace corv
