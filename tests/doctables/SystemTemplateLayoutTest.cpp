/*
 * Checks how template values become the layout record of a page. One call selects the portrait or
 * landscape values, copies the staves that are present and fills the remaining entries with
 * defaults. Staff counts that are negative, too large or not backed by data are cut to what can be
 * copied.
 */
#include "doctables/SystemTemplateLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace corv {
namespace {

using TStaff = TSystemTemplateLayout::TStaff;

TEST(SystemTemplateLayoutTest, InitTouchesOnlyCountAndMeasures) {
    TSystemTemplateLayout layout;
    layout.systemsPerPage = 6;
    layout.staves[0].distance = 5;
    InitStaffLayout(layout);
    EXPECT_EQ(layout.staffCount, 1);
    EXPECT_EQ(layout.measuresPerSystem, 3);
    EXPECT_EQ(layout.systemsPerPage, 6);
    EXPECT_EQ(layout.staves[0].distance, 5);
}

TEST(SystemTemplateLayoutTest, PortraitAndLandscapeDifferOnlyInTheirValues) {
    // The columns are line spacing portrait and landscape, staff number, distance portrait and
    // landscape, flags, and two further values.
    const std::vector<std::array<std::int32_t, 8>> staves = {
        {80, 70, 1, 300, 250, 0x12345, 7, 8},
        {90, 60, 2, 400, 350, 0x1, 9, 10},
    };
    const TSystemTemplateValues values{{6, 4, 2, 5}, staves};
    TSystemTemplateLayout portrait;
    TSystemTemplateLayout landscape;
    portrait.staves[50].distance = 1;  // filled over: every entry past the staves gets the defaults
    ASSERT_TRUE(GetSystemTemplateLayout(portrait, values, false));
    ASSERT_TRUE(GetSystemTemplateLayout(landscape, values, true));

    EXPECT_EQ(portrait.systemsPerPage, 6);
    EXPECT_EQ(landscape.systemsPerPage, 4);
    for (const auto* layout : {&portrait, &landscape}) {
        EXPECT_EQ(layout->staffCount, 2);
        EXPECT_EQ(layout->measuresPerSystem, 5);
        for (int i = 2; i < TSystemTemplateLayout::kMaxStaves; ++i)
            EXPECT_EQ(layout->staves[static_cast<std::size_t>(i)], (TStaff{100, 0, 200, 0, 1, 0})) << i;
    }
    // The flags keep their low 16 bits, so 0x12345 arrives as 0x2345.
    EXPECT_EQ(portrait.staves[0], (TStaff{80, 1, 300, 0x2345, 7, 8}));
    EXPECT_EQ(landscape.staves[0], (TStaff{70, 1, 250, 0x2345, 7, 8}));
    EXPECT_EQ(portrait.staves[1], (TStaff{90, 2, 400, 1, 9, 10}));
    EXPECT_EQ(landscape.staves[1], (TStaff{60, 2, 350, 1, 9, 10}));
}

TEST(SystemTemplateLayoutTest, CountsTheTemplateCannotBackAreCut) {
    const std::vector<std::array<std::int32_t, 8>> many(120, std::array<std::int32_t, 8>{1, 1, 1, 1, 1, 1, 1, 1});
    const struct {
        std::int32_t count;
        std::size_t available;
        // A count of 120 stops at 100, 5 stops at the two staves supplied, and -3 gives none.
        // 0x10064 is 65636, with 100 in its low 16 bits, and also ends at 100.
        int copied;
    } rows[] = {{120, 120, 100}, {5, 2, 2}, {-3, 120, 0}, {0x10064, 120, 100}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.count);
        TSystemTemplateLayout layout;
        const TSystemTemplateValues values{{1, 1, row.count, 1}, std::span(many).first(row.available)};
        GetSystemTemplateLayout(layout, values, false);
        EXPECT_EQ(layout.staffCount, row.copied);
    }
}

}  // namespace
}  // namespace corv
