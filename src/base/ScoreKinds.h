#pragma once
// The names and properties of the score object kinds, derived from the one kind table (ScoreKinds.def): a
// constant per kind (kMeasureKind is "meas"), and whether a kind is listed in a measure's chunk row or is a
// piece of a spanning marking. The kind order is in KindOrder.h, the loader's factory in model/CKindFactory.h.

#include <cstddef>

#include "base/KindCode.h"

namespace corv {

// How the objects of a kind are held in a document (see the table's header).
enum class KindListing { Owned, InMeasure, SpanPiece };

// The order of kinds outside the sort of a loaded list.
constexpr int kNoKindOrder = -1;

struct TScoreKindRow {
    TKindCode kind;
    int order;  // kNoKindOrder when the kind has none
    KindListing listing;
};

#define CORV_KIND(name, code, order, listing, cls) constexpr TKindCode k##name##Kind = MakeKind(code);
#include "base/ScoreKinds.def"
#undef CORV_KIND

constexpr TScoreKindRow kScoreKindRows[] = {
#define CORV_KIND(name, code, order, listing, cls) {k##name##Kind, order, KindListing::listing},
#include "base/ScoreKinds.def"
#undef CORV_KIND
};

// Whether the kind is held in the chunk row of a measure's record.
bool IsMeasureListedKind(TKindCode kind);
// Whether the kind is a visible piece of a spanning marking ("slu~", "cre~", ...).
bool IsSpanPieceKind(TKindCode kind);

}  // namespace corv
