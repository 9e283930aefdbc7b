/*
 * Moves page images between BMP or TIFF files and raster images in memory. Loading reads the whole
 * file, tries it as BMP and, in most entry points, then as TIFF; decoded colour pages become gray,
 * and callers that ask for bilevel get a threshold applied after that. Saving runs the other way:
 * pages are encoded into a byte buffer, and the target path is written only once the buffer is
 * complete. Functions share no state; each opens its own CTiffFile, whose current page moves
 * forward only, so a second handle over the same bytes is used where pages must be counted or
 * sized first.
 */
#include "imaging/ImagePages.h"

#include "imaging/BmpFile.h"
#include "imaging/CTiffFile.h"
#include "imaging/IThresholdAsker.h"
#include "imaging/RasterDiagnostics.h"
#include "imaging/RasterThreshold.h"
#include "platform/FileIo.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace corv {
namespace {

// The TIFF Compression value of a save code; 0 for BMP or an unknown code.
int CompressionOfSaveCode(int saveCode) {
    // Each pair of codes leads to the same tag value. Zero is none of the values returned for a
    // TIFF, so SavePages and AppendImagePage can test for it before they build anything.
    switch (saveCode) {
        case kSaveTiffNone:
        case kSaveTiffNoneAlt:
            return kTiffCompressionNone;
        case kSaveTiffGroup4:
        case kSaveTiffGroup4Alt:
            return kTiffCompressionGroup4;
        case kSaveTiffLzw:
        case kSaveTiffLzwAlt:
            return kTiffCompressionLzw;
        case kSaveTiffPackBits:
        case kSaveTiffPackBitsAlt:
            return kTiffCompressionPackBits;
        default:
            return 0;
    }
}

// Brings a freshly read page to bilevel; false for a type that cannot be binarised.
bool MakeBilevel(RasterImage& page, IThresholdAsker* asker) {
    const int type = GetImageType(page);
    if (type == IMG_BILEVEL)
        return true;
    if (type != IMG_GRAY8)
        return false;
    int threshold = ComputeAutoThreshold(page);
    // The computed threshold is used as it is when nobody is asked. An answer outside the range is
    // pulled to its nearest end, so 300 becomes 255.
    if (asker)
        threshold = std::clamp(asker->AskThreshold(threshold), 0, 255);
    return BinarizeInPlace(page, threshold) == kRasterOk;
}

// Colour pages become gray: every consumer, and saving, takes only bilevel and gray pages.
bool MakeGrayOrBilevel(RasterImage& page) {
    // Types not listed pass through unchanged and count as success; refusing one that cannot be
    // binarised is left to MakeBilevel.
    const int type = GetImageType(page);
    if (type != IMG_RGB24 && type != IMG_RGBA32 && type != IMG_GRAYALPHA16)
        return true;
    // Converts into a separate image, so the page is replaced only when the conversion succeeded.
    RasterImage gray;
    if (ColorToGray(gray, page) != kRasterOk)
        return false;
    page = std::move(gray);
    return true;
}

// The page images the library reads start as BMP, classic TIFF or BigTIFF files do; anything else is refused
// before the whole file is read.
constexpr std::string_view kImageMagics[] = {"BM", {"II*\0", 4}, {"MM\0*", 4}, {"II+\0", 4}, {"MM\0+", 4}};

// The TIFF signatures above carry explicit lengths because they contain zero bytes, at which a
// view built from a plain literal would stop. A failure is reported here, so callers just return
// their own error value.
bool ReadImageFile(const std::filesystem::path& path, std::vector<std::uint8_t>& bytes) {
    std::string error;
    if (ReadWholeFile(path, bytes, &error, 0x7FFFFFFF, kImageMagics))
        return true;
    ReportError("LoadImage", "%s", error.c_str());
    return false;
}

// Gives all pages or none: a page that cannot be read, converted or stored drops the whole list.
std::unique_ptr<RasterImageList> ReadTiffPages(std::span<const std::uint8_t> bytes, int* format, bool bilevel,
                                               IThresholdAsker* asker, std::uint64_t budget) {
    std::unique_ptr<CTiffFile> file = CTiffFile::OpenRead(bytes);
    if (!file)
        return nullptr;
    if (format)
        *format = file->GetCompression();
    // The pages' declared sizes are summed before any page is decoded: a file whose pages cannot all be held
    // within the budget is refused at once, not after decoding as many as fit.
    std::uint64_t declared = 0;
    int pages = 0;
    // A second handle does the walk, leaving the first one on page one for decoding. If it cannot
    // be opened the sum stays 0, and the limit passed to each ReadPage still holds.
    if (std::unique_ptr<CTiffFile> sizer = CTiffFile::OpenRead(bytes)) {
        // The walk ends alike on the last page and on damage; the decoding loop below tells them
        // apart. A page that ReadPage would refuse for its type or size adds 0 here and fails
        // there.
        for (int next = 1; next == 1; next = sizer->NextPage(), ++pages)
            declared += sizer->PageBytes();
    }
    if (declared > budget) {
        ReportError("LoadTiff", "%d pages would take %llu MB, more than the %llu MB left for pages", pages,
                    static_cast<unsigned long long>(declared >> 20), static_cast<unsigned long long>(budget >> 20));
        return nullptr;
    }
    std::unique_ptr<RasterImageList> list = NewImageList();
    if (!list)
        return nullptr;
    // The pages held so far count against the budget of the next one as well: a page's declared size is only
    // what its directory said when the file was first walked.
    std::uint64_t held = 0;
    int next = 1;
    for (; next == 1; next = file->NextPage()) {
        RasterImage page;
        // The comparison keeps the unsigned subtraction from wrapping: with 70 held of a budget of
        // 60 the limit is 0, not a huge number.
        if (file->ReadPage(page, held < budget ? budget - held : 0) != kRasterOk)
            return nullptr;
        // Gray conversion must come first, since MakeBilevel rejects colour types.
        if (!MakeGrayOrBilevel(page) || (bilevel && !MakeBilevel(page, asker)))
            return nullptr;
        // Charges the block as it stands after conversion, not the size the page was decoded at.
        held += page.m_block.size();
        if (PutInShell(*list, page) != kRasterOk)
            return nullptr;
    }
    // 0 means the chain ended normally; -1 means an announced page could not be read, and the
    // pages already decoded are discarded.
    return next == 0 ? std::move(list) : nullptr;
}

RasterStatus SavePages(const std::filesystem::path& path, std::span<const RasterImage* const> pages, int saveCode) {
    // A BMP holds one image, so only the first page is written. An empty list, an encoding failure
    // and a write failure all return the same status.
    if (saveCode == kSaveBmp) {
        std::vector<std::uint8_t> bytes;
        if (pages.empty() || !EncodeBmp(*pages.front(), bytes) || !WriteFileAtomically(path, bytes))
            return kRasterNotBmp;
        return kRasterOk;
    }
    const int compression = CompressionOfSaveCode(saveCode);
    if (compression == 0 || pages.empty())
        return kRasterUnsupported;
    std::unique_ptr<CTiffFile> file = CTiffFile::OpenWrite();
    if (!file)
        return kRasterFailed;
    // Pages are encoded into memory in list order. A page that fails returns here, before anything
    // has been written to the path.
    for (const RasterImage* page : pages) {
        const RasterStatus written = file->WritePage(*page, compression);
        if (written != kRasterOk)
            return written;
    }
    std::vector<std::uint8_t> bytes;
    if (!file->Finish(bytes))
        return kRasterFailed;
    // A failed write is reported differently by compression: kRasterFailed for Group 4,
    // kRasterCannotCreate for the other TIFF kinds.
    if (!WriteFileAtomically(path, bytes))
        return compression == kTiffCompressionGroup4 ? kRasterFailed : kRasterCannotCreate;
    return kRasterOk;
}

}  // namespace

