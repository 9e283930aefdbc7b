/*
 * Keeps a spanning marking tied to its staff and its two anchors through loading, marking, saving,
 * moving and deletion. Load first stores bare ids in reference rows; LinkByKind later matches the
 * staff's id against them, and IsRecordedAnchor lets families match their anchors. Saving writes
 * the ids back in the order Load reads them. Teardown runs from the outside in: the anchors are
 * let go, the staff's list drops the marking, and the object deletes itself last.
 */
#include "model/CLongChunkData.h"
#include "base/ScoreKinds.h"

#include <algorithm>
#include <memory>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "symbols/CDurationChunk.h"

namespace corv {
namespace {

// Load fills the staff and anchor rows, while member ids arrive through AddMemberReference. In the
// anchor row, index 0 is the start and index 1 the end.
constexpr int kStaffRow = 0;
constexpr int kAnchorRow = 1;
constexpr int kMemberRow = 2;

// Whether the anchor lies in a measure that is selected as a whole.
bool InSelectedMeasure(const CLongChunkEnd* anchor) {
    const auto* measure = anchor && anchor->GetMeasure()
                              ? dynamic_cast<const CMeasure*>(&anchor->GetMeasure()->GetMeasureObject())
                              : nullptr;
    return measure && measure->IsMeasureSelected();
}

CMeasure* MeasureOf(const CLongChunkEnd* anchor) {
    return anchor && anchor->GetMeasure() ? dynamic_cast<CMeasure*>(&anchor->GetMeasure()->GetMeasureObject())
                                          : nullptr;
}

// A new anchor of the old one's kind at its place, attached to the data object.
bool CopyAnchor(const CLongChunkEnd& old, CLongChunkData& data, std::int32_t& idCounter, const CKindFactory& factory) {
    CMeasure* measure = MeasureOf(&old);
    auto made = factory.Create(old.GetKind(), static_cast<TObjectId>(++idCounter));
    auto* anchor = dynamic_cast<CLongChunkEnd*>(made.get());
    if (!measure || !anchor)
        return false;
    // The measure takes the anchor over below, so the smart pointer must let go first. On the
    // failure path above it still holds the object and destroys it, though the id stays used up.
    made.release();
    anchor->SetPosition(old.GetPosition());
    anchor->AttachToMeasure(*measure);
    data.AttachAnchor(*anchor);
    return true;
}

}  // namespace

CLongChunkData::~CLongChunkData() {
    for (CLongChunkEnd* anchor : {m_start, m_end}) {
        // An anchor that already names another marking keeps that link.
        if (anchor && anchor->GetData() == this)
            anchor->SetData(nullptr);
    }
}

bool CLongChunkData::SetStaff(CStaff* staff) {
    // The early return keeps a repeated call from entering the marking in the same staff's list
    // twice.
    if (staff == m_staff)
        return true;
    if (m_staff)
        m_staff->RemoveSpanningData(*this);
    m_staff = staff;
    if (staff)
        staff->AddSpanningData(*this);
    return true;
}

void CLongChunkData::SetMarked(bool marked) {
    CScoreObject::SetMarked(marked);
    // The qualified call runs the base version directly, bypassing any override in the anchor's
    // class.
    if (m_start)
        m_start->CScoreObject::SetMarked(marked);
    if (m_end)
        m_end->CScoreObject::SetMarked(marked);
}

bool CLongChunkData::UpdateMarked() {
    // Clears this object's flag alone. The virtual SetMarked would also clear both anchors, whose
    // flags are read as input just below.
    CScoreObject::SetMarked(false);
    const bool counts = IsSelected() || (m_start && m_start->IsMarked()) || (m_end && m_end->IsMarked()) ||
                        InSelectedMeasure(m_start) || InSelectedMeasure(m_end);
    if (counts && (m_start || m_end))
        SetMarked(true);
    return IsMarked();
}

void CLongChunkData::InitReferences() {
    PrepareReferences(3);
}

void CLongChunkData::Load(CDizReadStream& in) {
    InitReferences();
    // The body is 13 bytes: three ids of four bytes, then the hidden flag. The start id must be
    // added before the end id, because IsRecordedAnchor tells them apart by index.
    AddReference(kStaffRow, in.ReadBE(4));
    AddReference(kAnchorRow, in.ReadBE(4));
    AddReference(kAnchorRow, in.ReadBE(4));
    SetHiddenFlag(in.ReadBE(1) != 0);
}

void CLongChunkData::LinkByKind(CScoreObject* object) {
    if (object->GetKind() != kStaffKind || m_staff || !HasReference(kStaffRow, object->GetId()))
        return;
    if (auto* staff = dynamic_cast<CStaff*>(object))
        staff->TakeLoadedSpanningData(*this);
}

CScoreObject* CLongChunkData::GetOwner() const {
    if (!m_staff)
        return nullptr;
    // The staff sets m_listedBy itself, so a marking that names a staff but is not in its list has
    // no owner.
    return m_listedBy == m_staff ? m_staff : nullptr;
}

bool CLongChunkData::IsRecordedAnchor(const CScoreObject& anchor, int index) const {
    // A missing anchor is saved as id 0, so an object with id 0 must not match that empty slot.
    return anchor.GetId() != 0 && GetReference(kAnchorRow, index) == anchor.GetId();
}

void CLongChunkData::Save(CDizWriteStream& out, bool selectionOnly) {
    out.BeginChunk(GetKind(), GetId());
    WriteBody(out, selectionOnly);
    out.EndChunk();
}

void CLongChunkData::WriteBody(CDizWriteStream& out, bool) {
    out.WriteBE(m_staff ? m_staff->GetId() : 0, 4);
    out.WriteBE(m_start ? m_start->CScoreObject::GetId() : 0, 4);
    out.WriteBE(m_end ? m_end->CScoreObject::GetId() : 0, 4);
    // Writes the stored flag, not IsHidden, which a family may derive from its members.
    out.WriteBE(IsHiddenFlagSet() ? 1 : 0, 1);
}

void CLongChunkData::SetProperty(int index, std::int32_t value) {
    if (index == 0)
        SetProperty0(value);
}

void CLongChunkData::MarkIfInVoices(std::span<const int> voices) {
    // Voice -1 matches the first listed voice, but an empty list marks nothing. The anchors' flags
    // stay as they are.
    const int voice = GetVoice();
    for (int listed : voices) {
        if (voice == -1 || voice == listed) {
            CScoreObject::SetMarked(true);
            return;
        }
    }
}

void CLongChunkData::RefreshMidiTrack() const {
    if (!m_staff || !m_staff->GetMidiObject())
        return;
    // The twin track follows the score's change channel: each measure it hears of is filled again.
    for (CMeasure* measure : m_staff->GetMeasures()) {
        if (measure)
            measure->ReportChanged();
    }
}

void CLongChunkData::DetachAndDelete(std::vector<CScoreObject*>* list) {
    // Members are collected while the object is still whole. It must live on the heap, and callers
    // must not touch it after this call.
    if (list)
        CollectMembers(*list);
    if (m_staff)
        m_staff->RemoveSpanningData(*this);
    m_staff = nullptr;
    if (list)
        list->push_back(this);
    delete this;
}

void CLongChunkData::DeleteMarking() {
    // The loop walks copies of the two pointers, so a DetachAnchor that clears m_start or m_end
    // does not disturb it.
    for (CLongChunkEnd* anchor : {m_start, m_end}) {
        if (!anchor)
            continue;
        DetachAnchor(*anchor);
        // The base DetachAnchor does nothing, so the back link is cleared here for every family.
        anchor->SetData(nullptr);
        if (anchor->GetMeasure())
            anchor->DetachFromMeasure(*anchor->GetMeasure(), true, nullptr);
        else
            delete anchor;
    }
    // The destructor looks through both pointers, so they must be null before the object deletes
    // itself.
    m_start = nullptr;
    m_end = nullptr;
    DetachAndDelete(nullptr);
}

// If both anchors moved from staff A to staff B, a copy is made on B; if one is on A and the other
// on B, the marking is just deleted. Null can therefore mean unchanged or deleted, and unless
// nothing changed, this object is gone on return.
CLongChunkData* CLongChunkData::RecreatePieces(std::int32_t& idCounter, const CKindFactory& factory) {
    const CMeasure* startMeasure = MeasureOf(m_start);
    const CMeasure* endMeasure = MeasureOf(m_end);
    if (!startMeasure || !endMeasure)
        return nullptr;
    CStaff* staff = startMeasure->GetStaff();
    if (staff == endMeasure->GetStaff() && staff == m_staff)
        return nullptr;

    CLongChunkData* made = nullptr;
    if (staff && staff == endMeasure->GetStaff()) {
        auto created = factory.Create(GetKind(), static_cast<TObjectId>(++idCounter));
        if (auto* data = dynamic_cast<CLongChunkData*>(created.get())) {
            // SetStaff puts the new object in the staff's list, which owns it from then on.
            created.release();
            data->SetStaff(staff);
            if (CopyAnchor(*m_start, *data, idCounter, factory) && CopyAnchor(*m_end, *data, idCounter, factory)) {
                data->CopyPropertiesFrom(*this);
                made = data;
            } else {
                // Removes the half-built copy, including a start anchor already placed when the
                // end anchor failed.
                data->DeleteMarking();
            }
        }
    }
    // Must come after the copying, which reads this marking's anchors and values.
    DeleteMarking();
    return made;
}

void CLongChunkData::SetStaffReference(TObjectId id) {
    InitReferences();
    SetReference(kStaffRow, 0, id);
    // An empty row gets its first entry here; otherwise slot 0 was replaced above, so repeated
    // calls keep one staff id.
    if (GetReferenceCount(kStaffRow) == 0)
        AddReference(kStaffRow, id);
}

void CLongChunkData::SetAnchorReferences(TObjectId start, TObjectId end) {
    InitReferences();
    // Pads the row with zeros so both slots exist before they are set: an empty row becomes 0, 0
    // and then, for anchors 12 and 15, 12, 15.
    while (GetReferenceCount(kAnchorRow) < 2)
        AddReference(kAnchorRow, 0);
    SetReference(kAnchorRow, 0, start);
    SetReference(kAnchorRow, 1, end);
}

void CLongChunkData::AddMemberReference(TObjectId id) {
    InitReferences();
    AddReference(kMemberRow, id);
}

bool CLongChunkData::HasMemberReference(TObjectId id) const {
    return HasReference(kMemberRow, id);
}

int CLongChunkData::GetMemberReferenceCount() const {
    return GetReferenceCount(kMemberRow);
}

namespace {

// The vertical event a member stands in: a chord's or a rest's event; null for other members.
const CVerticalEventChunk* EventOfMember(const CChunk* member) {
    const auto* occupant = dynamic_cast<const CDurationChunk*>(member);
    return occupant ? occupant->GetVerticalEvent() : nullptr;
}

}  // namespace

bool CLongChunkData::IsFirstMember(const CChunk& chunk) const {
    return GetFirstMember() == &chunk;
}

bool CLongChunkData::IsLastMember(const CChunk& chunk) const {
    return GetLastMember() == &chunk;
}

bool CLongChunkData::FirstMemberIsIn(const CVerticalEventChunk& event) const {
    // A missing member, or one that is no duration chunk, yields a null event, which never equals
    // the address of a real one, so the answer is false.
    return EventOfMember(GetFirstMember()) == &event;
}

bool CLongChunkData::LastMemberIsIn(const CVerticalEventChunk& event) const {
    return EventOfMember(GetLastMember()) == &event;
}

}  // namespace corv
