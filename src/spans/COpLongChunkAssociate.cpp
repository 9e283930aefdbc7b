// How the membership operations find their marking and their chunk, and which way they change the link.

#include "spans/COpLongChunkAssociate.h"

#include "model/CMeasureChunk.h"
#include "model/CStaff.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/CGlissChunkData.h"
#include "spans/CLongTremoloChunkData.h"
#include "spans/CTieChunkData.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CNoteChunk.h"

namespace corv {

// The operation's own path names the chunk, so the marking needs a second path, m_dataIds, with
// its id in the kChunk slot.
CLongChunkMembershipOperation::CLongChunkMembershipOperation(CAnchoredSpanData* data, CChunk* chunk, bool associate)
    : m_associate(associate) {
    TObjectPath objects{};
    SetPathFromStaff(data->GetStaff(), m_dataIds, objects);
    m_dataIds[kChunk] = data->GetId();
    // The place can only be read while the chunk is still a member, hence here and not in Apply. A
    // new association keeps -1.
    if (!associate)
        m_place = data->PlaceOfMember(*chunk);
    if (auto* note = dynamic_cast<CNoteChunk*>(chunk))
        SetPathFromVoice(note->GetStem(), note);
    else if (auto* stem = dynamic_cast<CDurationChunk*>(chunk))
        SetPathFromVoice(stem, nullptr);
    else
        SetPathFromChunk(dynamic_cast<CMeasureChunk*>(chunk));
}

// The other operation's m_before becomes this one's m_restore, so an inverse must be made after
// the operation has run; made earlier, it would have no layout to give back.
CLongChunkMembershipOperation::CLongChunkMembershipOperation(const CLongChunkMembershipOperation& of, bool associate)
    : m_dataIds(of.m_dataIds), m_place(of.m_place), m_associate(associate), m_restore(of.m_before) {
    CopyPathFrom(of);
}

CAnchoredSpanData* CLongChunkMembershipOperation::FindData() const {
    TObjectPath objects{};
    if (!ResolvePath(GetRoot(), m_dataIds, objects))
        return nullptr;
    auto* staff = dynamic_cast<CStaff*>(objects[kStaff]);
    return staff ? dynamic_cast<CAnchoredSpanData*>(staff->FindSpanningDataById(m_dataIds[kChunk])) : nullptr;
}

CChunk* CLongChunkMembershipOperation::FindChunk() {
    // The deepest level the path uses: the chunk in its measure, a chord in its event, a note in its chord.
    const int level = kMeasure + GetDepth();
    // Depth 0 would select the measure itself, and an id of 0 means the path names nothing at that
    // level; both count as no chunk.
    if (GetDepth() < 1 || level > kGrandChild || GetPath()[static_cast<std::size_t>(level)] == 0)
        return nullptr;
    return dynamic_cast<CChunk*>(Objects()[static_cast<std::size_t>(level)]);
}

// For other families the result has kept false, which later makes GiveLayoutBack do nothing.
CLongChunkMembershipOperation::TPairLayout CLongChunkMembershipOperation::KeepLayout(const CAnchoredSpanData& data) {
    // Beams and pedal lines lay out from their members alone; only the pairs can hold a layout a rebuild does
    // not make again.
    TPairLayout layout;
    if (!dynamic_cast<const CTieChunkData*>(&data) && !dynamic_cast<const CGlissChunkData*>(&data) &&
        !dynamic_cast<const CLongTremoloChunkData*>(&data))
        return layout;
    layout.kept = true;
    layout.pieces = SnapshotPieces(data);
    if (const auto* arc = dynamic_cast<const CArcChunkData*>(&data)) {
        layout.arc = true;
        layout.curve = arc->GetPoints();
    }
    return layout;
}

// An operation that is not an inverse has an empty m_restore and leaves the fresh layout alone.
// The curve is set after the pieces, so that the saved points are what remains.
void CLongChunkMembershipOperation::GiveLayoutBack(CAnchoredSpanData& data) const {
    if (!m_restore.kept)
        return;
    RestoreSnapshotPieces(*this, data, m_restore.pieces);
    auto* arc = dynamic_cast<CArcChunkData*>(&data);
    for (int index = 0; arc && m_restore.arc && index < 4; ++index)
        arc->SetPoint(index, m_restore.curve[static_cast<std::size_t>(index)]);
}

bool CLongChunkMembershipOperation::Apply() {
    CAnchoredSpanData* data = FindData();
    CChunk* chunk = FindChunk();
    if (!data || !chunk)
        return false;
    // The layout has to be copied before the link changes, since joining or leaving lays the pair
    // out afresh. It reaches m_before only on success, so a refused run leaves the earlier one in
    // place. Taking a note out of a tie with layout A stores A; the inverse links the note, gives
    // A back and stores the layout it found, for its own inverse.
    TPairLayout before = KeepLayout(*data);
    if (!(m_associate ? data->AssociateChunk(*chunk, m_place) : data->DeassociateChunk(*chunk)))
        return false;
    m_before = std::move(before);
    GiveLayoutBack(*data);
    return true;
}

std::unique_ptr<CAtomOperation> COpLongChunkAssociate::CreateAtomInverse() const {
    return std::make_unique<COpLongChunkDeassociate>(*this);
}

std::unique_ptr<CAtomOperation> COpLongChunkDeassociate::CreateAtomInverse() const {
    return std::make_unique<COpLongChunkAssociate>(*this);
}

// Place -1 lets the family choose the slot.
bool COpLongChunkAssociate::ApplyDirect(CAnchoredSpanData& data, CChunk& chunk) {
    return data.AssociateChunk(chunk, -1);
}

bool COpLongChunkDeassociate::ApplyDirect(CAnchoredSpanData& data, CChunk& chunk) {
    return data.DeassociateChunk(chunk);
}

}  // namespace corv