std::unique_ptr<RasterImageList> ReadImagePages(std::span<const std::uint8_t> bytes, int* format, bool bilevel,
                                                IThresholdAsker* asker, std::uint64_t budget) {
    // A null list means the bytes did not load as BMP, and the TIFF reader gets its turn. The
    // asker and the budget reach only the TIFF reader.
    if (std::unique_ptr<RasterImageList> list = ReadBmpList(bytes, format, bilevel))
        return list;
    return ReadTiffPages(bytes, format, bilevel, asker, budget);
}

std::unique_ptr<RasterImageList> LoadImagePages(const std::filesystem::path& path, int* format) {
    std::vector<std::uint8_t> bytes;
    if (!ReadImageFile(path, bytes))
        return nullptr;
    return ReadImagePages(bytes, format, false, nullptr);
}

std::unique_ptr<RasterImageList> LoadTiffPagesBilevel(const std::filesystem::path& path, IThresholdAsker* asker) {
    std::vector<std::uint8_t> bytes;
    if (!ReadImageFile(path, bytes))
        return nullptr;
    // Goes straight to the TIFF reader, so a BMP passes the signature check in ReadImageFile but
    // yields null here.
    return ReadTiffPages(bytes, nullptr, true, asker, kPageMemoryBudget);
}

std::unique_ptr<RasterImageList> LoadImagePagesBilevel(const std::filesystem::path& path, IThresholdAsker* asker,
                                                       int* format) {
    std::vector<std::uint8_t> bytes;
    if (!ReadImageFile(path, bytes))
        return nullptr;
    return ReadImagePages(bytes, format, true, asker);
}

