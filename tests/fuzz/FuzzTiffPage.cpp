// Fuzz target: one page of a TIFF file read from memory through CTiffFile, as the page holder reads it. The
// input's last byte picks the page (0 to 3), so damaged later directories are reached too; the other pages are
// skipped without being decoded.

#include "fuzz/FuzzSupport.h"
#include "fuzz/RasterFuzzSupport.h"
#include "imaging/CTiffFile.h"

#include <span>

using namespace corv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const int pageIndex = data[size - 1] & 3;
    const std::span<const std::uint8_t> bytes(data, size);
    const std::unique_ptr<CTiffFile> file = CTiffFile::OpenRead(bytes);
    if (!file || !file->SkipPages(pageIndex))
        return 0;
    file->GetCompression();
    RasterImage page;
    if (file->ReadPage(page) == kRasterOk)
        fuzz::CheckLoadedImage(page);
    else
        fuzz::Check(!HasImageData(page), "!HasImageData(page)");
    return 0;
}
