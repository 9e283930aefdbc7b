// Fuzz target: adding a page to an existing TIFF file, as saving a page with "append" does (CTiffFile::OpenAppend
// over the file's bytes). Whatever the file, appending must not crash; when every page of the file loads, the
// appended file loads with those pages unchanged and the new one after them.

#include "fuzz/FuzzSupport.h"
#include "fuzz/RasterFuzzSupport.h"
#include "imaging/CTiffFile.h"
#include "imaging/ImagePages.h"

#include <cstring>
#include <span>
#include <vector>

using namespace corv;

namespace {

bool SameBlock(const RasterImage& a, const RasterImage& b) {
    return a.m_block.size() == b.m_block.size() &&
           std::memcmp(GetImageBits(a), GetImageBits(b), a.m_block.size() - a.m_bitsOffset) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    const std::unique_ptr<CTiffFile> file =
        CTiffFile::OpenAppend(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    if (!file)
        return 0;
    RasterImage added;
    fuzz::Check(CreateImage(added, 5, 9, IMG_BILEVEL) == kRasterOk, "a small page can be made");
    GetImageBits(added)[0] = 0xA5;
    std::vector<std::uint8_t> appended;
    if (file->WritePage(added, kTiffCompressionNone) != kRasterOk || !file->Finish(appended))
        return 0;

    const std::unique_ptr<RasterImageList> before = ReadImagePages(bytes, nullptr, false, nullptr);
    if (!before)
        return 0;
    const std::unique_ptr<RasterImageList> after = ReadImagePages(appended, nullptr, false, nullptr);
    fuzz::Check(after != nullptr, "a readable file stays readable after a page is appended");
    const int count = GetImageCount(*before);
    fuzz::Check(GetImageCount(*after) == count + 1, "appending adds exactly one page");
    for (int i = 0; i < count; ++i)
        fuzz::Check(SameBlock(GetListImage(*after, i), GetListImage(*before, i)),
                    "the file's own pages stay as they were");
    fuzz::Check(SameBlock(GetListImage(*after, count), added), "the appended page reads back as written");
    return 0;
}
