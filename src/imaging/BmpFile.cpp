/*
 * Turns the bytes of an uncompressed BMP file into a list with one page image, and an image back
 * into such bytes. Both loaders read the whole file into memory and pass it to ReadBmpList, which
 * decodes it, thresholds a gray page when asked, and wraps the result in a list. Saving runs the
 * other way: the file is built complete in memory and only then given to the atomic writer.
 * Nothing is kept between calls, and the format code can be set even when decoding fails.
 */
#include "imaging/BmpFile.h"

#include "imaging/RasterThreshold.h"
#include "platform/FileIo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>

namespace corv {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint16_t kBmpMagic = 0x4D42;  // "BM"
// A BMP file starts with "BM"; other files are refused before they are read whole.
constexpr std::string_view kBmpFileMagic[] = {"BM"};
constexpr double kMetresPerInch = 0.0254;
constexpr int kDefaultDpi = 200;

// There is no bounds check here, so at + 3 must lie inside the span; DecodeBmp tests the total
// size first. The bytes 3E 00 00 00 give 62.
std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void PutLe32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Files keep pixels per metre; the library keeps dots per inch.
int DpiFromPelsPerMeter(std::int32_t pelsPerMeter) {
    // Zero, negative and absurdly large values fall back to 200 dpi. A stored 7874 gives 7874 x
    // 0.0254 = 199.9996, which rounds to 200.
    if (pelsPerMeter <= 0 || pelsPerMeter > 10'000'000)
        return kDefaultDpi;
    return static_cast<int>(std::lround(pelsPerMeter * kMetresPerInch));
}

std::int32_t PelsPerMeterFromDpi(int dpi) {
    return static_cast<std::int32_t>(std::lround(dpi / kMetresPerInch));
}

// Every size is checked in 64 bits against the file before anything is copied.
std::unique_ptr<RasterImage> DecodeBmp(std::span<const std::uint8_t> bytes, int* format) {
    if (bytes.size() < kFileHeaderSize + kBitmapHeaderSize || (bytes[0] | bytes[1] << 8) != kBmpMagic)
        return nullptr;
    const std::uint64_t fileSize = bytes.size();
    const std::uint64_t declaredSize = Le32(bytes, 2);
    const std::uint64_t offBits = Le32(bytes, 10);
    const std::uint64_t infoSize = Le32(bytes, 14);
    // Bytes after the declared size are tolerated, a file shorter than it is not. An info header
    // longer than the basic one passes too, but only its basic part is decoded. These tests also
    // keep the unsigned subtractions from offBits and fileSize below from wrapping.
    if (fileSize < declaredSize || infoSize < kBitmapHeaderSize || kFileHeaderSize + infoSize > offBits ||
        offBits >= fileSize)
        return nullptr;
    const CBitmapInfoHeader header = DecodeBitmapHeader(
        std::span<const std::uint8_t, kBitmapHeaderSize>(bytes.data() + kFileHeaderSize, kBitmapHeaderSize));
    // Set before the compression test, so the caller learns that a file is compressed although it
    // gets null.
    if (format)
        *format = header.biCompression != 0 ? kFormatBmpCompressed : kFormatBmp;
    // A negative height marks a top-down BMP; such files are refused here as well.
    if (header.biCompression != 0 || header.biWidth < 1 || header.biWidth > kMaxImageSide || header.biHeight < 1 ||
        header.biHeight > kMaxImageSide)
        return nullptr;
    const std::uint64_t bits = header.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return nullptr;
    // Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 =
    // 8 words, 32 bytes.
    const std::uint64_t stride = (static_cast<std::uint64_t>(header.biWidth) * bits + 31) / 32 * 4;
    if (stride * static_cast<std::uint64_t>(header.biHeight) > fileSize - offBits)
        return nullptr;
    std::span<const std::uint8_t> table;
    if (bits <= 8) {
        const std::uint64_t maxEntries = 1u << bits;
        // A count of 0 means the full table, 16 entries for 4 bits. The entries must fit in the
        // gap between info header and pixels.
        const std::uint64_t entries = header.biClrUsed != 0 ? header.biClrUsed : maxEntries;
        const std::uint64_t tableSpace = offBits - kFileHeaderSize - infoSize;
        if (entries > maxEntries || 4 * entries > tableSpace)
            return nullptr;
        table = bytes.subspan(kFileHeaderSize + infoSize, 4 * entries);
    }
    auto image = CreateImageFromDib(header, table, bytes.subspan(offBits));
    if (image) {
        SetDpiX(*image, DpiFromPelsPerMeter(header.biXPelsPerMeter));
        SetDpiY(*image, DpiFromPelsPerMeter(header.biYPelsPerMeter));
    }
    return image;
}

}  // namespace

