// Ossia staves: the small staves printed above a few bars of a stave, found line row by line row in the zone above
// each bar and entered into the page's system table as staves of their own.

#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/localizers/CPageLocalizer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace corv {

namespace {

constexpr int kOssiaLines = 5;
constexpr double kLineCover = 0.7;      // a line row holds ink across this share of the region's width
constexpr double kSpacingChange = 0.2;  // each line spacing lies within this share of the one before it
constexpr int kOssiaLineThickness = 2;  // the line size an ossia's samples carry
constexpr int kMinWidthInSpacings = 5;

// The first row of each of the first five lines of the profile: rows whose count is at least `cover`, a row
// counting as a new line only more than a quarter spacing below the line before it. Fewer than five: 0.
int LineRows(const std::vector<int>& profile, int top, int cover, int spacing, std::array<int, kOssiaLines>& rows) {
    int found = 0;
    for (int i = 0; i < static_cast<int>(profile.size()) && found < kOssiaLines; ++i) {
        const int y = top + i;
        if (profile[static_cast<std::size_t>(i)] >= cover && (found == 0 || y - rows[found - 1] > spacing / 4))
            rows[found++] = y;
    }
    return found == kOssiaLines ? found : 0;
}

// Whether the five rows are evenly spaced: every spacing within a fifth of the spacing before it.
bool EvenlySpaced(const std::array<int, kOssiaLines>& rows) {
    for (int k = 2; k < kOssiaLines; ++k) {
        const int before = rows[k - 1] - rows[k - 2];
        const int spacing = rows[k] - rows[k - 1];
        if (std::abs(spacing - before) > kSpacingChange * before)
            return false;
    }
    return true;
}

// The ossia's entry: a copy of its stave's with the ossia's extent and two samples of five lines at its ends.
TStaveEntry OssiaEntry(const TStaveEntry& main, const TRleRect& region, const std::array<int, kOssiaLines>& rows) {
    TStaveEntry ossia = main;
    ossia.leftX = region.left;
    ossia.rightX = region.right;
    ossia.spacing = rows[kOssiaLines - 1] - rows[kOssiaLines - 2];
    ossia.drift = 0;
    ossia.sampleCount = 2;
    ossia.samples = {};
    for (int s = 0; s < 2; ++s) {
        TStaveSample& sample = ossia.samples[static_cast<std::size_t>(s)];
        sample.x = s == 0 ? region.left : region.right;
        sample.lineCount = kOssiaLines;
        for (int k = 0; k < kOssiaLines; ++k)
            sample.y[static_cast<std::size_t>(k)] = region.top + rows[static_cast<std::size_t>(k)] - rows[0];
        sample.last = kOssiaLineThickness;
    }
    ossia.ossiaFlags |= kOssiaStave;
    ossia.partialStave = 1;
    ossia.ossia = 1;
    return ossia;
}

}  // namespace

int CPageLocalizer::FindOssia(const CRleImage& image, std::vector<int>& profile, TRleRect& region, int stave,
                              std::int16_t& xOut, TSystemTable& table, bool insert) {
    if (stave < 0 || stave >= table.count || stave >= kMaxStaves)
        return 0;
    const int spacing = table.entries[static_cast<std::size_t>(stave)].spacing;
    region.bottom = static_cast<std::int16_t>(std::min(region.bottom + spacing, image.Height()));
    const int width = region.right - region.left;
    const auto cover = static_cast<std::int16_t>(kLineCover * width);
    if (cover < kMinWidthInSpacings * spacing || region.top >= region.bottom)
        return 0;
    int low = 0;
    int high = 0;
    int mean = 0;
    profile.clear();
    image.RowProfile(region, low, high, mean, profile);
    std::array<int, kOssiaLines> rows{};
    if (high < cover || !LineRows(profile, region.top, cover, spacing, rows) || !EvenlySpaced(rows))
        return 0;
    region.top = static_cast<std::int16_t>(rows[0]);
    region.bottom = static_cast<std::int16_t>(rows[kOssiaLines - 1]);
    image.GrowToWhiteColumns(region);
    if (region.right - region.left < kMinWidthInSpacings * spacing)
        return 0;
    xOut = region.right;
    if (table.count >= kMaxStaves)
        return kOssiaRefused;
    TStaveEntry& main = table.entries[static_cast<std::size_t>(stave)];
    TStaveEntry ossia = OssiaEntry(main, region, rows);
    if (!insert) {
        ossia.ossiaFlags |= kHasOssia;
        table.entries[static_cast<std::size_t>(table.count++)] = ossia;
        return 1;
    }
    // A stave that already has an ossia keeps its flag and the new ossia carries it as well.
    if (main.ossiaFlags & kHasOssia)
        ossia.ossiaFlags |= kHasOssia;
    else
        main.ossiaFlags |= kHasOssia;
    for (int i = table.count; i > stave; --i)
        table.entries[static_cast<std::size_t>(i)] = table.entries[static_cast<std::size_t>(i - 1)];
    table.entries[static_cast<std::size_t>(stave)] = ossia;
    ++table.count;
    return 1;
}

}  // namespace corv
