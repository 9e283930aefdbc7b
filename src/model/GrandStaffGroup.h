#pragma once
// The staves a pedal shares with: those of a staff's grand-staff group (grouping bits 0x100 member, 0x200 start,
// 0x400 end). Pedal marks and pedal-line steps keep a copy on each of them, so that the pedal reaches every
// staff of the instrument.

#include <algorithm>
#include <vector>

#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "model/CStaff.h"
#include "model/CSystem.h"

namespace corv {

// The other staves of the staff's group: up through the staves before it while they are members, stopping after
// the one that starts the group, then down the same way to the one that ends it. Empty when the staff is no
// member or belongs to no system manager.
std::vector<CStaff*> GrandStaffPartners(const CStaff& staff);

// The measure a chunk sits in, or null.
inline CMeasure* MeasureOfGroupChunk(const CMeasureChunk& chunk) {
    return chunk.GetMeasure() ? dynamic_cast<CMeasure*>(&chunk.GetMeasure()->GetMeasureObject()) : nullptr;
}

// Brings the copies a pedal keeps on its group's other staves up to date: a copy outside the group or the
// owner's bar is dropped (`drop` takes it off the list and deletes it), the others take the owner's position
// (their measures re-sorted), and every partner staff without a copy gets one (`make`, given the partner's
// measure in the owner's bar). Without a measure every copy is dropped.
template <typename TCopy, typename TDrop, typename TMake>
void RefreshGroupCopies(const CMeasureChunk& owner, const std::vector<TCopy*>& copies, TDrop drop, TMake make) {
    const CMeasure* own = MeasureOfGroupChunk(owner);
    const CStaff* staff = own ? own->GetStaff() : nullptr;
    const CSystem* system = own ? own->GetSystem() : nullptr;
    const std::vector<CStaff*> partners = staff && system ? GrandStaffPartners(*staff) : std::vector<CStaff*>{};
    const std::vector<TCopy*> before = copies;
    for (TCopy* copy : before) {
        const CMeasure* visited = MeasureOfGroupChunk(*copy);
        const bool stays = visited && visited->GetSystem() == system &&
                           std::find(partners.begin(), partners.end(), visited->GetStaff()) != partners.end();
        if (!stays)
            drop(copy);
    }
    for (TCopy* copy : copies) {
        if (copy->GetPosition() == owner.GetPosition())
            continue;
        copy->CMeasureChunk::SetPosition(owner.GetPosition());
        // The copy's measure keeps its chunks in position order.
        MeasureOfGroupChunk(*copy)->SortChunks();
    }
    for (CStaff* partner : partners) {
        const bool present = std::any_of(copies.begin(), copies.end(), [partner](const TCopy* copy) {
            return MeasureOfGroupChunk(*copy)->GetStaff() == partner;
        });
        if (CMeasure* target = present ? nullptr : system->GetMeasure(partner->GetIndex()))
            make(*target);
    }
}

}  // namespace corv
