#pragma once
// The raster image record: one page image in memory. Its block holds a 40-byte device-independent bitmap
// header, the colour table and the pixel rows, bottom-up and padded to 4 bytes, exactly as a packed DIB; the
// record also keeps where the image sits in the page it was cut from. The record owns its block; whoever made
// the record owns the record. Library functions report 0 or a negative result code.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace corv {

// Result codes of the raster library. The numbers are the ones the library has always reported; callers that
// pass a code on as a number (RasterCode) keep them.
enum class RasterStatus : int {
    kRasterOk = 0,
    kRasterFailed = -1,        // out of memory or a general failure
    kRasterNotBmp = -2,        // not a usable BMP file, or a BMP file could not be written
    kRasterUnsupported = -4,   // unsupported image type or argument
    kRasterCannotCreate = -5,  // the file cannot be created
    kRasterNoSuchPage = -6,    // the file has no page of that number
};
using enum RasterStatus;

constexpr int RasterCode(RasterStatus status) {
    return static_cast<int>(status);
}
constexpr bool RasterSucceeded(RasterStatus status) {
    return status == kRasterOk;
}

// Image types. The type is not stored; it follows from the header (GetImageType).
constexpr int IMG_BILEVEL = 0;      // 1 bit per pixel, a set bit is black
constexpr int IMG_GRAY8 = 1;        // 8 bits, 0 is black
constexpr int IMG_RGB24 = 2;        // 24 bits, blue, green, red
constexpr int IMG_PALETTE8 = 3;     // 8 bits with a colour table that is not the gray ramp
constexpr int IMG_GRAY4 = 4;        // 4 bits, gray level 17 * value
constexpr int IMG_RGBA32 = 6;       // 32 bits
constexpr int IMG_GRAYALPHA16 = 7;  // 16 bits, gray then alpha
// GetImageType's answer for an empty record or a depth the library has no type for.
constexpr int IMG_UNKNOWN = RasterCode(kRasterUnsupported);

// Images are never larger than this on either side; every size read from a file is checked against it.
constexpr int kMaxImageSide = 32767;
constexpr std::size_t kBitmapHeaderSize = 40;
// The most memory the pages read from one file may take at once, whatever sizes the file declares: a whole
// 32767 x 32767 gray page would be 1 GB. A colour page of A3 at 600 dpi takes about 210 MB.
constexpr std::uint64_t kPageMemoryBudget = std::uint64_t{512} << 20;

