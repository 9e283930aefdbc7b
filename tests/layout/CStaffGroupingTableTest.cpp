/*
 * Checks how a table of staff grouping words is completed and how a new staff is fitted into it.
 * Each test builds a table from plain words, runs one operation and compares all words in row
 * order. A hex digit of a word is one grouping, with 1 for member, 2 for group start and 4 for
 * group end, so 7 is a group of a single staff.
 */
#include "layout/CStaffGroupingTable.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace corv {
namespace {

using testing::ElementsAreArray;

// Rows are read top to bottom, so the comparison covers order and row count as well as the bits.
std::vector<std::int32_t> Words(const CStaffGroupingTable& table) {
    std::vector<std::int32_t> words;
    for (int row = 0; row < table.RowCount(); ++row)
        words.push_back(table.GetRow(row).word);
    return words;
}

CStaffGroupingTable Table(const std::vector<std::int32_t>& words) {
    CStaffGroupingTable table;
    // Inserting at RowCount() appends. The staff pointer is null because these tests look at words
    // only.
    for (std::int32_t word : words)
        table.InsertRow(table.RowCount(), nullptr, word);
    return table;
}

TEST(CStaffGroupingTableTest, NormalizeAddsMissingStartAndEndBits) {
    // Each digit is completed on its own. In {0x111, 0x011, 0x101} the low digits 1, 1, 1 become
    // 3, 1, 5, the middle 1, 1, 0 become 3, 5, 0, and the high 1, 0, 1 become two lone groups, 7,
    // 0, 7.
    const struct {
        const char* name;
        std::vector<std::int32_t> words;
        std::vector<std::int32_t> normalized;
    } cases[] = {
        {"three brace members", {0x10, 0x10, 0x10}, {0x30, 0x10, 0x50}},
        {"one member alone", {0x100}, {0x700}},
        {"complete groups stay", {0x7, 0x3, 0x5}, {0x7, 0x3, 0x5}},
        {"an end in the middle splits the run", {0x1, 0x5, 0x1, 0x1}, {0x3, 0x5, 0x3, 0x5}},
        {"a start in the middle splits the run", {0x10, 0x10, 0x30, 0x10}, {0x30, 0x50, 0x30, 0x50}},
        {"non-members are left alone", {0x0, 0x10, 0x0}, {0x0, 0x70, 0x0}},
        {"the groupings are independent", {0x111, 0x011, 0x101}, {0x733, 0x051, 0x705}},
        {"stray start and end bits are not removed", {0x20, 0x40}, {0x20, 0x40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CStaffGroupingTable table = Table(c.words);
        table.Normalize();
        EXPECT_THAT(Words(table), ElementsAreArray(c.normalized));
    }
}

TEST(CStaffGroupingTableTest, InsertedStaffJoinsTheGroupOfItsNeighbour) {
    // With a join, the neighbour's groups decide and newWord is dropped: 0x777 beside 0x0 gives
    // 0x0. A new staff at a group's edge takes over the start or end bit, so 0x33 passes to the
    // new row and the old start drops to 0x11. An ossia at an edge leaves the group untouched and
    // gets 0x7 instead.
    const struct {
        const char* name;
        std::vector<std::int32_t> words;
        int index;
        std::int32_t newWord;
        StaffJoin join;
        bool ossia;
        std::vector<std::int32_t> result;
    } cases[] = {
        {"no neighbour keeps the word", {0x7}, 1, 0x7, StaffJoin::None, false, {0x7, 0x7}},
        {"above a group start: the new staff starts it",
         {0x33, 0x51},
         0,
         0x7,
         StaffJoin::Below,
         false,
         {0x33, 0x11, 0x51}},
        {"below a group end: the new staff ends it", {0x33, 0x55}, 2, 0x7, StaffJoin::Above, false, {0x33, 0x11, 0x55}},
        {"inside a group: a member", {0x33, 0x11, 0x55}, 2, 0x7, StaffJoin::Below, false, {0x33, 0x11, 0x11, 0x55}},
        {"next to a staff outside every group: outside too", {0x0}, 0, 0x777, StaffJoin::Below, false, {0x0, 0x0}},
        {"ossia above a group start: its own barline group, no brace",
         {0x33, 0x55},
         0,
         0x0,
         StaffJoin::Below,
         true,
         {0x7, 0x33, 0x55}},
        {"ossia below a group end: its own barline group, no brace",
         {0x33, 0x55},
         2,
         0x0,
         StaffJoin::Above,
         true,
         {0x33, 0x55, 0x7}},
        {"ossia inside a group below: a member",
         {0x33, 0x11, 0x55},
         1,
         0x0,
         StaffJoin::Below,
         true,
         {0x33, 0x11, 0x11, 0x55}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CStaffGroupingTable table = Table(c.words);
        // The index is the new row's place. Below joins the row that stood at that index, Above
        // the one just before it.
        table.InsertRowJoined(c.index, nullptr, c.newWord, c.join, c.ossia);
        EXPECT_THAT(Words(table), ElementsAreArray(c.result));
    }
}

}  // namespace
}  // namespace corv
