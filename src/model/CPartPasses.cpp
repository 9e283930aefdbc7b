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

constexpr std::int32_t kResetVelocity = 85;

// Runs the measure pass on every measure of every staff, staff after staff; answers whether any changed.
template <typename TPass>
bool ChangeEveryMeasure(const CSystemManager* manager, TPass pass) {
    bool changed = false;
    for (CStaff* staff : manager ? manager->GetStaves() : std::vector<CStaff*>{}) {
        for (CMeasure* measure : staff->GetMeasures()) {
            if (measure)
                changed = pass(*measure) || changed;
        }
    }
    return changed;
}

}  // namespace

bool CPart::NormalizeVelocityControllers(COperationRecorder* recorder, double factor) {
    return ChangeEveryMeasure(m_manager.get(),
                              [&](CMeasure& measure) { return measure.CompressVelocitiesWithUndo(recorder, factor); });
}

bool CPart::ResetVelocityControllers(COperationRecorder* recorder) {
    return ChangeEveryMeasure(
        m_manager.get(), [&](CMeasure& measure) { return measure.ResetVelocitiesWithUndo(recorder, kResetVelocity); });
}

bool CPart::ResetTempoControllers(COperationRecorder* recorder) {
    return ChangeEveryMeasure(m_manager.get(),
                              [&](CMeasure& measure) { return measure.DeleteHiddenTempoMarksWithUndo(recorder) > 0; });
}

bool CPart::NormalizeTempoControllers(COperationRecorder* recorder, double factor) {
    return ChangeEveryMeasure(m_manager.get(),
                              [&](CMeasure& measure) { return measure.CompressTempoMarksWithUndo(recorder, factor); });
}

bool CPart::RemoveUselessClefs(COperationRecorder* recorder) {
    return m_manager && m_manager->RemoveUselessClefs(recorder);
}

bool CPart::RemoveRedundantKeySignatures(COperationRecorder* recorder) {
    if (!m_manager)
        return false;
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
        if (m_manager->GetSystemCount() <= 1)
            break;
        if (system->IsEmpty()) {
            if (!system->DeleteWithUndo(recorder))
                return false;
            changed = true;
        }
    }
    if (changed)
        RepaginateRecorded(recorder);
    return changed;
}

bool CPart::HideVoices(COperationRecorder* recorder, std::span<const std::array<std::int32_t, 4>> keep) {
    const bool done = !m_manager || m_manager->HideVoices(recorder, keep);
    RequestRepaginate();
    return done;
}

}  // namespace corv
