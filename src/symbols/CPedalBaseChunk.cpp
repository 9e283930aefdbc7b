/*
 * Keeps a pedal mark and its copies on the other staves of a grand-staff group in step. Attaching
 * or moving the mark runs a refresh, which creates missing copies and deletes stale ones through
 * two callbacks. Mark and copies point at each other, so whichever goes first must cut the link. A
 * move asked of a copy is passed to its mark.
 */
#include "symbols/CPedalBaseChunk.h"

#include <algorithm>

#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/GrandStaffGroup.h"

namespace corv {
namespace {

CMeasure* MeasureOf(const CMeasureChunk& chunk) {
    // Null when the chunk is in no measure, or when the measure object is no CMeasure.
    return dynamic_cast<CMeasure*>(chunk.GetMeasure() ? &chunk.GetMeasure()->GetMeasureObject() : nullptr);
}

}  // namespace

CPedalBaseChunk::CPedalBaseChunk(TKindCode kind, TObjectId id)
    : CSimpleMeasureChunk(kind, id, kPedalStaffPosition, kPedalDown) {
    // During base construction this call reaches the base version, so a visiting copy gets a width
    // here too, although its own RecalcWidth does nothing.
    RecalcWidth();
}

bool CPedalBaseChunk::MoveToTimeWithUndo(COperationRecorder* recorder, CSystem* system, std::int32_t time) {
    // A copy whose owner has been cleared moves nothing and returns false.
    if (const auto* copy = dynamic_cast<const CVisitingPedalChunk*>(this))
        return copy->GetOwnerPedal() && copy->GetOwnerPedal()->MoveToTimeWithUndo(recorder, system, time);
    return MoveToTimePositionWithUndo(recorder, system, time);
}

CPedalChunk::CPedalChunk(TObjectId id) : CPedalBaseChunk(kPedalKind, id) {}

CPedalChunk::~CPedalChunk() {
    // The list is emptied and each owner cleared first, so no copy's destructor calls back into a
    // mark that is being destroyed.
    const std::vector<CVisitingPedalChunk*> copies = std::move(m_visitors);
    m_visitors.clear();
    for (CVisitingPedalChunk* copy : copies) {
        copy->ClearOwner();
        if (IChunkMeasure* measure = copy->GetMeasure())
            copy->DetachFromMeasure(*measure, true, nullptr);
        else
            delete copy;
    }
}

bool CPedalChunk::AttachToMeasure(IChunkMeasure& measure) {
    const bool attached = CPedalBaseChunk::AttachToMeasure(measure);
    // Runs even if attaching failed, so the copies follow whatever measure the mark now has.
    RefreshVisitingPedals();
    return attached;
}

void CPedalChunk::SetPosition(std::int32_t position) {
    CPedalBaseChunk::SetPosition(position);
    RefreshVisitingPedals();
}

void CPedalChunk::ForgetVisitingPedal(CVisitingPedalChunk* copy) {
    m_visitors.erase(std::remove(m_visitors.begin(), m_visitors.end(), copy), m_visitors.end());
}

void CPedalChunk::DeleteVisitingPedal(CVisitingPedalChunk* copy) {
    // Unlisting and clearing the owner come before the deletion, so the copy's destructor finds no
    // owner and leaves the list alone.
    ForgetVisitingPedal(copy);
    copy->ClearOwner();
    if (IChunkMeasure* measure = copy->GetMeasure())
        copy->DetachFromMeasure(*measure, true, nullptr);
    else
        delete copy;
}

CVisitingPedalChunk* CPedalChunk::FindVisitingPedal(const CStaff* staff) const {
    for (CVisitingPedalChunk* copy : m_visitors) {
        const CMeasure* measure = MeasureOf(*copy);
        // Copies without a measure are skipped, so a null staff does not match them.
        if (measure && measure->GetStaff() == staff)
            return copy;
    }
    return nullptr;
}

void CPedalChunk::CreateVisitingPedal(CMeasure& target) {
    // Copies are never saved nor named by an operation, so they take no id from the document's counter.
    auto* copy = new CVisitingPedalChunk(0, this);
    // Kind, position and list entry are all set before attaching, so the copy enters the measure
    // complete and can already be found by its mark.
    copy->SetPedalKind(GetSymbolNumber());
    copy->CMeasureChunk::SetPosition(GetPosition());
    m_visitors.push_back(copy);
    copy->AttachToMeasure(target);
}

void CPedalChunk::RefreshVisitingPedals() {
    RefreshGroupCopies(
        *this, m_visitors, [this](CVisitingPedalChunk* copy) { DeleteVisitingPedal(copy); },
        [this](CMeasure& target) { CreateVisitingPedal(target); });
}

CVisitingPedalChunk::CVisitingPedalChunk(TObjectId id, CPedalChunk* owner)
    : CPedalBaseChunk(kVisitingPedalKind, id), m_owner(owner) {}

CVisitingPedalChunk::~CVisitingPedalChunk() {
    // The owner is still set only when the copy is deleted by something other than its mark;
    // unlisting it then keeps the mark from holding a dangling pointer.
    if (m_owner)
        m_owner->ForgetVisitingPedal(this);
}

}  // namespace corv
