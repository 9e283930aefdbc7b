#pragma once
// One user-visible edit: an ordered group of atom operations, owned, named in the undo list by a string-table
// id. The recorder builds it while a transaction is open, the history keeps it afterwards. Executing a group is
// all or nothing: a child that cannot execute (its object is gone) makes the group take back the children it
// had already applied and report failure, so the model never holds half an edit.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/COperation.h"

namespace corv {

class CMultiOperation : public COperation {
public:
    // A group the recorder opens, named by an undo-name id.
    explicit CMultiOperation(std::int32_t undoNameId) : COperation({}, undoNameId, 0) {}
    // An inverse group: a description and no name.
    explicit CMultiOperation(std::string description) : COperation(std::move(description), 0, 0) {}

    // Takes the operation; a mergeable one folds into the newest earlier child that accepts it (the search
    // runs through every earlier child that shares its merge key, newest first), anything else is appended.
    void Add(std::unique_ptr<CAtomOperation> operation);
    // Children first to last; on a child's failure the ones already applied are undone newest first and the
    // answer is false.
    bool Execute() override;
    // A group that runs the children's inverses from the last child to the first.
    std::unique_ptr<COperation> CreateInverse() const override;

    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    bool IsEmpty() const { return m_children.empty(); }
    const CAtomOperation& GetChild(int index) const { return *m_children.at(static_cast<std::size_t>(index)); }

private:
    std::vector<std::unique_ptr<CAtomOperation>> m_children;
    // Positions of the children by merge key, oldest first. A child that refuses a merge is passed over
    // like in a walk through all children; only children whose key differs are never asked, and those
    // could not accept. Keeps a group of many recorded steps linear to build.
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> m_childrenByMergeKey;
};

}  // namespace corv
