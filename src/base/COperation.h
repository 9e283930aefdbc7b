#pragma once
// The bases of every undoable edit. An operation is one change that can build its own inverse; an atom
// operation changes one object of a document's model, which it names by ids and looks up afresh each time it
// executes, so that it still finds its object after other edits were undone and redone in between. Groups of
// atom operations (one user-visible edit) are CMultiOperation.
//
// Ownership: an operation handed to the recorder belongs to it, a group to the history; an inverse belongs to
// whoever asked for it and is deleted after its one execution.

#include <cstdint>
#include <memory>
#include <string>

namespace corv {

class CScore;
class IEditDocument;

class COperation {
public:
    COperation() = default;
    COperation(std::string description, std::int32_t undoNameId, std::int32_t mergeKind)
        : m_description(std::move(description)), m_undoNameId(undoNameId), m_mergeKind(mergeKind) {}
    virtual ~COperation() = default;
    COperation(const COperation&) = delete;
    COperation& operator=(const COperation&) = delete;

    // An operation that undoes this one; null when it cannot be built.
    virtual std::unique_ptr<COperation> CreateInverse() const = 0;
    // Applies the change. False when it was not applied, in which case nothing changed.
    virtual bool Execute() = 0;
    // Whether `other` (a later change) can fold into this operation.
    virtual bool CanMerge(const COperation&) const { return false; }
    // Folds `other` into this operation; the caller deletes `other` afterwards.
    virtual bool Merge(const COperation&) { return false; }
    // Forgets whatever the last execution looked up, so that the next one looks it up again.
    virtual void ResetResolved() {}

    const std::string& GetDescription() const { return m_description; }
    // String-table id of the edit's name in the undo and redo lists; 0 for none.
    std::int32_t GetUndoNameId() const { return m_undoNameId; }
    // 0 never merges; operations of one non-zero kind may fold successive changes of one target together.
    std::int32_t GetMergeKind() const { return m_mergeKind; }

protected:
    void SetMergeKind(std::int32_t kind) { m_mergeKind = kind; }

private:
    std::string m_description;
    std::int32_t m_undoNameId = 0;
    std::int32_t m_mergeKind = 0;
};

class CAtomOperation : public COperation {
public:
    explicit CAtomOperation(std::int32_t mergeKind = 0) : COperation({}, 0, mergeKind) {}

    // Atom operations invert into atom operations, so a group's inverse is a group of atoms again.
    std::unique_ptr<COperation> CreateInverse() const final { return CreateAtomInverse(); }
    virtual std::unique_ptr<CAtomOperation> CreateAtomInverse() const = 0;
    // Binds the operation to the document whose model it changes.
    virtual void SetDocument(IEditDocument* document) = 0;
    // Score operations take the score as the root of their path in place of the document's; others ignore it.
    virtual void SetTargetScore(CScore*) {}
    // True when both operations are of one non-zero merge kind; subclasses also compare their targets.
    virtual bool IsSameTarget(const CAtomOperation& other) const;
    // A digest of what CanMerge compares besides the values (merge kind, target, parameter index). Two
    // operations that CanMerge could ever accept give the same key; distinct targets may share one. A group
    // finds merge partners through it instead of asking every child. Subclasses that compare more than the
    // merge kind add what they compare.
    virtual std::uint64_t GetMergeKey() const { return static_cast<std::uint32_t>(GetMergeKind()); }

protected:
    // Folds one more compared value into a merge key.
    static std::uint64_t MixMergeKey(std::uint64_t key, std::uint64_t value) {
        return (key ^ value) * 0x100000001b3ULL + (key >> 29);
    }
};

}  // namespace corv
