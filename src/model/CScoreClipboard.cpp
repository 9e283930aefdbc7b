// The score clipboard's object and its copy: the marked material of a part goes through an in-memory document
// stream into the clipboard's own score, where the copy passes tidy it and give it ids from the clipboard's
// own counter.

#include "model/CScoreClipboard.h"

#include <algorithm>
#include <unordered_set>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "model/CIdAssigner.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/LoadedEventTimes.h"
#include "model/ScoreLoading.h"

namespace corv {
namespace {

// Takes what a pass deleted out of the copy's object list. Called right after each pass, before anything new
// is allocated, so a freed address cannot stand for a new object.
void Forget(std::vector<CScoreObject*>& list, const std::vector<CScoreObject*>& deleted) {
    if (deleted.empty())
        return;
    const std::unordered_set<const CScoreObject*> gone(deleted.begin(), deleted.end());
    std::erase_if(list, [&gone](const CScoreObject* object) { return gone.count(object) != 0; });
}

}  // namespace

CScoreClipboard::CScoreClipboard() = default;

CScoreClipboard::~CScoreClipboard() {
    Clear();
}

int CScoreClipboard::CountMarkedParts(CScore& score) {
    return score.CountMarkedParts();
}

void CScoreClipboard::Clear() {
    if (m_score) {
        while (m_score->GetPartCount() > 0)
            m_score->RemovePartAt(m_score->GetPartCount() - 1);
    }
    m_part = nullptr;
    m_score.reset();
    m_document.reset();
}

bool CScoreClipboard::LoadSelection(CPart& source, std::vector<CScoreObject*>& list) {
    CDizWriteStream out;
    source.Save(out, true);
    if (out.Failed())
        return false;
    // A bare stream of records: "DIZ " at version 585, read without a document.
    CDizReadStream in(out);
    std::vector<CScoreObject*> loaded;
    if (!LoadChunkList(loaded, in)) {
        DeleteUnowned(loaded);
        return false;
    }
    SortByKindOrder(loaded);
    CPart* part = nullptr;
    for (CScoreObject* object : loaded) {
        if (object->GetKind() == kPartKind && !part)
            part = dynamic_cast<CPart*>(object);
    }
    if (!part) {
        DeleteUnowned(loaded);
        return false;
    }

    if (!m_score) {
        m_document = std::make_unique<CStandaloneScoreDocument>();
        m_score = std::make_unique<CScore>();
        m_score->SetDocument(m_document.get());
    }
    while (m_score->GetPartCount() > 0)
        m_score->RemovePartAt(m_score->GetPartCount() - 1);
    m_part = part;
    part->AttachAfterLoad(*m_score);
    if (const CScore* sourceScore = source.GetScore())
        m_score->CopySetupFrom(*sourceScore);

    CIdMap idMap;
    idMap.Build(loaded);
    for (CScoreObject* object : loaded) {
        object->ResolveReferences(idMap);
        object->ClearReferences();
    }
    m_score->AddPart(std::unique_ptr<IScorePart>(part));
    // The part's after-load step completes the grid the selection left with gaps; the measures are then
    // numbered and the clefs and keys linked along the staves. As when a score opens, each measure works out its
    // event times in its own after-load step, after the staves have joined their tuplets' notes.
    {
        CLoadedEventTimes times;
        for (CScoreObject* object : loaded)
            object->AfterLoad();
        if (CSystemManager* grid = part->GetSystemManager())
            times.Finish({grid});
    }
    CSystemManager& manager = *part->GetSystemManager();
    manager.RenumberMeasures();
    manager.RelinkSignatures();
    list.insert(list.end(), loaded.begin(), loaded.end());
    return true;
}

void CScoreClipboard::PullSpanAnchorsInside(std::vector<CScoreObject*>& list) {
    COperationRecorder recorder(nullptr, nullptr, m_score->GetIdCounter());
    recorder.Begin(0);
    const std::vector<CStaff*> staves = m_part->GetSystemManager()->GetStaves();
    for (CStaff* staff : staves) {
        std::vector<CScoreObject*> deleted;
        staff->PullSpanAnchorsInside(&recorder, &deleted);
        Forget(list, deleted);
    }
    recorder.End();
}

void CScoreClipboard::TrimEmptySystems(std::vector<CScoreObject*>& list) {
    COperationRecorder recorder(nullptr, nullptr, m_score->GetIdCounter());
    CSystemManager& manager = *m_part->GetSystemManager();
    const std::vector<CSystem*> systems = manager.GetSystems();
    for (CSystem* system : systems) {
        system->CarryClefChangesToNext(&recorder);
        // What the system's measures hold, down to their keys, goes with it.
        std::vector<CScoreObject*> deleted;
        for (CMeasure* measure : system->GetMeasures()) {
            if (measure)
                measure->CollectLeafObjects(deleted);
        }
        if (system->RemoveIfEmpty(&deleted, true))
            Forget(list, deleted);
    }
}

void CScoreClipboard::DropEmptyStaves(std::vector<CScoreObject*>& list) {
    const std::vector<CStaff*> staves = m_part->GetSystemManager()->GetStaves();
    for (CStaff* staff : staves) {
        if (!staff->AllMeasuresHoldOnlyAnchors())
            continue;
        std::vector<CScoreObject*> deleted;
        staff->RemoveInto(&deleted);
        Forget(list, deleted);
    }
}

void CScoreClipboard::KeepOnlyStaff(std::vector<CScoreObject*>& list, int staffIndex) {
    CSystemManager& manager = *m_part->GetSystemManager();
    const std::vector<CStaff*> staves = manager.GetStaves();
    for (CStaff* staff : staves) {
        if (manager.IndexOfStaff(staff) == staffIndex)
            continue;
        std::vector<CScoreObject*> deleted;
        staff->RemoveInto(&deleted);
        Forget(list, deleted);
        // The staves after it have moved up one place.
        --staffIndex;
    }
}

void CScoreClipboard::DropOrphans(std::vector<CScoreObject*>& list) {
    // An orphan may take others along, before or after it in the list: what it reports is never visited.
    std::unordered_set<CScoreObject*> gone;
    std::vector<CScoreObject*> kept;
    for (CScoreObject* object : list) {
        if (gone.count(object))
            continue;
        std::vector<CScoreObject*> deleted;
        const bool orphan = object->IsOrphan(&deleted);
        gone.insert(deleted.begin(), deleted.end());
        if (orphan)
            gone.insert(object);
        else
            kept.push_back(object);
    }
    std::erase_if(kept, [&gone](CScoreObject* object) { return gone.count(object) != 0; });
    list = std::move(kept);
}

void CScoreClipboard::AssignNewIds(std::vector<CScoreObject*>& list) {
    CIdAssigner assigner;
    assigner.SetCounter(m_score->GetIdCounter());
    assigner.AssignNewIds(list);
}

void CScoreClipboard::CopySelection(CPart& part, bool trimEmptySystems, bool dropEmptyStaves) {
    std::vector<CScoreObject*> list;
    if (!LoadSelection(part, list)) {
        Clear();
        return;
    }
    PullSpanAnchorsInside(list);
    if (trimEmptySystems)
        TrimEmptySystems(list);
    if (dropEmptyStaves)
        DropEmptyStaves(list);
    DropOrphans(list);
    // What no container took (a record whose owner was not copied) is freed with what it owns.
    DeleteUnowned(list);
    const CSystemManager& manager = *m_part->GetSystemManager();
    if (manager.GetSystemCount() == 0 || manager.GetStaffCount() == 0) {
        Clear();
        return;
    }
    AssignNewIds(list);
}

void CScoreClipboard::CopyForResync(CPart& part, bool trimEmptySystems, int staffIndex) {
    std::vector<CScoreObject*> list;
    if (!LoadSelection(part, list)) {
        Clear();
        return;
    }
    if (trimEmptySystems)
        TrimEmptySystems(list);
    KeepOnlyStaff(list, staffIndex);
    DropOrphans(list);
    DeleteUnowned(list);
    AssignNewIds(list);
}

}  // namespace corv
