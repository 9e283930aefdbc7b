// Deleting and re-creating a whole spanning marking with its ends.

#include "spans/COpLongChunkDel.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/DizFormat.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/CSlurChunkData.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

template <typename T>
std::vector<std::uint8_t> RecordOf(T& object) {
    CDizWriteStream out;
    out.BeginChunk(object.GetKind(), object.CScoreObject::GetId());
    object.WriteBody(out, false);
    out.EndChunk();
    return {out.Bytes().begin(), out.Bytes().end()};
}

// Reads a record made by RecordOf into the object; false when it is not the object's or is damaged.
bool LoadRecord(CScoreObject& object, const std::vector<std::uint8_t>& bytes) {
    CDizReadStream in(bytes);
    in.SetVersion(kDizVersion);
    TDizRecord record;
    if (!in.BeginRecord(record) || record.kind != object.GetKind() || record.id != object.CScoreObject::GetId())
        return false;
    object.Load(in);
    in.EndRecord(record);
    object.ClearReferences();
    return !in.IsDamaged();
}

// The path setters are the operation's own; a small subclass lends them to the snapshot.
class CPathMaker : public CScoreAtomOperation {
public:
    TIdPath MeasurePath(CMeasure* measure) {
        TIdPath ids{};
        TObjectPath objects{};
        SetPathFromMeasure(measure, ids, objects);
        return ids;
    }
    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override { return nullptr; }

protected:
    bool Apply() override { return false; }
};

// A chord or note of the staff by its id: the occupants of the vertical events and their heads.
CChunk* FindMemberById(const CStaff& staff, TObjectId id) {
    if (id == 0)
        return nullptr;
    for (int bar = 0; bar < staff.GetMeasureCount(); ++bar) {
        const CMeasure* measure = staff.GetMeasure(bar);
        if (!measure)
            continue;
        for (const CMeasureChunk* chunk : measure->GetChunks()) {
            const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
            for (int slot = 0; event && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                CDurationChunk* occupant = event->GetVoiceChunk(slot);
                if (!occupant)
                    continue;
                if (occupant->CScoreObject::GetId() == id)
                    return occupant;
                if (CChunk* child = occupant->FindChildById(id))
                    return child;
            }
        }
    }
    return nullptr;
}

// A member by its id on the marking's own staff, else on another staff of its part: a chord moved to another
// staff takes its notes' ties along while the marking stays listed on the staff it was made on.
CChunk* FindMemberInPart(const CStaff& staff, TObjectId id) {
    if (CChunk* member = FindMemberById(staff, id))
        return member;
    const CPart* part = staff.GetPart();
    const CSystemManager* manager = part ? part->GetSystemManager() : nullptr;
    for (int index = 0; manager && index < manager->GetStaffCount(); ++index) {
        const CStaff* other = manager->GetStaff(index);
        if (other && other != &staff) {
            if (CChunk* member = FindMemberById(*other, id))
                return member;
        }
    }
    return nullptr;
}

// How many chunks a save writes stand before the chunk in its measure's list.
int SavedChunksBefore(const CMeasure& measure, const CMeasureChunk& chunk) {
    int count = 0;
    for (const CMeasureChunk* listed : measure.GetChunks()) {
        if (listed == &chunk)
            return count;
        count += CMeasure::IsSavedChunk(*listed) ? 1 : 0;
    }
    return -1;
}

TSpanSnapshot Snapshot(CAnchoredSpanData& data) {
    TSpanSnapshot snapshot;
    snapshot.kind = data.GetKind();
    snapshot.record = RecordOf(data);
    snapshot.listIndex = data.GetStaff() ? data.GetStaff()->IndexOfSpanningData(data) : -1;
    for (const CChunk* member : data.GetLinkedMembers())
        snapshot.memberIds.push_back(member ? member->CScoreObject::GetId() : 0);
    CPathMaker paths;
    for (CLongChunkEnd* end : data.GetEnds()) {
        CMeasure* measure = MeasureOfChunk(end);
        if (!measure)
            continue;
        TSpanSnapshot::TEnd saved;
        saved.measurePath = paths.MeasurePath(measure);
        saved.kind = end->GetKind();
        saved.id = end->CScoreObject::GetId();
        saved.position = end->GetPosition();
        saved.index = measure->SavedIndexOfChunk(*end);
        saved.record = RecordOf(*end);
        snapshot.ends.push_back(std::move(saved));
    }
    snapshot.pieces = SnapshotPieces(data);
    return snapshot;
}

}  // namespace

