/*
 * Builds, reads and converts page images held in one byte block: a 40-byte header, the colour
 * table, then the rows from the bottom up. CreateImage lays out the block and sets the offset and
 * stride that the row and table accessors rely on, so it has to run before pixels are touched.
 * Width, height, depth and resolution live in the header bytes and are decoded on demand; the type
 * follows from the depth and, for 8 bits, the colour table. The two DIB importers check the
 * foreign header, create a matching image, copy the rows and then adjust the pixel sense.
 */
#include "imaging/RasterImage.h"

#include "imaging/RasterThreshold.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <new>

namespace corv {
namespace {

constexpr std::int32_t kDefaultPelsPerMeter = 7800;  // 200 dpi in the library's dpi * 39 convention
constexpr int kPelsPerDpi = 39;

// Assembled with shifts, so the result depends neither on the machine's byte order nor on p being
// aligned. The bytes 78 1E 00 00 give 0x1E78, which is 7800.
std::uint32_t ReadLe32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t ReadLe16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
void WriteLe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}
void WriteLe16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Colour-table entries a new image of the type gets; -1 for a type the library does not have.
int ColorEntriesOfType(int type) {
    switch (type) {
        case IMG_BILEVEL:
            return 2;
        case IMG_RGB24:
        case IMG_RGBA32:
            return 0;
        case IMG_GRAY4:
            return 16;
        case IMG_GRAY8:
        case IMG_PALETTE8:
        // Gray-alpha images carry the 256-entry ramp as well, so their rows start at 40 + 1024 =
        // 1064.
        case IMG_GRAYALPHA16:
            return 256;
        default:
            return -1;
    }
}

// Answers 32 for a number it does not know, so callers must reject unknown types through
// ColorEntriesOfType first, as ImageRowBytes and CreateImage do.
int BitsOfType(int type) {
    switch (type) {
        case IMG_BILEVEL:
            return 1;
        case IMG_GRAY4:
            return 4;
        case IMG_GRAY8:
        case IMG_PALETTE8:
            return 8;
        case IMG_GRAYALPHA16:
            return 16;
        case IMG_RGB24:
            return 24;
        default:
            return 32;
    }
}

void SetEntry(std::uint8_t* table, int index, int level) {
    std::uint8_t* entry = table + 4 * index;
    entry[0] = entry[1] = entry[2] = static_cast<std::uint8_t>(level);
    entry[3] = 0;
}

void FillColorTable(std::uint8_t* table, int type) {
    switch (type) {
        case IMG_BILEVEL:
            // Entry 0 is white and entry 1 black. Together with the zeroed rows from CreateImage
            // this makes a new bilevel image white.
            SetEntry(table, 0, 255);
            SetEntry(table, 1, 0);
            break;
        case IMG_GRAY4:
            // The step of 17 spreads 16 levels over the full byte range: 0 gives 0 and 15 gives
            // 255.
            for (int i = 0; i < 16; ++i)
                SetEntry(table, i, 17 * i);
            break;
        case IMG_GRAY8:
        case IMG_PALETTE8:
        case IMG_GRAYALPHA16:
            for (int i = 0; i < 256; ++i)
                SetEntry(table, i, i);
            break;
        default:
            break;
    }
}

// Needs a block of at least 40 bytes; callers that may meet an empty record test HasImageData
// before coming here.
CBitmapInfoHeader HeaderOf(const RasterImage& image) {
    return DecodeBitmapHeader(
        std::span<const std::uint8_t, kBitmapHeaderSize>(image.m_block.data(), kBitmapHeaderSize));
}

void StoreHeader(RasterImage& image, const CBitmapInfoHeader& header) {
    EncodeBitmapHeader(header, std::span<std::uint8_t, kBitmapHeaderSize>(image.m_block.data(), kBitmapHeaderSize));
}

// Unweighted sum of blue, green and red, 0 to 765. It serves only to tell which of two entries is
// darker.
int Brightness(std::span<const std::uint8_t> table, int entry) {
    return table[4 * entry] + table[4 * entry + 1] + table[4 * entry + 2];
}

}  // namespace

