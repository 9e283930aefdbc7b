/*
 * Reduces page images to one bit per pixel and offers the steps around that: choosing a level,
 * converting colour to gray, inverting, measuring ink, testing for blankness and filling
 * rectangles. BinarizeInPlace shows the usual path: ColorToGray picks a converter by image type,
 * the converters share the loop in ConvertToGray, and BinarizeGray packs the gray values into
 * bits. A set bit means dark, that is, a value below the threshold. Conversions build their result
 * in a local image and move it out as the last step, so a failure leaves the destination
 * unchanged.
 */
#include "imaging/RasterThreshold.h"

#include "imaging/RasterDiagnostics.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace corv {
namespace {

constexpr int kThresholdRaise = 20;  // the best-correlating level is raised by this much
// BinarizeGray sets bits strictly below the threshold, so with this cap the values 254 and 255
// stay white however light the page is.
constexpr int kMaxThreshold = 254;

// A gray image of the source's size whose pixel x of each row is `convert(source row, x)`.
template <typename TConvert>
RasterStatus ConvertToGray(RasterImage& destination, const RasterImage& source, int sourceBits, TConvert convert) {
    // The depth check protects `convert`, which receives the start of the row and applies its own
    // pixel stride; a shallower image would be read past the end of its rows.
    if (!HasImageData(source) || GetBitsPerPixel(source) != sourceBits)
        return kRasterUnsupported;
    RasterImage gray;
    const RasterStatus result = CreateImage(gray, GetImageHeight(source), GetImageWidth(source), IMG_GRAY8);
    if (result != kRasterOk)
        return result;
    const int width = GetImageWidth(source);
    for (int row = 0; row < GetImageHeight(source); ++row) {
        const std::uint8_t* in = GetImageRow(source, row);
        std::uint8_t* out = GetImageRow(gray, row);
        for (int x = 0; x < width; ++x)
            out[x] = convert(in, x);
    }
    CopyResolution(gray, source);
    destination = std::move(gray);
    return kRasterOk;
}

}  // namespace

// Tries each level t as a split: values up to t are replaced by their mean, the others by theirs,
// and the score is the correlation of this two-level page with the original. This favours the same
// split as Otsu's method. For a page half 50 and half 200, t = 50 scores 1 and the result is 70,
// so the 50s become ink. A page of one single value scores 0 throughout, keeps level 0 and gives
// 20.
int ComputeAutoThreshold(const RasterImage& image) {
    const int width = GetImageWidth(image);
    const int height = GetImageHeight(image);
    if (width <= 0 || height <= 0)
        return kThresholdRaise;
    std::array<std::uint64_t, 256> counts{};
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* pixels = GetImageRow(image, row);
        for (int x = 0; x < width; ++x)
            ++counts[pixels[x]];
    }
    const long double total = static_cast<long double>(width) * height;
    std::array<long double, 256> p{};
    long double mean = 0;
    long double square = 0;
    for (int v = 0; v < 256; ++v) {
        p[v] = counts[v] / total;
        mean += v * p[v];
        square += static_cast<long double>(v) * v * p[v];
    }
    // Mean of the squares minus the square of the mean.
    const long double variance = square - mean * mean;
    // Sums of p and v * p over the values up to t, kept running as t grows.
    long double weightLow = 0;
    long double momentLow = 0;
    std::uint64_t pixelsLow = 0;
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    int best = 0;
    long double bestScore = 0;
    for (int t = 0; t < 256; ++t) {
        weightLow += p[t];
        momentLow += t * p[t];
        const long double weightHigh = 1 - weightLow;
        const long double momentHigh = mean - momentLow;
        // Decided on the counts: a difference of running sums may leave a tiny positive rest.
        pixelsLow += counts[t];
        const bool anyHigh = pixelsLow < pixels;
        const long double meanLow = weightLow > 0 ? momentLow / weightLow : 0;
        const long double meanHigh = anyHigh ? momentHigh / weightHigh : 255;
        const long double wHigh = anyHigh ? weightHigh : 0;
        const long double mHigh = anyHigh ? momentHigh : 0;
        // For the two-level page, a is the mean and b the mean square; c is the mean product of
        // original and two-level value.
        const long double a = weightLow * meanLow + wHigh * meanHigh;
        const long double b = weightLow * meanLow * meanLow + wHigh * meanHigh * meanHigh;
        const long double c = momentLow * meanLow + mHigh * meanHigh;
        const long double d = (b - a * a) * variance;
        // d is zero when one side is empty or the page has a single value, and rounding can push
        // it slightly below; both would break the square root or the division.
        const long double score = d <= 0 ? 0 : (c - a * mean) / std::sqrt(d);
        // The strict comparison keeps the lowest of equally good levels. Levels that no pixel has
        // leave the sums unchanged and so tie with the level before them.
        if (t == 0 || score > bestScore) {
            best = t;
            bestScore = score;
        }
    }
    return std::min(best + kThresholdRaise, kMaxThreshold);
}

