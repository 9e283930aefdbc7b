/*
 * Turns raw numbers and a path into the strings the dialogs show. The functions keep no state and
 * can be called in any order. Resolutions start as pixels per metre in the bitmap header, and the
 * chosen unit decides whether sizes are divided by rounded dots per inch or by the per-metre value
 * itself.
 */
#include "imaging/ImageDialogValues.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace corv {
namespace {

constexpr double kMetresPerInch = 0.0254;

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string Unsigned(long long value) {
    return std::to_string(static_cast<unsigned>(value));
}

}  // namespace

// Multiplying before dividing keeps the fraction that integer division would lose: 254 gives 25400
// / 255 = 99, so within 0..255 just 255 itself shows 100%.
std::string ThresholdPercentText(int value) {
    return std::to_string(value * 100 / 255) + "%";
}

CImageFileInfo SplitImageFileInfo(const std::string& path, int page) {
    CImageFileInfo info;
    info.page = page;
    const std::size_t slash = path.rfind('/');
    // With the only separator at index 0 the folder stays empty and the slash stays in the title:
    // "/page.tif" becomes title "/page", type "TIF".
    if (slash == std::string::npos || slash == 0) {
        info.title = path;
    } else {
        info.folder = path.substr(0, slash);
        info.title = path.substr(slash + 1);
    }
    const std::size_t dot = info.title.rfind('.');
    if (dot != std::string::npos && dot > 0) {
        info.type = info.title.substr(dot + 1);
        // toupper is undefined for negative values, which a plain char above 127 can be, hence the
        // cast to unsigned char.
        for (char& c : info.type)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The title is cut only after the type has been copied out of it.
        info.title.resize(dot);
    }
    return info;
}

CImageInfoValues ImageInfoValues(const CBitmapInfoHeader& header, ImageInfoUnit unit, int bitsPerPixel) {
    CImageInfoValues values;
    // Rounds to the nearest whole dpi: 11811 per metre is 299.9994, shown as 300 where truncation
    // would give 299.
    const long xDpi = std::lround(header.biXPelsPerMeter * kMetresPerInch);
    const long yDpi = std::lround(header.biYPelsPerMeter * kMetresPerInch);
    values.bitsPerPixel = Unsigned(bitsPerPixel > 0 ? bitsPerPixel : header.biBitCount);
    switch (unit) {
        case ImageInfoUnit::Pixel:
            values.width = Unsigned(header.biWidth);
            values.height = Unsigned(header.biHeight);
            values.xResolution = Unsigned(xDpi);
            values.yResolution = Unsigned(yDpi);
            values.sizeUnit = "pixels";
            values.resolutionUnit = "dpi";
            break;
        case ImageInfoUnit::Inch:
            // Testing the rounded dpi also avoids dividing by zero. 2480 pixels at 300 dpi give
            // "8.3".
            if (xDpi > 0)
                values.width = Format("%.1f", static_cast<double>(header.biWidth) / xDpi);
            if (yDpi > 0)
                values.height = Format("%.1f", static_cast<double>(header.biHeight) / yDpi);
            values.xResolution = Unsigned(xDpi);
            values.yResolution = Unsigned(yDpi);
            values.sizeUnit = "inches";
            values.resolutionUnit = "dpi";
            break;
        case ImageInfoUnit::Millimetre:
            // Uses the unrounded per-metre value: 2480 / 11811 * 1000 + 0.5 = 210.47, cut to 210.
            if (header.biXPelsPerMeter > 0)
                values.width = Unsigned(
                    static_cast<long long>(static_cast<double>(header.biWidth) / header.biXPelsPerMeter * 1000 + 0.5));
            if (header.biYPelsPerMeter > 0)
                values.height = Unsigned(
                    static_cast<long long>(static_cast<double>(header.biHeight) / header.biYPelsPerMeter * 1000 + 0.5));
            // Adding 500 rounds to nearest, so 11811 per metre gives 12; widening first keeps the
            // sum from overflowing.
            values.xResolution = Unsigned((static_cast<long long>(header.biXPelsPerMeter) + 500) / 1000);
            values.yResolution = Unsigned((static_cast<long long>(header.biYPelsPerMeter) + 500) / 1000);
            values.sizeUnit = "mm";
            values.resolutionUnit = "dpmm";
            break;
    }
    return values;
}

}  // namespace corv