CBitmapInfoHeader DecodeBitmapHeader(std::span<const std::uint8_t, kBitmapHeaderSize> bytes) {
    const std::uint8_t* p = bytes.data();
    CBitmapInfoHeader h;
    h.biSize = ReadLe32(p);
    // The signed fields go through a cast, so a negative height, the mark of a top-down DIB, comes
    // out negative and the importers can refuse it.
    h.biWidth = static_cast<std::int32_t>(ReadLe32(p + 4));
    h.biHeight = static_cast<std::int32_t>(ReadLe32(p + 8));
    h.biPlanes = ReadLe16(p + 12);
    h.biBitCount = ReadLe16(p + 14);
    h.biCompression = ReadLe32(p + 16);
    h.biSizeImage = ReadLe32(p + 20);
    h.biXPelsPerMeter = static_cast<std::int32_t>(ReadLe32(p + 24));
    h.biYPelsPerMeter = static_cast<std::int32_t>(ReadLe32(p + 28));
    h.biClrUsed = ReadLe32(p + 32);
    h.biClrImportant = ReadLe32(p + 36);
    return h;
}

void EncodeBitmapHeader(const CBitmapInfoHeader& h, std::span<std::uint8_t, kBitmapHeaderSize> bytes) {
    std::uint8_t* p = bytes.data();
    WriteLe32(p, h.biSize);
    WriteLe32(p + 4, static_cast<std::uint32_t>(h.biWidth));
    WriteLe32(p + 8, static_cast<std::uint32_t>(h.biHeight));
    WriteLe16(p + 12, h.biPlanes);
    WriteLe16(p + 14, h.biBitCount);
    WriteLe32(p + 16, h.biCompression);
    WriteLe32(p + 20, h.biSizeImage);
    WriteLe32(p + 24, static_cast<std::uint32_t>(h.biXPelsPerMeter));
    WriteLe32(p + 28, static_cast<std::uint32_t>(h.biYPelsPerMeter));
    WriteLe32(p + 32, h.biClrUsed);
    WriteLe32(p + 36, h.biClrImportant);
}

// Takes the sides without the kMaxImageSide limit, so a caller can size up a declared image before
// creating it. The product fits 64 bits even for the largest int sides.
std::uint64_t ImageRowBytes(int height, int width, int type) {
    if (ColorEntriesOfType(type) < 0 || width < 0 || height < 0)
        return 0;
    // Rounds the row's bits up to whole 32-bit words: 10 bilevel pixels give (10 + 31) / 32 * 4 =
    // 4 bytes, and 5 pixels of 24 bits give 151 / 32 * 4 = 16.
    const auto stride =
        (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(BitsOfType(type)) + 31) / 32 * 4;
    return stride * static_cast<std::uint64_t>(height);
}

