/*
 * Stateless conversions and lookups: code pages, the least common multiple, measuring units and
 * paper sizes. Out-of-range input gives 0 or a capped value rather than an error.
 */
#include "settings/GeneralHelpers.h"

#include <cstdlib>
#include <limits>

#include "platform/CodePage.h"

namespace corv {
namespace {

struct TPaperSize {
    double width;
    double height;
};

constexpr TPaperSize kPaperSizes[] = {{8.5, 11}, {8.284, 11.716}, {8.5, 14}, {8.5, 11}};

}  // namespace

std::string Utf8ToWindows1252(std::string_view text) {
    return ConvertCodePage(text, kCodePageUtf8, kCodePageWindows1252);
}

int GetLeastCommonMultiple(int a, int b) {
    // Widened to 64 bits first, because the magnitude of the smallest int does not fit an int.
    std::int64_t larger = std::llabs(a);
    std::int64_t smaller = std::llabs(b);
    if (larger == 0 || smaller == 0)
        return 0;
    if (larger < smaller)
        std::swap(larger, smaller);
    // Euclid's loop overwrites both numbers, so they are kept for the final product.
    const std::int64_t first = larger;
    const std::int64_t second = smaller;
    while (smaller != 0) {
        const std::int64_t rest = larger % smaller;
        larger = smaller;
        smaller = rest;
    }
    // `larger` now holds the greatest common divisor. For 12 and 18 it is 6, and 18 / 6 * 12 gives
    // 36.
    const std::int64_t multiple = first / larger * second;
    return multiple > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(multiple);
}

double ConvertUnits(double value, int fromUnit, int toUnit, double resolution) {
    if (fromUnit == toUnit)
        return value;
    // One division serves both targets, so `resolution` must be in dots per target unit.
    if (fromUnit == kUnitPixels && (toUnit == kUnitInches || toUnit == kUnitMetres))
        return resolution == 0 ? 0 : value / resolution;
    if (fromUnit == kUnitInches && toUnit == kUnitPixels)
        return value * resolution;
    // Applied to a density this turns dots per metre into dots per inch: 11811 becomes about 300.
    if (fromUnit == kUnitInches && toUnit == kUnitMetres)
        return value * 0.0254;
    if (fromUnit == kUnitMetres && toUnit == kUnitInches)
        return value / 0.0254;
    return 0;
}

double GetPaperSizeWidth(int index) {
    return index >= 0 && index < 4 ? kPaperSizes[index].width : 0;
}

double GetPaperSizeHeight(int index) {
    return index >= 0 && index < 4 ? kPaperSizes[index].height : 0;
}

double ConvertUnitsAtResolution(int value, double resolution) {
    return ConvertUnits(value, kUnitPixels, kUnitInches, resolution);
}

}  // namespace corv
