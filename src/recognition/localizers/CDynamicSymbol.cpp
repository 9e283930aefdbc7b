// The dynamics verifiers: their size windows and shape tests, and the hand-over of the accepted boxes.

#include "recognition/localizers/CDynamicSymbol.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/localizers/ISymbolHandOver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace corv {

namespace {

constexpr int kDynamicP = 5;

struct TDynamicKind {
    int code;
    int kind;
};

// Kind codes of the palette and the dynamic kinds of the score model.
constexpr TDynamicKind kDynamicKinds[] = {
    {16508, 3}, {16509, 4},  {16510, 5},  {16511, 6},  {16512, 7},  {16513, 8},
    {16514, 9}, {16515, 10}, {16554, 13}, {16555, 14}, {16558, 15},
};

// The peaks of a column profile from index `from` up to `to` (excluded): columns at least `minHeight` high and
// no lower than the two columns on either side (columns outside the profile count as empty), each more than
// `minGap` columns right of the peak before it. `peaks` comes with the peaks already known (a letter's stem)
// and leaves with the new ones appended.
void AddProfilePeaks(const std::vector<int>& counts, int from, int to, int minHeight, double minGap,
                     std::vector<int>& peaks) {
    const auto at = [&counts](int i) { return i >= 0 && i < static_cast<int>(counts.size()) ? counts[i] : 0; };
    for (int i = from; i < to; ++i) {
        const int c = at(i);
        if (c < minHeight || c < at(i - 2) || c < at(i - 1) || c < at(i + 1) || c < at(i + 2))
            continue;
        if (!peaks.empty() && i - peaks.back() <= minGap)
            continue;
        peaks.push_back(i);
    }
}

// The verified dynamics: references, tolerance and least box in staff spaces per kind.
const TDynamicValues kVerifiedDynamics[] = {
    {CDynamicPP::kKindCode, {290, 163, 21, 8, 0, 1}, std::nullopt, 60, 2.4, 1.4},
    {CDynamicP::kKindCode, {265, 136, 66, 21, 0, 7}, std::nullopt, 60, 1, 1.4},
    {CDynamicMP::kKindCode, {287, 178, 59, 12, 0, 1}, std::nullopt, 50, 2.6, 1.5},
    {CDynamicFP::kKindCode, {257, 85, 64, 27, 1, 7}, std::nullopt, 55, 2, 2},
    {CDynamicMF::kKindCode, {253, 137, 88, 28, 1, 6}, std::nullopt, 62, 2, 2},
    {CDynamicF::kKindCode, {297, 259, 23, 24, 0, 12}, std::nullopt, 50, 1, 2},
    {CDynamicFF::kKindCode, {265, 156, 11, 12, 0, 4}, CDynamicFF::kSecondReferences, 25, 2, 2.1},
    {CDynamicSF::kKindCode, {262, 170, 59, 17, 0, 6}, std::nullopt, 60, 2, 2},
    {CDynamicSFZ::kKindCode, {285, 158, 34, 11, 0, 2}, std::nullopt, 20, 2.8, 2.8},
};

}  // namespace

const TDynamicValues& CDynamicSymbol::ValuesOf(int kindCode) {
    static const TDynamicValues kNone{};
    for (const TDynamicValues& row : kVerifiedDynamics)
        if (row.code == kindCode)
            return row;
    return kNone;
}

CDynamicSymbol::CDynamicSymbol(CPageLocalizer& localizer, int kindCode)
    : CSymbol(localizer, kindCode, ValuesOf(kindCode).references, ValuesOf(kindCode).tolerance),
      m_values(&ValuesOf(kindCode)) {}

int CDynamicSymbol::DynamicKindFor(int kindCode) {
    for (const TDynamicKind& k : kDynamicKinds)
        if (k.code == kindCode)
            return k.kind;
    return kDynamicP;
}

