#pragma once
// Takes a system out of its part together with its start barline (joinPrevious set: the end barline then ends
// the previous system) or its end barline (clear: the start barline then starts the next system), and deletes
// it. Callers delete its measures first (COpMeasureDel), so that the inverse (COpSystemIns) re-creates the bare
// system under its id and the measures' own inverses fill it again. The last system of a part is never deleted.

#include <memory>

#include "model/CScoreAtomOperation.h"

namespace corv {

class COpSystemIns;

class COpSystemDel : public CScoreAtomOperation {
public:
    COpSystemDel(CSystem* system, bool joinPrevious);
    explicit COpSystemDel(const COpSystemIns& insertion);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    bool m_joinPrevious = false;
    // Taken when the deletion executes.
    TObjectId m_barlineId = 0;
    int m_index = 0;
};

}  // namespace corv
