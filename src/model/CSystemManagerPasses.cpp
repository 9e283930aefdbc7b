// CSystemManager's passes that visit every system or every staff of the part in order.

#include "model/CLongChunkData.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"

namespace corv {

CLongChunkData* CSystemManager::FindSpanningDataById(TObjectId id) const {
    for (const CStaff* staff : m_staves) {
        if (CLongChunkData* data = staff ? staff->FindSpanningDataById(id) : nullptr)
            return data;
    }
    return nullptr;
}

void CSystemManager::RecalcEventTimes() {
    for (CSystem* system : m_systems) {
        if (system)
            system->RecalcEventTimes();
    }
}

void CSystemManager::RelinkSignatures() {
    for (CStaff* staff : m_staves) {
        if (!staff)
            continue;
        staff->RelinkKeySignatures();
        staff->PropagateClefs();
        staff->RelinkDynamics();
    }
}

void CSystemManager::RebuildSpanningMarkingsAll() {
    for (CStaff* staff : m_staves) {
        if (staff)
            staff->RebuildSpanningMarkings();
    }
}

void CSystemManager::LayoutSpanningMarkingsAll() {
    for (CStaff* staff : m_staves) {
        if (staff)
            staff->LayoutSpanningMarkings();
    }
}

void CSystemManager::UnhighlightAll() {
    for (CSystem* system : m_systems) {
        if (system)
            system->UnhighlightAll();
    }
    for (const CStaff* staff : m_staves) {
        if (!staff)
            continue;
        for (CLongChunkData* data : staff->GetSpanningData())
            data->Unhighlight();
    }
}

bool CSystemManager::SetLineGapAll(COperationRecorder* recorder, std::int32_t gap) {
    bool done = true;
    for (CSystem* system : m_systems) {
        if (system && system->GetSpacingParam(0) != gap)
            done = system->SetSpacingParamWithUndo(recorder, 0, gap) && done;
    }
    return done;
}

}  // namespace corv
