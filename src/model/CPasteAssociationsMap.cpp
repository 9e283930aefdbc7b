// The score clipboard's paste table: copies by clipboard id and the placements of clipboard measures.

#include "model/CPasteAssociationsMap.h"

#include <iterator>

#include "base/ScoreKinds.h"
#include "model/CMeasure.h"

namespace corv {

void CPasteAssociationsMap::AddPasted(TObjectId sourceId, CScoreObject* pasted) {
    if (!pasted || pasted->GetKind() == kMeasureKind || Find(sourceId))
        return;
    CPasteAssociations::Register(sourceId, pasted);
}

void CPasteAssociationsMap::Register(TObjectId measureId, std::int32_t position, CMeasure& target) {
    m_placements[measureId].emplace(position, &target);
}

CMeasure* CPasteAssociationsMap::FindPastedAtOrBefore(TObjectId measureId, std::int32_t position) const {
    const auto inner = m_placements.find(measureId);
    if (inner == m_placements.end())
        return nullptr;
    // The first entry above the position; the one before it is the answer.
    const auto above = inner->second.upper_bound(position);
    return above == inner->second.begin() ? nullptr : std::prev(above)->second;
}

void CPasteAssociationsMap::Clear() {
    ClearCopies();
    m_placements.clear();
}

}  // namespace corv
