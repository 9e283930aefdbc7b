/*
 * Pins the stored form of a source image rectangle: a two-byte big-endian page, then four
 * four-byte edges unless the page is -1.
 */
#include "model/SourceImageRect.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"

namespace corv {
namespace {

using testing::ElementsAre;

std::vector<std::uint8_t> Written(const SourceImageRect& rect) {
    CDizWriteStream out;
    rect.Write(out);
    return {out.Bytes().begin(), out.Bytes().end()};
}

TEST(SourceImageRectTest, WithoutPageOnlyThePageIsStored) {
    EXPECT_THAT(Written(SourceImageRect()), ElementsAre(0xFF, 0xFF));
}

TEST(SourceImageRectTest, EdgesAreStoredLeftRightTopBottom) {
    SourceImageRect rect;
    rect.Set(2, 0x11, 0x22, 0x33, 0x44);
    // Set takes top before right, the stream right before top, so 0x33 comes ahead of 0x22.
    EXPECT_THAT(Written(rect), ElementsAre(0, 2, 0, 0, 0, 0x11, 0, 0, 0, 0x33, 0, 0, 0, 0x22, 0, 0, 0, 0x44));

    CDizReadStream in(Written(rect));
    SourceImageRect read;
    read.Read(in);
    EXPECT_EQ(read, rect);
    EXPECT_TRUE(in.AtEnd());
}

TEST(SourceImageRectTest, OtherNegativePagesKeepTheStreamInStepButMeanNoImage) {
    // 0xFFFB is page -5: its sixteen edge bytes must still be consumed, or the next read would not
    // give the closing 0x5A.
    CDizReadStream in(std::vector<std::uint8_t>{0xFF, 0xFB, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0x5A});
    SourceImageRect read;
    read.Read(in);
    EXPECT_FALSE(read.HasImage());
    EXPECT_EQ(in.ReadBE(1), 0x5Au);
}

}  // namespace
}  // namespace corv
