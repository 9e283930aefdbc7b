// The localizer manager base: the order of records (stave, then right to left), the hand-over that puts the
// cursor on each stave once, the adders' rectangle rules and the index checks.

#include "recognition/localizers/CLocMgr.h"

#include "CRecordingHandOver.h"
#include "recognition/driver/CLocExc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corv {
namespace {

// Gives a test only the coordinates it cares about: At(100) is {100, 0, 110, 10}, since right and
// bottom are computed from the width and height.
TRect32 At(int left, int top = 0, int width = 10, int height = 10) {
    return {left, top, left + width, top + height};
}

// Writes each record as "stave:left" in index order, so one comparison checks both sort keys. It
// does not sort, so it shows the order the manager holds at that moment.
std::vector<std::string> Order(const CLocMgr& manager) {
    std::vector<std::string> order;
    for (int i = 0; i < manager.GetCount(); ++i)
        order.push_back(std::to_string(manager.GetData(i).stave) + ":" + std::to_string(manager.GetData(i).rect.left));
    return order;
}

TEST(CLocMgrTest, RecordsSortByStaveThenRightToLeft) {
    CLocMgr manager;
    manager.AddData(2, At(100), 0);
    manager.AddData(1, At(50), 0);
    manager.AddData(1, At(300), 0);
    manager.AddData(0, At(10), 0);
    manager.AddData(1, At(120), 0);
    manager.Sort();
    EXPECT_EQ(Order(manager), (std::vector<std::string>{"0:10", "1:300", "1:120", "1:50", "2:100"}));
}

TEST(CLocMgrTest, HandOverSelectsEachStaveOnceAndSortsFirst) {
    CLocMgr manager;
    test::CRecordingHandOver builder;
    manager.MakeScoreObjects(builder, 0);
    EXPECT_TRUE(builder.lines.empty());  // an empty manager selects no stave

    // Stave 5 goes in before stave 4 and no Sort() follows, so the expected order can only come
    // from the hand-over itself. The three records of stave 4 must give a single "stave 1 4".
    manager.AddData(5, At(10), 0);
    manager.AddData(4, At(10), 0);
    manager.AddData(4, At(30), 0);
    manager.AddData(4, At(20), 0);
    manager.MakeScoreObjects(builder, 1);
    EXPECT_EQ(builder.lines, (std::vector<std::string>{"stave 1 4", "stave 1 5"}));
    // The sorting is done on the manager's own records, so the new order remains after the
    // hand-over.
    EXPECT_EQ(Order(manager), (std::vector<std::string>{"4:30", "4:20", "4:10", "5:10"}));
}

// Right and bottom edges are exclusive here: a box starting at column 20 is free beside one ending
// at 20, while {19, 19, 25, 25} shares the pixel (19, 19) and is refused.
TEST(CLocMgrTest, AddIfFreeRefusesOnlyRectanglesThatOverlap) {
    CLocMgr manager;
    EXPECT_TRUE(manager.AddDataIfFree(0, {10, 10, 20, 20}, 1));
    const struct {
        const char* name;
        TRect32 rect;
        bool added;
    } cases[] = {
        {"left edge on the held right edge", {20, 10, 30, 20}, true},
        {"top edge on the held bottom edge", {10, 20, 20, 30}, true},
        {"one pixel of overlap", {19, 19, 25, 25}, false},
        {"inside", {12, 12, 14, 14}, false},
        {"empty rectangle inside", {15, 15, 15, 18}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = manager.GetCount();
        EXPECT_EQ(manager.AddDataIfFree(0, c.rect, 2), c.added);
        EXPECT_EQ(manager.GetCount(), before + (c.added ? 1 : 0));
        // Takes the accepted box out again, so each case is tested against {10, 10, 20, 20} alone.
        // The new record is the last one, as nothing sorts in between.
        if (manager.GetCount() > 1)
            manager.RemoveAt(manager.GetCount() - 1);
    }
}

// Unlike AddDataIfFree, a shared corner is enough here. The argument is also the result: a hit
// overwrites it with the held rectangle (left 20 becomes 10), a miss leaves it as it was.
TEST(CLocMgrTest, FindCoveringCountsTouchingEdges) {
    CLocMgr manager;
    manager.AddData(0, {10, 10, 20, 20}, 0);
    TRect32 touching{20, 20, 30, 30};
    ASSERT_TRUE(manager.FindCovering(touching));
    EXPECT_EQ(touching.left, 10);
    EXPECT_EQ(touching.bottom, 20);
    TRect32 apart{21, 10, 30, 20};
    EXPECT_FALSE(manager.FindCovering(apart));
    EXPECT_EQ(apart.left, 21);
}

TEST(CLocMgrTest, IndexesOutsideTheRecordsThrowTheIndexError) {
    CLocMgr manager;
    manager.AddData(0, At(1), 7);
    manager.AddCharData(0, At(2), 'S');
    EXPECT_EQ(manager.GetData(1).value, 'S');
    // With two records, 2 is the first index past the end.
    for (int bad : {-1, 2, 100}) {
        SCOPED_TRACE(bad);
        try {
            // Caught by hand because the test also checks that the exception carries the refused
            // index.
            manager.GetData(bad);
            ADD_FAILURE() << "no exception";
        } catch (const CLocExc_BadNum& e) {
            EXPECT_EQ(e.value, bad);
        }
        EXPECT_THROW(manager.RemoveAt(bad), CLocExc_BadNum);
    }
    // The later record moves down to index 0.
    manager.RemoveAt(0);
    EXPECT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(manager.GetData(0).value, 'S');
    manager.RemoveAll();
    EXPECT_EQ(manager.GetCount(), 0);
}

}  // namespace
}  // namespace corv
