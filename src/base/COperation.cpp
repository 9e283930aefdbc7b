// Atom operations: the default target comparison.

#include "base/COperation.h"

namespace corv {

bool CAtomOperation::IsSameTarget(const CAtomOperation& other) const {
    return GetMergeKind() != 0 && GetMergeKind() == other.GetMergeKind();
}

}  // namespace corv
