// What each family value operation captures and applies.

#include "spans/CSpanFamilyValueOperation.h"

#include "spans/CAccelerandoChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CTrillChunkData.h"
#include "spans/CTupletChunkData.h"

namespace corv {

// The constructor reads the span's values before anything is changed, so the operation already
// holds what undo must give back. It dereferences the pointer at once and needs an existing span,
// whereas Apply looks the span up again and copes with its absence. Both values travel as one pair
// under index 0.
COpAccelBeginEndValues::COpAccelBeginEndValues(CTempoChunkData* data, std::int32_t begin, std::int32_t end)
    : Family(0, {begin, end}, data) {
    SetOldValue({data->GetBeginValue(), data->GetEndValue()});
}

bool COpAccelBeginEndValues::Apply() {
    CTempoChunkData* data = GetFamily();
    if (!data)
        return false;
    data->SetBeginValue(m_new.first);
    data->SetEndValue(m_new.second);
    return true;
}

COpDynamicsBeginEndVelocity::COpDynamicsBeginEndVelocity(CDynamicsChunkData* data, std::int32_t begin, std::int32_t end)
    : Family(0, {begin, end}, data) {
    SetOldValue({data->GetBeginVelocity(), data->GetEndVelocity()});
}

bool COpDynamicsBeginEndVelocity::Apply() {
    CDynamicsChunkData* data = GetFamily();
    if (!data)
        return false;
    data->SetBeginVelocity(m_new.first);
    data->SetEndVelocity(m_new.second);
    return true;
}

COpTrillChangeValue::COpTrillChangeValue(CTrillChunkData* trill, std::int32_t value) : Family(0, value, trill) {
    SetOldValue(trill->GetStoredValue());
}

bool COpTrillChangeValue::Apply() {
    CTrillChunkData* trill = GetFamily();
    if (!trill)
        return false;
    trill->SetValue(m_new);
    return true;
}

COpTrillChangeAccdt::COpTrillChangeAccdt(CTrillChunkData* trill, std::int32_t accidental)
    : Family(0, accidental, trill) {
    SetOldValue(trill->GetAccidental());
}

bool COpTrillChangeAccdt::Apply() {
    CTrillChunkData* trill = GetFamily();
    if (!trill)
        return false;
    trill->SetAccidental(m_new);
    return true;
}

COpTupletSetData::COpTupletSetData(CTupletChunkData* tuplet, std::int32_t actual, std::int32_t normal,
                                   std::string label)
    : Family(0, {actual, normal, std::move(label)}, tuplet) {
    // The old counts and label are taken together, so an undo brings all three back in one step.
    SetOldValue({tuplet->GetActualCount(), tuplet->GetNormalCount(), tuplet->GetLabel()});
}

bool COpTupletSetData::Apply() {
    CTupletChunkData* tuplet = GetFamily();
    if (!tuplet)
        return false;
    tuplet->SetData(std::get<0>(m_new), std::get<1>(m_new), std::get<2>(m_new));
    // Rebuilding comes after SetData so that the pieces are made with the new counts and label in
    // place.
    tuplet->RebuildPieces();
    return true;
}

COpTupletParam::COpTupletParam(CTupletChunkData* tuplet, int index, std::int32_t height)
    : Family(index, height, tuplet) {
    SetOldValue(tuplet->GetPosition(index));
}

bool COpTupletParam::Apply() {
    CTupletChunkData* tuplet = GetFamily();
    // The null test comes first, so ApplyDirect gets an existing tuplet. Recorded and direct
    // changes share its index check.
    return tuplet && ApplyDirect(*tuplet, m_index, m_new);
}

bool COpTupletParam::ApplyDirect(CTupletChunkData& tuplet, int index, std::int32_t height) {
    if (index != 0 && index != 1)
        return false;
    tuplet.SetPosition(index, height);
    return true;
}

COpSlurExtendDurationValue::COpSlurExtendDurationValue(CSlurChunkData* slur, std::int32_t percent, bool on)
    : Family(0, {percent, on}, slur) {
    // The stored byte marks "off" with bit 7, while the operation keeps "on", hence the negation:
    // a byte of 0x99 is captured as 25 percent and false.
    SetOldValue({slur->GetExtendDuration(), !slur->IsExtendDisabled()});
}

bool COpSlurExtendDurationValue::Apply() {
    CSlurChunkData* slur = GetFamily();
    if (!slur)
        return false;
    slur->SetExtendDuration(m_new.first, m_new.second);
    return true;
}

COpArcChangePoint::COpArcChangePoint(CArcChunkData* data, int index, std::int32_t x, std::int32_t y)
    : Family(index, ArcPoint{x, y}, data) {
    SetMergeKind(kMergeArcPoint);
    // The curve has four points, so another index has no old value to read. Such an operation can
    // still be built, but Apply refuses it through ApplyDirect.
    if (index >= 0 && index < 4)
        SetOldValue(data->GetPoints()[static_cast<std::size_t>(index)]);
}

bool COpArcChangePoint::Apply() {
    CArcChunkData* data = GetFamily();
    return data && ApplyDirect(*data, m_index, m_new);
}

bool COpArcChangePoint::ApplyDirect(CArcChunkData& data, int index, ArcPoint point) {
    if (index < 0 || index > 3)
        return false;
    data.SetPoint(index, point);
    // Pieces follow the new point only after a layout. For a tie that has pieces, this layout also
    // computes the shape again, which overwrites both control points and the height at each end
    // that has a note.
    data.LayoutPieces();
    return true;
}

}  // namespace corv
