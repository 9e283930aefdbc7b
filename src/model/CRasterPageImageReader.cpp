#include "model/CRasterPageImageReader.h"

#include <algorithm>
#include <cstring>

#include "base/CPageBitmap.h"
#include "imaging/ImagePages.h"
#include "imaging/RasterImage.h"
#include "imaging/RasterThreshold.h"

namespace corv {
namespace {

constexpr int kScanThreshold = 128;

}  // namespace

int CRasterPageImageReader::ReadPage(std::span<const std::uint8_t> file, int page, CPageBitmap& bitmap,
                                     std::int32_t& pixelsPerMetre) {
    bitmap = CPageBitmap();
    pixelsPerMetre = 0;
    // Only the page asked for is decoded: the other pages of the file may be as large as the file likes.
    RasterImage image;
    int count = 0;
    if (ReadImagePage(file, page, image, count) != kRasterOk)
        return count;
    if (GetImageType(image) != IMG_BILEVEL && BinarizeInPlace(image, kScanThreshold) != kRasterOk)
        return count;
    if (GetImageType(image) != IMG_BILEVEL)
        return count;

    int width = 0;
    int height = 0;
    GetImageSize(image, width, height);
    CPageBitmap read = CPageBitmap::Blank(width, height);
    // The raster library's bilevel rows are whole bytes with the leftmost pixel in the top bit and a set bit
    // for black, as the bitmap wants them; only the padding is left behind.
    const auto rowBytes = static_cast<std::size_t>(read.rowBytes);
    for (int row = 0; row < height; ++row)
        std::memcpy(read.bits.data() + static_cast<std::size_t>(row) * rowBytes, GetImageRow(image, row), rowBytes);
    if (const int spare = width % 8; spare != 0) {
        const auto keep = static_cast<std::uint8_t>(0xFF << (8 - spare));
        for (int row = 0; row < height; ++row)
            read.bits[static_cast<std::size_t>(row) * rowBytes + rowBytes - 1] &= keep;
    }
    pixelsPerMetre = GetImageHeader(image).biXPelsPerMeter;
    bitmap = std::move(read);
    return count;
}

}  // namespace corv