RasterStatus CreateImage(RasterImage& image, int height, int width, int type) {
    const int entries = ColorEntriesOfType(type);
    // A side of 0 is accepted and gives a block with header and colour table but no rows.
    if (entries < 0 || width < 0 || height < 0 || width > kMaxImageSide || height > kMaxImageSide)
        return kRasterUnsupported;
    const int bits = BitsOfType(type);
    // At most 32767 * 32 + 31 bits a row and 32767 rows: no overflow in 64 bits.
    const std::int64_t stride = (static_cast<std::int64_t>(width) * bits + 31) / 32 * 4;
    const std::size_t tableBytes = 4 * static_cast<std::size_t>(entries);
    const std::size_t rowBytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    // The new block is built aside and moved in once it exists, so when memory runs out the record
    // keeps its old image.
    std::vector<std::uint8_t> block;
    try {
        block.assign(kBitmapHeaderSize + tableBytes + rowBytes, 0);
    } catch (const std::bad_alloc&) {
        return kRasterFailed;
    }
    image.m_block = std::move(block);
    CBitmapInfoHeader header;
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = static_cast<std::uint16_t>(bits);
    // Fits 32 bits: the largest image, 32767 x 32767 at 32 bits, takes 4294705156 bytes.
    header.biSizeImage = static_cast<std::uint32_t>(rowBytes);
    header.biXPelsPerMeter = kDefaultPelsPerMeter;
    header.biYPelsPerMeter = kDefaultPelsPerMeter;
    header.biClrUsed = static_cast<std::uint32_t>(entries);
    header.biClrImportant = static_cast<std::uint32_t>(entries);
    StoreHeader(image, header);
    FillColorTable(image.m_block.data() + kBitmapHeaderSize, type);
    // 48 for bilevel, 104 for 4-bit gray, 1064 for 8 and 16 bits, 40 for the types without a
    // table.
    image.m_bitsOffset = kBitmapHeaderSize + tableBytes;
    image.m_stride = static_cast<std::int32_t>(stride);
    // Tag and placement start afresh when a record is reused; callers that want to keep them must
    // set them after this call.
    image.m_tag = 0;
    image.m_xOffset = image.m_yOffset = image.m_angle = 0;
    return kRasterOk;
}

std::unique_ptr<RasterImage> NewBilevelImage(int height, int width) {
    auto image = std::make_unique<RasterImage>();
    if (CreateImage(*image, height, width, IMG_BILEVEL) != kRasterOk)
        return nullptr;
    return image;
}

RasterStatus CopyImage(RasterImage& destination, const RasterImage& source) {
    if (!HasImageData(source))
        return kRasterUnsupported;
    // Without this test CreateImage would replace the very block the rows are to be read from.
    if (&destination == &source)
        return kRasterOk;
    const RasterStatus result =
        CreateImage(destination, GetImageHeight(source), GetImageWidth(source), GetImageType(source));
    if (result != kRasterOk)
        return result;
    // CreateImage has filled in the default table. Copying the source's over it is what keeps a
    // palette image a palette image.
    const std::span<const std::uint8_t> from = GetColorTable(source);
    const std::span<std::uint8_t> to = GetColorTable(destination);
    std::memcpy(to.data(), from.data(), std::min(from.size(), to.size()));
    // Both images have the same size and type, hence the same stride, so one length serves for
    // both.
    const std::size_t rowBytes = destination.m_block.size() - destination.m_bitsOffset;
    std::memcpy(GetImageBits(destination), GetImageBits(source), rowBytes);
    const CBitmapInfoHeader sourceHeader = HeaderOf(source);
    // Integer division drops the remainder: 7874 / 39 = 201, stored as 201 * 39 = 7839. The dpi
    // that GetDpiX reports stays the same.
    SetPelsPerMeterX(destination, sourceHeader.biXPelsPerMeter / kPelsPerDpi * kPelsPerDpi);
    SetPelsPerMeterY(destination, sourceHeader.biYPelsPerMeter / kPelsPerDpi * kPelsPerDpi);
    // Must come after CreateImage, which resets these four fields.
    destination.m_tag = source.m_tag;
    destination.m_xOffset = source.m_xOffset;
    destination.m_yOffset = source.m_yOffset;
    destination.m_angle = source.m_angle;
    return kRasterOk;
}

void ReleaseImageData(RasterImage& image) {
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the
    // capacity. Tag and placement are left as they were.
    std::vector<std::uint8_t>().swap(image.m_block);
    image.m_bitsOffset = 0;
    image.m_stride = 0;
}

bool HasImageData(const RasterImage& image) {
    return image.m_block.size() >= kBitmapHeaderSize;
}

