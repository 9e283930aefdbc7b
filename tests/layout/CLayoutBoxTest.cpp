/*
 * Checks layout boxes, pooled rectangles that can belong to an owner and hang on a staff entry.
 * Set stores the rectangle and registers the box with its owner, while SetRect stores without
 * registering, which lets the geometry tests do without an owner. At the end of a box's life
 * Release tells both owner and entry, Detach just the entry, and Free returns the index to the
 * pool. The test owner and item log these calls.
 */
#include "layout/CLayoutBox.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "layout/CLayoutPool.h"
#include "layout/LayoutTestOwner.h"

namespace corv {
namespace {

using testing::ElementsAre;
using testing::Pair;

TEST(CLayoutBoxTest, SetOrdersTheCornersAndRegistersWithTheOwner) {
    CLayoutBoxPool pool;
    test::CTestLayoutOwner owner;
    const int index = pool.Alloc();
    CLayoutBox& box = pool[index];
    // Both axes are given in reverse, 10 before 5 and 0x8801000 before 0x87FF000; the box swaps
    // them so that x1 <= x2 and y1 <= y2.
    box.Set(&owner, 10, 0x8801000, 5, 0x87FF000, 123);
    EXPECT_EQ(box.GetX1(), 5);
    EXPECT_EQ(box.GetX2(), 10);
    EXPECT_EQ(box.GetY1(), 0x87FF000);
    EXPECT_EQ(box.GetY2(), 0x8801000);
    EXPECT_EQ(box.GetValue(), 123);
    EXPECT_EQ(box.GetOwner(), &owner);
    EXPECT_THAT(owner.boxes, ElementsAre(index));

    // SetRect stores without registering; SetOwner registers.
    test::CTestLayoutOwner other(7);
    box.SetRect(&other, 0, 0, 1, 1, 0);
    EXPECT_TRUE(other.boxes.empty());
    box.SetOwner(&other);
    EXPECT_THAT(other.boxes, ElementsAre(index));
}

TEST(CLayoutBoxTest, InitClearsReferencesButNotTheCaches) {
    CLayoutBoxPool pool;
    test::CTestLayoutOwner owner;
    test::CTestLayoutItem item;
    const int index = pool.Alloc();
    int extra = 0;
    pool[index].Set(&owner, 0, 0, 1, 1, 0);
    pool[index].SetLayoutItem(&item);
    pool[index].SetFlags(0x33);
    pool[index].SetExtra(&extra);
    pool[index].SetCache(1, 17);
    // Tells the entry before the index is freed, so that it does not keep an index that a new box
    // takes over.
    pool[index].Detach();
    pool.Free(index);
    ASSERT_EQ(pool.Alloc(), index);
    const CLayoutBox& box = pool[index];
    EXPECT_EQ(box.GetOwner(), nullptr);
    EXPECT_EQ(box.GetLayoutItem(), nullptr);
    EXPECT_EQ(box.GetFlags(), 0);
    EXPECT_EQ(box.GetExtra(), nullptr);
    // The 17 comes from the box that held this index before, so a cached value in a reused box may
    // be stale. Slot 0 was not set and still has -1.
    EXPECT_EQ(box.GetCache(1), 17);
    EXPECT_EQ(box.GetCache(0), -1);
}

TEST(CLayoutBoxTest, ReleaseTellsOwnerAndStaffEntryDetachOnlyTheEntry) {
    CLayoutBoxPool pool;
    test::CTestLayoutOwner owner;
    test::CTestLayoutItem item;
    const int a = pool.Alloc();
    const int b = pool.Alloc();
    for (int index : {a, b}) {
        pool[index].Set(&owner, 0, 0, 1, 1, 0);
        pool[index].SetLayoutItem(&item);
        pool[index].SetFlags(0x20 | 3);
    }
    pool[a].Release();
    pool[b].Detach();
    EXPECT_THAT(owner.removedBoxes, ElementsAre(a));
    // The entry is given the flags, 0x20 | 3 = 0x23, along with the index, so it must be told
    // while the box still has them.
    EXPECT_THAT(item.removedBoxes, ElementsAre(Pair(a, 0x23), Pair(b, 0x23)));
    // Both calls mark the record free by themselves, before any pool.Free.
    EXPECT_TRUE(pool[a].IsFree());
    EXPECT_TRUE(pool[b].IsFree());
}

TEST(CLayoutBoxTest, HighlightAndSelectionGoToTheOwner) {
    CLayoutBoxPool pool;
    test::CTestLayoutOwner owner;
    CLayoutBox& box = pool[pool.Alloc()];
    box.HighlightOwner();  // no owner: nothing happens
    EXPECT_FALSE(box.IsOwnerSelected());
    box.Set(&owner, 0, 0, 1, 1, 0);
    box.HighlightOwner();
    EXPECT_TRUE(owner.GetLayoutObject().IsHighlighted());
    box.UnhighlightOwner();
    EXPECT_FALSE(owner.GetLayoutObject().IsHighlighted());
    owner.GetLayoutObject().Select();
    EXPECT_TRUE(box.IsOwnerSelected());
}

TEST(CLayoutBoxTest, OwnersMakeHandlesExceptBarlinesOnOssiaEntries) {
    const struct {
        const char* name;
        bool withEntry;
        bool ossia;
        const char* ownerKind;
        std::size_t handles;
    } cases[] = {
        {"note on a staff", true, false, "note", 1}, {"barline on a staff", true, false, "brln", 1},
        {"note on an ossia", true, true, "note", 1}, {"barline on an ossia", true, true, "brln", 0},
        {"no staff entry", false, false, "note", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLayoutBoxPool boxes;
        CDragHandlePool handlePool;
        // The row's four letters are copied with a closing zero, giving MakeKind the same array
        // type as a four-letter literal.
        const char code[5] = {c.ownerKind[0], c.ownerKind[1], c.ownerKind[2], c.ownerKind[3], 0};
        test::CTestLayoutOwner owner(1, MakeKind(code));
        test::CTestLayoutItem item;
        item.ossia = c.ossia;
        CLayoutBox& box = boxes[boxes.Alloc()];
        box.Set(&owner, 0, 0, 10, 10, 0);
        if (c.withEntry)
            box.SetLayoutItem(&item);
        std::vector<int> handles;
        box.CreateOwnerHandles(handlePool, handles);
        EXPECT_EQ(handles.size(), c.handles);
        EXPECT_EQ(box.GetStaffSpace(), c.withEntry ? 90 : 0);
    }
}

TEST(CLayoutBoxTest, IntersectsCountsTouchingEdges) {
    // Edges are inclusive: 10 to 20 meets 0 to 10, while 11 to 21 does not. The covering row has
    // no corner inside the box, so ranges must be compared, not corners.
    const struct {
        const char* name;
        int x1, y1, x2, y2;
        bool intersects;
    } cases[] = {
        {"inside", 2, 2, 3, 3, true},
        {"sharing the right edge", 10, 0, 20, 10, true},
        {"sharing the top edge only at a corner", 10, 10, 14, 30, true},
        {"one unit right of the edge", 11, 0, 21, 10, false},
        {"one unit above", 0, 11, 10, 15, false},
        {"covering it", -100, -100, 100, 100, true},
        {"high staff positions", 0, 0x8801000, 10, 0x8802000, false},
    };
    CLayoutBoxPool pool;
    // Eight boxes stay far below the 1000 at which the pool grows, so this reference remains valid
    // through the loop.
    CLayoutBox& box = pool[pool.Alloc()];
    box.SetRect(nullptr, 0, 0, 10, 10, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLayoutBox& other = pool[pool.Alloc()];
        other.SetRect(nullptr, c.x1, c.y1, c.x2, c.y2, 0);
        EXPECT_EQ(box.Intersects(other), c.intersects);
    }
}

TEST(CLayoutBoxTest, CentreAboveTruncatesTowardZero) {
    CLayoutBoxPool pool;
    CLayoutBox& box = pool[pool.Alloc()];
    box.SetRect(nullptr, 0, 0x8800000, 1, 0x8800101, 0);
    // The sum 0x11000101 halves to 0x8800080, dropping the half. Above means a strictly smaller
    // value, so 0x8800081 passes and 0x8800080 does not.
    EXPECT_TRUE(box.IsCentreAbove(0x8800081));
    EXPECT_FALSE(box.IsCentreAbove(0x8800080));
    box.SetRect(nullptr, 0, -3, 1, 0, 0);  // centre -1.5 truncates to -1
    // Rounding down would give -2 and make this true; truncation gives -1, which is not smaller
    // than -1.
    EXPECT_FALSE(box.IsCentreAbove(-1));
    EXPECT_TRUE(box.IsCentreAbove(0));
}

}  // namespace
}  // namespace corv
