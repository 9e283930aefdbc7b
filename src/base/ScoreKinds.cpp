/*
 * Answers questions about an object kind from the rows of the kind table: its sort order and how
 * it is listed. The public functions go through FindRow, a binary search in a copy sorted by code,
 * and a kind without a row gets kKindOrderCount or false.
 */
#include "base/ScoreKinds.h"

#include "base/KindOrder.h"

#include <algorithm>
#include <array>

namespace corv {
namespace {

constexpr std::size_t kRowCount = std::size(kScoreKindRows);

// The rows sorted by kind code for binary search, built once at compile time.
constexpr auto kByKind = [] {
    std::array<TScoreKindRow, kRowCount> sorted{};
    std::copy(std::begin(kScoreKindRows), std::end(kScoreKindRows), sorted.begin());
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.kind < b.kind; });
    return sorted;
}();

constexpr bool HasNoRepeatedKind() {
    for (std::size_t i = 1; i < kByKind.size(); ++i) {
        // Sorting puts equal codes side by side, so comparing neighbours finds a repeat.
        if (kByKind[i - 1].kind == kByKind[i].kind)
            return false;
    }
    return true;
}
static_assert(HasNoRepeatedKind(), "a kind code has two rows in ScoreKinds.def");

const TScoreKindRow* FindRow(TKindCode kind) {
    const auto it = std::lower_bound(kByKind.begin(), kByKind.end(), kind,
                                     [](const TScoreKindRow& row, TKindCode wanted) { return row.kind < wanted; });
    return (it != kByKind.end() && it->kind == kind) ? &*it : nullptr;
}

}  // namespace

int ObjectKindOrder(TKindCode kind) {
    const TScoreKindRow* row = FindRow(kind);
    // A row may exist without an order; its -1 must not get out, or the kind would sort ahead of
    // the ordered ones instead of at 77.
    return (row && row->order != kNoKindOrder) ? row->order : kKindOrderCount;
}

bool IsMeasureListedKind(TKindCode kind) {
    const TScoreKindRow* row = FindRow(kind);
    return row && row->listing == KindListing::InMeasure;
}

bool IsSpanPieceKind(TKindCode kind) {
    const TScoreKindRow* row = FindRow(kind);
    return row && row->listing == KindListing::SpanPiece;
}

}  // namespace corv