int GetImageType(const RasterImage& image) {
    if (!HasImageData(image))
        return IMG_UNKNOWN;
    switch (GetBitsPerPixel(image)) {
        case 1:
            return IMG_BILEVEL;
        case 4:
            return IMG_GRAY4;
        case 8: {
            // Gray and palette images share the depth of 8, so the table decides: it must hold the
            // exact ramp, entry i being (i, i, i). The fourth byte is not looked at. The scan can
            // cover 256 entries, so fetch the type once, outside pixel loops.
            const std::span<const std::uint8_t> table = GetColorTable(image);
            if (table.size() < 4 * 256)
                return IMG_PALETTE8;
            for (int i = 0; i < 256; ++i)
                if (table[4 * i] != i || table[4 * i + 1] != i || table[4 * i + 2] != i)
                    return IMG_PALETTE8;
            return IMG_GRAY8;
        }
        case 16:
            return IMG_GRAYALPHA16;
        case 24:
            return IMG_RGB24;
        case 32:
            return IMG_RGBA32;
        default:
            return IMG_UNKNOWN;
    }
}

// Single fields are read directly: these run inside pixel loops.
int GetBitsPerPixel(const RasterImage& image) {
    // Offset 14 is biBitCount in the layout of DecodeBitmapHeader; width and height below sit at 4
    // and 8.
    return HasImageData(image) ? ReadLe16(image.m_block.data() + 14) : 0;
}
int GetImageWidth(const RasterImage& image) {
    return HasImageData(image) ? static_cast<std::int32_t>(ReadLe32(image.m_block.data() + 4)) : 0;
}
int GetImageHeight(const RasterImage& image) {
    return HasImageData(image) ? static_cast<std::int32_t>(ReadLe32(image.m_block.data() + 8)) : 0;
}

int GetImageSize(const RasterImage& image, int& width, int& height) {
    width = GetImageWidth(image);
    height = GetImageHeight(image);
    return height;
}

int GetImageStride(const RasterImage& image) {
    return image.m_stride;
}
std::ptrdiff_t GetRowStep(const RasterImage& image) {
    // Negative because rows are stored bottom-up: adding the step to the top row's address leads
    // to the row below it.
    return -static_cast<std::ptrdiff_t>(image.m_stride);
}

std::uint8_t* GetImageRow(RasterImage& image, int row) {
    // Shares the const version's arithmetic. Casting const away is valid because the image came in
    // as non-const.
    return const_cast<std::uint8_t*>(GetImageRow(static_cast<const RasterImage&>(image), row));
}

const std::uint8_t* GetImageRow(const RasterImage& image, int row) {
    const int height = GetImageHeight(image);
    assert(row >= 0 && row < height && "image row out of range");
    // In an image of height 3, row 0 lies 2 strides into the rows and row 2 lies at their start.
    // The assert above disappears in builds with NDEBUG, so callers must keep the row in range
    // themselves.
    return GetImageBits(image) + static_cast<std::size_t>(height - 1 - row) * static_cast<std::size_t>(image.m_stride);
}

std::uint8_t* GetImageBits(RasterImage& image) {
    return image.m_block.data() + image.m_bitsOffset;
}
const std::uint8_t* GetImageBits(const RasterImage& image) {
    return image.m_block.data() + image.m_bitsOffset;
}
CBitmapInfoHeader GetImageHeader(const RasterImage& image) {
    return HeaderOf(image);
}

std::span<std::uint8_t> GetColorTable(RasterImage& image) {
    if (!HasImageData(image))
        return {};
    // The table fills the gap between header and rows, so its length follows from the offset: 48 -
    // 40 = 8 bytes, two entries, for bilevel. It is empty for 24 and 32 bits.
    return {image.m_block.data() + kBitmapHeaderSize, image.m_bitsOffset - kBitmapHeaderSize};
}

std::span<const std::uint8_t> GetColorTable(const RasterImage& image) {
    if (!HasImageData(image))
        return {};
    return {image.m_block.data() + kBitmapHeaderSize, image.m_bitsOffset - kBitmapHeaderSize};
}

