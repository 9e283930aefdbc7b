// Score operations: their id paths, the path look-up, and the execution that always goes through it.

#include "model/CScoreAtomOperation.h"

#include "base/IEditDocument.h"
#include "model/CChunk.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CJumpChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

// The look-up runs only while m_resolved is false. A success sets the flag, so later calls go
// straight to Apply with the pointers in m_objects until ResetResolved clears it. A failed look-up
// leaves the flag false, so the next call walks the path again from the root.
bool CScoreAtomOperation::Execute() {
    if (!m_resolved) {
        if (!ResolvePath(m_root, m_ids, m_objects))
            return false;
        m_resolved = true;
    }
    return Apply();
}

void CScoreAtomOperation::SetDocument(IEditDocument* document) {
    if (document && document->GetScore())
        m_root = document->GetScore();
}

void CScoreAtomOperation::SetTargetScore(CScore* score) {
    if (score)
        m_root = score;
}

// The ids are compared rather than the pointers, so an operation built before its object was
// deleted still matches one built after the object came back under the same id.
bool CScoreAtomOperation::IsSameTarget(const CAtomOperation& other) const {
    const auto* score = dynamic_cast<const CScoreAtomOperation*>(&other);
    return CAtomOperation::IsSameTarget(other) && score && score->m_ids == m_ids;
}

// Folds in the same seven ids that IsSameTarget compares, zeros included and in level order; the
// two must keep using the same fields if either changes.
std::uint64_t CScoreAtomOperation::GetMergeKey() const {
    std::uint64_t key = CAtomOperation::GetMergeKey();
    for (const TObjectId id : m_ids)
        key = MixMergeKey(key, static_cast<std::uint64_t>(id));
    return key;
}

// Walks from the part downwards, storing each object as it is found, so a false return can leave
// `objects` partly filled. The depth limit is this operation's own m_depth, even when a subclass
// passes a second path.
bool CScoreAtomOperation::ResolvePath(CScore* score, const TIdPath& ids, TObjectPath& objects) const {
    if (!score)
        return false;
    // An operation on the score itself.
    if (ids[kPart] == 0)
        return true;
    auto* part = dynamic_cast<CPart*>(score->FindPartById(ids[kPart]));
    if (!part)
        return false;
    objects[kPart] = part;
    CSystem* system = nullptr;
    CStaff* staff = nullptr;
    if (ids[kStaff] != 0) {
        staff = part->FindStaffById(ids[kStaff]);
        objects[kStaff] = staff;
    }
    if (ids[kSystem] != 0) {
        system = part->FindSystemById(ids[kSystem]);
        objects[kSystem] = system;
    }
    // An id of 0 means the level is unused and is no failure; only an id that was given but not
    // found stops the walk.
    if ((ids[kStaff] != 0 && !staff) || (ids[kSystem] != 0 && !system))
        return false;
    if (ids[kMeasure] == 0)
        return true;
    // With both a system and a staff in the path, the measure is looked up through the system.
    // With neither, a measure id cannot be resolved and the walk fails.
    CMeasure* measure =
        system ? system->FindMeasureById(ids[kMeasure]) : (staff ? staff->FindMeasureById(ids[kMeasure]) : nullptr);
    if (!measure)
        return false;
    objects[kMeasure] = measure;
    if (ids[kChunk] == 0 || m_depth == 0)
        return true;
    CChunk* chunk = measure->FindChunkById(ids[kChunk]);
    if (!chunk)
        return false;
    objects[kChunk] = chunk;
    // Level minus kMeasure is the depth a level needs: 5 - 3 = 2 for kChild, 6 - 3 = 3 for
    // kGrandChild. With m_depth 1 the loop body never runs and the path ends at the chunk; with 2
    // it takes the child only.
    for (int level = kChild; level <= kGrandChild && level - kMeasure <= m_depth; ++level) {
        if (ids[level] == 0)
            return true;
        chunk = chunk->FindChildById(ids[level]);
        if (!chunk)
            return false;
        objects[level] = chunk;
    }
    return true;
}

// The address comparison tells the operation's own path from a second one held by a subclass,
// which must not change the root. A part without a score also leaves the root as it was.
void CScoreAtomOperation::NoteLevelZero(const TIdPath& ids, const CPart* part) {
    // The pointers are not trusted even for the first execution: an operation may be built and then executed
    // only after other changes, by which time its object may be gone. Looking the path up costs little.
    if (&ids != &m_ids)
        return;
    if (part && part->GetScore())
        m_root = part->GetScore();
}

void CScoreAtomOperation::SetPathLevel(int level, CScoreObject* object) {
    m_ids[static_cast<std::size_t>(level)] = object ? object->GetId() : 0;
    m_objects[static_cast<std::size_t>(level)] = object;
    if (level == kPart)
        NoteLevelZero(m_ids, dynamic_cast<CPart*>(object));
}