void CDynamicSymbol::MakeScoreObjects(ISymbolHandOver& builder, int cursor) {
    const int kind = DynamicKindFor(KindCode());
    ForEachByStave(builder, cursor, [&](int i) { builder.AddDynamic(cursor, GetData(i).rect, kind); });
}

std::optional<CSymbol::TCandidate> CDynamicSymbol::SizedCandidate(const TRect32& box, int stave,
                                                                  const TSymbolFeatures& features,
                                                                  double& distance) const {
    if (!m_values)
        return std::nullopt;
    std::optional<TCandidate> candidate = Candidate(box, stave);
    if (!candidate || candidate->w < m_values->minWidth * candidate->sp ||
        candidate->h < m_values->minHeight * candidate->sp)
        return std::nullopt;
    distance = Distance(features);
    if (m_values->secondReferences)
        distance = std::min(distance, CSymbol::Distance(features, *m_values->secondReferences));
    if (distance > Tolerance())
        return std::nullopt;
    return candidate;
}

bool CDynamicSymbol::HasLetterM(const TRect32& box, int stave) const {
    const std::optional<TCandidate> candidate = Candidate(box, stave);
    if (!candidate)
        return false;
    const auto& [image, sp, w, h] = *candidate;
    const std::vector<int> counts =
        ColumnProfileOf(image, {box.left, box.top, (box.left + box.right) / 2 + 1, box.bottom}).counts;
    // The start of the ink in column x at row y: the run holding y, or the black run below a white y.
    // (A structured binding is captured through a reference of its own: clang before 16 cannot capture one.)
    const auto inkStart = [&page = image](int x, int y) {
        int start = 0;
        int end = 0;
        if (page.GetColumnRun(y, x, start, end) != kRunBlack)
            page.GetColumnRun(end, x, start, end);
        return start;
    };
    std::vector<int> peaks;
    AddProfilePeaks(counts, 2, w / 2, static_cast<int>(0.8 * sp), 0.3 * sp, peaks);
    if (peaks.size() != 3)
        return false;  // fewer stems, or a fourth
    // The arches between the stems start at the height of the first stem's ink.
    const int y0 = inkStart(box.left + peaks[0], box.top);
    for (std::size_t k = 1; k < peaks.size(); ++k)
        if (std::abs(inkStart(box.left + (peaks[k] + peaks[k - 1]) / 2, y0) - y0) > 0.3 * sp)
            return false;
    for (int i = peaks[0]; i <= peaks[2]; ++i)
        if (i >= static_cast<int>(counts.size()) || counts[static_cast<std::size_t>(i)] == 0)
            return false;
    return true;
}

bool CDynamicSymbol::HasLetterF(const TRect32& box, int stave) const {
    const std::optional<TCandidate> candidate = Candidate(box, stave);
    if (!candidate)
        return false;
    const auto& [image, sp, w, h] = *candidate;
    const int middle = (box.left + box.right) / 2;
    const int quarter = box.left + (middle - box.left) / 2;
    const TBoxProfile rows = RowProfileOf(image, {quarter, box.top, box.right, box.bottom});
    if (rows.min == 0)
        return false;

    // The top half space: the hook runs from the right, so a row starts with no thick ink and its first gap
    // reaches past the middle.
    int bad = 0;
    for (int y = box.top; y < box.top + 0.5 * sp; ++y) {
        int start = 0;
        int end = 0;
        bool isBad = false;
        if (image.GetRowRun(box.left, y, start, end) == kRunBlack) {
            const int runWidth = end - start;
            image.GetRowRun(end, y, start, end);
            isBad = runWidth >= 0.3 * sp || end <= middle;
        } else if (end <= middle) {
            image.GetRowRun(end, y, start, end);
            const int runWidth = end - start;
            image.GetRowRun(end, y, start, end);
            isBad = runWidth >= 0.3 * sp || end <= middle || end < box.right - 0.5 * sp;
        }
        if (isBad && ++bad > 0.3 * sp)
            return false;
    }
    if (rows.min >= 0.3 * sp)
        return true;

    // A thin part: follow the stroke from the right edge down and measure how thick it is.
    int start = 0;
    int end = 0;
    int y = box.top;
    if (image.GetRowRun(box.right - 1, y, start, end) != kRunBlack)
        image.GetRowRun(start - 1, y, start, end);
    if (!image.IsBlack(start, y))
        return false;
    int sum = 0;
    int widest = 0;
    while (y < box.bottom) {
        sum += end - start;
        widest = std::max(widest, end - start);
        if (++y >= box.bottom)
            break;
        const int previousStart = start;
        const int previousMiddle = (start + end) / 2;
        if (image.GetRowRun(previousStart, y, start, end) != kRunBlack &&
            image.GetRowRun(previousMiddle, y, start, end) != kRunBlack)
            break;
    }
    // Over the box's height: a stroke that ends early is thin on the whole.
    const int mean = sum / h;
    return std::floor(0.3 * sp) <= mean && std::floor(0.4 * sp) <= widest;
}

