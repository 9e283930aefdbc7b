/*
 * Checks three pieces of logic that need no window: the text of the recognition report, the list
 * of custom colours and the filling of a list with template names. The report is built from totals
 * alone, so each case pairs a set of totals with its complete text. The colour test is one running
 * sequence in which each step depends on the entries filled before it.
 */
#include "app/shell/InstrumentTemplateNames.h"
#include "app/shell/SmallWindowLogic.h"
#include "doctables/CInstrumentTemplateTable.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

// The System Report's lines: a size found in one system names its page, in several their number; a run without
// systems has no sizes to tell (the smallest would read 2147483647).
TEST(SmallWindowLogicTest, RecognitionReportLines) {
    const auto totals = [](int systems, int pages, int largest, int largestCount, int largestPage, int smallest,
                           int smallestCount, int smallestPage) {
        // The order matters because all fields are plain integers: the size, how often it occurs
        // and its page, first for the largest system and then for the smallest.
        return TRecogTotals{systems, pages, largest, largestCount, largestPage, smallest, smallestCount, smallestPage};
    };
    // The count decides the wording, not the page. In the fourth case the pages 1 and 3 are given,
    // but the counts 2 and 5 keep them out of the text.
    const struct {
        TRecogTotals totals;
        const char* report;
    } cases[] = {
        {TRecogTotals{}, "Number of Systems Found = 0  system(s) found on 0 pages\r\n"},
        {totals(12, 3, 4, 1, 2, 1, 5, 0),
         "Number of Systems Found = 12  system(s) found on 3 pages\r\n"
         "Largest System Found = 4 part(s) found in 1 system on Page 2\r\n"
         "Smallest System Found = 1 part(s) found in 5 systems\r\n"},
        {totals(3, 2, 3, 1, 2, 1, 2, 0),
         "Number of Systems Found = 3  system(s) found on 2 pages\r\n"
         "Largest System Found = 3 part(s) found in 1 system on Page 2\r\n"
         "Smallest System Found = 1 part(s) found in 2 systems\r\n"},
        {totals(9, 3, 4, 2, 1, 1, 5, 3),
         "Number of Systems Found = 9  system(s) found on 3 pages\r\n"
         "Largest System Found = 4 part(s) found in 2 systems\r\n"
         "Smallest System Found = 1 part(s) found in 5 systems\r\n"},
        {totals(1, 1, 2, 1, 1, 2, 1, 1),
         "Number of Systems Found = 1  system(s) found on 1 pages\r\n"
         "Largest System Found = 2 part(s) found in 1 system on Page 1\r\n"
         "Smallest System Found = 2 part(s) found in 1 system on Page 1\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BuildRecognitionReport(c.totals), c.report) << c.totals.systems << " systems";
}

TEST(SmallWindowLogicTest, CustomColoursFillEmptyEntriesThenReplaceTheFirst) {
    CCustomColours colours;
    EXPECT_EQ(colours.Colours()[0], 0xF0FFFFu);
    EXPECT_EQ(colours.Colours()[7], CCustomColours::kEmpty);
    colours.Remember(0xF0FFFF);  // already there
    EXPECT_EQ(colours.Colours()[7], CCustomColours::kEmpty);
    // The nine new colours fill the free entries 7 to 15, so the ninth ends up in the last of
    // sixteen.
    for (std::uint32_t c = 1; c <= 9; ++c)
        colours.Remember(c);
    EXPECT_EQ(colours.Colours()[15], 9u);
    // With no entry free, the new colour overwrites entry 0.
    colours.Remember(0x123456);  // the seventeenth colour
    EXPECT_EQ(colours.Colours()[0], 0x123456u);
}

TEST(SmallWindowLogicTest, InstrumentTemplateNamesInTableOrder) {
    CInstrumentTemplateTable table;
    // The names are appended and the list is not cleared, so the entry already there shifts table
    // name i to position i + 1.
    std::vector<std::string> names{"kept"};
    FillInstrumentTemplateNames(table, names);
    ASSERT_EQ(static_cast<int>(names.size()), table.GetCount() + 1);
    EXPECT_EQ(names[0], "kept");
    for (int i = 0; i < table.GetCount(); ++i)
        EXPECT_EQ(names[static_cast<std::size_t>(i) + 1], table.GetName(i));
}

}  // namespace
}  // namespace corv
