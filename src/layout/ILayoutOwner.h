#pragma once
// What layout boxes and drag handles need of the symbol they belong to: the score object drawn, selected and
// highlighted through them, and the symbol's own lists of box and handle indices. The chunk base implements
// it; a box or handle holds its owner through this interface only.

#include "layout/LayoutFwd.h"

namespace corv {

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
};

}  // namespace corv
