// The measure's pitch pass: the clef in force over the chunk list and the alterations that run through the
// vertical events (declared in CMeasure.h).

#include "model/CMeasure.h"

#include <algorithm>
#include <vector>

#include "base/ScoreKinds.h"
#include "symbols/AccidentalState.h"
#include "symbols/CClefChunk.h"
#include "symbols/CVeBaseChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

const CClefChunk* CMeasure::FindClefInForce(std::int32_t position) const {
    if (const CClefChunk* clef = GetClefChunkAt(position))
        return clef;
    return GetClefCarriedIn();
}

const CClefChunk* CMeasure::GetClefCarriedIn() const {
    // One step back per system, so the walk ends after the staff's first measure.
    for (const CMeasure* measure = GetMeasureInPreviousSystem(); measure;
         measure = measure->GetMeasureInPreviousSystem()) {
        if (CMeasureChunk* clef = measure->FindLastChunkOfKind(kClefKind))
            return static_cast<const CClefChunk*>(clef);
    }
    return nullptr;
}

const CClefChunk* CMeasure::PropagateClef(const CClefChunk* carriedIn) {
    // The events' visiting columns stand in the measures above and below, so making or moving them never
    // changes this list while it is walked.
    std::vector<CMeasure*> neighbours;
    for (CMeasureChunk* chunk : m_chunks) {
        if (chunk->GetKind() == kVerticalEventKind)
            static_cast<CVerticalEventChunk*>(chunk)->SyncVisitingColumns(neighbours);
    }
    const bool nested = m_inPitchPass;
    m_inPitchPass = true;
    const CClefChunk* clef = carriedIn;
    CAccidentalState running = BuildAccidentalState();
    for (CMeasureChunk* chunk : m_chunks) {
        if (chunk->GetKind() == kClefKind)
            clef = static_cast<const CClefChunk*>(chunk);
        else if (chunk->GetKind() == kVerticalEventKind || chunk->GetKind() == kVisitingEventKind)
            static_cast<CVeBaseChunk*>(chunk)->ApplyAccidentals(running, clef);
    }
    // The staves beside this one count the cross-staff notes in their own passes. Two measures with columns in
    // each other would ask for each other without end: one whose pass is running is left to finish it.
    std::sort(neighbours.begin(), neighbours.end());
    neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());
    for (CMeasure* neighbour : neighbours) {
        if (neighbour && neighbour != this && !neighbour->m_inPitchPass)
            neighbour->RecalcPitches();
    }
    m_inPitchPass = nested;
    return clef;
}

}  // namespace corv
