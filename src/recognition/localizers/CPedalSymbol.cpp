// The pedal-mark verifiers: the shape tests of the press mark and of the star, and their hand-over.

#include "recognition/localizers/CPedalSymbol.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/localizers/ISymbolHandOver.h"

#include <cstdlib>

namespace corv {

namespace {

constexpr int kPedalPressed = 1;
constexpr int kPedalReleased = 0;
// The least height of the P's stem, as a share of the tallest column of the press mark: the stems of the engraved
// marks reach 0.86 to 0.95 of it.
constexpr double kStemShare = 0.8;

}  // namespace

void CPedalSymbol::MakeScoreObjects(ISymbolHandOver& builder, int cursor) {
    const int kind = KindCode() == CPedalPed::kKindCode ? kPedalPressed : kPedalReleased;
    ForEachByStave(builder, cursor, [&](int i) { builder.AddPedal(cursor, GetData(i).rect, kind); });
}

CPedalPed::CPedalPed(CPageLocalizer& localizer) : CPedalSymbol(localizer, kKindCode, {278, 167, 25, 13, 0, 5}, 45) {}

int CPedalPed::TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const {
    const std::optional<TCandidate> candidate = Candidate(box, stave);
    if (!candidate)
        return -1;
    const auto& [image, sp, w, h] = *candidate;
    // The letters Ped. are about three and a half spaces wide and two high.
    if (w < 2.9 * sp || w > 3.8 * sp || h < 1.62 * sp || h > 2.3 * sp)
        return -1;
    const double d = Distance(features);
    if (d > Tolerance())
        return -1;
    const int centre = (box.left + box.right) / 2;
    if (box.bottom < TopLineAt(stave, centre))
        return -1;  // a press mark stands below its stave, never above it

    // The foot of the letters: a row as full as the fullest lies in the bottom quarter.
    const TBoxProfile rows = RowProfileOf(image, box);
    if (rows.max < 1.6 * sp - 3)
        return -1;
    bool foot = false;
    for (int i = static_cast<int>(0.75 * h); i < h && !foot; ++i)
        foot = rows.counts[static_cast<std::size_t>(i)] + 3 >= rows.max;
    if (!foot)
        return -1;

    // The P's stem stands in the left third, nearly as tall as the tallest column. The music fonts slant it: the
    // d's thicker upstroke holds the most ink (a tenth more at every size of the engraver's font and of our own),
    // so asking for the tallest column itself in the left third refused every press mark they draw.
    const TBoxProfile columns = ColumnProfileOf(image, box);
    bool stem = false;
    for (int k = 0; k < w / 3 && !stem; ++k)
        stem = columns.counts[static_cast<std::size_t>(k)] >= kStemShare * columns.max;
    if (!stem)
        return -1;

    // At most one white gap between the letters, and what follows a gap after the stem is low (the stop).
    if (columns.min == 0) {
        int limit = static_cast<int>(0.9 * h);
        int gaps = 0;
        bool inGap = false;
        int lastTallest = w + 1;
        for (int k = 0; k < w; ++k) {
            const int count = columns.counts[static_cast<std::size_t>(k)];
            if (count == columns.max) {
                gaps = 0;
                lastTallest = k;
            }
            if (count == 0) {
                if (!inGap) {
                    if (++gaps > 1)
                        return -1;
                    inGap = true;
                }
                if (k > lastTallest)
                    limit = static_cast<int>(0.5 * sp);
            } else {
                inGap = false;
            }
            if (count > limit)
                return -1;
        }
    }

    // The bowl closes: below a third of the height, the first row whose gap at the left edge reaches past the
    // middle must lie near the bottom.
    int y = box.top + h / 3;
    for (; y < box.bottom; ++y) {
        int start = 0;
        int end = 0;
        if (image.GetRowRun(box.left, y, start, end) != kRunBlack && end > centre)
            break;
    }
    if (box.bottom - y > 0.2 * sp)
        return -1;
    return static_cast<int>(d);
}

CPedalStar::CPedalStar(CPageLocalizer& localizer) : CPedalSymbol(localizer, kKindCode, {227, 8, 5, 2, 0, 0}, 35) {}

int CPedalStar::TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const {
    const std::optional<TCandidate> candidate = Candidate(box, stave);
    if (!candidate)
        return -1;
    const auto& [image, sp, w, h] = *candidate;
    if (w < 0.7 * sp || h < 0.7 * sp)
        return -1;
    const double d = Distance(features);
    if (d > Tolerance())
        return -1;
    if (static_cast<double>(features.black) / (static_cast<double>(w) * h) < 0.4)
        return -1;
    // Measured against the page's first stave, whatever the candidate's stave.
    if (box.bottom < TopLineAt(0, (box.left + box.right) / 2))
        return -1;

    const TBoxProfile rows = RowProfileOf(image, box);
    if (rows.min == 0)
        return -1;
    // A row black across the whole box is the star's crossbar: it lies at the middle.
    if (rows.max == w) {
        for (int i = 0; i < h; ++i)
            if (rows.counts[static_cast<std::size_t>(i)] == w && std::abs(h - 2 * i) > 0.4 * sp)
                return -1;
    }

    // No arm of the star runs longer than two spaces through the middle row.
    const int middle = (box.top + box.bottom) / 2;
    int start = 0;
    int end = 0;
    if (image.GetRowRun(box.left, middle, start, end) != kRunBlack)
        image.GetRowRun(end, middle, start, end);
    for (int x = start; x < end; ++x) {
        int top = 0;
        int bottom = 0;
        image.GetColumnRun(middle, x, top, bottom);
        if (bottom - top > 2 * sp)
            return -1;
    }
    return static_cast<int>(d);
}

}  // namespace corv
