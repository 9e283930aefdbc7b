// CScore's load of documents older than the record format: the legacy reader builds the objects, then the
// load ends as every load does.
#include "model/CLegacyDizReader.h"
#include "model/CScore.h"
#include "model/ScoreLoading.h"

#include "base/CDizReadStream.h"
#include "base/IDizDocument.h"

namespace corv {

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
    return LinkLoadedParts(list, partIds, in, *counter);
}

}  // namespace corv
