// Moving a measure symbol into another measure.

#include "model/COpMeasureChunkChangeMeasure.h"

#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CSystemManager.h"

namespace corv {

COpMeasureChunkChangeMeasure::COpMeasureChunkChangeMeasure(CMeasureChunk* chunk, CMeasure* destination) {
    SetPathFromChunk(chunk);
    SetPathFromMeasure(destination, m_otherIds, m_otherObjects);
}

COpMeasureChunkChangeMeasure::COpMeasureChunkChangeMeasure(const COpMeasureChunkChangeMeasure& of, int index)
    : m_toIndex(index), m_restore(of.m_respelled) {
    // The symbol now sits in the other measure: that becomes the own path, the first measure the destination.
    CopyPathFrom(of);
    Ids() = of.m_otherIds;
    // The destination path names no symbol, so the id is carried over by hand. After symbol 9
    // moves from measure 4 to measure 7, the inverse's own path names measure 7 and symbol 9, and
    // its second path names measure 4 with 0 at the chunk level.
    Ids()[kChunk] = of.GetPath()[kChunk];
    m_otherIds = of.GetPath();
    m_otherIds[kChunk] = 0;
}

bool COpMeasureChunkChangeMeasure::Apply() {
    if (!ResolvePath(GetRoot(), m_otherIds, m_otherObjects))
        return false;
    auto* destination = dynamic_cast<CMeasure*>(m_otherObjects[kMeasure]);
    CMeasure* measure = GetMeasure();
    CMeasureChunk* chunk = GetChunk();
    if (!destination || destination == measure)
        return false;
    // Read while the symbol is still in the list; both the way back after a refusal and the
    // inverse depend on it.
    const int index = measure->SavedIndexOfChunk(*chunk);
    CSystemManager* manager = measure->GetSystemManager();
    const std::vector<int> staves = StavesAround({measure, destination});
    // The spellings must be captured before the detach, because Changed compares against them once
    // the move is done.
    const CSpellingsBefore before(manager, staves);
    if (!chunk->DetachFromMeasure(*measure, false, nullptr))
        return false;
    if (!chunk->AttachToMeasure(*destination)) {
        // Back where it was: the move is refused as a whole.
        chunk->AttachToMeasure(*measure);
        // Attaching alone leaves the symbol where the measure sorts it, which need not be its old
        // place.
        measure->MoveChunkToSavedIndex(*chunk, index);
        return false;
    }
    if (m_toIndex >= 0)
        destination->MoveChunkToSavedIndex(*chunk, m_toIndex);
    m_fromIndex = index;
    chunk->PlaceChanged();
    // Collected before RestoreSpellings runs, so that the list holds what the move itself
    // re-spelled.
    m_respelled = before.Changed();
    if (manager)
        RestoreSpellings(*manager, m_restore, staves);
    return true;
}

std::unique_ptr<CAtomOperation> COpMeasureChunkChangeMeasure::CreateAtomInverse() const {
    // Meaningful after a successful Apply: until then the index is -1 and the list of spellings is
    // empty.
    return std::unique_ptr<CAtomOperation>(new COpMeasureChunkChangeMeasure(*this, m_fromIndex));
}

}  // namespace corv
