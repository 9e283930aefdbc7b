// Undoable insertion and deletion of a whole part.

#include "model/COpPartIns.h"

#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CBarlineChunk.h"

namespace corv {

namespace {

TObjectId IdOf(const CScoreObject* object) {
    return object ? object->GetId() : 0;
}

// Takes the ids of the part's first staff and first system, with that system's measure in slot 0
// and its barlines. The order must match TPartIds and the arguments of InsertPartAt, and an object
// that is not there gives 0.
TPartIds IdsOf(CPart& part) {
    CSystemManager* manager = part.GetSystemManager();
    CSystem* system = manager ? manager->GetFirstSystem() : nullptr;
    CStaff* staff = manager ? manager->GetStaff(0) : nullptr;
    return {part.GetId(),
            IdOf(staff),
            IdOf(system),
            IdOf(system ? system->GetMeasure(0) : nullptr),
            IdOf(system ? system->GetStartBarline() : nullptr),
            IdOf(system ? system->GetEndBarline() : nullptr)};
}

}  // namespace

COpPartIns::COpPartIns(CScore* score, int index, const TPartIds& ids) : m_index(index), m_ids(ids) {
    SetScoreRoot(score);
}

CPart* COpPartIns::ApplyDirect(CScore& score, int index, const TPartIds& ids) {
    return score.InsertPartAt(index, ids[0], ids[1], ids[2], ids[3], ids[4], ids[5]);
}

bool COpPartIns::Apply() {
    CScore* score = GetRoot();
    return score && ApplyDirect(*score, m_index, m_ids) != nullptr;
}

std::unique_ptr<CAtomOperation> COpPartIns::CreateAtomInverse() const {
    // Apply changes neither the index nor the ids, so the inverse gets the same values whether it
    // is made before or after the run.
    return std::make_unique<COpPartDel>(GetRoot(), m_index, m_ids);
}

// The ids are captured at construction, so the staff and system that come first at this moment are
// the ones an undo re-creates.
COpPartDel::COpPartDel(CPart& part) : m_index(part.GetPartIndex()), m_ids(IdsOf(part)) {
    SetScoreRoot(part.GetScore());
}

COpPartDel::COpPartDel(CScore* score, int index, const TPartIds& ids) : m_index(index), m_ids(ids) {
    SetScoreRoot(score);
}

bool COpPartDel::Apply() {
    CScore* score = GetRoot();
    // With three parts, indexes 0 to 2 pass and 3 is refused.
    if (!score || m_index < 0 || m_index >= score->GetPartCount())
        return false;
    // Another part at the index (the parts were rearranged since) is not this operation's to delete.
    IScorePart* part = score->GetPart(m_index);
    // Only the part's own id is compared; the other five are carried along for the insertion that
    // undoes this.
    if (!part || part->GetPartObject().GetId() != m_ids[0])
        return false;
    return score->DeletePart(m_index);
}

std::unique_ptr<CAtomOperation> COpPartDel::CreateAtomInverse() const {
    return std::make_unique<COpPartIns>(GetRoot(), m_index, m_ids);
}

}  // namespace corv
