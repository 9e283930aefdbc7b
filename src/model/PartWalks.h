#pragma once
// The walks that fan one change out over a score: its parts, the staves of every part, and every measure of a
// part's staves. The score-wide property passes (CScoreSetAll.cpp) and the part's editing passes
// (CPartEditPasses.cpp) share them, so that each pass is one visit and the walk exists once.

#include <vector>

#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"

namespace corv {

// The parts of the score in order; a slot that holds no part of this model is passed over.
inline std::vector<CPart*> PartsOf(const CScore& score) {
    std::vector<CPart*> parts;
    for (int p = 0; p < score.GetPartCount(); ++p) {
        IScorePart* scorePart = score.GetPart(p);
        if (auto* part = scorePart != nullptr ? dynamic_cast<CPart*>(&scorePart->GetPartObject()) : nullptr)
            parts.push_back(part);
    }
    return parts;
}

// The staves of the part in staff order (none before the part has its system manager).
inline std::vector<CStaff*> StavesOf(const CPart& part) {
    std::vector<CStaff*> staves;
    if (const CSystemManager* manager = part.GetSystemManager())
        for (CStaff* staff : manager->GetStaves())
            if (staff != nullptr)
                staves.push_back(staff);
    return staves;
}

// Every staff of every part, part by part, each in staff order.
inline std::vector<CStaff*> StavesOf(const CScore& score) {
    std::vector<CStaff*> staves;
    for (const CPart* part : PartsOf(score)) {
        const std::vector<CStaff*> own = StavesOf(*part);
        staves.insert(staves.end(), own.begin(), own.end());
    }
    return staves;
}

// `visit` (bool(CStaff&)) on every staff of the part in staff order. Every staff is visited; the answer is false
// when any visit answered false.
template <typename TVisit>
bool ForEachStaffOfPart(const CPart& part, TVisit visit) {
    bool done = true;
    for (CStaff* staff : StavesOf(part))
        done = visit(*staff) && done;
    return done;
}

// `visit` (bool(CMeasure&)) on every measure of the part, staff by staff and each staff's measures in slot
// order (empty slots passed over). Every measure is visited; the answer is false when any visit answered false.
template <typename TVisit>
bool ForEachMeasure(const CPart& part, TVisit visit) {
    return ForEachStaffOfPart(part, [&](const CStaff& staff) {
        bool done = true;
        // A copy: a change may take a measure out of the staff.
        for (CMeasure* measure : std::vector<CMeasure*>(staff.GetMeasures()))
            if (measure != nullptr)
                done = visit(*measure) && done;
        return done;
    });
}

}  // namespace corv
