/*
 * Makes an empty spanning marking through a kind factory and hands it to a staff, with one shared
 * routine behind both the undoable operation and the direct edit.
 */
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
    return staff && GetRoot() && ApplyDirect(*staff, m_kind, GetPath()[kChunk], m_subtype, GetRoot()->GetKindFactory());
}

CAnchoredSpanData* COpLongChunkCreate::ApplyDirect(CStaff& staff, TKindCode kind, TObjectId id, int subtype,
                                                   const CKindFactory& factory) {
    // A second marking with the same id would make lookups by id ambiguous.
    if (id == 0 || staff.FindSpanningDataById(id))
        return nullptr;
    std::unique_ptr<CScoreObject> made = factory.Create(kind, id);
    auto* data = dynamic_cast<CAnchoredSpanData*>(made.get());
    if (!data)
        return nullptr;
    // The unique_ptr owns the object until the cast has succeeded, so an object of the wrong kind
    // is destroyed on return.
    made.release();
    data->InitSubtype(subtype);
    data->SetStaff(&staff);
    return data;
}

std::unique_ptr<CAtomOperation> COpLongChunkCreate::CreateAtomInverse() const {
    return std::make_unique<COpLongChunkDel>(*this);
}

}  // namespace corv
