// Inserting, deleting, linking and changing arpeggios.

#include "symbols/ArpeggioOperations.h"

#include "base/UndoNames.h"
#include "model/CMeasure.h"
#include "model/CPasteAssociations.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "model/ChunkRecords.h"
#include "model/UndoRecording.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

// The path depth of an arpeggio: its event, then the arpeggio below it.
constexpr int kArpeggioDepth = 2;

// Null when the event is null, stands in no measure chunk, or the measure object is not a
// CMeasure. InOneSystem lets such an event pass.
CMeasure* MeasureOf(const CVerticalEventChunk* event) {
    return event && event->GetMeasure() ? dynamic_cast<CMeasure*>(&event->GetMeasure()->GetMeasureObject()) : nullptr;
}

// False when both events lie in measures and those are of different systems or parts; a link of arpeggios
// never crosses a line of the score.
bool InOneSystem(const CVerticalEventChunk* upper, const CVerticalEventChunk* lower) {
    const CMeasure* first = MeasureOf(upper);
    const CMeasure* second = MeasureOf(lower);
    return !first || !second || (first->GetSystem() == second->GetSystem() && first->GetPart() == second->GetPart());
}

}  // namespace

// The record stays empty, which tells Apply to use the style. The new id goes straight into the
// path because there is no object yet to take it from.
COpArpeggioIns::COpArpeggioIns(CVerticalEventChunk* event, TObjectId id, std::uint8_t style) : m_style(style) {
    SetPathFromChunk(event);
    Ids()[kChild] = id;
}

// Used to undo a deletion: the copied path still carries the arpeggio's id, so the restored one
// gets its old id back and other operations that name it by path can find it.
COpArpeggioIns::COpArpeggioIns(const CScoreAtomOperation& path, std::vector<std::uint8_t> record)
    : m_record(std::move(record)) {
    CopyPathFrom(path);
    // Only the event is looked up: the arpeggio is not there yet.
    SetDepth(1);
}

bool COpArpeggioIns::Apply() {
    auto* event = dynamic_cast<CVerticalEventChunk*>(GetChunk());
    const TObjectId id = GetPath()[kChild];
    // An event takes one arpeggio, and the id must be unused among its children, since later
    // lookups go by id.
    if (!event || id == 0 || event->GetArpeggio() || event->FindChildById(id))
        return false;
    auto arpeggio = std::make_unique<CArpeggioChunk>(id);
    if (m_record.empty())
        arpeggio->SetStyle(m_style);
    else if (!LoadKeptChunkRecord(*arpeggio, m_record))
        return false;
    // Released after loading has succeeded; until then the unique_ptr frees the arpeggio if its
    // record cannot be read.
    arpeggio.release()->SetVerticalEvent(event);
    return true;
}

std::unique_ptr<CAtomOperation> COpArpeggioIns::CreateAtomInverse() const {
    return std::make_unique<COpArpeggioDel>(*this);
}

COpArpeggioDel::COpArpeggioDel(CArpeggioChunk* arpeggio) {
    SetPathFromChunk(arpeggio->GetVerticalEvent());
    SetPathLevel(kChild, arpeggio);
    SetDepth(kArpeggioDepth);
}

// The insertion's path stops at the event for lookup, but its ids already include the arpeggio.
// Raising the depth to 2 makes the arpeggio itself the object looked up.
COpArpeggioDel::COpArpeggioDel(const CScoreAtomOperation& insertion) {
    CopyPathFrom(insertion);
    SetDepth(kArpeggioDepth);
}

bool COpArpeggioDel::Apply() {
    auto* arpeggio = dynamic_cast<CArpeggioChunk*>(Objects()[kChild]);
    // Links are taken away by operations of their own first, so that undo gives them back.
    if (!arpeggio || arpeggio->GetUpper() || arpeggio->GetLower())
        return false;
    // Taken before the arpeggio is detached. CreateAtomInverse passes this record on, so the
    // inverse has to be made after Apply; before that the record is empty.
    m_record = KeepChunkRecord(*arpeggio);
    arpeggio->DetachFromVerticalEvent(true);
    return true;
}