bool CDynamicSymbol::IsLetterP(const TRect32& box, int stave) const {
    const std::optional<TCandidate> candidate = Candidate(box, stave);
    if (!candidate || box.right - box.left <= 2)
        return false;
    const CRleImage& image = candidate->image;
    const double sp = candidate->sp;
    // The letter ends at the first empty column right of its stem.
    TRect32 b = box;
    std::vector<int> counts = ColumnProfileOf(image, {b.left + 2, b.top, b.right, b.bottom}).counts;
    if (const auto empty = std::find(counts.begin(), counts.end(), 0); empty != counts.end()) {
        counts.erase(empty, counts.end());
        b.right = b.left + 2 + static_cast<int>(counts.size());
    }
    if (b.right - b.left <= 4 || counts.empty())
        return false;  // no room for a stem and a bowl

    // The stem: the first of the tallest columns; the bowl: the one peak right of it.
    const int size = static_cast<int>(counts.size());
    const int tallest = *std::max_element(counts.begin(), counts.end());
    const int stemHeight = static_cast<int>(0.8 * sp);
    std::vector<int> peaks;
    for (int j = 2; j < size && peaks.empty(); ++j)
        if (counts[static_cast<std::size_t>(j)] == tallest && tallest >= stemHeight)
            peaks.push_back(j);
    if (peaks.empty())
        return false;
    AddProfilePeaks(counts, peaks[0] + 1, size, static_cast<int>(0.8 * stemHeight), 0.5 * sp, peaks);
    if (peaks.size() != 2)
        return false;  // no bowl, or a third stroke
    const int stemX = b.left + 2 + peaks[0];
    const int bowlX = b.left + 2 + peaks[1];

    // The bowl's right side ends above three quarters of the height, with white under it to the bottom.
    const int middle = (b.top + b.bottom) / 2;
    int start = 0;
    int end = 0;
    if (image.GetColumnRun(middle, bowlX, start, end) != kRunBlack)
        image.GetColumnRun(start - 1, bowlX, start, end);
    const int bowlEnd = end;
    if (bowlEnd > middle + (b.bottom - b.top) / 4)
        return false;
    if (image.GetColumnRun(bowlEnd, bowlX, start, end) == kRunBlack || end < b.bottom - 0.3 * sp)
        return false;

    // The hole: the white gap between stem and bowl halfway up the bowl.
    const int holeRow = (b.top + bowlEnd) / 2;
    int holeStart = 0;
    int holeEnd = 0;
    if (image.GetRowRun((stemX + bowlX) / 2, holeRow, holeStart, holeEnd) == kRunBlack) {
        const bool nearStem = (holeStart + holeEnd) / 2 - stemX < bowlX - (holeStart + holeEnd) / 2;
        if (nearStem)
            image.GetRowRun(holeEnd, holeRow, holeStart, holeEnd);
        else
            image.GetRowRun(holeStart - 1, holeRow, holeStart, holeEnd);
    }
    if (holeStart <= stemX || holeEnd >= b.right)
        return false;

    // Up through the hole from the bowl's end: a closed hole of an even width.
    const int holeX = (holeStart + holeEnd) / 2;
    int holeRows = 0;
    int widening = 0;
    double meanWidth = 0;
    int previousStart = 0;
    int previousEnd = 0;
    for (int y = bowlEnd - 1; y >= b.top; --y) {
        int gapStart = 0;
        int gapEnd = 0;
        if (image.GetRowRun(holeX, y, gapStart, gapEnd) == kRunBlack) {
            if (holeRows > 2)
                break;
            holeRows = 0;
            meanWidth = 0;
            continue;
        }
        if (gapStart < b.left)
            return false;  // the bowl is open on the left
        if (holeRows > 0 && gapStart <= previousStart && gapEnd >= previousEnd &&
            (gapStart < previousStart || gapEnd > previousEnd) && ++widening > 0.6 * sp)
            return false;
        const int width = gapEnd - gapStart;
        if (holeRows > 3 && width > meanWidth + 3.3)
            return false;
        meanWidth = (meanWidth * holeRows + width) / (holeRows + 1);
        previousStart = gapStart;
        previousEnd = gapEnd;
        if (++holeRows > 0.8 * sp)
            break;
    }
    if (meanWidth <= 0 || holeRows <= 3)
        return false;

    // The descender: below the middle the ink's left edge does not step right.
    int steps = 0;
    int previousLeft = -1;
    for (int y = middle; y < b.bottom; ++y) {
        int left = b.left;
        if (image.GetRowRun(b.left, y, start, end) != kRunBlack)
            left = end;
        if (previousLeft >= 0 && left > previousLeft && ++steps > 0.2 * sp)
            return false;
        previousLeft = left;
    }
    return true;
}