void CScoreAtomOperation::SetPathFromPart(CPart* part, TIdPath& ids, TObjectPath& objects) {
    ids[kPart] = part ? part->GetId() : 0;
    objects[kPart] = part;
    NoteLevelZero(ids, part);
}

void CScoreAtomOperation::SetPathFromSystem(CSystem* system, TIdPath& ids, TObjectPath& objects, bool withPart) {
    ids[kSystem] = system ? system->GetId() : 0;
    objects[kSystem] = system;
    if (withPart)
        SetPathFromPart(system ? system->GetPart() : nullptr, ids, objects);
}

void CScoreAtomOperation::SetPathFromStaff(CStaff* staff, TIdPath& ids, TObjectPath& objects) {
    ids[kStaff] = staff ? staff->GetId() : 0;
    objects[kStaff] = staff;
    SetPathFromPart(staff ? staff->GetPart() : nullptr, ids, objects);
}

void CScoreAtomOperation::SetPathFromMeasure(CMeasure* measure, TIdPath& ids, TObjectPath& objects) {
    ids[kMeasure] = measure ? measure->GetId() : 0;
    objects[kMeasure] = measure;
    // The part comes from the staff. The system is then written with withPart false, so a measure
    // without a system does not clear the part id just set.
    SetPathFromStaff(measure ? measure->GetStaff() : nullptr, ids, objects);
    SetPathFromSystem(measure ? measure->GetSystem() : nullptr, ids, objects, false);
}

void CScoreAtomOperation::SetPathFromChunk(CMeasureChunk* chunk) {
    auto* measure =
        chunk && chunk->GetMeasure() ? dynamic_cast<CMeasure*>(&chunk->GetMeasure()->GetMeasureObject()) : nullptr;
    SetPathFromMeasure(measure, m_ids, m_objects);
    SetPathLevel(kChunk, chunk);
    m_depth = 1;
}

void CScoreAtomOperation::SetPathFromVoice(CDurationChunk* voice, CChunk* child) {
    SetPathFromChunk(voice ? voice->GetVerticalEvent() : nullptr);
    SetPathLevel(kChild, voice);
    SetPathLevel(kGrandChild, child);
    // Must follow SetPathFromChunk, which sets the depth to 1; left at that, ResolvePath would
    // stop at the event and never refresh the voice or its child.
    m_depth = child ? 3 : 2;
}

void CScoreAtomOperation::SetPathFromBarline(CBarlineChunk* barline) {
    CPart* part = barline ? barline->GetPart() : nullptr;
    // A barline that gives no part itself takes it from its left system, or from the right one
    // when there is no left.
    if (barline && !part) {
        const CSystem* system = barline->GetLeftSystem() ? barline->GetLeftSystem() : barline->GetRightSystem();
        part = system ? system->GetPart() : nullptr;
    }
    SetPathFromPart(part, m_ids, m_objects);
    m_ids[kChunk] = barline ? barline->GetId() : 0;
    m_objects[kChunk] = barline;
    m_depth = 0;
}

void CScoreAtomOperation::SetPathFromJump(CJumpChunk* jump) {
    SetPathFromBarline(jump ? jump->GetBarline() : nullptr);
    m_ids[kChild] = jump ? jump->GetId() : 0;
    m_objects[kChild] = jump;
}

// Searches by id because ResolvePath does not refresh level 4 of a barline path; the pointer there
// is still the one stored when the path was set. Needs the part to be resolved first.
CBarlineChunk* CScoreAtomOperation::FindBarline() const {
    const CPart* part = GetPart();
    return part && m_ids[kChunk] != 0 ? part->FindBarlineById(m_ids[kChunk]) : nullptr;
}

CJumpChunk* CScoreAtomOperation::FindJump() const {
    const CBarlineChunk* barline = FindBarline();
    return barline && m_ids[kChild] != 0 ? barline->FindJumpById(m_ids[kChild]) : nullptr;
}

void CScoreAtomOperation::CopyPathFrom(const CScoreAtomOperation& other) {
    m_ids = other.m_ids;
    // The copied path starts without pointers, so GetPart and the other getters return null until
    // Execute has resolved it or a setter fills them.
    m_objects = {};
    m_resolved = false;
    m_root = other.m_root;
    m_depth = other.m_depth;
}

CPart* CScoreAtomOperation::GetPart() const {
    return static_cast<CPart*>(m_objects[kPart]);
}

CSystem* CScoreAtomOperation::GetSystem() const {
    return static_cast<CSystem*>(m_objects[kSystem]);
}

CStaff* CScoreAtomOperation::GetStaff() const {
    return static_cast<CStaff*>(m_objects[kStaff]);
}

CMeasure* CScoreAtomOperation::GetMeasure() const {
    return static_cast<CMeasure*>(m_objects[kMeasure]);
}

// The cast is unchecked, so use this only for paths whose level 4 is a chunk inside a measure;
// barline paths go through FindBarline.
CMeasureChunk* CScoreAtomOperation::GetChunk() const {
    return static_cast<CMeasureChunk*>(m_objects[kChunk]);
}

}  // namespace corv
