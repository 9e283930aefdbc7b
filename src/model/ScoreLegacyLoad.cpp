// CScore's load of documents older than the record format: the legacy reader builds the objects, then the
// load ends as every load does.
#include "model/CLegacyDizReader.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/IScorePart.h"
#include "model/ScoreLoading.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include "base/CDizReadStream.h"
#include "base/IDizDocument.h"

namespace corv {

namespace {

// The old layout stores a chord's heads in the order they were recognised and its stem as drawn on the page:
// once linked, every chord orders its heads and lays itself out again.
void LayOutLoadedStems(CPart& part) {
    const CSystemManager* systems = part.GetSystemManager();
    if (!systems)
        return;
    for (const CSystem* system : systems->GetSystems()) {
        for (const CMeasure* measure : system->GetMeasures()) {
            if (!measure)
                continue;
            for (CMeasureChunk* chunk : measure->GetChunks()) {
                auto* event = dynamic_cast<CVerticalEventChunk*>(chunk);
                for (int voice = 0; event && voice < 4; ++voice) {
                    if (auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(voice))) {
                        stem->SortNotes();
                        stem->LayOut();
                    }
                }
            }
        }
    }
}

}  // namespace

ScoreLoadStatus CScore::LoadLegacy(CDizReadStream& in) {
    std::int32_t ownCounter = 0;
    std::int32_t* counter = GetIdCounter();
    if (!counter)
        counter = &ownCounter;
    std::vector<CScoreObject*> list;
    std::vector<TObjectId> partIds;
    CLegacyDizReader reader(in, *this, *counter, m_document ? m_document->GetInstrumentList() : nullptr);
    if (!reader.Read(list, partIds)) {
        DeleteUnowned(list);
        return ScoreLoadStatus::FileDamaged;
    }
    const ScoreLoadStatus status = LinkLoadedParts(list, partIds, in, *counter);
    if (status != ScoreLoadStatus::Loaded)
        return status;
    for (int index = 0; index < GetPartCount(); ++index) {
        if (auto* part = dynamic_cast<CPart*>(&GetPart(index)->GetPartObject()))
            LayOutLoadedStems(*part);
    }
    return status;
}

}  // namespace corv
