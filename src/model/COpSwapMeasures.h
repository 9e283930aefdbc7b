#pragma once
// Exchanges two measures of one part: the measure of one staff in one system and that of another (or the same)
// staff in another (or the same) system trade their slots in both staves and both systems. Each side is named
// by its staff and system; a swap undoes itself, so the inverse is the same swap.

#include <memory>

#include "model/CScoreAtomOperation.h"

namespace corv {

class COpSwapMeasures : public CScoreAtomOperation {
public:
    COpSwapMeasures(CStaff* staffA, CSystem* systemA, CStaff* staffB, CSystem* systemB);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    // False, changing nothing, when either side has no measure.
    bool Apply() override;

private:
    explicit COpSwapMeasures(const COpSwapMeasures& of);

    TIdPath m_otherIds{};
    TObjectPath m_otherObjects{};
};

}  // namespace corv
