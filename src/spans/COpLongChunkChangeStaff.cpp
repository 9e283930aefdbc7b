// What a staff change of a spanning marking captures and applies.

#include "spans/COpLongChunkChangeStaff.h"

#include "model/CLongChunkData.h"
#include "model/CStaff.h"

namespace corv {

// The old place is read now, so the operation must be built while the marking is still listed on
// its first staff.
COpLongChunkChangeStaff::COpLongChunkChangeStaff(CLongChunkData* data, CStaff* staff) {
    SetPathFromStaff(data->GetStaff(), Ids(), Objects());
    SetPathLevel(kChunk, data);
    SetDepth(0);
    TObjectPath objects{};
    SetPathFromStaff(staff, m_targetIds, objects);
    m_oldIndex = data->GetStaff() ? data->GetStaff()->IndexOfSpanningData(*data) : -1;
}

bool COpLongChunkChangeStaff::Apply() {
    CStaff* staff = GetStaff();
    CLongChunkData* data = staff ? staff->FindSpanningDataById(GetPath()[kChunk]) : nullptr;
    TObjectPath objects{};
    auto* target = ResolvePath(GetRoot(), m_targetIds, objects) ? dynamic_cast<CStaff*>(objects[kStaff]) : nullptr;
    // Both lookups are checked before the first change, so a failure leaves both lists untouched.
    if (!data || !target || target == staff)
        return false;
    data->SetStaff(target);
    // The marking must be in the target's list before it can be moved within it; -1 leaves it
    // where SetStaff put it.
    if (m_targetIndex >= 0)
        target->MoveSpanningDataTo(*data, m_targetIndex);
    data->RebuildPieces();
    return true;
}

// Only the part to staff levels are swapped, so the kChunk level keeps the marking's id. A move
// from place 2 to the end has old 2 and target -1; its inverse has target 2 and old -1, and
// inverting that goes to the end again.
std::unique_ptr<CAtomOperation> COpLongChunkChangeStaff::CreateAtomInverse() const {
    std::unique_ptr<COpLongChunkChangeStaff> inverse(new COpLongChunkChangeStaff);
    inverse->CopyPathFrom(*this);
    // The marking is found on the new staff and goes back to the old one, at its old place.
    for (int level = kPart; level <= kStaff; ++level)
        inverse->Ids()[static_cast<std::size_t>(level)] = m_targetIds[static_cast<std::size_t>(level)];
    for (int level = kPart; level <= kStaff; ++level)
        inverse->m_targetIds[static_cast<std::size_t>(level)] = GetPath()[static_cast<std::size_t>(level)];
    inverse->m_targetIndex = m_oldIndex;
    inverse->m_oldIndex = m_targetIndex;
    return inverse;
}

}  // namespace corv