int GetDpiX(const RasterImage& image) {
    // Rounds toward zero, so a field holding 7874 reads as 201. The record must have a block.
    return HeaderOf(image).biXPelsPerMeter / kPelsPerDpi;
}
int GetDpiY(const RasterImage& image) {
    return HeaderOf(image).biYPelsPerMeter / kPelsPerDpi;
}
void SetDpiX(RasterImage& image, int dpi) {
    SetPelsPerMeterX(image, dpi * kPelsPerDpi);
}
void SetDpiY(RasterImage& image, int dpi) {
    SetPelsPerMeterY(image, dpi * kPelsPerDpi);
}

void SetPelsPerMeterX(RasterImage& image, std::int32_t pelsPerMeter) {
    // Decodes the whole header, changes one field and writes it all back, so the other fields keep
    // their values. The record must have a block.
    CBitmapInfoHeader header = HeaderOf(image);
    header.biXPelsPerMeter = pelsPerMeter;
    StoreHeader(image, header);
}

void SetPelsPerMeterY(RasterImage& image, std::int32_t pelsPerMeter) {
    CBitmapInfoHeader header = HeaderOf(image);
    header.biYPelsPerMeter = pelsPerMeter;
    StoreHeader(image, header);
}

void CopyResolution(RasterImage& destination, const RasterImage& source) {
    // Both records need a block. Unlike CopyImage this keeps values that are not multiples of 39.
    const CBitmapInfoHeader header = HeaderOf(source);
    SetPelsPerMeterX(destination, header.biXPelsPerMeter);
    SetPelsPerMeterY(destination, header.biYPelsPerMeter);
}

void ComposePlacement(RasterImage& image, const RasterImage& source, double a, double b, double theta) {
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // Both offsets are read before either is written, so image and source may be the same record.
    const double x = source.m_xOffset;
    const double y = source.m_yOffset;
    // The old offset is turned by R(theta) and then moved by (a, b), while the angles simply add
    // up. With theta a quarter turn, offset (10, 20) and move (0, 100), the result is (20, 90).
    // The angle is not folded back into one turn.
    image.m_xOffset = c * x + s * y + a;
    image.m_yOffset = c * y - s * x + b;
    image.m_angle = source.m_angle + theta;
    image.m_tag = source.m_tag;
}

std::unique_ptr<RasterImage> CreateImageFromDib(const CBitmapInfoHeader& header,
                                                std::span<const std::uint8_t> colorTable,
                                                std::span<const std::uint8_t> rows) {
    int type;
    switch (header.biBitCount) {
        case 1:
            type = IMG_BILEVEL;
            break;
        case 4:
            type = IMG_GRAY4;
            break;
        case 8:
            // The image gets the gray ramp whatever the caller's table holds; that table only
            // decides below whether the values are inverted.
            type = IMG_GRAY8;
            break;
        case 16:
            type = IMG_GRAYALPHA16;
            break;
        case 24:
            type = IMG_RGB24;
            break;
        case 32:
            type = IMG_RGBA32;
            break;
        default:
            return nullptr;
    }
    // Asking for a height of at least 1 also turns away top-down DIBs, whose height is negative.
    if (header.biCompression != 0 || header.biWidth < 1 || header.biWidth > kMaxImageSide || header.biHeight < 1 ||
        header.biHeight > kMaxImageSide)
        return nullptr;
    auto image = std::make_unique<RasterImage>();
    if (CreateImage(*image, header.biHeight, header.biWidth, type) != kRasterOk)
        return nullptr;
    // The length comes from the image just made. Shorter input is refused before the copy, and
    // surplus bytes are ignored.
    const std::size_t rowBytes = image->m_block.size() - image->m_bitsOffset;
    if (rows.size() < rowBytes)
        return nullptr;
    std::memcpy(GetImageBits(*image), rows.data(), rowBytes);
    SetPelsPerMeterX(*image, header.biXPelsPerMeter);
    SetPelsPerMeterY(*image, header.biYPelsPerMeter);
    // Eight bytes are two entries, the least that can be compared. With a shorter table the pixels
    // stay as they came.
    if (colorTable.size() >= 8) {
        // Entries black, white make this true: a 1-bit image is then inverted and an 8-bit one
        // kept. Two equally bright entries make it false, which inverts the 8-bit image and keeps
        // the 1-bit one.
        const bool firstDarker = Brightness(colorTable, 0) < Brightness(colorTable, 1);
        if ((type == IMG_BILEVEL && firstDarker) || (type == IMG_GRAY8 && !firstDarker))
            Invert(*image);
    }
    return image;
}

