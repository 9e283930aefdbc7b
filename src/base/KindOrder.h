#pragma once
// The kind order table: the fixed order in which a list of objects read back in one piece (a copied part, a
// pasted fragment) is sorted before its references are resolved: owners before what they own.

#include <vector>

#include "base/KindCode.h"

namespace corv {

// Number of kinds in the table; also the order of every kind the table does not hold.
constexpr int kKindOrderCount = 77;

// The sort order of a kind; kinds missing from the table answer kKindOrderCount.
int ObjectKindOrder(TKindCode kind);

}  // namespace corv
