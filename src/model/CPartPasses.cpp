// CPart's passes over every measure of every staff (the graphical controllers, useless clefs) and the removal of
// its empty systems.

#include <vector>

#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"

namespace corv {
namespace {

// Each edit to the part is handed down to its staves, measures or systems along with the caller's
// recorder. The velocity and tempo passes share one loop over the staves and answer whether
// anything changed, while key signature removal and voice hiding answer whether the work
// succeeded. Only the last two methods deal with pagination, since they can alter what the pages
// hold.
constexpr std::int32_t kResetVelocity = 85;

// Runs the staff pass on every staff, in staff order; answers whether any changed.
template <typename TPass>
bool ChangeEveryStaff(const CSystemManager* manager, TPass pass) {
    // The pass stands left of the || so that it still runs on later staves once one has changed. A
    // null manager gives an empty list and so false.
    bool changed = false;
    for (CStaff* staff : manager ? manager->GetStaves() : std::vector<CStaff*>{})
        changed = pass(*staff) || changed;
    return changed;
}

}  // namespace

bool CPart::NormalizeVelocityControllers(COperationRecorder* recorder, double factor) {
    return ChangeEveryStaff(m_manager.get(),
                            [&](CStaff& staff) { return staff.CompressVelocitiesWithUndo(recorder, factor); });
}

bool CPart::ResetVelocityControllers(COperationRecorder* recorder) {
    return ChangeEveryStaff(m_manager.get(),
                            [&](CStaff& staff) { return staff.ResetVelocitiesWithUndo(recorder, kResetVelocity); });
}

bool CPart::ResetTempoControllers(COperationRecorder* recorder) {
    return ChangeEveryStaff(m_manager.get(),
                            [&](CStaff& staff) { return staff.DeleteHiddenTempoMarksWithUndo(recorder); });
}

bool CPart::NormalizeTempoControllers(COperationRecorder* recorder, double factor) {
    return ChangeEveryStaff(m_manager.get(), [&](CStaff& staff) {
        bool changed = false;
        // Null measures are skipped and count as unchanged.
        for (CMeasure* measure : staff.GetMeasures())
            changed = (measure && measure->CompressTempoMarksWithUndo(recorder, factor)) || changed;
        return changed;
    });
}

bool CPart::RemoveUselessClefs(COperationRecorder* recorder) {
    return m_manager && m_manager->RemoveUselessClefs(recorder);
}

bool CPart::RemoveRedundantKeySignatures(COperationRecorder* recorder) {
    if (!m_manager)
        return false;
    // Starts true because this is a success flag: one failing staff turns it false, yet the
    // remaining staves are still processed.
    bool done = true;
    for (CStaff* staff : m_manager->GetStaves())
        done = staff->RemoveRedundantKeySignatures(recorder) && done;
    return done;
}

bool CPart::CleanUpSystems(COperationRecorder* recorder) {
    if (!m_manager)
        return false;
    bool changed = false;
    // Over a copy: each deletion takes the system out of the manager's list.
    const std::vector<CSystem*> systems = m_manager->GetSystems();
    for (CSystem* system : systems) {
        // At least one system stays, even if empty: with three empty systems the count goes 3, 2,
        // 1 and the third is kept.
        if (m_manager->GetSystemCount() <= 1)
            break;
        if (system->IsEmpty()) {
            if (!system->DeleteWithUndo(recorder))
                return false;
            changed = true;
        }
    }
    // One repagination after the loop covers all the deletions.
    if (changed)
        RepaginateRecorded(recorder);
    return changed;
}

bool CPart::HideVoices(COperationRecorder* recorder, std::span<const std::array<std::int32_t, 4>> keep) {
    // Having no manager counts as success, as there are no voices to hide.
    const bool done = !m_manager || m_manager->HideVoices(recorder, keep);
    RequestRepaginate();
    return done;
}

}  // namespace corv
