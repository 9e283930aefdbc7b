#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "layout/CScorePage.h"
#include "layout/CSystemLayout.h"
#include "support/TestPart.h"

namespace corv {
namespace {

using test::TestPart;

// The first system index of every line, in order.
std::string LineStarts(const CPart& part) {
    std::string text;
    for (int p = 0; p < part.GetPageCount(); ++p) {
        for (int l = 0; l < part.GetPage(p)->GetLineCount(); ++l)
            text += std::to_string(part.GetPage(p)->GetLine(l)->GetFirstSystem()->GetIndex()) + " ";
    }
    return text;
}

TEST(PartLayoutCommandsTest, MeasuresPerLineClampsCountAndRange) {
    TestPart part(1, 4, 3000);
    part.UsePage(TestPart::Page(9000, 100000));
    part.Part().Paginate(false);
    EXPECT_EQ(LineStarts(part.Part()), "0 3 ");
    // n = 0 means one bar per line; a negative first starts at system 0, a last past the end stops at the last.
    part.Part().SetMeasuresPerLine(-5, INT_MAX, 0);
    EXPECT_EQ(LineStarts(part.Part()), "0 1 2 3 ");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(part.System(i).GetNominalWidth(), 9000);
}

TEST(PartLayoutCommandsTest, MeasuresPerLineSharesTheLineWidthEqually) {
    TestPart part(1, 6, 1000);
    part.UsePage(TestPart::Page(10000, 100000));
    part.Part().Paginate(false);
    part.Part().SetMeasuresPerLine(0, INT_MAX, 3);
    EXPECT_EQ(LineStarts(part.Part()), "0 3 ");
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(part.System(i).GetNominalWidth(), 3333) << i;
}

TEST(PartLayoutCommandsTest, MeasuresPerLineStopsWithoutPages) {
    TestPart part(1, 4, 3000);
    part.Part().SetMeasuresPerLine(0, INT_MAX, 2);
    EXPECT_EQ(part.System(0).GetNominalWidth(), 3000);
}

TEST(PartLayoutCommandsTest, EmptyLinesAppendBarsThatShareALine) {
    TestPart none(1, 1, 9000);
    none.UsePage(TestPart::Page(9000, 100000));
    none.Part().AddEmptyLines(0, 4);
    EXPECT_EQ(none.Manager().GetSystemCount(), 1);
    EXPECT_EQ(none.Part().GetPageCount(), 1);  // re-paginated all the same

    TestPart part(2, 1, 9000);
    part.System(0).SetSpacingParam(0, 777);
    part.System(0).GetMeasure(1)->SetParam(0, 1234);
    part.UsePage(TestPart::Page(9000, 100000));
    part.Part().AddEmptyLines(1, 3);
    ASSERT_EQ(part.Manager().GetSystemCount(), 4);
    EXPECT_EQ(LineStarts(part.Part()), "0 1 ");
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(part.System(i).GetNominalWidth(), 3000) << i;
        EXPECT_EQ(part.System(i).GetSpacingParam(0), 777) << i;
        EXPECT_EQ(part.System(i).GetMeasure(1)->GetParam(0), 1234) << i;
    }

    TestPart single(1, 1, 9000);
    single.UsePage(TestPart::Page(9000, 100000));
    single.Part().AddEmptyLines(2, 0);  // one bar per line
    EXPECT_EQ(LineStarts(single.Part()), "0 1 2 ");
}

TEST(PartLayoutCommandsTest, FirstLineIndentAndStaffGeometry) {
    TestPart part(2, 3, 3000);
    part.System(1).SetSpacingParam(1, 500);
    part.System(2).SetSpacingParam(2, 400);
    part.Part().SetFirstLineIndent(6705);
    EXPECT_EQ(part.System(0).GetSpacingParam(1), 6705);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(part.System(i).GetSpacingParam(1), 0);
        EXPECT_EQ(part.System(i).GetSpacingParam(2), 0);
    }

    part.Part().SetStaffGeometryAll(100, 1000, 2000);
    part.Part().SetStaffSpaceAll(500);
    part.UsePage(TestPart::Page(100000, 100000));
    part.Part().Paginate(false);
    const CSystemLayout& line = *part.Part().GetPage(0)->GetLine(0);
    // Two rows of 1000 + 4 x 500 + 2000, plus twice the line gap.
    EXPECT_EQ(line.GetHeight(), 2 * 5000 + 200);
}

}  // namespace
}  // namespace corv
