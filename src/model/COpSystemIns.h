#pragma once
// Inserts a system with a given id into a part's grid at an index, with empty measure slots and one new barline
// of a given id. With keepRight clear the barline at the insertion point stays before the new system and the
// new barline ends it; with keepRight set the new barline starts it (CSystemManager::InsertSystem). The inverse
// is COpSystemDel, which takes the new barline away again.

#include <memory>

#include "model/CScoreAtomOperation.h"

namespace corv {

class COpSystemIns : public CScoreAtomOperation {
public:
    COpSystemIns(CPart* part, TObjectId systemId, TObjectId barlineId, int index, bool keepRight);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;
    TObjectId GetSystemId() const { return m_systemId; }
    TObjectId GetBarlineId() const { return m_barlineId; }
    int GetIndex() const { return m_index; }
    bool GetKeepRight() const { return m_keepRight; }

protected:
    bool Apply() override;

private:
    friend class COpSystemDel;
    COpSystemIns() = default;

    TObjectId m_systemId = 0;
    TObjectId m_barlineId = 0;
    int m_index = 0;
    bool m_keepRight = false;
};

}  // namespace corv
