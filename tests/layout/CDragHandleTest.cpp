#include "layout/CDragHandle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "layout/CLayoutPool.h"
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

TEST(CDragHandleTest, PartnersSurviveGrowthBecauseTheyAreIndices) {
    CDragHandlePool pool;
    const int a = pool.Alloc();
    const int b = pool.Alloc();
    pool[a].Pair(b);
    for (int i = 0; i < 1000; ++i)
        pool.Alloc();
    ASSERT_EQ(pool.Capacity(), 2000);
    EXPECT_EQ(pool[a].GetPartner(), &pool[b]);
}

}  // namespace
}  // namespace corv
