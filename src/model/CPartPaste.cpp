// The score clipboard's part paste: the clipboard part's systems go one by one into a target part (merged,
// inserted or replacing, as the paste options say, CSystemPaste.cpp), the clefs are joined at both ends of
// inserted bars, then the spanning markings follow. Also the remapping of template and text-style indexes
// that the clipboard's prune of unused templates and styles records. Every change goes through the recorder.

#include <algorithm>
#include <map>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CPart.h"
#include "model/CPasteAssociationsMap.h"
#include "model/CPasteOptions.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CClefChunk.h"
#include "symbols/CTextChunk.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {
namespace {

constexpr std::int32_t kBarEnd = CMeasureChunk::kMaxPosition;

// The clefs the measures of the system start with.
std::vector<const CClefChunk*> StartClefs(const CSystem& system) {
    std::vector<const CClefChunk*> clefs;
    for (const CMeasure* measure : system.GetMeasures()) {
        if (const CClefChunk* clef = measure ? measure->FindStartClefChunk() : nullptr)
            clefs.push_back(clef);
    }
    return clefs;
}

// The associations forget the copies among `before` that are gone from `after`: pointers compared only.
void ForgetDropped(CPasteAssociations& associations, const std::vector<const CClefChunk*>& before,
                   const std::vector<const CClefChunk*>& after) {
    std::vector<TObjectId> dropped;
    for (const auto& [sourceId, copy] : associations.Copies()) {
        const bool was = std::find(before.begin(), before.end(), copy) != before.end();
        if (was && std::find(after.begin(), after.end(), copy) == after.end())
            dropped.push_back(sourceId);
    }
    for (const TObjectId sourceId : dropped)
        associations.Remove(sourceId);
}

}  // namespace

bool CPart::PasteInto(CSystemManager& target, int systemIndex, COperationRecorder* recorder,
                      CPasteAssociationsMap& associations, CPasteOptions& options) const {
    return m_manager && m_manager->PasteInto(target, systemIndex, recorder, associations, options);
}

bool CSystemManager::PasteInto(CSystemManager& target, int systemIndex, COperationRecorder* recorder,
                               CPasteAssociationsMap& associations, CPasteOptions& options) const {
    if (!recorder || systemIndex < 0 || systemIndex > target.GetSystemCount())
        return false;
    int running = systemIndex;
    const CSystem* first = nullptr;
    const CSystem* last = nullptr;
    for (const CSystem* source : m_systems) {
        last = source->PasteInto(target, running, recorder, associations, options);
        if (!last)
            return false;
        if (!first)
            first = last;
    }
    bool done = true;
    if (options.insertNewBars && first) {
        // A pasted clef the join deletes leaves the associations with it.
        const std::vector<const CClefChunk*> before = StartClefs(*first);
        done = target.JoinPastedClefs(recorder, *first, *last);
        ForgetDropped(associations, before, StartClefs(*first));
    }
    for (const CStaff* staff : m_staves) {
        if (CStaff* into = associations.FindStaff(staff->GetId()))
            done = staff->PasteSpans(*into, recorder, associations, systemIndex, 0) && done;
    }
    if (CPart* part = target.GetPart())
        done = part->ReapplyStaffGrouping(recorder) && done;
    return done && !recorder->HasFailed();
}

bool CStaff::PasteSpans(CStaff& target, COperationRecorder* recorder, CPasteAssociations& associations, int systemIndex,
                        std::int32_t offset) const {
    return PasteInto(target, recorder, associations, systemIndex, offset, true);
}

void CSystemManager::AfterPasteCleanup() {
    // Event times are not saved: they are worked out from the content, which the paste changed.
    RecalcEventTimes();
    // Pasted markings may reach bars they did not reach in the clipboard, and pasted columns may stand under
    // markings already there: the pieces are made again from the anchors (and laid out).
    RebuildSpanningMarkingsAll();
}

bool CSystemManager::JoinPastedClefs(COperationRecorder* recorder, const CSystem& first, const CSystem& last) {
    const int firstIndex = IndexOfSystem(&first);
    const int lastIndex = IndexOfSystem(&last);
    if (firstIndex < 0 || lastIndex < firstIndex)
        return false;
    bool done = true;
    for (CStaff* staff : m_staves) {
        CMeasure* before = firstIndex > 0 ? staff->GetMeasure(firstIndex - 1) : nullptr;
        const CClefChunk* held = before ? before->GetClefAt(kBarEnd) : nullptr;
        if (!held)
            continue;
        // The pasted bars start in the clef already in force: their own clef at the start goes, and they go
        // on in the one before them.
        CMeasure* start = staff->GetMeasure(firstIndex);
        CClefChunk* own = start ? start->FindStartClefChunk() : nullptr;
        if (own && own != held && own->GetClefKind() == held->GetClefKind())
            done = own->Delete(recorder) && done;
        // The bars after the pasted ones go on in the clef they had before the paste.
        CMeasure* after = staff->GetMeasure(lastIndex + 1);
        if (!after || after->FindStartClefChunk())
            continue;
        const CClefChunk* now = after->GetClefAt(0);
        if (now && now->GetClefKind() == held->GetClefKind())
            continue;
        CClefChunk* clef = InsertClef(recorder, *after, 0, static_cast<TObjectId>(recorder->NewObjectId()));
        done = clef && (clef->SetClefWithUndo(recorder, held->GetClefKind()) || !recorder->HasHistory()) && done;
    }
    return done;
}

bool CSystemManager::RemapStaffTemplates(COperationRecorder* recorder, const std::map<int, int>& remap) {
    bool done = true;
    for (CStaff* staff : m_staves) {
        const auto found = remap.find(staff->GetTemplate());
        if (found != remap.end() && found->second != staff->GetTemplate())
            done = staff->SetTemplateWithUndo(recorder, found->second) && done;
    }
    return done;
}

bool CSystemManager::RemapTextStyles(COperationRecorder* recorder, const std::map<int, int>& remap) {
    bool done = true;
    for (CSystem* system : m_systems)
        done = system->RemapTextStylesWithUndo(recorder, remap) && done;
    return done;
}

}  // namespace corv
