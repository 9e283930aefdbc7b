/*
 * Copies a rectangle of a page into a new image, by whole bytes for gray and colour pixels and by
 * shifted bits for bilevel ones. One function insists on a rectangle inside the source; the other
 * shortens it at the right and bottom and then calls the first, which makes the final decision.
 */
#include "imaging/RasterCrop.h"

#include <algorithm>
#include <cstring>

namespace corv {

RasterStatus CropImageInto(RasterImage& destination, const RasterImage& source, int x, int y, int width, int height) {
    if (!HasImageData(source))
        return kRasterUnsupported;
    const int sourceWidth = GetImageWidth(source);
    const int sourceHeight = GetImageHeight(source);
    // The sums are made in 64 bits, since x + width could overflow an int and slip past the test.
    if (x < 0 || width <= 0 || static_cast<std::int64_t>(x) + width > sourceWidth || y < 0 || height <= 0 ||
        static_cast<std::int64_t>(y) + height > sourceHeight)
        return kRasterUnsupported;
    const int type = GetImageType(source);
    // Stays 0 for bilevel images, which sends the row loop to the bit copy.
    std::size_t pixelBytes = 0;
    switch (type) {
        case IMG_BILEVEL:
            break;
        case IMG_GRAY8:
            pixelBytes = 1;
            break;
        case IMG_GRAYALPHA16:
            pixelBytes = 2;
            break;
        case IMG_RGB24:
            pixelBytes = 3;
            break;
        case IMG_RGBA32:
            pixelBytes = 4;
            break;
        default:
            return kRasterUnsupported;
    }
    // The cut is built apart and moved over at the end, so destination is unchanged when the call
    // is refused or CreateImage fails.
    RasterImage cut;
    const RasterStatus result = CreateImage(cut, height, width, type);
    if (result != kRasterOk)
        return result;
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* in = GetImageRow(source, y + row);
        std::uint8_t* out = GetImageRow(cut, row);
        if (pixelBytes != 0) {
            std::memcpy(out, in + pixelBytes * static_cast<std::size_t>(x),
                        pixelBytes * static_cast<std::size_t>(width));
            continue;
        }
        // Bilevel: whole output bytes from two neighbouring source bytes, then clear the bits after the last pixel.
        const int shift = x % 8;
        // With x = 10 and width = 12 the shift is 2 and the first byte 1: out[0] is in[1] << 2
        // joined with in[2] >> 6. The second byte keeps 12 % 8 = 4 pixels, mask 0xF0.
        const std::size_t first = static_cast<std::size_t>(x / 8);
        const std::size_t sourceBytes = static_cast<std::size_t>((sourceWidth + 7) / 8);
        const std::size_t outBytes = static_cast<std::size_t>((width + 7) / 8);
        for (std::size_t k = 0; k < outBytes; ++k) {
            const unsigned high = in[first + k];
            // The last output byte may have no right neighbour in the row; zeros stand in for it,
            // and nothing is read past the row's data.
            const unsigned low = first + k + 1 < sourceBytes ? in[first + k + 1] : 0;
            out[k] = static_cast<std::uint8_t>(shift == 0 ? high : (high << shift | low >> (8 - shift)));
        }
        if (width % 8 != 0)
            out[outBytes - 1] &= static_cast<std::uint8_t>(0xFF00u >> (width % 8));
    }
    CopyResolution(cut, source);
    destination = std::move(cut);
    // The offset is negative because source pixel (x, y) becomes pixel (0, 0) of the cut.
    ComposePlacement(destination, source, -x, -y, 0);
    return kRasterOk;
}

std::unique_ptr<RasterImage> CropImage(const RasterImage& source, int x, int y, int width, int height) {
    if (!HasImageData(source) || x < 0 || y < 0)
        return nullptr;
    // In a source 1000 wide, x = 900 with width 200 is cut to 100. An x of 1000 or more leaves a
    // width of 0 or less, which CropImageInto refuses.
    const std::int64_t right = static_cast<std::int64_t>(x) + width;
    const std::int64_t bottom = static_cast<std::int64_t>(y) + height;
    if (right > GetImageWidth(source))
        width = static_cast<int>(GetImageWidth(source) - static_cast<std::int64_t>(x));
    if (bottom > GetImageHeight(source))
        height = static_cast<int>(GetImageHeight(source) - static_cast<std::int64_t>(y));
    auto cut = std::make_unique<RasterImage>();
    if (CropImageInto(*cut, source, x, y, width, height) != kRasterOk)
        return nullptr;
    return cut;
}

}  // namespace corv
