#pragma once
// Inserts a staff with a given id and ossia kind into a part at an index (past the end appends); the staff
// starts with empty measure slots, which COpMeasureCreate fills. As the inverse of a deletion it also gives the
// staff back its own values (names, template, grouping, voices, drum maps). The inverse is COpStaffDel.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/CScoreAtomOperation.h"

namespace corv {

class COpStaffIns : public CScoreAtomOperation {
public:
    COpStaffIns(CPart* part, int index, TObjectId staffId, std::int32_t ossiaKind);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;
    TObjectId GetStaffId() const { return m_staffId; }

protected:
    bool Apply() override;

private:
    friend class COpStaffDel;
    COpStaffIns() = default;

    int m_index = 0;
    TObjectId m_staffId = 0;
    std::int32_t m_ossiaKind = 0;
    std::vector<std::uint8_t> m_values;  // CStaff::SaveOwnValues; empty for a new staff
};

}  // namespace corv
