#pragma once
// Loading and saving page images: any BMP or TIFF file opens as a list of pages, and pages are saved as one
// multi-page TIFF (no compression, CCITT Group 4, LZW or PackBits) or as a BMP file. Saving writes the whole
// file in memory first and replaces the target only when it is complete.

#include "imaging/RasterImageList.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace corv {

class IThresholdAsker;

// Save codes: TIFF with Compression 1, 4, 5 or 32773 (each with its alternative code), or BMP.
constexpr int kSaveTiffNone = 1;
constexpr int kSaveTiffNoneAlt = 40;
constexpr int kSaveTiffGroup4 = 4;
constexpr int kSaveTiffGroup4Alt = 262184;
constexpr int kSaveTiffLzw = 5;
constexpr int kSaveTiffLzwAlt = 524328;
constexpr int kSaveTiffPackBits = 32773;
constexpr int kSaveTiffPackBitsAlt = 65576;
constexpr int kSaveBmp = 1024;

// Every page of a BMP or TIFF file; colour pages become 8-bit gray. `format` (may be null) gets the BMP format
// code or the first TIFF page's Compression value. Null when the file cannot be read or a page is refused.
std::unique_ptr<RasterImageList> LoadImagePages(const std::filesystem::path& path, int* format);
// Every page of a TIFF file, binarised: gray and colour pages with their automatic threshold, which `asker`
// (may be null) may change. Null on any failure.
std::unique_ptr<RasterImageList> LoadTiffPagesBilevel(const std::filesystem::path& path, IThresholdAsker* asker);
// BMP first, then TIFF, every page binarised.
std::unique_ptr<RasterImageList> LoadImagePagesBilevel(const std::filesystem::path& path, IThresholdAsker* asker,
                                                       int* format);
// The same from the bytes of a file. The pages read may take at most `budget` bytes together; a file whose
// pages would take more is refused when the page past the budget is reached, before that page is allocated.
std::unique_ptr<RasterImageList> ReadImagePages(std::span<const std::uint8_t> bytes, int* format, bool bilevel,
                                                IThresholdAsker* asker, std::uint64_t budget = kPageMemoryBudget);

// One page (from 0) of a BMP or TIFF file, binarised as LoadImagePagesBilevel does; the other pages of the file
// are not decoded. 0; -6 when the file has no such page; -1 when the file or the page cannot be read.
// Page `pageIndex` (from 0) of the bytes of a BMP or TIFF file, colour pages as 8-bit gray; no other page is
// decoded. `pageCount` gets the file's number of pages (0 when the bytes are no image file the library reads).
// 0; -6 when the file has no such page; -1 when the file or the page cannot be read.
RasterStatus ReadImagePage(std::span<const std::uint8_t> bytes, int pageIndex, RasterImage& page, int& pageCount,
                           int* format = nullptr);
RasterStatus LoadImagePageBilevel(const std::filesystem::path& path, int pageIndex, IThresholdAsker* asker,
                                  RasterImage& page, int* format);
// The number of pages of a BMP or TIFF file, without decoding them. 0, or -1 when the file cannot be read;
// `format` as for LoadImagePages (1025 tells a compressed BMP).
RasterStatus CountImagePages(const std::filesystem::path& path, int& count, int* format);
// The size and resolution of one page, as the page would load, read from the file's headers.
struct TImagePageGeometry {
    int width = 0;  // 0: the page's headers give no size a load would take
    int height = 0;
    int dpiX = 0;
    int dpiY = 0;
};
// The geometry of every page of a TIFF file from its page headers, without decoding any page. -1 when the file
// is no TIFF file or a page header cannot be read; a BMP file is no TIFF file here.
RasterStatus ReadTiffPageGeometry(const std::filesystem::path& path, std::vector<TImagePageGeometry>& pages);
// Adds a bilevel or gray page after the pages of an existing TIFF file, which are kept byte for byte. 0; -4 for
// a BMP or unknown save code or a page type TIFF cannot hold; -1 when the file is not a readable TIFF file or
// cannot be replaced.
RasterStatus AppendImagePage(const std::filesystem::path& path, const RasterImage& page, int saveCode);

// Saves the pages as one file. 0; -2 when BMP output fails; -4 for an unknown save code, no pages, or a page
// that cannot be written in TIFF (only bilevel and 8-bit gray pages can), in which case nothing is written;
// -5 when the file cannot be created (-1 for the Group 4 codes), -1 when libtiff fails.
RasterStatus SaveImagePages(const std::filesystem::path& path, const RasterImageList& list, int saveCode);
RasterStatus SaveImageArray(const std::filesystem::path& path, std::span<const RasterImage* const> images,
                            int saveCode);
// One image as a one-page TIFF: code 40 uncompressed, any other code Group 4. 0, -4 for an image that is not
// bilevel or 8-bit gray, -5 when the file cannot be created, -1 when libtiff fails.
RasterStatus SaveImagePage(const std::filesystem::path& path, const RasterImage& image, int saveCode);

}  // namespace corv
