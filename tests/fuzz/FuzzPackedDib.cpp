// Fuzz target: packed DIBs as the clipboard and scanners hand them over, through CreateImageFromPackedDib.

#include "fuzz/RasterFuzzSupport.h"
#include "imaging/RasterImage.h"

#include <span>

using namespace corv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (const std::unique_ptr<RasterImage> image = CreateImageFromPackedDib(std::span<const std::uint8_t>(data, size)))
        fuzz::CheckLoadedImage(*image);
    return 0;
}
