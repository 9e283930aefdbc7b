/*
 * Checks drag handles, pooled records that refer to their partner by pool index. Set ties a handle
 * to an owner, SetLayoutItem to a staff entry, and Pair links two handles both ways. The test
 * owner and item log the calls they receive, and the tests read registrations, removals and drags
 * from those logs. Since a new pool gives out its highest index first, the first handle allocated
 * is 999.
 */
#include "layout/CDragHandle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "layout/CLayoutPool.h"
#include "layout/CStaffLayout.h"
#include "layout/LayoutTestOwner.h"

namespace corv {
namespace {

using testing::ElementsAre;

TEST(CDragHandleTest, SetRegistersAndIdentityNamesOwnerModeAndKind) {
    CDragHandlePool pool;
    test::CTestLayoutOwner owner(314);
    const int index = pool.Alloc();
    CDragHandle& handle = pool[index];
    EXPECT_EQ(handle.GetPartnerIndex(), -1);
    handle.Set(100, 0x8800200, 2, &owner, 5);
    EXPECT_THAT(owner.handles, ElementsAre(index));
    EXPECT_EQ(handle.GetIdentity(), (TDragHandleIdentity{314, 2, 5}));
    EXPECT_FALSE(handle.IsOwnerSelected());
    owner.GetLayoutObject().Select();
    EXPECT_TRUE(handle.IsOwnerSelected());
}

// A handle has at most one partner, so Pair must cut the old links on both sides first; otherwise
// b would still point at a after a has gone to c.
TEST(CDragHandleTest, PairingAgainUnpairsTheEarlierPartner) {
    CDragHandlePool pool;
    const int a = pool.Alloc();
    const int b = pool.Alloc();
    const int c = pool.Alloc();
    const int d = pool.Alloc();
    pool[a].Pair(b);
    EXPECT_EQ(pool[a].GetPartner(), &pool[b]);
    EXPECT_EQ(pool[b].GetPartner(), &pool[a]);
    pool[a].Pair(c);
    EXPECT_EQ(pool[b].GetPartner(), nullptr);
    EXPECT_EQ(pool[a].GetPartnerIndex(), c);
    EXPECT_EQ(pool[c].GetPartnerIndex(), a);
    // Pairing d with c takes c from a.
    pool[d].Pair(c);
    EXPECT_EQ(pool[a].GetPartner(), nullptr);
    EXPECT_EQ(pool[c].GetPartnerIndex(), d);
}

TEST(CDragHandleTest, ReleaseTellsOwnerStaffEntryAndPartner) {
    CDragHandlePool pool;
    test::CTestLayoutOwner owner;
    test::CTestLayoutItem item;
    const int a = pool.Alloc();
    const int b = pool.Alloc();
    pool[a].Set(1, 2, 1, &owner, 0);
    pool[a].SetLayoutItem(&item);
    pool[a].Pair(b);
    // Release reports to the owner and the entry and clears b's link back. Returning the index to
    // the pool is a separate step, Free below.
    pool[a].Release();
    EXPECT_THAT(owner.removedHandles, ElementsAre(a));
    EXPECT_THAT(item.removedHandles, ElementsAre(a));
    EXPECT_EQ(pool[b].GetPartner(), nullptr);

    // Reused, the record starts unpaired, without staff entry, offset or flags, but keeps its point.
    pool[a].SetXOffset(30);
    pool[a].SetFlags(kDragHandleEntryRelativeX);
    pool.Free(a);
    ASSERT_EQ(pool.Alloc(), a);
    EXPECT_EQ(pool[a].GetPartnerIndex(), -1);
    EXPECT_EQ(pool[a].GetLayoutItem(), nullptr);
    EXPECT_EQ(pool[a].GetXOffset(), 0);
    EXPECT_EQ(pool[a].GetFlags(), 0);
    EXPECT_EQ(pool[a].GetX(), 1);
}

TEST(CDragHandleTest, MoveToHandsTheOwnerAnXInTheRightFrame) {
    // The owner gets 500 for x 1500 when it counts from the entry's left edge at 1000, and 300
    // when it counts from its own measure at 1200. For x 1450 the measure under it starts at 1400,
    // which leaves 50.
    const struct {
        const char* name;
        std::int32_t flags;
        bool keepsXInOwnMeasure;
        bool ownerMeasureInEntry;
        std::int32_t x;
        // Expected calls as handle index, x and y; an empty list means the owner is asked for no
        // drag.
        std::vector<std::tuple<int, std::int32_t, std::int32_t>> drags;
    } cases[] = {
        {"relative to the entry's left edge", kDragHandleEntryRelativeX, true, true, 1500, {{999, 500, 7}}},
        {"inside the owner's own measure", 0, true, true, 1500, {{999, 300, 7}}},
        {"owner's measure not in the entry", 0, true, false, 1500, {}},
        {"inside the measure under x", 0, false, true, 1450, {{999, 50, 7}}},
        {"no measure under x", 0, false, true, 900, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDragHandlePool pool;
        test::CTestLayoutOwner owner;
        owner.keepsXInOwnMeasure = c.keepsXInOwnMeasure;
        test::CTestLayoutItem item;
        item.ownerMeasureInEntry = c.ownerMeasureInEntry;
        CDragHandle& handle = pool[pool.Alloc()];
        handle.Set(0, 0, 1, &owner, 5);
        handle.SetFlags(c.flags);
        handle.SetLayoutItem(&item);
        item.handleList.push_back(handle.GetIndex());
        handle.MoveTo(c.x, 7, nullptr);
        EXPECT_EQ(owner.drags, c.drags);
        // The span lights down while the owner edits, and up again afterwards.
        EXPECT_EQ(owner.highlights, (std::vector<bool>{false, true}));
    }
}

TEST(CDragHandleTest, DraggingASelectedOwnersHandleMovesTheSameKindOfEverySelectedOwner) {
    // The row's left edge is at 0, so an entry-relative x reaches the owner as it is.
    CDragHandlePool pool;
    CStaffLayout row(nullptr, nullptr);
    row.SetHandlePool(&pool);
    test::CTestLayoutOwner hairpin(1), otherSelected(2), notSelected(3);
    hairpin.GetLayoutObject().Select();
    otherSelected.GetLayoutObject().Select();
    // Links both ways: the handle points at the row, and the row lists the index, without which
    // the group move passes the handle over.
    const auto add = [&](test::CTestLayoutOwner& owner, std::int32_t x, std::int32_t kind) {
        const int index = pool.Alloc();
        pool[index].Set(x, 100, 1, &owner, kind);
        pool[index].SetFlags(kDragHandleEntryRelativeX);
        pool[index].SetLayoutItem(&row);
        row.AddDragHandle(index);
        return index;
    };
    const int start = add(hairpin, 1100, 5);
    add(hairpin, 1300, 6);  // end handles stay where they are
    const int otherStart = add(otherSelected, 1500, 5);
    add(otherSelected, 1600, 6);
    const int unselectedStart = add(notSelected, 1700, 5);

    pool[start].Drag(1130, 90, nullptr);  // by (30, -10)
    using TDrag = std::tuple<int, std::int32_t, std::int32_t>;
    EXPECT_EQ(hairpin.drags, (std::vector<TDrag>{{start, 1130, 90}}));
    // The other owner's handle is moved by the offset, not to the pointer: 1500 + 30 = 1530 and
    // 100 - 10 = 90.
    EXPECT_EQ(otherSelected.drags, (std::vector<TDrag>{{otherStart, 1530, 90}}));
    EXPECT_TRUE(notSelected.drags.empty());

    // Not selected: only its own handle moves.
    hairpin.drags.clear();
    otherSelected.drags.clear();
    pool[unselectedStart].Drag(1750, 100, nullptr);
    EXPECT_EQ(notSelected.drags, (std::vector<TDrag>{{unselectedStart, 1750, 100}}));
    EXPECT_TRUE(hairpin.drags.empty());
    EXPECT_TRUE(otherSelected.drags.empty());

    // A handle the row no longer lists is passed over, even with a selected owner.
    hairpin.drags.clear();
    row.RemoveHandle(otherStart);
    row.MoveHandlesOf(nullptr, 10, 0, 5);
    // 1110 is the stored 1100 plus 10: the test owner merely logged the earlier drag to 1130, and
    // the handle kept its point.
    EXPECT_EQ(hairpin.drags, (std::vector<TDrag>{{start, 1110, 100}}));
    EXPECT_TRUE(otherSelected.drags.empty());
}

TEST(CDragHandleTest, PartnersSurviveGrowthBecauseTheyAreIndices) {
    CDragHandlePool pool;
    const int a = pool.Alloc();
    const int b = pool.Alloc();
    pool[a].Pair(b);
    // Two handles are already out, so 1000 more exceed the first 1000 records and make the pool
    // grow once.
    for (int i = 0; i < 1000; ++i)
        pool.Alloc();
    ASSERT_EQ(pool.Capacity(), 2000);
    EXPECT_EQ(pool[a].GetPartner(), &pool[b]);
}

}  // namespace
}  // namespace corv
