#pragma once
// Uncompressed Windows BMP files as page images: one image a file. Loading makes the pixel sense the library's
// (a set bit and gray 0 are black); saving writes the first image of a list through a temporary file.

#include "imaging/RasterImageList.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace corv {

// Format codes: an uncompressed BMP file (also the save code for BMP output), and a compressed one.
constexpr int kFormatBmp = 1024;
constexpr int kFormatBmpCompressed = 1025;

// A list holding the file's one image; null on failure. `format` (may be null) is set to 1024 or 1025 once the
// file has been read and starts like a BMP file.
std::unique_ptr<RasterImageList> LoadBmpList(const std::filesystem::path& path, int* format);
// As LoadBmpList, the image binarised with its automatic threshold; null also for a type other than bilevel
// or 8-bit gray.
std::unique_ptr<RasterImageList> LoadBmpListBilevel(const std::filesystem::path& path, int* format);
// The same from the bytes of a file.
std::unique_ptr<RasterImageList> ReadBmpList(std::span<const std::uint8_t> bytes, int* format, bool bilevel);

// Writes the first image of the list; 0, or -2 on any failure. The target is replaced only when the whole
// file has been written.
RasterStatus SaveBmp(const std::filesystem::path& path, const RasterImageList& list);
// The bytes of a BMP file holding `image`; false for an empty record.
bool EncodeBmp(const RasterImage& image, std::vector<std::uint8_t>& bytes);

}  // namespace corv
