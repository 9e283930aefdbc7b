// Snapshots of the vertical events of a measure and of a staff (declared in CMeasure.h and CStaff.h).

#include "model/EventSnapshots.h"

#include "base/ScoreKinds.h"
#include "model/CMeasure.h"
#include "model/CStaff.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CNoteBaseChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

// Appends one snapshot per vertical event, in chunk order, without clearing the list first; other
// chunks of the measure are left out.
void CMeasure::CollectEventSnapshots(std::vector<TEventSnapshot>& list) const {
    for (CMeasureChunk* chunk : m_chunks) {
        auto* event = chunk->GetKind() == kVerticalEventKind ? dynamic_cast<CVerticalEventChunk*>(chunk) : nullptr;
        if (!event)
            continue;
        TEventSnapshot& snapshot = list.emplace_back();
        snapshot.event = event;
        snapshot.position = event->GetPosition();
        // Voices keep their slot index: with only slots 0 and 2 filled, entries 1 and 3 stay with
        // a null chunk and no notes.
        for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
            TEventSnapshot::TVoice& voice = snapshot.voices[static_cast<std::size_t>(slot)];
            voice.chunk = event->GetVoiceChunk(slot);
            if (!voice.chunk)
                continue;
            // The key is stored by value beside the note, so a later change of the note's key can
            // be told from the snapshot.
            for (CNoteBaseChunk* note : voice.chunk->CollectNotes())
                voice.notes.emplace_back(note, note->GetCachedMidiKey());
        }
    }
}

void CStaff::CollectEventSnapshots(std::vector<std::vector<TEventSnapshot>>& lists) const {
    for (const CMeasure* measure : m_measures) {
        // A null measure still gets an empty list, so that the lists added by this call line up
        // with the measure slots.
        std::vector<TEventSnapshot>& list = lists.emplace_back();
        if (measure)
            measure->CollectEventSnapshots(list);
    }
}

}  // namespace corv