bool CDynamicSymbol::RightHalfIsP(const TRect32& box, int stave) const {
    return IsLetterP({(box.left + box.right) / 2, box.top, box.right, box.bottom}, stave);
}

bool CDynamicSymbol::LeftLetterIsP(const TRect32& box, int stave) const {
    const std::optional<TCandidate> candidate = Candidate(box, stave);
    if (!candidate)
        return false;
    const int middle = (box.left + box.right) / 2;
    const TBoxProfile columns = ColumnProfileOf(
        candidate->image, {middle, box.top, (middle + box.right) / 2, ((box.top + box.bottom) / 2 + box.bottom) / 2});
    const auto thinnest = std::find(columns.counts.begin(), columns.counts.end(), columns.min);
    if (thinnest == columns.counts.end())
        return false;
    return IsLetterP({box.left, box.top, middle + static_cast<int>(thinnest - columns.counts.begin()), box.bottom},
                     stave);
}

CDynamicPP::CDynamicPP(CPageLocalizer& localizer) : CDynamicSymbol(localizer, kKindCode) {}

int CDynamicPP::TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const {
    return Verdict(box, stave, features,
                   [&](const TCandidate&) { return RightHalfIsP(box, stave) && LeftLetterIsP(box, stave); });
}

CDynamicP::CDynamicP(CPageLocalizer& localizer) : CDynamicSymbol(localizer, kKindCode) {}

int CDynamicP::TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const {
    return Verdict(box, stave, features, [&](const TCandidate& candidate) {
        return candidate.w < 2.8 * candidate.sp && features.invariants[5] != 0 && IsLetterP(box, stave);
    });
}

CDynamicMP::CDynamicMP(CPageLocalizer& localizer) : CDynamicSymbol(localizer, kKindCode) {}

int CDynamicMP::TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const {
    return Verdict(box, stave, features, [&](const TCandidate& candidate) {
        return candidate.w <= 3.8 * candidate.sp && HasLetterM(box, stave) && RightHalfIsP(box, stave);
    });
}