RasterStatus BinarizeGray(RasterImage& destination, const RasterImage& source, int threshold) {
    if (!HasImageData(source) || GetBitsPerPixel(source) != 8)
        return kRasterUnsupported;
    const int width = GetImageWidth(source);
    const int height = GetImageHeight(source);
    RasterImage bilevel;
    const RasterStatus result = CreateImage(bilevel, height, width, IMG_BILEVEL);
    if (result != kRasterOk)
        return result;
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* in = GetImageRow(source, row);
        std::uint8_t* out = GetImageRow(bilevel, row);
        int x = 0;
        // Shifting left puts the leftmost pixel into the highest bit: with threshold 100, a 10
        // followed by six 200s and another 10 gives 0x81.
        for (; x + 8 <= width; x += 8, in += 8) {
            unsigned byte = 0;
            for (int bit = 0; bit < 8; ++bit)
                byte = byte << 1 | (in[bit] < threshold ? 1u : 0u);
            *out++ = static_cast<std::uint8_t>(byte);
        }
        // The remaining 1 to 7 pixels fill the last byte from the top and leave its padding bits
        // 0: at width 11 they use 0x80, 0x40 and 0x20. `in` has already moved on, so `bit` counts
        // from x.
        if (x < width) {
            unsigned byte = 0;
            for (int bit = 0; bit < width - x; ++bit)
                byte |= (in[bit] < threshold ? 0x80u : 0u) >> bit;
            *out = static_cast<std::uint8_t>(byte);
        }
    }
    CopyResolution(bilevel, source);
    destination = std::move(bilevel);
    return kRasterOk;
}

// Whatever code a helper returns, the caller gets kRasterFailed, and `image` is not touched before
// the final move.
RasterStatus BinarizeInPlace(RasterImage& image, int threshold) {
    if (!HasImageData(image))
        return kRasterFailed;
    const int type = GetImageType(image);
    if (type == IMG_BILEVEL)
        return kRasterOk;
    RasterImage gray;
    // Points at the image itself when it is already gray, which saves a copy, and at the local
    // `gray` after a conversion.
    const RasterImage* source = &image;
    if (type == IMG_RGB24 || type == IMG_RGBA32 || type == IMG_GRAYALPHA16) {
        if (ColorToGray(gray, image) != kRasterOk)
            return kRasterFailed;
        source = &gray;
    } else if (type != IMG_GRAY8) {
        return kRasterFailed;
    }
    RasterImage bilevel;
    if (BinarizeGray(bilevel, *source, threshold) != kRasterOk)
        return kRasterFailed;
    // The move replaces the whole record, so the old tag has to be carried over first.
    bilevel.m_tag = image.m_tag;
    image = std::move(bilevel);
    return kRasterOk;
}

RasterStatus RgbToGray(RasterImage& destination, const RasterImage& source) {
    return ConvertToGray(destination, source, 24, [](const std::uint8_t* row, int x) {
        // The sum is formed as int and reaches at most 765, so it cannot wrap; 10, 20 and 40 give
        // 70 / 3 = 23.
        const std::uint8_t* p = row + 3 * x;
        return static_cast<std::uint8_t>((p[0] + p[1] + p[2]) / 3);
    });
}

RasterStatus RgbaToGray(RasterImage& destination, const RasterImage& source) {
    return ConvertToGray(destination, source, 32, [](const std::uint8_t* row, int x) {
        const std::uint8_t* p = row + 4 * x;
        return static_cast<std::uint8_t>((p[0] + p[1] + p[2]) / 3);
    });
}

RasterStatus GrayAlphaToGray(RasterImage& destination, const RasterImage& source) {
    return ConvertToGray(destination, source, 16, [](const std::uint8_t* row, int x) { return row[2 * x]; });
}

RasterStatus ColorToGray(RasterImage& destination, const RasterImage& source) {
    // An 8-bit gray image ends in the default branch as well, so callers have to handle it
    // beforehand, as BinarizeInPlace does.
    switch (GetImageType(source)) {
        case IMG_RGB24:
            return RgbToGray(destination, source);
        case IMG_RGBA32:
            return RgbaToGray(destination, source);
        case IMG_GRAYALPHA16:
            return GrayAlphaToGray(destination, source);
        default:
            return kRasterUnsupported;
    }
}

// Taking the pointer by value makes this function the owner, so the source is released on the
// failure path too.
std::unique_ptr<RasterImage> RgbToGrayAndFree(std::unique_ptr<RasterImage> source) {
    if (!source)
        return nullptr;
    auto gray = std::make_unique<RasterImage>();
    if (RgbToGray(*gray, *source) != kRasterOk)
        return nullptr;
    return gray;
}

