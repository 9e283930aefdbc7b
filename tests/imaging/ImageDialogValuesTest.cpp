/*
 * Checks the text shown by the image dialogs: a threshold as a percentage, a path split into its
 * parts, and image size and resolution in a chosen unit. The functions work on plain values, so no
 * scanner, image or window is needed.
 */
#include "imaging/ImageDialogValues.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

TEST(ImageDialogValuesTest, SliderPercent) {
    // The percentage is cut off, not rounded: 254 * 100 / 255 is 99.6 and shows as 99%, so 100%
    // appears only at 255.
    const std::pair<int, const char*> cases[] = {{128, "50%"}, {255, "100%"}, {0, "0%"}, {254, "99%"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(ThresholdPercentText(value), text) << value;
}

TEST(ImageDialogValuesTest, FileInfoSplitsFolderTitleAndType) {
    struct Case {
        const char* path;
        const char* folder;
        const char* title;
        const char* type;
    };
    // The type is what follows the last dot, in capitals. A dot that begins the name does not
    // start a type, so .hidden stays whole.
    const Case cases[] = {
        {"/home/ann/scans/Song.tif", "/home/ann/scans", "Song", "TIF"},
        {"scans/Song.v2.bmp", "scans", "Song.v2", "BMP"},
        {"Song.tif", "", "Song", "TIF"},
        {"/Song.tif", "", "/Song", "TIF"},  // a single leading separator keeps the path whole
        {"/home/ann/.hidden", "/home/ann", ".hidden", ""},
        {"/home/ann/README", "/home/ann", "README", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const CImageFileInfo info = SplitImageFileInfo(c.path, 3);
        EXPECT_EQ(info.folder, c.folder);
        EXPECT_EQ(info.title, c.title);
        EXPECT_EQ(info.type, c.type);
        EXPECT_EQ(info.page, 3);
    }
}

TEST(ImageDialogValuesTest, SizeAndResolutionByUnit) {
    CBitmapInfoHeader header;
    header.biWidth = 2480;
    header.biHeight = 3508;
    header.biBitCount = 1;
    header.biXPelsPerMeter = 7800;
    header.biYPelsPerMeter = 11811;
    struct Case {
        ImageInfoUnit unit;
        CImageInfoValues expected;
    };
    // Sizes in millimetres use the unrounded resolution: 7800 per metre is 7.8 per mm, shown as 8,
    // and 2480 / 7.8 gives 318, whereas dividing by 8 would give 310.
    const Case cases[] = {
        {ImageInfoUnit::Pixel, {"2480", "3508", "198", "300", "pixels", "dpi", "1"}},
        {ImageInfoUnit::Inch, {"12.5", "11.7", "198", "300", "inches", "dpi", "1"}},
        {ImageInfoUnit::Millimetre, {"318", "297", "8", "12", "mm", "dpmm", "1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.unit));
        const CImageInfoValues values = ImageInfoValues(header, c.unit, 0);
        EXPECT_EQ(values.width, c.expected.width);
        EXPECT_EQ(values.height, c.expected.height);
        EXPECT_EQ(values.xResolution, c.expected.xResolution);
        EXPECT_EQ(values.yResolution, c.expected.yResolution);
        EXPECT_EQ(values.sizeUnit, c.expected.sizeUnit);
        EXPECT_EQ(values.resolutionUnit, c.expected.resolutionUnit);
        EXPECT_EQ(values.bitsPerPixel, c.expected.bitsPerPixel);
    }
    header.biXPelsPerMeter = 11811;
    EXPECT_EQ(ImageInfoValues(header, ImageInfoUnit::Millimetre, 0).width, "210") << "A4 width";
    // A last argument other than 0 replaces the header's bit count; with 0 the header's own value
    // is shown.
    EXPECT_EQ(ImageInfoValues(header, ImageInfoUnit::Pixel, 8).bitsPerPixel, "8") << "the page before binarising";
    header.biXPelsPerMeter = 0;
    // With a resolution of 0 the division is impossible, so the width stays empty while the
    // resolution itself is still shown.
    const CImageInfoValues unknown = ImageInfoValues(header, ImageInfoUnit::Inch, 0);
    EXPECT_EQ(unknown.width, "") << "no resolution, no size in inches";
    EXPECT_EQ(unknown.xResolution, "0");
    EXPECT_EQ(ImageInfoValues(header, ImageInfoUnit::Millimetre, 0).width, "");
}

}  // namespace
}  // namespace corv
