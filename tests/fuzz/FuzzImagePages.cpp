// Fuzz target: every page of a BMP or TIFF file read from memory through ReadImagePages, as stored (a BMP image
// unchanged, TIFF colour pages made gray) and binarised, and the page count the way CountImagePages takes it.

#include "fuzz/FuzzSupport.h"
#include "fuzz/RasterFuzzSupport.h"
#include "imaging/BmpFile.h"
#include "imaging/CTiffFile.h"
#include "imaging/ImagePages.h"

#include <span>

using namespace corv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const bool bmp = ReadBmpList(bytes, nullptr, false) != nullptr;
    int loadedPages = -1;
    for (const bool bilevel : {false, true}) {
        int format = 0;
        const std::unique_ptr<RasterImageList> list = ReadImagePages(bytes, &format, bilevel, nullptr);
        if (!list)
            continue;
        fuzz::Check(GetImageCount(*list) >= 1, "GetImageCount(*list) >= 1");
        fuzz::Check(loadedPages < 0 || loadedPages == GetImageCount(*list),
                    "loadedPages < 0 || loadedPages == GetImageCount(*list)");
        loadedPages = GetImageCount(*list);
        for (int i = 0; i < GetImageCount(*list); ++i) {
            const RasterImage& page = GetListImage(*list, i);
            fuzz::CheckLoadedImage(page);
            const int type = GetImageType(page);
            fuzz::Check(bilevel ? type == IMG_BILEVEL : (bmp || type == IMG_BILEVEL || type == IMG_GRAY8),
                        "bilevel ? type == IMG_BILEVEL : (bmp || type == IMG_BILEVEL || type == IMG_GRAY8)");
        }
    }
    if (const std::unique_ptr<CTiffFile> file = bmp ? nullptr : CTiffFile::OpenRead(bytes)) {
        int pages = 1;
        int next = 0;
        while ((next = file->NextPage()) == 1)
            ++pages;
        // A file whose pages all load has exactly that many directories, all readable.
        fuzz::Check(loadedPages < 0 || (next == 0 && pages == loadedPages),
                    "loadedPages < 0 || (next == 0 && pages == loadedPages)");
    }
    return 0;
}
