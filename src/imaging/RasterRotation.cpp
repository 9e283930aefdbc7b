/*
 * Turns bilevel and 8-bit gray images by an angle in degrees. Rotate folds the angle, sorts out
 * the trivial cases and picks a method: an exact pixel permutation for quarter and half turns, a
 * forward map for bilevel images on white, an inverse map for the rest. The methods build the
 * result in a separate record and move it into the destination when it is complete. That move also
 * replaces tag and placement, so ComposePlacement has to follow it, reading from a source that is
 * a different record.
 */
#include "imaging/RasterRotation.h"

#include "imaging/RasterDiagnostics.h"

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace corv {
namespace {

constexpr double kDegreesPerRadian = 57.29577951308238;
constexpr double kPi = 3.14159265358979;  // the placement angle has always been computed with this value

bool GetBit(const std::uint8_t* row, int x) {
    // The leftmost pixel is the top bit of its byte: x = 10 is byte 1, shifted right by 5.
    return row[x >> 3] >> (7 - (x & 7)) & 1;
}
void SetBit(std::uint8_t* row, int x) {
    // Can only turn pixels black, so it relies on the rows CreateImage has zeroed.
    row[x >> 3] |= static_cast<std::uint8_t>(0x80u >> (x & 7));
}

const std::array<std::uint8_t, 256>& BitReversed() {
    // Built on the first call and kept, with initialisation guarded by the language when threads
    // race. Entry 0x16 (00010110) is 0x68 (01101000).
    static const std::array<std::uint8_t, 256> table = [] {
        std::array<std::uint8_t, 256> t{};
        for (int v = 0; v < 256; ++v) {
            int r = 0;
            for (int bit = 0; bit < 8; ++bit)
                r |= (v >> bit & 1) << (7 - bit);
            t[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(r);
        }
        return t;
    }();
    return table;
}

// Calls `visit(x, y)` for every set pixel of a bilevel image, skipping all-zero bytes.
template <typename TVisit>
void ForEachSetBit(const RasterImage& image, TVisit visit) {
    const int width = GetImageWidth(image);
    const int bytes = (width + 7) / 8;
    for (int y = 0; y < GetImageHeight(image); ++y) {
        const std::uint8_t* row = GetImageRow(image, y);
        for (int k = 0; k < bytes; ++k) {
            const unsigned byte = row[k];
            if (byte == 0)
                continue;
            // The width test drops the padding bits: at width 10 the second byte holds pixels 8
            // and 9, and its other six bits are ignored.
            for (int bit = 0; bit < 8; ++bit)
                if (byte & (0x80u >> bit) && 8 * k + bit < width)
                    visit(8 * k + bit, y);
        }
    }
}

// Exact turns: `map(X, Y)` gives the output position of source pixel (X, Y).
template <typename TMap>
RasterStatus TurnExactly(RasterImage& destination, const RasterImage& source, int outWidth, int outHeight, TMap map) {
    // Everything that is not bilevel is handled as one byte a pixel; Rotate lets only the two
    // types through.
    const bool bilevel = GetImageType(source) == IMG_BILEVEL;
    RasterImage turned;
    const RasterStatus result = CreateImage(turned, outHeight, outWidth, bilevel ? IMG_BILEVEL : IMG_GRAY8);
    if (result != kRasterOk)
        return result;
    if (bilevel) {
        ForEachSetBit(source, [&](int x, int y) {
            const auto [ox, oy] = map(x, y);
            SetBit(GetImageRow(turned, oy), ox);
        });
    } else {
        for (int y = 0; y < GetImageHeight(source); ++y) {
            const std::uint8_t* row = GetImageRow(source, y);
            for (int x = 0; x < GetImageWidth(source); ++x) {
                const auto [ox, oy] = map(x, y);
                GetImageRow(turned, oy)[ox] = row[x];
            }
        }
    }
    // The fields are copied as they stand, even for a quarter turn; exchanging them is left to
    // RotateImage.
    CopyResolution(turned, source);
    destination = std::move(turned);
    return kRasterOk;
}

// Half turn of a bilevel image whose width is a whole number of bytes: bytes in reverse order, bits reversed.
RasterStatus HalfTurnBytewise(RasterImage& destination, const RasterImage& source) {
    const int width = GetImageWidth(source);
    const int height = GetImageHeight(source);
    RasterImage turned;
    const RasterStatus result = CreateImage(turned, height, width, IMG_BILEVEL);
    if (result != kRasterOk)
        return result;
    const auto& reversed = BitReversed();
    // This works only because a width divisible by 8 leaves no padding bits. At width 16, byte 0
    // goes to byte 1 with its bits reversed, so pixel 0 becomes pixel 15.
    const int bytes = width / 8;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = GetImageRow(source, y);
        std::uint8_t* out = GetImageRow(turned, height - 1 - y);
        for (int k = 0; k < bytes; ++k)
            out[bytes - 1 - k] = reversed[in[k]];
    }
    CopyResolution(turned, source);
    destination = std::move(turned);
    return kRasterOk;
}

RasterStatus TurnQuarterOrHalf(RasterImage& destination, const RasterImage& source, double angle) {
    const int width = GetImageWidth(source);
    const int height = GetImageHeight(source);
    RasterStatus result;
    double a = 0;
    double b = 0;
    double theta = 0;
    if (angle == 90) {
        // Counter-clockwise as seen on screen: the top right pixel (width - 1, 0) goes to (0, 0).
        result = TurnExactly(destination, source, height, width, [&](int x, int y) {
            return std::pair{y, width - 1 - x};
        });
        // The move uses width, not width - 1, because placement deals in continuous positions.
        // Pixel x covers x to x + 1, which turns into width - 1 - x to width - x.
        b = width;
        theta = std::numbers::pi / 2;
    } else if (angle == -90) {
        // Clockwise: the top left pixel goes to (height - 1, 0), the top right corner.
        result = TurnExactly(destination, source, height, width, [&](int x, int y) {
            return std::pair{height - 1 - y, x};
        });
        a = height;
        theta = -std::numbers::pi / 2;
    } else {
        if (GetImageType(source) == IMG_BILEVEL && width % 8 == 0)
            result = HalfTurnBytewise(destination, source);
        else
            result = TurnExactly(destination, source, width, height, [&](int x, int y) {
                return std::pair{width - 1 - x, height - 1 - y};
            });
        a = width;
        b = height;
        theta = std::numbers::pi;
    }
    // On failure the destination still holds its former image, so its placement must not be
    // touched.
    if (result == kRasterOk)
        ComposePlacement(destination, source, a, b, theta);
    return result;
}

// Bilevel, fill white: every set source pixel is carried to the output by R(theta) about the centres.
RasterStatus ForwardMap(RasterImage& destination, const RasterImage& source, double angle, int outWidth,
                        int outHeight) {
    const int width = GetImageWidth(source);
    const int height = GetImageHeight(source);
    // A turn too small to change the size is answered with a copy that keeps the source's
    // placement. A 100 x 100 page at 0.1 degrees gives 100.67, cut to 100.
    if (outWidth == width && outHeight == height)
        return CopyImage(destination, source);
    RasterImage turned;
    const RasterStatus result = CreateImage(turned, outHeight, outWidth, IMG_BILEVEL);
    if (result != kRasterOk)
        return result;
    const double theta = angle / kDegreesPerRadian;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double halfW = width / 2.0;
    const double halfH = height / 2.0;
    const double outHalfW = outWidth / 2.0;
    const double outHalfH = outHeight / 2.0;
    // Several source pixels may land on one output pixel, and an output pixel that none reaches
    // stays white.
    ForEachSetBit(source, [&](int sx, int sy) {
        const double dx = sx - halfW;
        const double dy = sy - halfH;
        const int x = static_cast<int>(outHalfW + c * dx + s * dy);
        const int y = static_cast<int>(outHalfH - s * dx + c * dy);
        // Rounding can carry pixels at the corners just past the edge, and SetBit checks nothing
        // itself.
        if (x >= 0 && x < outWidth && y >= 0 && y < outHeight)
            SetBit(GetImageRow(turned, y), x);
    });
    CopyResolution(turned, source);
    const double angleRadians = angle * kPi / 180;
    destination = std::move(turned);
    // The move is chosen so that the source centre lands on the output centre: outHalf minus
    // R(theta) applied to (halfW, halfH).
    ComposePlacement(destination, source, outHalfW - c * halfW - s * halfH, outHalfH - c * halfH + s * halfW,
                     angleRadians);
    return kRasterOk;
}

// Every output pixel fetches the source pixel R(theta) takes it to: the picture turns the other way.
RasterStatus InverseMap(RasterImage& destination, const RasterImage& source, double angle, int outWidth, int outHeight,
                        bool fillWhite) {
    const int width = GetImageWidth(source);
    const int height = GetImageHeight(source);
    const bool bilevel = GetImageType(source) == IMG_BILEVEL;
    RasterImage turned;
    const RasterStatus result = CreateImage(turned, outHeight, outWidth, bilevel ? IMG_BILEVEL : IMG_GRAY8);
    if (result != kRasterOk)
        return result;
    const double theta = angle / kDegreesPerRadian;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    // Whole-number halves, unlike the exact ones in ForwardMap. The placement below uses the same
    // halves, so it agrees with the pixels fetched.
    const int halfW = width / 2;
    const int halfH = height / 2;
    const int outHalfW = outWidth / 2;
    const int outHalfH = outHeight / 2;
    const std::uint8_t fillGray = fillWhite ? 255 : 0;
    // Address of the top row; with the negative step, sy * sourceStep leads down to row sy without
    // a GetImageRow call for each pixel.
    const std::uint8_t* sourceTop = GetImageRow(source, 0);
    const std::ptrdiff_t sourceStep = GetRowStep(source);
    for (int y = 0; y < outHeight; ++y) {
        const int dy = y - outHalfH;
        std::uint8_t* out = GetImageRow(turned, y);
        // Source position of output pixel (0, y), stepped by (c, -s) along the row.
        double fx = halfW + c * -outHalfW + s * dy + 0.5;
        // The 0.5 makes the later truncation round to the nearest source pixel.
        double fy = halfH - s * -outHalfW + c * dy + 0.5;
        for (int x = 0; x < outWidth; ++x, fx += c, fy -= s) {
            const int sx = static_cast<int>(fx);
            const int sy = static_cast<int>(fy);
            // Truncation toward zero: positions just left of or above the source (-1 < f < 0) land on 0.
            const bool inside = fx > -1 && fy > -1 && sx < width && sy < height;
            if (bilevel) {
                // Outside the source a bilevel pixel is set, that is black, unless the fill is
                // white. Rotate sends bilevel images with white fill to ForwardMap, so here the
                // fill is black.
                if (inside ? GetBit(sourceTop + sy * sourceStep, sx) : !fillWhite)
                    SetBit(out, x);
            } else {
                out[x] = inside ? sourceTop[sy * sourceStep + sx] : fillGray;
            }
        }
    }
    CopyResolution(turned, source);
    const double angleRadians = angle * kPi / 180;
    destination = std::move(turned);
    // Fetching through R(theta) moves the picture by its inverse. The move is therefore built with
    // R(-theta), again centre to centre, and the angle is passed on negated.
    ComposePlacement(destination, source, outHalfW - c * halfW + s * halfH, outHalfH - c * halfH - s * halfW,
                     -angleRadians);
    return kRasterOk;
}

// The angle folded once into (-180, 180], as callers have always relied on (600 stays 240).
double Normalise(double angle) {
    if (angle > 180)
        return angle - 360;
    // -180 becomes 180, so a half turn in either direction takes the exact path.
    if (angle <= -180)
        return angle + 360;
    return angle;
}

}  // namespace

RasterStatus Rotate(RasterImage& destination, const RasterImage& source, double angle, bool fillWhite) {
    // Level 3 is above kRasterVerbosity, so this message is not passed on.
    PrintMessage("Rotate", 3, "Rotation d'image d'un angle = %f", angle);
    angle = Normalise(angle);
    if (!HasImageData(source))
        return kRasterUnsupported;
    // Comes before the type check, so a turn by 0 or 360 degrees works as a copy for colour images
    // too.
    if (angle == 0 || GetImageWidth(source) < 1 || GetImageHeight(source) < 1)
        return CopyImage(destination, source);
    const int type = GetImageType(source);
    if (type != IMG_BILEVEL && type != IMG_GRAY8) {
        PrintMessage("Rotate", 1, "Image type not supported");
        return kRasterUnsupported;
    }
    // The turning methods replace the destination and then still read the source's placement, so
    // an in-place call goes through a separate record.
    if (&destination == &source) {
        RasterImage turned;
        const RasterStatus result = Rotate(turned, source, angle, fillWhite);
        if (result == kRasterOk)
            destination = std::move(turned);
        return result;
    }
    if (angle == 90 || angle == -90 || angle == 180)
        return TurnQuarterOrHalf(destination, source, angle);
    const double theta = angle / kDegreesPerRadian;
    const int width = GetImageWidth(source);
    const int height = GetImageHeight(source);
    const double sinAbs = std::fabs(std::sin(theta));
    const double cosAbs = std::fabs(std::cos(theta));
    // Size of the box around the turned page, with 0.5 added so that the cast rounds to nearest. A
    // 200 x 100 page at 30 degrees gives 50 + 173.2 + 0.5, so 223 wide, and 100 + 86.6 + 0.5, so
    // 187 high.
    const double outWidth = height * sinAbs + width * cosAbs + 0.5;
    const double outHeight = width * sinAbs + height * cosAbs + 0.5;
    // Compared as doubles, before the cast to int and before memory is asked for.
    if (outWidth > kMaxImageSide || outHeight > kMaxImageSide)
        return kRasterUnsupported;
    if (fillWhite && type == IMG_BILEVEL)
        return ForwardMap(destination, source, angle, static_cast<int>(outWidth), static_cast<int>(outHeight));
    return InverseMap(destination, source, angle, static_cast<int>(outWidth), static_cast<int>(outHeight), fillWhite);
}

RasterStatus RotateImage(RasterImage& image, double angle) {
    RasterImage turned;
    // Every failure comes back as kRasterFailed, whatever code Rotate gave, and the image is left
    // as it was.
    if (Rotate(turned, image, angle, true) != kRasterOk)
        return kRasterFailed;
    const double made = Normalise(angle);
    // A quarter turn exchanges the axes, so their resolutions change places: 7800 by 3900 becomes
    // 3900 by 7800. The header is a copy taken beforehand, so the first store does not spoil the
    // second. At other angles the fields stay as they are.
    if (made == 90 || made == -90) {
        const CBitmapInfoHeader header = GetImageHeader(turned);
        SetPelsPerMeterX(turned, header.biYPelsPerMeter);
        SetPelsPerMeterY(turned, header.biXPelsPerMeter);
    }
    image = std::move(turned);
    return kRasterOk;
}

}  // namespace corv
