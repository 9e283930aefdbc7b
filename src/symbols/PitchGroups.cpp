/*
 * Gathers the notes of one vertical event into groups of equal MIDI key, ordered from the lowest
 * key up.
 */
#include "symbols/PitchGroups.h"

#include <algorithm>

#include "symbols/CDurationChunk.h"
#include "symbols/CNoteBaseChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

// Notes with keys 64, 60, 64 give two groups, 64 with two notes and 60 with one; Sort later puts
// 60 first.
void PitchGroupList::AddNote(CNoteBaseChunk& note) {
    const std::int32_t pitch = note.GetMidiKey(false);
    for (PitchGroup& group : groups) {
        if (group.pitch == pitch) {
            group.notes.push_back(&note);
            return;
        }
    }
    groups.push_back({{&note}, pitch});
}

void PitchGroupList::Sort() {
    // The larger duration code comes first, then fewer dots. Every note needs a stem here.
    const auto byDurationThenDots = [](const CNoteBaseChunk* a, const CNoteBaseChunk* b) {
        const CDurationChunk* ca = a->GetStem();
        const CDurationChunk* cb = b->GetStem();
        if (ca->GetDurationCode() != cb->GetDurationCode())
            return ca->GetDurationCode() > cb->GetDurationCode();
        return ca->GetDots() < cb->GetDots();
    };
    // Stable sorting keeps equal notes in voice slot order.
    for (PitchGroup& group : groups)
        std::stable_sort(group.notes.begin(), group.notes.end(), byDurationThenDots);
    std::stable_sort(groups.begin(), groups.end(),
                     [](const PitchGroup& a, const PitchGroup& b) { return a.pitch < b.pitch; });
}

PitchGroupList CVerticalEventChunk::GetPitchGroups() {
    PitchGroupList list;
    list.event = this;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        if (const CDurationChunk* chunk = GetVoiceChunk(slot)) {
            for (CNoteBaseChunk* note : chunk->CollectNotes())
                list.AddNote(*note);
        }
    }
    // Sorting waits until all slots are collected, since AddNote appends new groups unordered.
    list.Sort();
    return list;
}

}  // namespace corv
