#include "midi/CMidiArpeggio.h"

#include <algorithm>
#include <limits>

#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiStatus.h"
#include "symbols/CArpeggioChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {

namespace {

// Arrowed arpeggios roll from the top note down.
constexpr std::uint8_t kDownwardStyle = CArpeggioChunk::kArrowStyle;

CMidiArpeggio* TwinOf(const CArpeggioChunk* arpeggio) {
    return arpeggio ? dynamic_cast<CMidiArpeggio*>(arpeggio->GetMidiObject()) : nullptr;
}

// The top of the chain among the arpeggios with twins, starting from `arpeggio`.
const CArpeggioChunk* ChainHead(const CArpeggioChunk* arpeggio) {
    while (arpeggio && TwinOf(arpeggio->GetUpper()))
        arpeggio = arpeggio->GetUpper();
    return arpeggio;
}

}  // namespace

CArpeggioChunk* CMidiArpeggio::GetArpeggio() const {
    return dynamic_cast<CArpeggioChunk*>(GetScoreObject());
}

void CMidiArpeggio::Refill() {
    RemoveAllNotes();
    const CArpeggioChunk* arpeggio = GetArpeggio();
    const CVerticalEventChunk* event = arpeggio ? arpeggio->GetVerticalEvent() : nullptr;
    if (!event)
        return;
    for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
        const auto* chord = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(slot));
        if (!chord)
            continue;
        for (CNoteChunk* head : chord->GetNotes()) {
            if (auto* note = dynamic_cast<CMidiNote*>(head->GetMidiObject());
                note && arpeggio->CoversStep(head->GetStep()))
                AddNote(note);
        }
    }
}

bool CMidiArpeggio::IsChainHead() const {
    const CArpeggioChunk* arpeggio = GetArpeggio();
    return arpeggio && !TwinOf(arpeggio->GetUpper());
}

std::vector<CMidiNote*> CMidiArpeggio::GetChainNotes() const {
    std::vector<CMidiNote*> notes;
    const CArpeggioChunk* arpeggio = ChainHead(GetArpeggio());
    if (!arpeggio)
        return GetMembers();
    // Chains are kept free of rings by the score, so the walk down ends.
    for (; arpeggio; arpeggio = arpeggio->GetLower()) {
        const CMidiArpeggio* twin = TwinOf(arpeggio);
        if (!twin)
            break;
        notes.insert(notes.end(), twin->GetMembers().begin(), twin->GetMembers().end());
    }
    return notes;
}

void CMidiArpeggio::CollectMeasures(std::vector<CMidiMeasure*>& measures) const {
    measures.clear();
    for (const CMidiNote* note : GetChainNotes()) {
        CMidiMeasure* measure = note->GetMidiMeasure();
        if (measure && (measures.empty() || measures.back() != measure))
            measures.push_back(measure);
    }
}

void CMidiArpeggio::MarkMeasuresPending() {
    std::vector<CMidiMeasure*> measures;
    CollectMeasures(measures);
    for (CMidiMeasure* measure : measures)
        measure->MarkPending(false);
}

void CMidiArpeggio::Generate(CMidiMeasure& /*measure*/) {
    if (!IsChainHead())
        return;
    std::vector<CMidiNote*> notes = GetChainNotes();
    if (notes.empty())
        return;
    // Only a chord whose notes all start together is rolled; once rolled, a second pass finds nothing to do.
    std::int32_t shortest = std::numeric_limits<std::int32_t>::max();
    for (const CMidiNote* note : notes) {
        if (!note->GetMidiMeasure() || note->GetTime() != notes.front()->GetTime())
            return;
        shortest = std::min(shortest, note->GetDuration());
    }
    const CArpeggioChunk* head = GetArpeggio();
    const std::int64_t spread = static_cast<std::int64_t>(head->GetPlayback()) * std::max(0, shortest) / kFullSpread;
    if (spread <= 0)
        return;
    std::stable_sort(notes.begin(), notes.end(),
                     [](const CMidiNote* a, const CMidiNote* b) { return a->GetKey() < b->GetKey(); });
    if (head->GetStyle() == kDownwardStyle)
        std::reverse(notes.begin(), notes.end());
    if (notes.front()->GetKey() == notes.back()->GetKey())
        return;
    int steps = 1;
    for (std::size_t i = 1; i < notes.size(); ++i)
        steps += notes[i]->GetKey() != notes[i - 1]->GetKey() ? 1 : 0;
    const double step = static_cast<double>(spread) / steps;

    double time = notes.front()->GetTime();
    int previousKey = notes.front()->GetKey();
    for (CMidiNote* note : notes) {
        if (note->GetKey() != previousKey) {
            time += step;
            previousKey = note->GetKey();
        }
        CMidiTrack* track = note->GetTrack();
        if (!track || note->GetTiePrevious() || !note->IsGroupActive(this))
            continue;
        const auto start = static_cast<std::int32_t>(time + 0.5);
        // The note keeps its own end, and with it its onward tie: whether the chain goes on over the bar line
        // or to a later note of the same bar, its continuations stay as they are.
        const std::int32_t end = note->GetTime() + note->GetDuration();
        if (end - start <= 0)
            continue;
        const std::int32_t notatedOffset = note->GetNotatedOffset();
        const std::int32_t notatedDuration = note->GetNotatedDuration();
        CMidiMeasure* measure = note->GetMidiMeasure();
        if (note->GetTieNext()) {
            // A new length for the chain would run it on as one note and drop the later tied notes (with their
            // heads in the score), so only this note's start moves, inside its own measure.
            note->SetOffsets(note->GetOffset() + (start - note->GetTime()), notatedOffset);
            note->SetDuration(end - start);
            measure->RepositionEvent(note, nullptr);
            note->UpdateEndEvent();
        } else if (track->MoveNote(note, start, end - start)) {
            note->SetNotatedOffset(notatedOffset);
            note->SetNotatedDuration(notatedDuration);
        }
    }
}

}  // namespace corv
