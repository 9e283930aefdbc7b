// Dynamics along a staff: which dynamic mark is in force at the start and the end of each measure and at each
// vertical event. A mark governs from its place on to the next mark of the staff, across barlines; the measures
// and events keep the mark in force, and the mark lists them back, so that a mark that goes leaves no measure or
// event pointing at it.

#include <vector>

#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/GoverningMarks.h"
#include "symbols/CDynaSymbolChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

void CMeasure::SetStartDynamic(CDynaSymbolChunk* dynamic) {
    RepointMeasure(m_startDynamic, dynamic, this, false);
}

void CMeasure::SetEndDynamic(CDynaSymbolChunk* dynamic) {
    RepointMeasure(m_endDynamic, dynamic, this, true);
}

CDynaSymbolChunk* CMeasure::ChainDynamic(CDynaSymbolChunk* previousEnd) {
    SetStartDynamic(previousEnd);
    auto* last = dynamic_cast<CDynaSymbolChunk*>(FindLastChunkOfKind(kDynamicKind));
    SetEndDynamic(last ? last : previousEnd);
    return m_endDynamic;
}

CDynaSymbolChunk* CMeasure::PropagateDynamic(CDynaSymbolChunk* previousEnd) {
    ChainDynamic(previousEnd);
    CDynaSymbolChunk* inForce = previousEnd;
    for (CMeasureChunk* chunk : m_chunks) {
        if (chunk->GetKind() == kDynamicKind)
            inForce = dynamic_cast<CDynaSymbolChunk*>(chunk);
        else if (auto* event =
                     chunk->GetKind() == kVerticalEventKind ? dynamic_cast<CVerticalEventChunk*>(chunk) : nullptr)
            event->SetDynamic(inForce);
    }
    return m_endDynamic;
}

void CMeasure::DynamicsMayHaveChanged(const CMeasureChunk& chunk) {
    const TKindCode kind = chunk.GetKind();
    if (kind != kDynamicKind && kind != kVerticalEventKind)
        return;
    // A mark changes what the measures after it start with; an event only needs the mark in force here.
    if (kind == kDynamicKind && m_staff && m_staff->IndexOfMeasure(this) >= 0)
        m_staff->RelinkDynamics();
    else
        PropagateDynamic(m_startDynamic);
}

void CStaff::ClearDynamics() {
    // Last to first: each measure then leaves the back of its marks' lists, which the propagation filled in
    // staff order, and a mark in force over the rest of a long staff is not searched for every measure.
    for (auto at = m_measures.rbegin(); at != m_measures.rend(); ++at) {
        if (CMeasure* measure = *at) {
            measure->SetStartDynamic(nullptr);
            measure->SetEndDynamic(nullptr);
        }
    }
}

void CStaff::PropagateDynamics() {
    CDynaSymbolChunk* inForce = nullptr;
    for (CMeasure* measure : m_measures) {
        if (measure)
            inForce = measure->PropagateDynamic(inForce);
    }
}

void CStaff::RelinkDynamics() {
    if (m_chainingDynamics)
        return;
    m_chainingDynamics = true;
    ClearDynamics();
    PropagateDynamics();
    m_chainingDynamics = false;
}

}  // namespace corv