CDynamicFP::CDynamicFP(CPageLocalizer& localizer) : CDynamicSymbol(localizer, kKindCode) {}

int CDynamicFP::TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const {
    return Verdict(box, stave, features, [&](const TCandidate& candidate) {
        const CRleImage& image = candidate.image;
        const double sp = candidate.sp;

        // The split: where the white gap around the middle of the bottom row ends, the p begins.
        int split = (box.left + box.right) / 2;
        int start = 0;
        int end = 0;
        if (image.GetRowRun(split, box.bottom - 1, start, end) != kRunBlack && end < box.right)
            split = end;
        // The p's own box: rows above its top are white at the right edge, at least a tenth of a space in from it,
        // rows below its bottom white throughout. The white is measured inside the box: the gap goes on right of
        // it to whatever ink follows, and would let the top move down to the row where the bowl's round side just
        // touches the edge, cutting the bowl in two.
        TRect32 p{split, box.top, box.right, box.bottom};
        for (int y = box.top; y < box.bottom; ++y) {
            if (image.GetRowRun(box.right - 1, y, start, end) == kRunBlack ||
                std::min(end, box.right) - start < 0.1 * sp) {
                p.top = y;
                break;
            }
        }
        while (p.bottom - 1 > p.top && image.GetRowRun(split, p.bottom - 1, start, end) != kRunBlack &&
               end >= box.right)
            --p.bottom;
        if (!IsLetterP(p, stave))
            return false;

        // The f's columns rise by less than a space from one to the next.
        const std::vector<int> f = ColumnProfileOf(image, {box.left, box.top, split, box.bottom}).counts;
        for (std::size_t k = 1; k < f.size(); ++k)
            if (f[k] - f[k - 1] > sp)
                return false;
        return true;
    });
}

CDynamicMF::CDynamicMF(CPageLocalizer& localizer) : CDynamicSymbol(localizer, kKindCode) {}

int CDynamicMF::TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const {
    return Verdict(box, stave, features,
                   [&](const TCandidate&) { return HasLetterM(box, stave) && HasLetterF(box, stave); });
}

CDynamicF::CDynamicF(CPageLocalizer& localizer) : CDynamicSymbol(localizer, kKindCode) {}

int CDynamicF::TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const {
    return Verdict(box, stave, features, [&](const TCandidate& candidate) {
        const auto& [image, sp, w, h] = candidate;
        if (h > 4 * sp || w >= 1.5 * h)
            return false;
        if (ColumnProfileOf(image, box).max == h)
            return false;
        const TBoxProfile rows = RowProfileOf(image, box);
        if (rows.min == 0 || rows.max < 0.5 * sp)
            return false;
        int thin = 0;
        for (int count : rows.counts)
            if (count < 0.2 * sp && ++thin > sp)
                return false;
        return true;
    });
}

CDynamicFF::CDynamicFF(CPageLocalizer& localizer) : CDynamicSymbol(localizer, kKindCode) {}

int CDynamicFF::TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const {
    return Verdict(box, stave, features, [&](const TCandidate& candidate) {
        const auto& [image, sp, w, h] = candidate;
        if (w > 1.5 * h || RowProfileOf(image, box).min == 0)
            return false;
        const TBoxProfile columns = ColumnProfileOf(image, box);
        if (columns.min == 0 || columns.max >= h - 2)
            return false;
        if (static_cast<double>(features.black) / (static_cast<double>(w) * h) < 0.2)
            return false;
        return true;
    });
}

CDynamicSF::CDynamicSF(CPageLocalizer& localizer) : CDynamicSymbol(localizer, kKindCode) {}

