// The bilevel pixel walker: moving over byte boundaries and between bottom-up rows, reading and writing.
#include "ocr/CImageIterator.h"

#include "ocr/OcrTestSupport.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

TEST(CImageIteratorTest, WalksAcrossBytesAndRows) {
    auto image = test::ImageFromRows({
        "........#.",
        ".......#..",
    });
    CBilevelImageIterator it(*image);
    EXPECT_EQ(it.SetX(7), 0x01u);
    EXPECT_EQ(it.GetValue(), 255);
    it.NextX();
    EXPECT_EQ(it.X(), 8);
    EXPECT_EQ(it.GetValue(), 0);  // black
    it.NextY();
    EXPECT_EQ(it.GetValue(), 255);
    it.PreviousX();
    EXPECT_EQ(it.GetValue(), 0);
    it.PreviousY();
    EXPECT_EQ(it.Y(), 0);
    EXPECT_EQ(it.GetGray(), 255.0);
    it.PutValue(0);
    EXPECT_EQ(image->GetPixel(7, 0), 1);
    it.MoveTo(8, 0);
    it.PutValue(200);
    EXPECT_EQ(image->GetPixel(8, 0), 0);
    float r = 0, g = 0, b = 0;
    it.GetRGB(r, g, b);
    EXPECT_EQ(r, 255.0f);
    EXPECT_EQ(b, 255.0f);
}

}  // namespace
}  // namespace corv