std::vector<TSpanSnapshot::TPiece> SnapshotPieces(const CAnchoredSpanData& data) {
    CPathMaker paths;
    std::vector<TSpanSnapshot::TPiece> pieces;
    for (const CAnchoredSpanPiece* piece : data.GetPieces()) {
        CMeasure* measure = MeasureOfChunk(piece);
        if (!measure)
            continue;
        pieces.push_back({paths.MeasurePath(measure), piece->GetPieceId(), piece->GetPosition(),
                          SavedChunksBefore(*measure, *piece)});
    }
    return pieces;
}

// The pieces are made under their ids in their measures at the positions they had (a piece moved with its bar's
// content stands before later chunks, where a new piece would stand behind them) and moved behind the saved
// chunks that stood before them, in order of position among the unsaved chunks there.
void RestoreSnapshotPieces(const CScoreAtomOperation& operation, CAnchoredSpanData& data,
                           const std::vector<TSpanSnapshot::TPiece>& saved) {
    std::vector<std::pair<CMeasure*, TObjectId>> pieces;
    for (const TSpanSnapshot::TPiece& entry : saved) {
        CScoreAtomOperation::TObjectPath objects{};
        auto* measure = operation.ResolvePath(operation.GetRoot(), entry.measurePath, objects)
                            ? dynamic_cast<CMeasure*>(objects[CScoreAtomOperation::kMeasure])
                            : nullptr;
        if (measure)
            pieces.emplace_back(measure, entry.id);
    }
    data.RestorePieces(pieces);
    for (const TSpanSnapshot::TPiece& entry : saved) {
        const auto made =
            std::find_if(data.GetPieces().begin(), data.GetPieces().end(),
                         [&entry](const CAnchoredSpanPiece* piece) { return piece->GetPieceId() == entry.id; });
        if (made == data.GetPieces().end())
            continue;
        (*made)->SetPosition(entry.position);
        if (entry.savedBefore >= 0)
            MeasureOfChunk(*made)->MoveChunkToSavedIndex(**made, entry.savedBefore);
    }
}

COpLongChunkDel::COpLongChunkDel(CAnchoredSpanData* data) {
    SetPathFromStaff(data ? data->GetStaff() : nullptr, Ids(), Objects());
    SetPathLevel(kChunk, data);
    SetDepth(0);
}

COpLongChunkDel::COpLongChunkDel(const CScoreAtomOperation& restore) {
    CopyPathFrom(restore);
    SetDepth(0);
}

bool COpLongChunkDel::Apply() {
    CStaff* staff = GetStaff();
    auto* data = staff ? dynamic_cast<CAnchoredSpanData*>(staff->FindSpanningDataById(GetPath()[kChunk])) : nullptr;
    if (!data)
        return false;
    m_snapshot = Snapshot(*data);
    ApplyDirect(data);
    return true;
}

void COpLongChunkDel::ApplyDirect(CAnchoredSpanData* data) {
    if (data)
        data->DeleteWithEnds(nullptr);
}

std::unique_ptr<CAtomOperation> COpLongChunkDel::CreateAtomInverse() const {
    return std::make_unique<COpLongChunkRestore>(*this, m_snapshot);
}

COpLongChunkRestore::COpLongChunkRestore(const CScoreAtomOperation& path, TSpanSnapshot snapshot)
    : m_snapshot(std::move(snapshot)) {
    CopyPathFrom(path);
    SetDepth(0);
}

