/*
 * Checks how a bracketing command rewrites the grouping words of a part's staves, and which menu
 * mark a single word gives. Grouped puts the words in a table, applies the kind and reads the
 * words back for comparison.
 */
#include "app/shell/CBracketDlg.h"

#include "layout/CStaffGroupingTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace corv {
namespace {

std::vector<std::int32_t> Grouped(std::vector<std::int32_t> words, int kind) {
    CStaffGroupingTable table;
    for (std::int32_t word : words)
        table.InsertRow(table.RowCount(), nullptr, word);
    ApplyBracketingKind(table, kind);
    std::vector<std::int32_t> result;
    for (int row = 0; row < table.RowCount(); ++row)
        result.push_back(table.GetRow(row).word);
    return result;
}

// The lowest hex digit is left alone, the second carries the brace and the third the grand staff.
// A digit is 3 on the first staff, 1 in the middle, 5 on the last and 7 on a lone staff, so a
// brace over three words of 0x7 gives 0x37, 0x17, 0x57.
TEST(CBracketDlgTest, TheCommandsGroupEveryStaffOfThePart) {
    const struct {
        const char* name;
        std::vector<std::int32_t> words;
        int kind;
        std::vector<std::int32_t> expected;
    } cases[] = {
        {"none clears brace and grand staff", {0x777, 0x117, 0x7}, CBracketDlg::kNone, {0x7, 0x7, 0x7}},
        {"brace on one staff", {0x7}, CBracketDlg::kBrace, {0x77}},
        {"brace on three staves", {0x7, 0x7, 0x7}, CBracketDlg::kBrace, {0x37, 0x17, 0x57}},
        {"grand staff on two, brace cleared", {0x77, 0x57}, CBracketDlg::kGrandStaff, {0x307, 0x507}},
        {"grand staff on one staff", {0x3}, CBracketDlg::kGrandStaff, {0x703}},
        {"the barline group stays", {0x3, 0x5}, CBracketDlg::kBrace, {0x33, 0x55}},
        {"no staves", {}, CBracketDlg::kBrace, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Grouped(c.words, c.kind), c.expected) << c.name;
}

// No mark but "none" fits 0x7, whose two upper digits are zero.
TEST(CBracketDlgTest, TheMenuMarksFollowTheCurrentStaffsWord) {
    const struct {
        std::int32_t word;
        bool none, brace, grand;
    } cases[] = {{0x7, true, false, false}, {0x17, false, true, false}, {0x507, false, false, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(IsBracketingKind(c.word, CBracketDlg::kNone), c.none) << c.word;
        EXPECT_EQ(IsBracketingKind(c.word, CBracketDlg::kBrace), c.brace) << c.word;
        EXPECT_EQ(IsBracketingKind(c.word, CBracketDlg::kGrandStaff), c.grand) << c.word;
    }
}

}  // namespace
}  // namespace corv