std::unique_ptr<CAtomOperation> COpArpeggioDel::CreateAtomInverse() const {
    return std::make_unique<COpArpeggioIns>(*this, m_record);
}

// The operation's own path leads to the upper arpeggio, and the lower one is kept as ids rather
// than a pointer. An arpeggio deleted and restored in between is a new object with the same id,
// and is still found. Both arpeggios need an event, from which the paths are built.
COpArpeggioConnect::COpArpeggioConnect(CArpeggioChunk* upper, CArpeggioChunk* lower, bool connect)
    : m_connect(connect) {
    SetPathFromChunk(upper->GetVerticalEvent());
    SetPathLevel(kChild, upper);
    SetDepth(kArpeggioDepth);
    // The lower arpeggio's path: its event's ids, then its own.
    COpArpeggioDel lowerPath(lower);
    m_lowerIds = lowerPath.GetPath();
}

COpArpeggioConnect::COpArpeggioConnect(const COpArpeggioConnect& of, bool connect)
    : m_lowerIds(of.m_lowerIds), m_connect(connect) {
    CopyPathFrom(of);
}

bool COpArpeggioConnect::Apply() {
    auto* upper = dynamic_cast<CArpeggioChunk*>(Objects()[kChild]);
    TObjectPath lowerObjects{};
    // The lower arpeggio is looked up afresh on every Apply, starting from the same root as the
    // upper one.
    if (!upper || !ResolvePath(GetRoot(), m_lowerIds, lowerObjects))
        return false;
    auto* lower = dynamic_cast<CArpeggioChunk*>(lowerObjects[kChild]);
    if (!lower || lower == upper)
        return false;
    if (m_connect) {
        // Each side may be linked elsewhere only through operations of their own, and a chain stays inside one
        // system of one part: it is struck across the staves of that system.
        if (upper->GetLower() || lower->GetUpper())
            return false;
        if (GetPath()[kPart] != m_lowerIds[kPart] || GetPath()[kSystem] != m_lowerIds[kSystem])
            return false;
        return upper->LinkNext(lower, true);
    }
    // Both sides must name each other before the link is cut, so a stale operation cannot break a
    // link to some third arpeggio.
    if (upper->GetLower() != lower || lower->GetUpper() != upper)
        return false;
    upper->LinkNext(nullptr, true);
    lower->LinkPrevious(nullptr, true);
    return true;
}

// Connecting and cutting undo each other, so the inverse has the same two paths with the flag
// turned round.
std::unique_ptr<CAtomOperation> COpArpeggioConnect::CreateAtomInverse() const {
    return std::unique_ptr<CAtomOperation>(new COpArpeggioConnect(*this, !m_connect));
}

COpArpeggioChangePitches::COpArpeggioChangePitches(CArpeggioChunk* arpeggio, std::int32_t highest, std::int32_t lowest)
    : CScoreValueOperation(0, 0, {highest, lowest}) {
    SetPathFromChunk(arpeggio->GetVerticalEvent());
    SetPathLevel(kChild, arpeggio);
    SetDepth(kArpeggioDepth);
    // The old pair is read here, so the operation must be built before the range changes.
    SetOldValue({arpeggio->GetHighest(), arpeggio->GetLowest()});
}

bool COpArpeggioChangePitches::Apply() {
    auto* arpeggio = dynamic_cast<CArpeggioChunk*>(Objects()[kChild]);
    if (!arpeggio)
        return false;
    arpeggio->SetPitchRange(m_new.first, m_new.second);
    return true;
}

COpArpeggioProperty::COpArpeggioProperty(CArpeggioChunk* arpeggio, std::uint8_t playback)
    : CScoreValueOperation(0, 0, playback) {
    SetPathFromChunk(arpeggio->GetVerticalEvent());
    SetPathLevel(kChild, arpeggio);
    SetDepth(kArpeggioDepth);
    SetOldValue(arpeggio->GetPlayback());
}