std::unique_ptr<RasterImage> CreateImageFromPackedDib(std::span<const std::uint8_t> dib) {
    if (dib.size() < kBitmapHeaderSize)
        return nullptr;
    const CBitmapInfoHeader header =
        DecodeBitmapHeader(std::span<const std::uint8_t, kBitmapHeaderSize>(dib.data(), kBitmapHeaderSize));
    const int bits = header.biBitCount;
    // Unlike CreateImageFromDib this refuses 16 bits. A header longer than 40 bytes is accepted,
    // and the table is then looked for at biSize.
    if ((bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) || header.biCompression != 0 ||
        header.biSize < kBitmapHeaderSize || header.biSize > dib.size() || header.biWidth < 1 ||
        header.biWidth > kMaxImageSide || header.biHeight < 1 || header.biHeight > kMaxImageSide)
        return nullptr;
    const std::uint64_t maxEntries = bits <= 8 ? std::uint64_t{1} << bits : 0;
    // A biClrUsed of 0 means a full table, 256 entries for 8 bits. For 24 and 32 bits the field is
    // ignored and no table is expected.
    const std::uint64_t entries = bits <= 8 && header.biClrUsed != 0 ? header.biClrUsed : maxEntries;
    // Computed in 64 bits, so a huge biClrUsed cannot wrap round to a small offset.
    const std::uint64_t rowsAt = header.biSize + 4 * entries;
    const std::uint64_t stride =
        (static_cast<std::uint64_t>(header.biWidth) * static_cast<std::uint64_t>(bits) + 31) / 32 * 4;
    // The order matters: rowsAt is known to lie within the bytes before it is subtracted from
    // their size, which would otherwise wrap.
    if (entries > maxEntries || rowsAt > dib.size() ||
        stride * static_cast<std::uint64_t>(header.biHeight) > dib.size() - rowsAt)
        return nullptr;
    // For 8 bits CreateImage writes the gray ramp under IMG_PALETTE8 too, so GetImageType answers
    // IMG_GRAY8 for the result.
    const int type = bits == 1    ? IMG_BILEVEL
                     : bits == 4  ? IMG_GRAY4
                     : bits == 8  ? IMG_PALETTE8
                     : bits == 24 ? IMG_RGB24
                                  : IMG_RGBA32;
    auto image = std::make_unique<RasterImage>();
    if (CreateImage(*image, header.biHeight, header.biWidth, type) != kRasterOk)
        return nullptr;
    // CreateImage uses the same stride formula, so this length equals the one checked above.
    std::memcpy(GetImageBits(*image), dib.data() + rowsAt, image->m_block.size() - image->m_bitsOffset);
    const std::span<const std::uint8_t> table = dib.subspan(header.biSize, 4 * entries);
    // Only 1-bit images have their sense adjusted here; 8-bit values are kept whatever the table
    // says. A table of a single entry leaves the bits alone.
    if (bits == 1 && table.size() >= 8 && Brightness(table, 0) < Brightness(table, 1))
        Invert(*image);
    const auto dpi = [](std::int32_t pelsPerMeter) {
        // 39.37 inches make a metre, so 11811 gives 299.999 and rounds to 300, which SetDpiX
        // stores as 11700. Negative values become 0, and the upper bound keeps dpi * 39 well
        // inside 32 bits.
        return static_cast<int>(std::lround(std::clamp(pelsPerMeter / 39.37007874015748, 0.0, 100000.0)));
    };
    SetDpiX(*image, dpi(header.biXPelsPerMeter));
    SetDpiY(*image, dpi(header.biYPelsPerMeter));
    return image;
}

}  // namespace corv
