#pragma once
// The base of every undoable change to one object of the score model. The operation names its target by a path
// of up to seven object ids (part, system, staff, measure, chunk, child of the chunk, child of that child; 0 =
// level not used) and looks the path up in its score whenever it executes, never keeping pointers between
// executions: an object deleted by one operation and re-created by its inverse under the same id is found
// again. Concrete operations (the COp classes) fill the path from live objects in their constructors and make
// their change in Apply.

#include <array>
#include <cstdint>

#include "base/COperation.h"
#include "model/CScoreObject.h"

namespace corv {

class CBarlineChunk;
class CChunk;
class CDurationChunk;
class CJumpChunk;
class CMeasure;
class CMeasureChunk;
class CPart;
class CStaff;
class CSystem;

class CScoreAtomOperation : public CAtomOperation {
public:
    static constexpr int kLevelCount = 7;
    enum Level { kPart = 0, kSystem = 1, kStaff = 2, kMeasure = 3, kChunk = 4, kChild = 5, kGrandChild = 6 };
    using TIdPath = std::array<TObjectId, kLevelCount>;
    using TObjectPath = std::array<CScoreObject*, kLevelCount>;

    explicit CScoreAtomOperation(std::int32_t mergeKind = 0) : CAtomOperation(mergeKind) {}

    // Looks the path up, then Apply. False, with nothing changed, when an object of the path is gone.
    bool Execute() final;
    void ResetResolved() override { m_resolved = false; }
    // The document's score becomes the root; a document without one leaves the root the constructor took
    // from the live objects.
    void SetDocument(IEditDocument* document) override;
    void SetTargetScore(CScore* score) override;
    // Same non-zero merge kind, and the other names the same seven ids.
    bool IsSameTarget(const CAtomOperation& other) const override;
    // The merge kind and the seven ids.
    std::uint64_t GetMergeKey() const override;

    // Fills `objects` from `ids` under the score (steps in the .cpp). Levels the walk did not reach keep what
    // they held. A subclass may resolve a second path of its own with it.
    bool ResolvePath(CScore* score, const TIdPath& ids, TObjectPath& objects) const;

    CScore* GetRoot() const { return m_root; }
    const TIdPath& GetPath() const { return m_ids; }
    // How many levels below the measure the path uses: 0 (the measure or above) to 3.
    int GetDepth() const { return m_depth; }

protected:
    // The change itself, through the objects the path resolved to.
    virtual bool Apply() = 0;

    // Path setters from live objects; each writes ids and pointers (the own path's level 0 also gives the
    // operation its score). A null object clears its level.
    void SetPathLevel(int level, CScoreObject* object);
    void SetPathFromPart(CPart* part, TIdPath& ids, TObjectPath& objects);
    void SetPathFromSystem(CSystem* system, TIdPath& ids, TObjectPath& objects, bool withPart);
    void SetPathFromStaff(CStaff* staff, TIdPath& ids, TObjectPath& objects);
    void SetPathFromMeasure(CMeasure* measure, TIdPath& ids, TObjectPath& objects);
    // The measure's path, the chunk at level 4 and a depth of 1.
    void SetPathFromChunk(CMeasureChunk* chunk);
    // A voice of a vertical event at level 5 below the event's path, and a child of the voice (a chord's
    // note) at level 6 when given.
    void SetPathFromVoice(CDurationChunk* voice, CChunk* child);
    // Barlines and their jumps belong to no measure: the path names the part, the barline's id at level 4 and
    // a jump's id at level 5, with depth 0 so that the walk stops at the part; Apply finds them in the part.
    void SetPathFromBarline(CBarlineChunk* barline);
    void SetPathFromJump(CJumpChunk* jump);
    // The barline (jump) the path names, or null when it is gone.
    CBarlineChunk* FindBarline() const;
    CJumpChunk* FindJump() const;
    // An operation on the score itself (level 0 unused).
    void SetScoreRoot(CScore* score) { m_root = score; }
    void SetDepth(int depth) { m_depth = depth; }
    // For inverses: the same root, ids and depth, unresolved.
    void CopyPathFrom(const CScoreAtomOperation& other);

    TIdPath& Ids() { return m_ids; }
    TObjectPath& Objects() { return m_objects; }
    CPart* GetPart() const;
    CSystem* GetSystem() const;
    CStaff* GetStaff() const;
    CMeasure* GetMeasure() const;
    CMeasureChunk* GetChunk() const;

private:
    void NoteLevelZero(const TIdPath& ids, const CPart* part);

    TIdPath m_ids{};
    TObjectPath m_objects{};
    bool m_resolved = false;
    CScore* m_root = nullptr;
    int m_depth = 0;
};

}  // namespace corv
