#pragma once
// Test doubles for the owner and the staff entry of layout boxes and drag handles: they record what the
// records ask of them.

#include <vector>

#include "layout/ILayoutItem.h"
#include "layout/ILayoutOwner.h"
#include "model/CScoreObject.h"

namespace corv::test {

class CTestLayoutOwner : public ILayoutOwner {
public:
    explicit CTestLayoutOwner(TObjectId id = 42) : m_object(MakeKind("note"), id) {}

    CScoreObject& GetLayoutObject() override { return m_object; }
    void AddLayoutBox(CLayoutBoxPool&, int index) override { boxes.push_back(index); }
    void AddDragHandle(CDragHandlePool&, int index) override { handles.push_back(index); }
    void RemoveLayoutBox(int index, bool free) override { removedBoxes.push_back(free ? -index - 1 : index); }
    void RemoveDragHandle(int index, bool free) override { removedHandles.push_back(free ? -index - 1 : index); }

    std::vector<int> boxes, handles, removedBoxes, removedHandles;  // a freeing removal is stored as -index - 1

private:
    CScoreObject m_object;
};

class CTestLayoutItem : public ILayoutItem {
public:
    void RemoveLayoutBoxIndex(int index, int flags) override { removedBoxes.push_back({index, flags}); }
    void RemoveDragHandleIndex(int index) override { removedHandles.push_back(index); }

    std::vector<std::pair<int, int>> removedBoxes;  // index, flags
    std::vector<int> removedHandles;
};

}  // namespace corv::test