std::unique_ptr<COpLongChunkRestore> COpLongChunkRestore::Capture(CAnchoredSpanData& data) {
    std::unique_ptr<COpLongChunkRestore> operation(new COpLongChunkRestore);
    operation->SetPathFromStaff(data.GetStaff(), operation->Ids(), operation->Objects());
    operation->SetPathLevel(kChunk, &data);
    operation->SetDepth(0);
    operation->m_snapshot = Snapshot(data);
    return operation;
}

bool COpLongChunkRestore::Apply() {
    CStaff* staff = GetStaff();
    const TObjectId id = GetPath()[kChunk];
    if (!staff || id == 0 || staff->FindSpanningDataById(id))
        return false;
    // Every end's measure must still be there before anything is made.
    std::vector<CMeasure*> measures;
    for (const TSpanSnapshot::TEnd& end : m_snapshot.ends) {
        TObjectPath objects{};
        if (!ResolvePath(GetRoot(), end.measurePath, objects))
            return false;
        auto* measure = dynamic_cast<CMeasure*>(objects[kMeasure]);
        if (!measure || measure->FindChunkById(end.id))
            return false;
        measures.push_back(measure);
    }
    const CKindFactory& factory = GetRoot()->GetKindFactory();
    std::unique_ptr<CScoreObject> made = factory.Create(m_snapshot.kind, id);
    auto* data = dynamic_cast<CAnchoredSpanData*>(made.get());
    if (!data || !LoadRecord(*data, m_snapshot.record))
        return false;
    made.release();
    // A tie's curve is laid out afresh with its pieces below, but the marking comes back as it was saved.
    auto* arc = dynamic_cast<CArcChunkData*>(data);
    const std::array<ArcPoint, 4> savedCurve = arc ? arc->GetPoints() : std::array<ArcPoint, 4>{};
    data->SetStaff(staff);
    staff->MoveSpanningDataTo(*data, m_snapshot.listIndex);
    std::vector<std::pair<const TSpanSnapshot::TEnd*, CLongChunkEnd*>> placed;
    for (std::size_t i = 0; i < m_snapshot.ends.size(); ++i) {
        const TSpanSnapshot::TEnd& saved = m_snapshot.ends[i];
        std::unique_ptr<CScoreObject> madeEnd = factory.Create(saved.kind, saved.id);
        auto* end = dynamic_cast<CLongChunkEnd*>(madeEnd.get());
        if (!end || !LoadRecord(*end, saved.record))
            continue;
        madeEnd.release();
        end->SetData(nullptr);
        end->SetPosition(saved.position);
        end->AttachToMeasure(*measures[i]);
        placed.emplace_back(&saved, end);
    }
    // Every end is back before any takes its place, lowest place first: an end anchor listed before its start
    // anchor (a crossed marking) counts the start among the chunks before it only once that is back too.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto& a, const auto& b) { return a.first->index < b.first->index; });
    for (const auto& [saved, end] : placed)
        MeasureOfChunk(end)->MoveChunkToSavedIndex(*end, saved->index);
    for (const TSpanSnapshot::TEnd& saved : m_snapshot.ends) {
        const auto found =
            std::find_if(placed.begin(), placed.end(), [&saved](const auto& entry) { return entry.first == &saved; });
        if (found != placed.end())
            data->TakeEnd(*found->second);
    }
    std::vector<CChunk*> members;
    for (const TObjectId memberId : m_snapshot.memberIds)
        members.push_back(FindMemberInPart(*staff, memberId));
    if (!members.empty())
        data->RelinkMembers(members);
    data->RebuildPieces();
    // The rebuild puts the members in the family's order (a beam sorts its stems); the marking comes back with
    // the order it had, which a column moved since the last rebuild may have left unsorted.
    if (!members.empty())
        data->RelinkMembers(members);
    if (!m_snapshot.pieces.empty())
        RestoreSnapshotPieces(*this, *data, m_snapshot.pieces);
    for (int index = 0; arc && index < 4; ++index)
        arc->SetPoint(index, savedCurve[static_cast<std::size_t>(index)]);
    return true;
}

std::unique_ptr<CAtomOperation> COpLongChunkRestore::CreateAtomInverse() const {
    return std::make_unique<COpLongChunkDel>(*this);
}

}  // namespace corv
