/*
 * Recalculates a measure's event times as an undoable step. It keeps only the measure's path and
 * no old times, so an undo calculates them again from the content present at that moment.
 */
#include "model/COpMeasureTimesRecalc.h"

#include "model/CMeasure.h"

namespace corv {

COpMeasureTimesRecalc::COpMeasureTimesRecalc(CMeasure* measure) {
    SetPathFromMeasure(measure, Ids(), Objects());
}

std::unique_ptr<CAtomOperation> COpMeasureTimesRecalc::CreateAtomInverse() const {
    std::unique_ptr<COpMeasureTimesRecalc> inverse(new COpMeasureTimesRecalc());
    inverse->CopyPathFrom(*this);
    return inverse;
}

bool COpMeasureTimesRecalc::Apply() {
    CMeasure* measure = GetMeasure();
    if (!measure)
        return false;
    measure->RecalcEventTimes(false);
    // Reported after the recalculation, so that a listener reading the measure finds the new
    // times.
    measure->ReportChanged();
    return true;
}

}  // namespace corv