bool COpArpeggioProperty::Apply() {
    auto* arpeggio = dynamic_cast<CArpeggioChunk*>(Objects()[kChild]);
    if (!arpeggio)
        return false;
    // Sets this arpeggio alone. SetPropertyWithUndo records one operation for each arpeggio it
    // changes, so walking the chain here as well would alter others outside their own operations.
    arpeggio->SetOwnPlayback(m_new);
    return true;
}

bool CArpeggioChunk::SetPitchRangeWithUndo(COperationRecorder* recorder, std::int32_t highest, std::int32_t lowest) {
    // An unchanged range counts as success and leaves no undo step.
    if (highest == m_highest && lowest == m_lowest)
        return true;
    return RecordOrApply<COpArpeggioChangePitches>(
        recorder, [&] { SetPitchRange(highest, lowest); }, this, highest, lowest);
}

bool CArpeggioChunk::SetPropertyWithUndo(COperationRecorder* recorder, std::uint8_t playback) {
    if (!KeepsHistory(recorder)) {
        SetProperty(playback);
        return true;
    }
    // One operation per arpeggio the chain walk changes, so that undo gives each its own setting back.
    std::vector<CArpeggioChunk*> changed;
    if (m_playback != playback)
        changed.push_back(this);
    // The walk stops at the first arpeggio that already has the value. In a chain with playbacks
    // 0, 1, 0, 0 from the top, setting 1 on the last changes the last two; the top one stays 0
    // because the second ends the walk.
    for (CArpeggioChunk* up = m_upper; up && up->m_playback != playback; up = up->m_upper)
        changed.push_back(up);
    for (CArpeggioChunk* down = m_lower; down && down->m_playback != playback; down = down->m_lower)
        changed.push_back(down);
    bool done = true;
    // After the first refused operation the rest are skipped, and the result is false.
    for (CArpeggioChunk* arpeggio : changed)
        done = done && recorder->Do(std::make_unique<COpArpeggioProperty>(arpeggio, playback));
    return done;
}

bool CArpeggioChunk::ConnectWithUndo(COperationRecorder* recorder, CArpeggioChunk* lower) {
    // The two facing ends must be free: an existing link is not replaced but has to be
    // disconnected first.
    if (!lower || lower == this || m_lower || lower->m_upper || IsAtOrAbove(lower) || lower->IsAtOrBelow(this))
        return false;
    if (!InOneSystem(m_event, lower->m_event))
        return false;
    if (!KeepsHistory(recorder))
        return LinkNext(lower, true);
    // A recorded link finds its arpeggios by paths through their events, so both need one. The
    // direct link above works on the pointers and does not.
    if (!m_event || !lower->m_event)
        return false;
    return recorder->Do(std::make_unique<COpArpeggioConnect>(this, lower, true));
}

// Accepts the neighbour on either side and sorts the pair into upper and lower, the order
// COpArpeggioConnect expects. Anything that is not linked both ways with this arpeggio is refused.
bool CArpeggioChunk::DisconnectWithUndo(COperationRecorder* recorder, CArpeggioChunk* neighbour) {
    CArpeggioChunk* upper = nullptr;
    CArpeggioChunk* lower = nullptr;
    if (neighbour && neighbour == m_lower && neighbour->m_upper == this) {
        upper = this;
        lower = neighbour;
    } else if (neighbour && neighbour == m_upper && neighbour->m_lower == this) {
        upper = neighbour;
        lower = this;
    } else {
        return false;
    }
    if (!KeepsHistory(recorder)) {
        upper->LinkNext(nullptr, true);
        lower->LinkPrevious(nullptr, true);
        return true;
    }
    return recorder->Do(std::make_unique<COpArpeggioConnect>(upper, lower, false));
}

