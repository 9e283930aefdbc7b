#pragma once
// The kind order: the fixed order in which a list of objects read back in one piece (a copied part, a pasted
// fragment) is sorted before its references are resolved: owners before what they own. The orders are the
// order column of the kind table (ScoreKinds.def).

#include "base/ScoreKinds.h"

namespace corv {

// The number of kinds the sort orders when the table was fixed; also the order of every kind outside the sort
// (which shares it with "pdv~": paste and part cloning depend on it).
constexpr int kKindOrderCount = 77;

// The sort order of a kind; kinds outside the sort answer kKindOrderCount.
int ObjectKindOrder(TKindCode kind);

}  // namespace corv