// The count is set even when the index is out of range, so a caller receiving kRasterNoSuchPage
// still learns how many pages there are.
RasterStatus ReadImagePage(std::span<const std::uint8_t> bytes, int pageIndex, RasterImage& page, int& pageCount,
                           int* format) {
    pageCount = 0;
    if (std::unique_ptr<RasterImageList> bmp = ReadBmpList(bytes, format, false)) {
        pageCount = 1;
        if (pageIndex != 0)
            return kRasterNoSuchPage;
        page = std::move(GetListImage(*bmp, 0));
        return kRasterOk;
    }
    std::unique_ptr<CTiffFile> file = CTiffFile::OpenRead(bytes);
    if (!file)
        return kRasterFailed;
    if (format)
        *format = file->GetCompression();
    // The pages are counted from the chain of directories alone, up to the first that cannot be read; only the
    // page asked for is decoded.
    std::unique_ptr<CTiffFile> counter = CTiffFile::OpenRead(bytes);
    // Starts at 1 because the file opened on a readable first page. Damage further on just ends
    // the count, unlike in CountImagePages, so pages before it remain reachable.
    int count = 1;
    while (counter && counter->NextPage() == 1)
        ++count;
    pageCount = count;
    // The range test runs first, so SkipPages gets only an index the count covers: with 5 pages,
    // index 4 skips four and 5 is refused.
    if (pageIndex < 0 || pageIndex >= count || !file->SkipPages(pageIndex))
        return kRasterNoSuchPage;
    // Decoded into a local image, so the caller's page stays untouched on failure.
    RasterImage read;
    if (file->ReadPage(read) != kRasterOk || !MakeGrayOrBilevel(read))
        return kRasterFailed;
    page = std::move(read);
    return kRasterOk;
}

RasterStatus LoadImagePageBilevel(const std::filesystem::path& path, int pageIndex, IThresholdAsker* asker,
                                  RasterImage& page, int* format) {
    std::vector<std::uint8_t> bytes;
    if (!ReadImageFile(path, bytes))
        return kRasterFailed;
    RasterImage read;
    int count = 0;
    const RasterStatus status = ReadImagePage(bytes, pageIndex, read, count, format);
    if (status != kRasterOk)
        return status;
    // A colour page arrives here already gray from ReadImagePage, which is why MakeBilevel can
    // take it.
    if (!MakeBilevel(read, asker))
        return kRasterFailed;
    page = std::move(read);
    return kRasterOk;
}

