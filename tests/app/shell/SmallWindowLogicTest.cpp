#include "app/shell/InstrumentTemplateNames.h"
#include "app/shell/SmallWindowLogic.h"
#include "doctables/CInstrumentTemplateTable.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

TEST(SmallWindowLogicTest, RecognitionReportLines) {
    TRecognitionSummary none;
    EXPECT_EQ(BuildRecognitionReport(none),
              "Number of Systems Found = 0  system(s) found on 0 pages\r\n"
              "Largest System Found = 0 part(s) found in 0 systems\r\n"
              "Smallest System Found = 2147483647 part(s) found in 0 systems\r\n");
    TRecognitionSummary found{12, 3, 4, 1, 2, 1, 5, 0};
    EXPECT_EQ(BuildRecognitionReport(found),
              "Number of Systems Found = 12  system(s) found on 3 pages\r\n"
              "Largest System Found = 4 part(s) found in 1 system on Page 2\r\n"
              "Smallest System Found = 1 part(s) found in 5 systems\r\n");
}

TEST(SmallWindowLogicTest, CustomColoursFillEmptyEntriesThenReplaceTheFirst) {
    CCustomColours colours;
    EXPECT_EQ(colours.Colours()[0], 0xF0FFFFu);
    EXPECT_EQ(colours.Colours()[7], CCustomColours::kEmpty);
    colours.Remember(0xF0FFFF);  // already there
    EXPECT_EQ(colours.Colours()[7], CCustomColours::kEmpty);
    for (std::uint32_t c = 1; c <= 9; ++c)
        colours.Remember(c);
    EXPECT_EQ(colours.Colours()[15], 9u);
    colours.Remember(0x123456);  // the seventeenth colour
    EXPECT_EQ(colours.Colours()[0], 0x123456u);
}

TEST(SmallWindowLogicTest, InstrumentTemplateNamesInTableOrder) {
    CInstrumentTemplateTable table;
    std::vector<std::string> names{"kept"};
    FillInstrumentTemplateNames(table, names);
    ASSERT_EQ(static_cast<int>(names.size()), table.GetCount() + 1);
    EXPECT_EQ(names[0], "kept");
    for (int i = 0; i < table.GetCount(); ++i)
        EXPECT_EQ(names[static_cast<std::size_t>(i) + 1], table.GetName(i));
}

}  // namespace
}  // namespace corv
