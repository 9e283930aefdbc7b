// The dynamics verifiers: their size windows and shape tests, and the hand-over of the accepted boxes.

#include "recognition/localizers/CDynamicSymbol.h"

#include "recognition/driver/CRleImage.h"
#include "recognition/localizers/ISymbolHandOver.h"

#include <algorithm>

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

}  // namespace

int CDynamicSymbol::DynamicKindFor(int kindCode) {
    for (const TDynamicKind& k : kDynamicKinds)
        if (k.code == kindCode)
            return k.kind;
    return kDynamicP;
}

void CDynamicSymbol::MakeScoreObject(int i, ISymbolHandOver& builder, int cursor) {
    builder.AddDynamic(cursor, GetData(i).rect, DynamicKindFor(KindCode()));
}

CDynamicF::CDynamicF(CPageLocalizer& localizer) : CDynamicSymbol(localizer, kKindCode, {297, 259, 23, 24, 0, 12}, 50) {}

int CDynamicF::TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const {
    const std::optional<TCandidate> candidate = Candidate(box, stave);
    if (!candidate)
        return -1;
    const auto& [image, sp, w, h] = *candidate;
    if (w < sp || h < 2 * sp || h > 4 * sp || w >= 1.5 * h)
        return -1;
    const double d = Distance(features);
    if (d > Tolerance())
        return -1;
    if (ColumnProfileOf(image, box).max == h)
        return -1;
    const TBoxProfile rows = RowProfileOf(image, box);
    if (rows.min == 0 || rows.max < 0.5 * sp)
        return -1;
    int thin = 0;
    for (int count : rows.counts)
        if (count < 0.2 * sp && ++thin > sp)
            return -1;
    return static_cast<int>(d);
}

CDynamicFF::CDynamicFF(CPageLocalizer& localizer)
    : CDynamicSymbol(localizer, kKindCode, {265, 156, 11, 12, 0, 4}, 25) {}

int CDynamicFF::TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const {
    const std::optional<TCandidate> candidate = Candidate(box, stave);
    if (!candidate)
        return -1;
    const auto& [image, sp, w, h] = *candidate;
    if (w < 2 * sp || h < 2.1 * sp || w > 1.5 * h)
        return -1;
    if (RowProfileOf(image, box).min == 0)
        return -1;
    const TBoxProfile columns = ColumnProfileOf(image, box);
    if (columns.min == 0 || columns.max >= h - 2)
        return -1;
    if (static_cast<double>(features.black) / (static_cast<double>(w) * h) < 0.2)
        return -1;
    const double d = std::min(Distance(features), Distance(features, kSecondReferences));
    if (d > Tolerance())
        return -1;
    return static_cast<int>(d);
}

CDynamicSFZ::CDynamicSFZ(CPageLocalizer& localizer)
    : CDynamicSymbol(localizer, kKindCode, {285, 158, 34, 11, 0, 2}, 20) {}

int CDynamicSFZ::TestCandidate(const TRect32& box, int stave, const TSymbolFeatures& features) const {
    const std::optional<TCandidate> candidate = Candidate(box, stave);
    if (!candidate)
        return -1;
    const auto& [image, sp, w, h] = *candidate;
    if (w < 2.8 * sp || h < 2.8 * sp)
        return -1;
    const double d = Distance(features);
    return d > Tolerance() ? -1 : static_cast<int>(d);
}

}  // namespace corv