RasterStatus CountImagePages(const std::filesystem::path& path, int& count, int* format) {
    count = 0;
    std::vector<std::uint8_t> bytes;
    if (!ReadImageFile(path, bytes))
        return kRasterFailed;
    if (ReadBmpList(bytes, format, false)) {
        count = 1;
        return kRasterOk;
    }
    // Stops before the TIFF attempt, so the compressed-BMP value stays in the caller's format.
    // Without a format pointer the test is skipped and the TIFF reader decides.
    if (format && *format == kFormatBmpCompressed)
        return kRasterFailed;
    std::unique_ptr<CTiffFile> file = CTiffFile::OpenRead(bytes);
    if (!file)
        return kRasterFailed;
    if (format)
        *format = file->GetCompression();
    int pages = 1;
    // Each successful move adds one: for three pages the results 1, 1, 0 leave 3. Damage fails the
    // call, and the count stays 0 as set at the start.
    for (int next; (next = file->NextPage()) != 0; ++pages)
        if (next < 0)
            return kRasterFailed;
    count = pages;
    return kRasterOk;
}

RasterStatus ReadTiffPageGeometry(const std::filesystem::path& path, std::vector<TImagePageGeometry>& pages) {
    pages.clear();
    std::vector<std::uint8_t> bytes;
    if (!ReadImageFile(path, bytes))
        return kRasterFailed;
    std::unique_ptr<CTiffFile> file = CTiffFile::OpenRead(bytes);
    if (!file)
        return kRasterFailed;
    int next = 1;
    for (; next == 1; next = file->NextPage()) {
        TImagePageGeometry page;
        // A page of refused size still gets an entry, reset to the defaults, so that positions in
        // the vector keep matching page numbers.
        if (!file->PageGeometry(page.width, page.height, page.dpiX, page.dpiY))
            page = TImagePageGeometry{};
        pages.push_back(page);
    }
    // Entries gathered before the damage are dropped, so a failed call returns an empty vector.
    if (next < 0) {
        pages.clear();
        return kRasterFailed;
    }
    return kRasterOk;
}

// Rewrites the whole file in memory with the page added. The path is written only after Finish has
// accepted the result, so earlier failures leave the file as it was. A BMP save code is refused
// before the file is read.
RasterStatus AppendImagePage(const std::filesystem::path& path, const RasterImage& page, int saveCode) {
    const int compression = CompressionOfSaveCode(saveCode);
    if (compression == 0)
        return kRasterUnsupported;
    std::vector<std::uint8_t> bytes;
    if (!ReadImageFile(path, bytes))
        return kRasterFailed;
    std::unique_ptr<CTiffFile> file = CTiffFile::OpenAppend(std::move(bytes));
    if (!file)
        return kRasterFailed;
    const RasterStatus written = file->WritePage(page, compression);
    if (written != kRasterOk)
        return written;
    std::vector<std::uint8_t> result;
    if (!file->Finish(result) || !WriteFileAtomically(path, result))
        return kRasterFailed;
    return kRasterOk;
}

// Collects borrowed pointers; the list keeps ownership and must stay unchanged during the call.
RasterStatus SaveImagePages(const std::filesystem::path& path, const RasterImageList& list, int saveCode) {
    std::vector<const RasterImage*> pages;
    for (const auto& item : list.m_items)
        pages.push_back(item.get());
    return SavePages(path, pages, saveCode);
}

RasterStatus SaveImageArray(const std::filesystem::path& path, std::span<const RasterImage* const> images,
                            int saveCode) {
    // Null entries are refused up front because SavePages dereferences the pointers without
    // checking them.
    if (path.empty() || images.empty() || std::find(images.begin(), images.end(), nullptr) != images.end())
        return kRasterUnsupported;
    return SavePages(path, images, saveCode);
}

RasterStatus SaveImagePage(const std::filesystem::path& path, const RasterImage& image, int saveCode) {
    const RasterImage* pages[] = {&image};
    // Only two outcomes exist: kSaveTiffNoneAlt gives an uncompressed TIFF, and any other code,
    // the BMP one included, gives Group 4.
    return SavePages(path, pages, saveCode == kSaveTiffNoneAlt ? kSaveTiffNone : kSaveTiffGroup4);
}

}  // namespace corv