int CDynamicSF::TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const {
    return Verdict(box, stave, features, [&](const TCandidate& candidate) {
        const CRleImage& image = candidate.image;
        const double sp = candidate.sp;
        const int middle = (box.left + box.right) / 2;
        const int quarter = (box.left + middle) / 2;
        int start = 0;
        int end = 0;
        // A row whose white gap at the left edge reaches past the quarter column lies above or below the s.
        const auto openAtLeft = [&](int y) {
            return image.GetRowRun(box.left, y, start, end) != kRunBlack && end > quarter;
        };

        // The s's rows.
        const TBoxProfile half = RowProfileOf(image, {box.left, box.top, middle, box.bottom});
        int top = box.top;
        while (top < box.bottom &&
               (half.counts[static_cast<std::size_t>(top - box.top)] <= 0.2 * sp || openAtLeft(top)))
            ++top;
        int bottom = -1;
        int widestGapRow = -1;
        int widestGapEnd = 0;
        for (int y = top + static_cast<int>(0.5 * sp); y < box.bottom && bottom < 0; ++y) {
            if (box.bottom - y < 0.2 * sp) {
                bottom = widestGapRow;
                break;
            }
            if (openAtLeft(y)) {
                bottom = y;
            } else if (image.GetRowRun(box.left, y, start, end) != kRunBlack && end > widestGapEnd) {
                widestGapEnd = end;
                widestGapRow = y;
            }
        }
        if (bottom <= top)
            return false;
        const int sHeight = bottom - top;

        // Its right edge: the thinnest column left of the middle, cut at an empty column of its right half.
        const int from = static_cast<int>(middle - 0.3 * sp);
        const TBoxProfile near = ColumnProfileOf(image, {from, top, middle, bottom});
        if (near.counts.empty())
            return false;
        int right = middle;
        for (int k = static_cast<int>(near.counts.size()) - 1; k >= 0; --k) {
            if (near.counts[static_cast<std::size_t>(k)] != near.min)
                continue;
            right = from + k;
            if (k > 0 && near.counts[static_cast<std::size_t>(k - 1)] > near.min)
                break;
        }
        const int halfway = (box.left + right) / 2;
        const TBoxProfile inner = ColumnProfileOf(image, {halfway, top, right, bottom});
        if (inner.min == 0) {
            for (std::size_t k = 0; k < inner.counts.size(); ++k) {
                if (inner.counts[k] == sHeight)
                    return false;
                if (inner.counts[k] == 0) {
                    right = halfway + static_cast<int>(k);
                    break;
                }
            }
        }
        // Its left edge reaches out over ink that touches the box's left edge.
        int left = box.left;
        const auto inkAt = [&](int x) { return x >= 0 && ColumnProfileOf(image, {x, top, x + 1, bottom}).max > 0; };
        while (right - (left - 1) <= 2 * sp && inkAt(left - 1))
            --left;

        // Down the stroke: wide at the top and the bottom, thin on the spine.
        const int edge = static_cast<int>(0.3 * sp);
        int upper = 0;
        int centre = 0;
        int lower = 0;
        int x = left;
        for (int y = top; y < bottom; ++y) {
            if (image.GetRowRun(x, y, start, end) != kRunBlack) {
                image.GetRowRun(end, y, start, end);
                if (end > right + 0.2 * sp) {
                    if (lower > 0)
                        break;
                    return false;
                }
            }
            x = start;
            const int width = end - start;
            if (y < top + edge) {
                upper = std::max(upper, width);
            } else if (y >= bottom - edge) {
                lower = std::max(lower, width);
            } else {
                centre = std::max(centre, width);
                if (centre >= upper)
                    return false;
            }
        }
        const int sWidth = right - left;
        if (lower <= centre || !HasLetterF(box, stave) || sWidth > 1.4 * sp || sHeight > 1.5 * sp ||
            sWidth < 0.8 * sp || sHeight < 0.8 * sp)
            return false;
        return true;
    });
}

CDynamicSFZ::CDynamicSFZ(CPageLocalizer& localizer) : CDynamicSymbol(localizer, kKindCode) {}

int CDynamicSFZ::TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const {
    return Verdict(box, stave, features, [](const TCandidate&) { return true; });
}

}  // namespace corv
