// The measure's pitch pass: the clef in force over the chunk list and the alterations that run through the
// vertical events (declared in CMeasure.h).

#include "model/CMeasure.h"

#include "base/ScoreKinds.h"
#include "symbols/AccidentalState.h"
#include "symbols/CClefChunk.h"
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
    const CClefChunk* clef = carriedIn;
    CAccidentalState running = BuildAccidentalState();
    for (CMeasureChunk* chunk : m_chunks) {
        if (chunk->GetKind() == kClefKind)
            clef = static_cast<const CClefChunk*>(chunk);
        else if (chunk->GetKind() == kVerticalEventKind)
            static_cast<CVerticalEventChunk*>(chunk)->ApplyAccidentals(running, clef);
    }
    return clef;
}

}  // namespace corv
