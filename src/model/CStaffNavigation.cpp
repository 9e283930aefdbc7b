// Walking one voice along a staff: from a chord or rest to the next (previous) duration chunk of a voice slot,
// across the barlines into the measures of the following (preceding) systems.

#include <vector>

#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

namespace {

// The vertical event a duration chunk stands in, or the chunk itself when it is a measure chunk.
const CMeasureChunk* PlaceOf(const CChunk& chunk) {
    if (const auto* duration = dynamic_cast<const CDurationChunk*>(&chunk))
        return duration->GetVerticalEvent();
    return dynamic_cast<const CMeasureChunk*>(&chunk);
}

const CMeasure* MeasureOf(const CMeasureChunk& chunk) {
    return chunk.GetMeasure() ? dynamic_cast<const CMeasure*>(&chunk.GetMeasure()->GetMeasureObject()) : nullptr;
}

// The chunk of the slot in the nearest non-grace event of the list before index `end` (exclusive).
CDurationChunk* LastInVoiceBefore(const CMeasure& measure, std::size_t end, int voice) {
    const auto chunks = measure.GetChunks();
    while (end > 0) {
        const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunks[--end]);
        if (!event || event->IsGrace())
            continue;
        if (CDurationChunk* found = event->GetVoiceChunk(voice))
            return found;
    }
    return nullptr;
}

}  // namespace

CDurationChunk* CStaff::FindNextChunkInVoice(const CChunk* chunk, int voice) const {
    if (voice < 0 || voice >= kVoiceCount)
        return nullptr;
    int slot = 0;
    const CMeasureChunk* after = nullptr;
    if (chunk) {
        after = PlaceOf(*chunk);
        const CMeasure* measure = after ? MeasureOf(*after) : nullptr;
        slot = measure && measure->GetStaff() == this ? IndexOfMeasure(measure) : -1;
        if (slot < 0)
            return nullptr;
    }
    for (; slot < GetMeasureCount(); ++slot, after = nullptr) {
        const CMeasure* measure = GetMeasure(slot);
        if (!measure)
            continue;
        if (CDurationChunk* found = measure->FindNextChunkInVoice(after, voice))
            return found;
    }
    return nullptr;
}

CDurationChunk* CStaff::FindNextDurationChunk(const CDurationChunk& chunk, bool backward) const {
    return backward ? FindPreviousChunkInVoice(&chunk, chunk.GetVoice())
                    : FindNextChunkInVoice(&chunk, chunk.GetVoice());
}

CDurationChunk* CStaff::FindPreviousChunkInVoice(const CChunk* chunk, int voice) const {
    if (voice < 0 || voice >= kVoiceCount)
        return nullptr;
    int slot = GetMeasureCount() - 1;
    const CMeasureChunk* before = nullptr;
    if (chunk) {
        before = PlaceOf(*chunk);
        const CMeasure* measure = before ? MeasureOf(*before) : nullptr;
        slot = measure && measure->GetStaff() == this ? IndexOfMeasure(measure) : -1;
        if (slot < 0)
            return nullptr;
    }
    for (; slot >= 0; --slot, before = nullptr) {
        const CMeasure* measure = GetMeasure(slot);
        if (!measure)
            continue;
        std::size_t end = measure->GetChunks().size();
        if (before) {
            const int index = measure->IndexOfChunk(*before);
            if (index < 0)
                return nullptr;
            end = static_cast<std::size_t>(index);
        }
        if (CDurationChunk* found = LastInVoiceBefore(*measure, end, voice))
            return found;
    }
    return nullptr;
}

}  // namespace corv
