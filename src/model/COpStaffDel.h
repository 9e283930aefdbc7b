#pragma once
// Takes a staff out of its part and deletes it. Callers delete its spanning markings and measures first, so
// that the inverse (COpStaffIns) re-creates the bare staff under its id, at its index, with its own values,
// and the inverses of those deletions fill it again. Refused while a measure or a marking is left, and for the
// last staff of a part.

#include <cstdint>
#include <memory>
#include <vector>

#include "model/CScoreAtomOperation.h"

namespace corv {

class COpStaffIns;

class COpStaffDel : public CScoreAtomOperation {
public:
    explicit COpStaffDel(CStaff* staff);
    explicit COpStaffDel(const COpStaffIns& insertion);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    // Taken when the deletion executes.
    int m_index = 0;
    std::int32_t m_ossiaKind = 0;
    std::vector<std::uint8_t> m_values;
};

}  // namespace corv
