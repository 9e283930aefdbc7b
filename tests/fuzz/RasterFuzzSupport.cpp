/*
 * Silences the raster diagnostics before the first fuzz input and checks the record behind a
 * loaded image. CheckLoadedImage works through the header's sides, type and depth to the row
 * length, and from that to the exact size of the block.
 */
#include "fuzz/RasterFuzzSupport.h"

#include "fuzz/FuzzSupport.h"
#include "imaging/RasterDiagnostics.h"
#include "imaging/RasterImage.h"

#include <cstdint>

// libFuzzer calls this once before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Both callbacks are replaced by functions that do nothing.
    corv::SetRasterErrorCallback([](const char*, const char*) {});
    corv::SetRasterMessageCallback([](const char*, int, const char*) {});
    return 0;
}

namespace corv::fuzz {

void CheckLoadedImage(const RasterImage& image) {
    fuzz::Check(HasImageData(image), "HasImageData(image)");
    const int width = GetImageWidth(image);
    const int height = GetImageHeight(image);
    fuzz::Check(width >= 1 && width <= kMaxImageSide && height >= 1 && height <= kMaxImageSide,
                "width >= 1 && width <= kMaxImageSide && height >= 1 && height <= kMaxImageSide");
    fuzz::Check(GetImageType(image) >= 0, "GetImageType(image) >= 0");
    const std::int64_t bits = GetBitsPerPixel(image);
    // Rows are padded to whole 32-bit words: a 33-pixel bilevel row needs (33 + 31) / 32 * 4 = 8
    // bytes.
    fuzz::Check(GetImageStride(image) == (width * bits + 31) / 32 * 4,
                "GetImageStride(image) == (width * bits + 31) / 32 * 4");
    fuzz::Check(image.m_bitsOffset >= kBitmapHeaderSize && (image.m_bitsOffset - kBitmapHeaderSize) % 4 == 0,
                "image.m_bitsOffset >= kBitmapHeaderSize && (image.m_bitsOffset - kBitmapHeaderSize) % 4 == 0");
    // Equality, not a minimum: spare bytes after the last row fail too.
    fuzz::Check(image.m_block.size() == image.m_bitsOffset + static_cast<std::size_t>(GetImageStride(image)) *
                                                                 static_cast<std::size_t>(height),
                "image.m_block.size() == image.m_bitsOffset + static_cast<std::size_t>(GetImageStride(image)) * "
                "static_cast<std::size_t>(height)");
}

}  // namespace corv::fuzz
