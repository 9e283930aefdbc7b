#pragma once
// The staves a pedal shares with: those of a staff's grand-staff group (grouping bits 0x100 member, 0x200 start,
// 0x400 end). Pedal marks and pedal-line steps keep a copy on each of them, so that the pedal reaches every
// staff of the instrument.

#include <vector>

namespace corv {

class CStaff;

// The other staves of the staff's group: up through the staves before it while they are members, stopping after
// the one that starts the group, then down the same way to the one that ends it. Empty when the staff is no
// member or belongs to no system manager.
std::vector<CStaff*> GrandStaffPartners(const CStaff& staff);

}  // namespace corv