std::unique_ptr<RasterImageList> ReadBmpList(std::span<const std::uint8_t> bytes, int* format, bool bilevel) {
    std::unique_ptr<RasterImage> image = DecodeBmp(bytes, format);
    if (!image)
        return nullptr;
    if (bilevel) {
        const int type = GetImageType(*image);
        if (type != IMG_BILEVEL && type != IMG_GRAY8)
            return nullptr;
        // Only gray needs the threshold; a bilevel page passes unchanged.
        if (type == IMG_GRAY8 && BinarizeInPlace(*image, ComputeAutoThreshold(*image)) != kRasterOk)
            return nullptr;
    }
    std::unique_ptr<RasterImageList> list = NewImageList();
    if (!list || PutInShell(*list, *image) != kRasterOk)
        return nullptr;
    return list;
}

std::unique_ptr<RasterImageList> LoadBmpList(const std::filesystem::path& path, int* format) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, nullptr, 0x7FFFFFFF, kBmpFileMagic))
        return nullptr;
    return ReadBmpList(bytes, format, false);
}

std::unique_ptr<RasterImageList> LoadBmpListBilevel(const std::filesystem::path& path, int* format) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, nullptr, 0x7FFFFFFF, kBmpFileMagic))
        return nullptr;
    return ReadBmpList(bytes, format, true);
}

bool EncodeBmp(const RasterImage& image, std::vector<std::uint8_t>& bytes) {
    if (!HasImageData(image))
        return false;
    CBitmapInfoHeader header = GetImageHeader(image);
    const int bits = header.biBitCount;
    // Only depths up to 8 have a colour table in the file; a 16-bit image's table stays in memory.
    const std::size_t entries = bits <= 8 ? std::size_t{1} << bits : 0;
    const std::span<const std::uint8_t> table = GetColorTable(image);
    const std::size_t tableBytes = 4 * entries;
    const std::size_t pixelBytes = image.m_block.size() - image.m_bitsOffset;
    const std::size_t offBits = kFileHeaderSize + kBitmapHeaderSize + tableBytes;
    header.biSize = kBitmapHeaderSize;
    // The full table is always written, 2, 16 or 256 entries; deeper images get 0 and no table.
    header.biClrUsed = header.biClrImportant = static_cast<std::uint32_t>(entries);
    header.biSizeImage = static_cast<std::uint32_t>(pixelBytes);
    header.biXPelsPerMeter = PelsPerMeterFromDpi(GetDpiX(image));
    header.biYPelsPerMeter = PelsPerMeterFromDpi(GetDpiY(image));
    try {
        // The zero fill matters: the reserved header bytes are never written, and table entries
        // the image lacks stay zero.
        bytes.assign(offBits + pixelBytes, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::uint8_t* p = bytes.data();
    p[0] = 'B';
    p[1] = 'M';
    PutLe32(p + 2, static_cast<std::uint32_t>(bytes.size()));
    PutLe32(p + 10, static_cast<std::uint32_t>(offBits));
    EncodeBitmapHeader(header, std::span<std::uint8_t, kBitmapHeaderSize>(p + kFileHeaderSize, kBitmapHeaderSize));
    std::memcpy(p + kFileHeaderSize + kBitmapHeaderSize, table.data(), std::min(tableBytes, table.size()));
    std::memcpy(p + offBits, GetImageBits(image), pixelBytes);
    return true;
}

RasterStatus SaveBmp(const std::filesystem::path& path, const RasterImageList& list) {
    if (GetImageCount(list) == 0)
        return kRasterNotBmp;
    std::vector<std::uint8_t> bytes;
    // Encoding comes first, so a failure there leaves the target file untouched.
    if (!EncodeBmp(GetListImage(list, 0), bytes) || !WriteFileAtomically(path, bytes))
        return kRasterNotBmp;
    return kRasterOk;
}

}  // namespace corv
