// CMeasure's velocity compression: the loudness of the measure's time columns is drawn together towards the
// middle of its range, through the note heads' undoable velocity setter.

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/CMeasure.h"
#include "model/CMeasureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

constexpr std::int32_t kMaxVelocity = 127;

std::vector<CNoteChunk*> NotesOf(const CVerticalEventChunk& event) {
    std::vector<CNoteChunk*> notes;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        if (const auto* chord = dynamic_cast<const CStemChunk*>(event.GetVoiceChunk(slot)))
            notes.insert(notes.end(), chord->GetNotes().begin(), chord->GetNotes().end());
    }
    return notes;
}

}  // namespace

bool CMeasure::CompressVelocitiesWithUndo(COperationRecorder* recorder, double factor) {
    if (!(factor > 0 && factor < 1))
        return false;
    std::vector<const CVerticalEventChunk*> events;
    std::int32_t lo = kMaxVelocity;
    std::int32_t hi = 0;
    for (CMeasureChunk* chunk : m_chunks) {
        const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
        // A column of rests has no loudness; counting it as 0 would pull every note towards silence.
        if (!event || event->CountNotes() == 0)
            continue;
        events.push_back(event);
        const std::int32_t velocity = event->GetAverageVelocity();
        lo = std::min(lo, velocity);
        hi = std::max(hi, velocity);
    }
    if (lo >= hi)
        return false;
    const std::int32_t middle = (lo + hi) / 2;
    bool changed = false;
    for (const CVerticalEventChunk* event : events) {
        const std::int32_t velocity = event->GetAverageVelocity();
        const auto step = static_cast<std::int32_t>(std::trunc(factor * (middle - velocity) + 0.5));
        const std::int32_t moved = std::clamp(velocity + step, 0, kMaxVelocity);
        if (moved == velocity)
            continue;
        for (CNoteChunk* note : NotesOf(*event))
            note->SetRawVelocityWithUndo(recorder, moved);
        changed = true;
    }
    return changed;
}

}  // namespace corv