// Deletes the whole linked chain, not just this arpeggio. Without history this object is itself
// destroyed during the loop, so the caller must not use it afterwards.
bool CArpeggioChunk::Delete(COperationRecorder* recorder) {
    if (!KeepsHistory(recorder)) {
        // The destructor lets the neighbours go; the chain is deleted from its top down.
        for (CArpeggioChunk* at = GetTop(); at;) {
            // Read before the arpeggio goes, because its link cannot be read once it is destroyed.
            CArpeggioChunk* next = at->m_lower;
            if (at->m_event)
                at->DetachFromVerticalEvent(true);
            else
                delete at;
            at = next;
        }
        return true;
    }
    // The recorded deletion builds its path from the event, so an arpeggio without one is refused
    // before a group is opened.
    if (!m_event)
        return false;
    recorder->Begin(kUndoDeleteArpeggio);
    bool done = true;
    // Each neighbour is cut off and then deletes the rest of the chain on its side.
    if (CArpeggioChunk* upper = m_upper)
        done = DisconnectWithUndo(recorder, upper) && upper->Delete(recorder);
    if (CArpeggioChunk* lower = m_lower; done && lower)
        done = DisconnectWithUndo(recorder, lower) && lower->Delete(recorder);
    done = done && recorder->Do(std::make_unique<COpArpeggioDel>(this));
    // End stands first so that the group is closed even when a step has failed.
    return recorder->End() && done;
}

// Pitches and playback are set while the copy is still unlinked: SetPropertyWithUndo walks the
// links, so linking earlier could change the neighbours' playback too.
CArpeggioChunk* CArpeggioChunk::PasteInto(CVerticalEventChunk& target, COperationRecorder* recorder,
                                          CPasteAssociations& associations) const {
    CArpeggioChunk* copy = InsertArpeggio(recorder, target, m_style);
    if (!copy)
        return nullptr;
    copy->SetPitchRangeWithUndo(recorder, m_highest, m_lowest);
    copy->SetPropertyWithUndo(recorder, m_playback);
    associations.Register(GetId(), copy);
    // A neighbour that has not been pasted yet is not found, and the link is left for that
    // neighbour's own paste, which finds this copy through the registration above. Either order of
    // pasting thus reaches both ends.
    if (m_upper) {
        if (auto* upper = dynamic_cast<CArpeggioChunk*>(associations.Find(m_upper->GetId())))
            upper->ConnectWithUndo(recorder, copy);
    }
    if (m_lower) {
        if (auto* lower = dynamic_cast<CArpeggioChunk*>(associations.Find(m_lower->GetId())))
            copy->ConnectWithUndo(recorder, lower);
    }
    return copy;
}

// Returns null when the event already has an arpeggio, no id can be had, or the operation is
// refused.
CArpeggioChunk* InsertArpeggio(COperationRecorder* recorder, CVerticalEventChunk& event, std::uint8_t style) {
    if (event.GetArpeggio())
        return nullptr;
    TObjectId id = 0;
    // A recorder supplies the id even if it keeps no history; without one the id comes from the
    // system manager of the event's staff. An id of 0 means that none was available.
    if (recorder) {
        id = static_cast<TObjectId>(recorder->NewObjectId());
    } else if (event.GetMeasure()) {
        auto* measure = dynamic_cast<CMeasure*>(&event.GetMeasure()->GetMeasureObject());
        CSystemManager* manager = measure && measure->GetStaff() ? measure->GetStaff()->GetSystemManager() : nullptr;
        id = manager ? manager->NewId() : 0;
    }
    if (id == 0)
        return nullptr;
    if (!KeepsHistory(recorder)) {
        auto* arpeggio = new CArpeggioChunk(id);
        arpeggio->SetStyle(style);
        arpeggio->SetVerticalEvent(&event);
        return arpeggio;
    }
    if (!recorder->Do(std::make_unique<COpArpeggioIns>(&event, id, style)))
        return nullptr;
    // The operation created the arpeggio itself, so it is read back from the event.
    return event.GetArpeggio();
}

}  // namespace corv
