/*
 * Finds the other staves of a staff's group by walking the system manager's staff list from the
 * staff outward, first up and then down, guided by the grouping bits.
 */
#include "model/GrandStaffGroup.h"

#include "model/CStaff.h"
#include "model/CSystemManager.h"

namespace corv {

std::vector<CStaff*> GrandStaffPartners(const CStaff& staff) {
    std::vector<CStaff*> partners;
    const CSystemManager* manager = staff.GetSystemManager();
    if (!manager)
        return partners;
    const int index = manager->IndexOfStaff(&staff);
    for (const int step : {-1, 1}) {
        const std::uint32_t stop = step < 0 ? CStaff::kGroupStart : CStaff::kGroupEnd;
        // The walk begins at the staff itself, so its own bits count: a non-member finds nobody,
        // and the group's first staff ends the upward walk at once. In a group of staves 1 to 3,
        // staff 3 gets 2, then 1.
        for (int i = index; i >= 0 && i < manager->GetStaffCount(); i += step) {
            CStaff* other = manager->GetStaff(i);
            if (!other || !(other->GetGrouping() & CStaff::kGroupMember))
                break;
            if (other != &staff)
                partners.push_back(other);
            if (other->GetGrouping() & stop)
                break;
        }
    }
    return partners;
}

}  // namespace corv