// The 40-byte header at the start of the block, as our own plain record; the block stores it little-endian.
struct CBitmapInfoHeader {
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;  // positive: rows are stored bottom-up
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;  // the library keeps dpi * 39 here
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

// Reads and writes the header's 40 bytes in file order (little-endian).
CBitmapInfoHeader DecodeBitmapHeader(std::span<const std::uint8_t, kBitmapHeaderSize> bytes);
void EncodeBitmapHeader(const CBitmapInfoHeader& header, std::span<std::uint8_t, kBitmapHeaderSize> bytes);

struct RasterImage {
    // Header, colour table (4 bytes an entry: blue, green, red, 0) and rows; empty in an empty record.
    std::vector<std::uint8_t> m_block;
    std::size_t m_bitsOffset = 0;  // start of the pixel rows in the block: 40 + 4 * colour-table entries
    std::int32_t m_stride = 0;     // bytes per row, a multiple of 4
    std::int32_t m_tag = 0;        // the caller's value; carried by copy, crop and rotation, never interpreted
    // Placement: image point = R(angle) * page point + (xOffset, yOffset), with
    // R(t) = [[cos t, sin t], [-sin t, cos t]], angle in radians, y downwards.
    double m_xOffset = 0;
    double m_yOffset = 0;
    double m_angle = 0;
};

// Creates the block for a type: header, the type's colour table and zeroed rows. 0, -1 when memory
// runs out, -4 for an unknown type or a side outside 0..kMaxImageSide. The record's old block is replaced.
RasterStatus CreateImage(RasterImage& image, int height, int width, int type);
// A new white bilevel image; null on failure.
std::unique_ptr<RasterImage> NewBilevelImage(int height, int width);
// Size, type, rows, colour table, placement and tag of `source`; the resolution rounded down to a multiple of
// 39. The result of CreateImage; -4 for an empty source.
RasterStatus CopyImage(RasterImage& destination, const RasterImage& source);
// The bytes the rows of an image of this size and type take (rows padded to 4 bytes); 0 for an unknown type.
std::uint64_t ImageRowBytes(int height, int width, int type);
// Frees the block; the record stays, empty.
void ReleaseImageData(RasterImage& image);
bool HasImageData(const RasterImage& image);

// Queries. Type, depth, width and height of an empty record are -4, 0, 0 and 0; the others need a block.
int GetImageType(const RasterImage& image);  // -4 for a depth the library has no type for, or no block
int GetBitsPerPixel(const RasterImage& image);
int GetImageWidth(const RasterImage& image);
int GetImageHeight(const RasterImage& image);
int GetImageSize(const RasterImage& image, int& width, int& height);  // returns the height
int GetImageStride(const RasterImage& image);
std::ptrdiff_t GetRowStep(const RasterImage& image);  // -stride: from one row to the row below it
// Row `row` counted from the top (0 <= row < height).
std::uint8_t* GetImageRow(RasterImage& image, int row);
const std::uint8_t* GetImageRow(const RasterImage& image, int row);
std::uint8_t* GetImageBits(RasterImage& image);
const std::uint8_t* GetImageBits(const RasterImage& image);
CBitmapInfoHeader GetImageHeader(const RasterImage& image);
// The colour table, 4 bytes an entry (blue, green, red, 0).
std::span<std::uint8_t> GetColorTable(RasterImage& image);
std::span<const std::uint8_t> GetColorTable(const RasterImage& image);

// Resolution in dots per inch, kept as dpi * 39 in the pixels-per-metre fields (the default 7800 reads 200).
int GetDpiX(const RasterImage& image);
int GetDpiY(const RasterImage& image);
void SetDpiX(RasterImage& image, int dpi);
void SetDpiY(RasterImage& image, int dpi);
// Store a pixels-per-metre value unchanged.
void SetPelsPerMeterX(RasterImage& image, std::int32_t pelsPerMeter);
void SetPelsPerMeterY(RasterImage& image, std::int32_t pelsPerMeter);

// Copies the two resolution fields unchanged.
void CopyResolution(RasterImage& destination, const RasterImage& source);

// Gives `image` the placement of `source` followed by the move (a, b, theta) that maps source pixel coordinates
// to image pixel coordinates (theta in radians), and the source's tag.
void ComposePlacement(RasterImage& image, const RasterImage& source, double a, double b, double theta);

// A new image from a DIB's header, colour table (may be empty) and bottom-up rows. 1 bit -> type 0, 4 -> 4,
// 8 -> gray, 16 -> 7, 24 -> 2, 32 -> 6; the resolution fields are copied. With a colour table of at least two
// entries the pixel sense is made the library's: a 1-bit image whose entry 0 is darker than entry 1 has its bits
// inverted (so that black is a set bit), an 8-bit image whose entry 0 is not darker has its values inverted (so
// that 0 is black). The image gets the library's own colour table. Null for another depth, a compressed or
// top-down header, a side outside 1..kMaxImageSide, rows shorter than the header says, or no memory.
std::unique_ptr<RasterImage> CreateImageFromDib(const CBitmapInfoHeader& header,
                                                std::span<const std::uint8_t> colorTable,
                                                std::span<const std::uint8_t> rows);

// A new image from a packed DIB as the clipboard and scanners hand it over: header, colour table (biClrUsed
// entries, or 2, 16 or 256 for 1, 4 and 8 bits when that is 0), bottom-up rows. 1 bit -> type 0 (inverted when
// entry 0 is darker than entry 1, so that black is a set bit), 4 -> 4, 8 -> 8-bit with the gray ramp, 24 -> 2,
// 32 -> 6; pixels per metre become dpi (rounded). Null for other depths, compression, a top-down or oversized
// image, a table or rows that do not fit the bytes, or no memory.
std::unique_ptr<RasterImage> CreateImageFromPackedDib(std::span<const std::uint8_t> dib);

}  // namespace corv
