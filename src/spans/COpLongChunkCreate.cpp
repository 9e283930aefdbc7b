#include "spans/COpLongChunkCreate.h"

#include "model/CScore.h"
#include "model/CStaff.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/COpLongChunkDel.h"

namespace corv {

COpLongChunkCreate::COpLongChunkCreate(CStaff* staff, TKindCode kind, TObjectId id, int subtype)
    : m_kind(kind), m_subtype(subtype) {
    SetPathFromStaff(staff, Ids(), Objects());
    Ids()[kChunk] = id;
    SetDepth(0);
}

bool COpLongChunkCreate::Apply() {
    CStaff* staff = GetStaff();
    const TObjectId id = GetPath()[kChunk];
    if (!staff || id == 0 || staff->FindSpanningDataById(id) || !GetRoot())
        return false;
    std::unique_ptr<CScoreObject> made = GetRoot()->GetKindFactory().Create(m_kind, id);
    auto* data = dynamic_cast<CAnchoredSpanData*>(made.get());
    if (!data)
        return false;
    made.release();
    data->InitSubtype(m_subtype);
    data->SetStaff(staff);
    return true;
}

std::unique_ptr<CAtomOperation> COpLongChunkCreate::CreateAtomInverse() const {
    return std::make_unique<COpLongChunkDel>(*this);
}

}  // namespace corv
