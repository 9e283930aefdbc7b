/*
 * Checks the index pool behind boxes and drag handles, running one table over both. Free indices
 * behave like a stack: a new block is handed out from its top index down, and a freed index is the
 * next to go out. When none is left, the pool grows by 1000, and existing records keep their index
 * and content.
 */
#include "layout/CLayoutPool.h"

#include <gtest/gtest.h>

#include "layout/CDragHandle.h"
#include "layout/CLayoutBox.h"

namespace corv {
namespace {

template <typename TPool>
struct TPoolCase {
    const char* name;
    int allocationsBefore;  // without frees
    std::vector<int> frees;
    int expectedIndex;
    int expectedCapacity;
};

template <typename TPool>
void RunPoolCases() {
    // Five allocations take 999 down to 995, so the indices freed in those rows are in use when
    // they are given back.
    const TPoolCase<TPool> cases[] = {
        {"first allocation", 0, {}, 999, 1000},
        {"second allocation", 1, {}, 998, 1000},
        {"1000th allocation", 999, {}, 0, 1000},
        {"1001st allocation grows the pool", 1000, {}, 1999, 2000},
        {"2001st allocation grows it again", 2000, {}, 2999, 3000},
        {"a freed index comes back first", 5, {997}, 997, 1000},
        {"the last freed index comes back first", 5, {999, 996, 998}, 998, 1000},
        {"a freed index comes back before growth", 1000, {3}, 3, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPool pool;
        for (int i = 0; i < c.allocationsBefore; ++i)
            pool.Alloc();
        for (int index : c.frees)
            pool.Free(index);
        EXPECT_EQ(pool.Alloc(), c.expectedIndex);
        EXPECT_EQ(pool.Capacity(), c.expectedCapacity);
    }
}

TEST(CLayoutPoolTest, BoxPoolHandsOutIndicesFromTheTopAndGrowsBy1000) {
    RunPoolCases<CLayoutBoxPool>();
}

TEST(CLayoutPoolTest, HandlePoolHandsOutIndicesFromTheTopAndGrowsBy1000) {
    RunPoolCases<CDragHandlePool>();
}

TEST(CLayoutPoolTest, GrowthKeepsRecordsAndMarksNewOnesFree) {
    CLayoutBoxPool pool;
    const int first = pool.Alloc();
    pool[first].SetRect(nullptr, 1, 2, 3, 4, 77);
    for (int i = 1; i < 1000; ++i)
        pool.Alloc();
    // The first 1000 records are taken, so this call adds a block and takes its top index, which
    // leaves 999 free.
    ASSERT_EQ(pool.Alloc(), 1999);
    EXPECT_EQ(pool[first].GetValue(), 77);
    EXPECT_EQ(pool[first].GetX2(), 3);
    EXPECT_EQ(pool[first].GetIndex(), first);
    EXPECT_FALSE(pool[1999].IsFree());
    EXPECT_TRUE(pool[1998].IsFree());
    EXPECT_EQ(pool.FreeCount(), 999);

    // Grow takes the wanted capacity, not an amount to add.
    pool.Grow(1500);  // below the capacity: nothing happens
    EXPECT_EQ(pool.Capacity(), 2000);
}

}  // namespace
}  // namespace corv
