#pragma once
// Moves a spanning marking's data object from its staff's list to another staff's list, at a given place (the
// end when none is given), and rebuilds its pieces. The marking is named by its staff's path and its id, the
// new staff by a path of its own; both are looked up when the operation runs. The inverse moves it back to the
// place it had, so a save after undo writes the lists as they were.

#include <memory>

#include "model/CScoreAtomOperation.h"

namespace corv {

class CLongChunkData;

class COpLongChunkChangeStaff : public CScoreAtomOperation {
public:
    COpLongChunkChangeStaff(CLongChunkData* data, CStaff* staff);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    // False, with nothing changed, when the marking or the new staff is gone, or the marking is already there.
    bool Apply() override;

private:
    COpLongChunkChangeStaff() = default;

    TIdPath m_targetIds{};
    int m_oldIndex = -1;     // the marking's place in its first staff's list
    int m_targetIndex = -1;  // its place in the new staff's list; -1 for the end
};

}  // namespace corv
