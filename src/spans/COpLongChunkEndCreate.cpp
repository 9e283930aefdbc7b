#include "spans/COpLongChunkEndCreate.h"

#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "spans/CAnchoredSpanData.h"

namespace corv {

CLongChunkEndOperation::CLongChunkEndOperation(CAnchoredSpanData& data, CMeasure& measure, TKindCode kind, TObjectId id,
                                               std::int32_t position)
    : m_kind(kind), m_position(position) {
    TObjectPath objects{};
    SetPathFromStaff(data.GetStaff(), m_dataIds, objects);
    m_dataIds[kChunk] = data.GetId();
    SetPathFromMeasure(&measure, Ids(), Objects());
    Ids()[kChunk] = id;
    SetDepth(0);
}

CLongChunkEndOperation::CLongChunkEndOperation(const CLongChunkEndOperation& of)
    : CScoreAtomOperation(), m_dataIds(of.m_dataIds), m_kind(of.m_kind), m_position(of.m_position) {
    CopyPathFrom(of);
    SetDepth(0);
}

CAnchoredSpanData* CLongChunkEndOperation::FindData() const {
    TObjectPath objects{};
    if (!ResolvePath(GetRoot(), m_dataIds, objects))
        return nullptr;
    auto* staff = dynamic_cast<CStaff*>(objects[kStaff]);
    return staff ? dynamic_cast<CAnchoredSpanData*>(staff->FindSpanningDataById(m_dataIds[kChunk])) : nullptr;
}

CMeasure* CLongChunkEndOperation::GetMeasure() {
    return dynamic_cast<CMeasure*>(Objects()[kMeasure]);
}

bool COpLongChunkEndCreate::Apply() {
    CAnchoredSpanData* data = FindData();
    CMeasure* measure = GetMeasure();
    return data && measure && ApplyDirect(*data, *measure, m_kind, GetEndId(), m_position);
}

CLongChunkEnd* COpLongChunkEndCreate::ApplyDirect(CAnchoredSpanData& data, CMeasure& measure, TKindCode kind,
                                                  TObjectId id, std::int32_t position) {
    if (id == 0 || measure.FindChunkById(id))
        return nullptr;
    const bool start = kind == data.GetStartKind();
    if ((!start && kind != data.GetEndKind()) || (start ? data.GetStartAnchor() : data.GetEndAnchor()))
        return nullptr;
    auto* anchor = new CLongChunkEnd(kind, id);
    // A bar has no place before 0: an anchor asked for one (a start just before the bar's first event) stands at 0
    // ahead of every saved chunk there, so that it still covers that event and a reload of the saved bar, which
    // keeps the list's order, gives the same bar.
    const bool beforeBar = position < 0;
    anchor->SetPosition(beforeBar ? 0 : position);
    anchor->AttachToMeasure(measure);
    measure.SortChunks();
    if (beforeBar)
        measure.MoveChunkToRankAtPosition(*anchor, 0);
    data.AttachAnchor(*anchor);
    // Families whose ends are not anchors (pedal lines, the linked families) leave it untaken.
    if ((start ? data.GetStartAnchor() : data.GetEndAnchor()) != anchor) {
        anchor->DetachFromMeasure(measure, true, nullptr);
        return nullptr;
    }
    data.RebuildPieces();
    return anchor;
}

std::unique_ptr<CAtomOperation> COpLongChunkEndCreate::CreateAtomInverse() const {
    return std::make_unique<COpLongChunkEndDel>(*this);
}

COpLongChunkEndDel::COpLongChunkEndDel(CAnchoredSpanData& data, CLongChunkEnd& anchor)
    : CLongChunkEndOperation(data, *MeasureOfChunk(&anchor), anchor.GetKind(), anchor.CScoreObject::GetId(),
                             anchor.GetPosition()) {}

bool COpLongChunkEndDel::Apply() {
    CAnchoredSpanData* data = FindData();
    CMeasure* measure = GetMeasure();
    auto* anchor = measure ? dynamic_cast<CLongChunkEnd*>(measure->FindChunkById(GetEndId())) : nullptr;
    if (!data || !anchor || (anchor != data->GetStartAnchor() && anchor != data->GetEndAnchor()))
        return false;
    m_position = anchor->GetPosition();
    // One at 0 ahead of the bar's other saved chunks there comes back ahead of them (as one asked for before 0).
    if (m_position == 0 && measure->RankAtPositionOfChunk(*anchor) == 0)
        m_position = -1;
    return ApplyDirect(*anchor);
}

bool COpLongChunkEndDel::ApplyDirect(CMeasureChunk& chunk) {
    IChunkMeasure* owner = chunk.GetMeasure();
    if (!owner)
        return false;
    // An anchor leaves its marking first, which then draws its pieces without it.
    auto* anchor = dynamic_cast<CLongChunkEnd*>(&chunk);
    auto* data = anchor ? dynamic_cast<CAnchoredSpanData*>(anchor->GetData()) : nullptr;
    if (data) {
        data->DetachAnchor(*anchor);
        anchor->SetData(nullptr);
    }
    if (!chunk.DetachFromMeasure(*owner, true, nullptr))
        return false;
    if (data)
        data->RebuildPieces();
    return true;
}

std::unique_ptr<CAtomOperation> COpLongChunkEndDel::CreateAtomInverse() const {
    return std::make_unique<COpLongChunkEndCreate>(*this);
}

}  // namespace corv
