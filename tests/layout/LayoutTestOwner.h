#pragma once
// Test doubles for the owner and the staff entry of layout boxes and drag handles: they record what the
// records ask of them, and answer from a few settable fields.

#include <optional>
#include <tuple>
#include <vector>

#include "layout/CDragHandle.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/ILayoutItem.h"
#include "layout/ILayoutOwner.h"
#include "model/CScoreObject.h"

namespace corv::test {

class CTestLayoutOwner : public ILayoutOwner {
public:
    explicit CTestLayoutOwner(TObjectId id = 42, TKindCode kind = MakeKind("note")) : m_object(kind, id) {}

    CScoreObject& GetLayoutObject() override { return m_object; }
    void AddLayoutBox(CLayoutBoxPool&, int index) override { boxes.push_back(index); }
    void AddDragHandle(CDragHandlePool&, int index) override { handles.push_back(index); }
    void RemoveLayoutBox(int index, bool free) override { removedBoxes.push_back(free ? -index - 1 : index); }
    void RemoveDragHandle(int index, bool free) override { removedHandles.push_back(free ? -index - 1 : index); }
    // One start handle (kind 5) at the box's lower left corner.
    void CreateDragHandles(CDragHandlePool& pool, std::vector<int>& list, CLayoutBox& box) override {
        const int index = pool.Alloc();
        pool[index].Set(box.GetX1(), box.GetY1(), 1, this, 5);
        list.push_back(index);
    }
    // Moves the handle itself, as an owner's edit and the re-layout after it would.
    void DragHandle(CDragHandle& handle, std::int32_t x, std::int32_t y, COperationRecorder*) override {
        drags.emplace_back(handle.GetIndex(), x, y);
    }
    bool KeepsXInOwnMeasure() const override { return keepsXInOwnMeasure; }
    void SetAssociatedHighlight(bool on) override { highlights.push_back(on); }

    std::vector<int> boxes, handles, removedBoxes, removedHandles;   // a freeing removal is stored as -index - 1
    std::vector<std::tuple<int, std::int32_t, std::int32_t>> drags;  // handle index, x, y
    std::vector<bool> highlights;
    bool keepsXInOwnMeasure = false;

private:
    CScoreObject m_object;
};

// A staff entry whose left edge is at 1000, with measures 200 wide; the owner's measure is the second one.
class CTestLayoutItem : public ILayoutItem {
public:
    void RemoveLayoutBoxIndex(int index, int flags) override { removedBoxes.push_back({index, flags}); }
    void RemoveDragHandleIndex(int index) override { removedHandles.push_back(index); }
    std::vector<int> GetDragHandles() const override { return handleList; }
    bool IsOssia() const override { return ossia; }
    std::int32_t GetStaffSpace() const override { return 90; }
    std::int32_t GetLeftX() const override { return 1000; }
    std::optional<std::int32_t> XInOwnerMeasure(ILayoutOwner&, std::int32_t x) const override {
        if (!ownerMeasureInEntry)
            return std::nullopt;
        return x - 1000 - 200;
    }
    std::optional<std::int32_t> XInMeasureAt(std::int32_t x) const override {
        if (x < 1000)
            return std::nullopt;
        return (x - 1000) % 200;
    }
    // Group moves are tested on a real staff row.
    void MoveHandlesOf(COperationRecorder*, std::int32_t, std::int32_t, std::int32_t) override {}
    std::int32_t GetRowWidth() const override { return 4000; }
    std::int32_t GetLyricBaseline() const override { return 0x87FF900; }

    std::vector<std::pair<int, int>> removedBoxes;  // index, flags
    std::vector<int> removedHandles;
    std::vector<int> handleList;
    bool ossia = false;
    bool ownerMeasureInEntry = true;
};

}  // namespace corv::test
