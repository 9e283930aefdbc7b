// Part linking on the grid of one part: moving a bar's staves into another bar, and re-linking the shown
// measures of a bar to other staves, with their ossia measures. Every change is a recorded measure swap (or
// a staff insertion), so undo and redo are exact.

#include <algorithm>
#include <map>
#include <vector>

#include "base/COperationRecorder.h"
#include "model/CMeasure.h"
#include "model/COpSwapMeasures.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"

namespace corv {
namespace {

constexpr int kDropped = -1;

// A measure swap moves a measure between staves, and a key signature governs a run of one staff's measures:
// bars under a key signature are not relinked until the swap can carry the runs along.
bool HoldsKeySignatures(const CSystem& system) {
    const auto& measures = system.GetMeasures();
    return std::any_of(measures.begin(), measures.end(),
                       [](const CMeasure* measure) { return measure && measure->GetKeySignature(); });
}

bool SwapWithUndo(COperationRecorder* recorder, CStaff* staffA, CSystem* systemA, CStaff* staffB, CSystem* systemB) {
    return recorder->Do(std::make_unique<COpSwapMeasures>(staffA, systemA, staffB, systemB));
}

// The n-th ossia staff above (below) the staff in top-down order, made (directly above the staff, or below the
// last ossia below it) when n is the count; none for an ossia staff or a larger n.
CStaff* GetOrCreateOssia(CStaff& staff, bool above, int n, COperationRecorder* recorder) {
    CSystemManager* manager = staff.GetSystemManager();
    CPart* part = manager ? manager->GetPart() : nullptr;
    const int count = above ? staff.CountOssiasAbove() : staff.CountOssiasBelow();
    if (!part || staff.IsOssia() || n > count)
        return nullptr;
    const int index = manager->IndexOfStaff(&staff);
    if (n < count)
        return manager->GetStaff(above ? index - count + n : index + 1 + n);
    return part->InsertStaffWithUndo(recorder, above ? index : index + count + 1,
                                     above ? CStaff::kOssiaAbove : CStaff::kOssiaBelow, &staff);
}

// The measures of the ossia staves of two staves change places in the system, pairing them in top-down order
// and creating the ossia staves one side lacks.
bool SwapOssiaMeasuresWithUndo(COperationRecorder* recorder, CStaff& a, CStaff& b, CSystem& system) {
    for (bool above : {true, false}) {
        const int count = above ? std::max(a.CountOssiasAbove(), b.CountOssiasAbove())
                                : std::max(a.CountOssiasBelow(), b.CountOssiasBelow());
        for (int n = 0; n < count; ++n) {
            CStaff* ossiaA = GetOrCreateOssia(a, above, n, recorder);
            CStaff* ossiaB = GetOrCreateOssia(b, above, n, recorder);
            if (!ossiaA || !ossiaB || !SwapWithUndo(recorder, ossiaA, &system, ossiaB, &system))
                return false;
        }
    }
    return true;
}

// The moves of one system's relinking as (from, to) pairs of non-ossia staff numbers, chains resolved.
std::vector<std::pair<int, int>> RelinkMoves(const CSystem& system, std::span<const int> order) {
    std::multimap<int, int> moves;
    int main = 0;
    std::size_t shown = 0;
    for (const CMeasure* measure : system.GetMeasures()) {
        if (!measure || !measure->GetStaff() || measure->GetStaff()->IsOssia())
            continue;
        if (measure->IsShown() && shown < order.size()) {
            if (order[shown] != main)
                moves.emplace(main, order[shown]);
            ++shown;
        }
        ++main;
    }
    // A move onto a shown measure that moves on itself is followed to where that one goes. Pairs added here
    // land after the current one (equal keys keep insertion order) and are visited too.
    for (auto move = moves.begin(); move != moves.end(); ++move) {
        const int to = move->second;
        const CMeasure* target = to == kDropped ? nullptr : system.GetMainMeasure(to);
        if (!target || !target->IsShown() || to == move->first)
            continue;
        std::vector<int> onward;
        for (auto [next, end] = moves.equal_range(to); next != end; ++next) {
            if (next->second != kDropped) {
                onward.push_back(next->second);
                next->second = kDropped;
            }
        }
        for (int further : onward)
            moves.emplace(move->first, further);
    }
    std::vector<std::pair<int, int>> result;
    for (const auto& [from, to] : moves) {
        if (to != kDropped)
            result.emplace_back(from, to);
    }
    return result;
}

}  // namespace

bool CSystem::MoveStavesIntoWithUndo(CSystem& target, COperationRecorder* recorder) {
    if (&target == this || !recorder || !m_manager || target.GetSystemManager() != m_manager || !m_manager->GetPart() ||
        !target.GetLastShownMeasure() || HoldsKeySignatures(*this) || HoldsKeySignatures(target))
        return false;
    const int slots = GetMeasureCount();
    for (int slot = 0; slot < slots && HasShownMeasureFrom(slot); ++slot) {
        CMeasure* source = GetMeasure(slot);
        if (!source || !source->GetStaff())
            continue;
        CStaff* sourceStaff = source->GetStaff();
        bool added = false;
        CStaff* freeStaff = target.FindOrAddFreeStaff(recorder, added);
        if (!freeStaff)
            return false;
        // A staff made for the measure takes the bracketing and template of the staff it comes from.
        if (added && (!freeStaff->SetBracketingWithUndo(recorder, sourceStaff->GetGrouping()) ||
                      !freeStaff->SetTemplateWithUndo(recorder, sourceStaff->GetTemplate())))
            return false;
        if (!SwapWithUndo(recorder, freeStaff, &target, sourceStaff, this))
            return false;
    }
    return DeleteWithUndo(recorder);
}

CStaff* CSystem::FindOrAddFreeStaff(COperationRecorder* recorder, bool& added) {
    added = false;
    CPart* part = m_manager ? m_manager->GetPart() : nullptr;
    const CMeasure* lastShown = GetLastShownMeasure();
    if (!part || !lastShown)
        return nullptr;
    const int after = IndexOfMeasure(lastShown) + 1;
    if (after < GetMeasureCount())
        return GetStaffAt(after);
    CStaff* staff = part->InsertStaffWithUndo(recorder, GetMeasureCount(), CStaff::kNormal, nullptr);
    added = staff != nullptr;
    return staff;
}

bool CSystem::RelinkStavesWithUndo(std::span<const int> order, COperationRecorder* recorder, int scope) {
    if (!recorder || !m_manager)
        return false;
    // Swaps keep every system's count of shown main measures, so the walk is known before it starts.
    for (const CSystem* system = this; system && system->CountShownMainMeasures() == static_cast<int>(order.size());
         system = scope == kRelinkOnward ? system->GetNext() : nullptr) {
        if (HoldsKeySignatures(*system))
            return false;
    }
    for (CSystem* system = this; system; system = scope == kRelinkOnward ? system->GetNext() : nullptr) {
        if (system->CountShownMainMeasures() != static_cast<int>(order.size()))
            return true;
        for (const auto& [from, to] : RelinkMoves(*system, order)) {
            CStaff* a = m_manager->GetNonOssiaStaff(from);
            CStaff* b = m_manager->GetNonOssiaStaff(to);
            if (!a || !b || !SwapWithUndo(recorder, a, system, b, system) ||
                !SwapOssiaMeasuresWithUndo(recorder, *a, *b, *system))
                return false;
        }
    }
    return true;
}

}  // namespace corv