double GetSetBitShare(const RasterImage& image) {
    const int width = GetImageWidth(image);
    const int height = GetImageHeight(image);
    // Columns after the last whole byte are left out: a width of 20 counts 16 columns. Below 8
    // columns the single byte is counted whole, padding included.
    const int bytes = std::max(width / 8, 1);
    std::uint64_t set = 0;
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* p = GetImageRow(image, row);
        for (int i = 0; i < bytes; ++i)
            set += static_cast<unsigned>(std::popcount(p[i]));
    }
    // An image without rows gives 0.0 instead of a division by zero.
    const double counted = 8.0 * bytes * std::max(height, 0);
    return counted > 0 ? static_cast<double>(set) / counted : 0.0;
}

RasterStatus Invert(RasterImage& image) {
    const int type = GetImageType(image);
    if (type == IMG_BILEVEL) {
        std::uint8_t* bits = GetImageBits(image);
        // Runs to the end of the block without looking at rows, which relies on the pixel rows
        // being the last thing stored there. Padding bits that were 0 become 1.
        const std::size_t size = image.m_block.size() - image.m_bitsOffset;
        for (std::size_t i = 0; i < size; ++i)
            bits[i] = static_cast<std::uint8_t>(~bits[i]);
        return kRasterOk;
    }
    if (type == IMG_GRAY8) {
        const int width = GetImageWidth(image);
        for (int row = 0; row < GetImageHeight(image); ++row) {
            std::uint8_t* p = GetImageRow(image, row);
            for (int x = 0; x < width; ++x)
                p[x] = static_cast<std::uint8_t>(255 - p[x]);
        }
        return kRasterOk;
    }
    PrintMessage("Invert", 1, "Image type not handled");
    return kRasterUnsupported;
}

bool IsBlankImage(const RasterImage* image) {
    if (!image || !HasImageData(*image))
        return false;
    const int width = GetImageWidth(*image);
    const int height = GetImageHeight(*image);
    if (height <= 0)
        return true;
    const int bits = GetBitsPerPixel(*image);
    const std::uint8_t* top = GetImageRow(*image, 0);
    if (bits == 1 || bits == 4) {
        // The top-left pixel sits in the highest bits of the first byte, so it needs no mask after
        // the shift.
        const int reference = bits == 1 ? top[0] >> 7 : top[0] >> 4;
        const int perByte = 8 / bits;
        const unsigned mask = (1u << bits) - 1;
        for (int row = 0; row < height; ++row) {
            const std::uint8_t* p = GetImageRow(*image, row);
            for (int x = 0; x < width; ++x) {
                // The leftmost pixel of a byte is in its high bits: with 4 bits, pixel 5 is in
                // byte 2 at shift 0 and pixel 4 at shift 4.
                const int shift = 8 - bits * (x % perByte + 1);
                if (static_cast<int>(p[x / perByte] >> shift & mask) != reference)
                    return false;
            }
        }
        return true;
    }
    // Other depths cannot be compared by whole bytes and count as not blank.
    if (bits % 8 != 0 || bits < 8 || bits > 32)
        return false;
    // All bytes of a pixel are compared, so a difference in the fourth byte of a 32-bit pixel
    // alone makes the image not blank.
    const std::size_t pixelBytes = static_cast<std::size_t>(bits / 8);
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* p = GetImageRow(*image, row);
        for (int x = 0; x < width; ++x)
            if (std::memcmp(p + pixelBytes * static_cast<std::size_t>(x), top, pixelBytes) != 0)
                return false;
    }
    return true;
}

RasterStatus FillBilevelRect(RasterImage& image, int x, int y, int width, int height, bool set) {
    if (GetImageType(image) != IMG_BILEVEL)
        return kRasterFailed;
    // x + width is added in 64 bits, since int could overflow. x = -3 with width 10 leaves columns
    // 0..6; a rectangle outside the image leaves empty loops and still returns kRasterOk.
    const int left = std::max(x, 0);
    const int top = std::max(y, 0);
    const int right =
        static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(x) + width, GetImageWidth(image)));
    const int bottom =
        static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(y) + height, GetImageHeight(image)));
    for (int row = top; row < bottom; ++row) {
        std::uint8_t* p = GetImageRow(image, row);
        for (int column = left; column < right; ++column) {
            // Column 10 is bit 0x20 of byte 1.
            const auto bit = static_cast<std::uint8_t>(0x80u >> (column & 7));
            if (set)
                p[column >> 3] |= bit;
            else
                p[column >> 3] &= static_cast<std::uint8_t>(~bit);
        }
    }
    return kRasterOk;
}

}  // namespace corv
