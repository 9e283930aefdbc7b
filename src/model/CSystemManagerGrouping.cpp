// The system manager's staff groups and piano pairs: the pedal copies that follow the grand-staff groups, the
// pans of a piano pair and the grand staff of a two-staff part.

#include "model/CSystemManager.h"

#include "model/CMeasure.h"
#include "model/CStaff.h"

namespace corv {
namespace {

constexpr std::int32_t kLowerPianoPan = 14;
constexpr std::int32_t kUpperPianoPan = 114;

}  // namespace

void CSystemManager::RefreshPedalsAll() {
    for (CStaff* staff : m_staves)
        staff->RefreshPedals();
}

bool CSystemManager::SetPianoPans(COperationRecorder* recorder, CStaff& lower, CStaff& upper) {
    const bool lowerDone = lower.SetPanWithUndo(recorder, kLowerPianoPan);
    const bool upperDone = upper.SetPanWithUndo(recorder, kUpperPianoPan);
    return lowerDone && upperDone;
}

bool CSystemManager::GroupTwoStavesAsGrandStaff(COperationRecorder* recorder) {
    if (GetNonOssiaStaffCount() != 2)
        return false;
    constexpr std::uint32_t kReplacedBits = 0x770;  // brace and grand-staff groups
    int nonOssiaSeen = 0;
    bool done = true;
    for (CStaff* staff : m_staves) {
        std::uint32_t group = 0;
        if (!staff->IsOssia()) {
            ++nonOssiaSeen;
            group = nonOssiaSeen == 1 ? CStaff::kGroupMember | CStaff::kGroupStart
                                      : CStaff::kGroupMember | CStaff::kGroupEnd;
        } else if (nonOssiaSeen == 1) {
            group = CStaff::kGroupMember;  // between the two staves
        }
        const std::uint32_t word = (staff->GetGrouping() & ~kReplacedBits) | group;
        if (word != staff->GetGrouping())
            done = staff->SetBracketingWithUndo(recorder, word) && done;
    }
    RefreshPedalsAll();
    return done;
}

}  // namespace corv
