// Fuzz target: BMP files through ReadBmpList, as stored and binarised. A file that loads gives a whole image, and
// writing that image as BMP and reading it back gives the same block.

#include "fuzz/FuzzSupport.h"
#include "fuzz/RasterFuzzSupport.h"
#include "imaging/BmpFile.h"

#include <cstring>
#include <span>
#include <vector>

using namespace corv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    for (const bool bilevel : {false, true}) {
        int format = 0;
        const std::unique_ptr<RasterImageList> list = ReadBmpList(bytes, &format, bilevel);
        if (!list)
            continue;
        fuzz::Check(format == kFormatBmp && GetImageCount(*list) == 1,
                    "format == kFormatBmp && GetImageCount(*list) == 1");
        const RasterImage& image = GetListImage(*list, 0);
        fuzz::CheckLoadedImage(image);
        fuzz::Check(!bilevel || GetImageType(image) == IMG_BILEVEL, "!bilevel || GetImageType(image) == IMG_BILEVEL");

        std::vector<std::uint8_t> written;
        fuzz::Check(EncodeBmp(image, written), "EncodeBmp(image, written)");
        const std::unique_ptr<RasterImageList> again = ReadBmpList(written, nullptr, false);
        fuzz::Check(again != nullptr, "again != nullptr");
        const RasterImage& reread = GetListImage(*again, 0);
        fuzz::Check(reread.m_block.size() == image.m_block.size(), "reread.m_block.size() == image.m_block.size()");
        fuzz::Check(
            std::memcmp(GetImageBits(reread), GetImageBits(image), image.m_block.size() - image.m_bitsOffset) == 0,
            "std::memcmp(GetImageBits(reread), GetImageBits(image), image.m_block.size() - image.m_bitsOffset) == 0");
    }
    return 0;
}
