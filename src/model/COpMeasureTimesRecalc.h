#pragma once
// Recomputes the event times of a measure and tells the change channel that what it sounds changed. Event
// times are derived, not stored: an edit that deletes and re-creates whole vertical events records one of these
// before its changes and one after, so that do, undo and redo each end with times that fit the restored
// content (and a MIDI twin refilled from them). Its inverse is itself.

#include <memory>

#include "model/CScoreAtomOperation.h"

namespace corv {

class COpMeasureTimesRecalc : public CScoreAtomOperation {
public:
    explicit COpMeasureTimesRecalc(CMeasure* measure);

    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override;

protected:
    bool Apply() override;

private:
    COpMeasureTimesRecalc() = default;
};

}  // namespace corv
