// The system manager's voice usage: which voice slots each staff fills, and clearing the ones a table marks unused.

#include "model/CSystemManager.h"

#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <algorithm>
#include <vector>

namespace corv {
namespace {

template <typename TVisit>
void ForEachEvent(const CStaff& staff, TVisit visit) {
    for (CMeasure* measure : staff.GetMeasures()) {
        if (!measure)
            continue;
        // Gathered first: a visit may delete events from the list.
        std::vector<CVerticalEventChunk*> events;
        for (CMeasureChunk* chunk : measure->GetChunks()) {
            if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
                events.push_back(event);
        }
        for (CVerticalEventChunk* event : events)
            visit(*event);
    }
}

}  // namespace

void CSystemManager::GetVoiceUsage(TVoiceUsage& table) const {
    for (auto& row : table)
        row.fill(0);
    const int staves = std::min(GetStaffCount(), kVoiceUsageStaves);
    for (int i = 0; i < staves; ++i) {
        auto& row = table[static_cast<std::size_t>(i)];
        ForEachEvent(*m_staves[static_cast<std::size_t>(i)], [&row](CVerticalEventChunk& event) {
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                if (event.GetVoiceChunk(slot))
                    row[static_cast<std::size_t>(slot)] = 1;
            }
        });
    }
}

bool CSystemManager::RemoveUnusedVoices(COperationRecorder* recorder, const TVoiceUsage& table) {
    bool done = true;
    const int staves = std::min(GetStaffCount(), kVoiceUsageStaves);
    for (int i = 0; i < staves; ++i) {
        const auto& row = table[static_cast<std::size_t>(i)];
        ForEachEvent(*m_staves[static_cast<std::size_t>(i)], [&](CVerticalEventChunk& event) {
            bool removed = false;
            for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                CDurationChunk* chunk = event.GetVoiceChunk(slot);
                if (row[static_cast<std::size_t>(slot)] != 0 || !chunk)
                    continue;
                if (chunk->DeleteWithUndo(recorder))
                    removed = true;
                else
                    done = false;
            }
            // A column this pass emptied goes too; one that was empty before stays as it was.
            if (removed && !event.HasVoices())
                done = event.Delete(recorder) && done;
        });
    }
    return done;
}

}  // namespace corv
