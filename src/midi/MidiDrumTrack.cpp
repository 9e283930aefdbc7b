// The automatic drum track: a track of a part that plays the score's drum plan (the styles of the drum track
// list over their bar ranges) through the percussion instrument, rebuilt whenever the plan or the grid changes.
// Holds the drum-track members of CMidi, CMidiPart, CMidiTrack and CMidiMeasure.

#include <algorithm>
#include <memory>
#include <string>

#include "base/StringTable.h"
#include "doctables/CDrumData.h"
#include "doctables/CDrumEventIterator.h"
#include "doctables/CDrumTrackList.h"
#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidi.h"
#include "midi/CMidiControlEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"
#include "midi/IMidiDocument.h"
#include "midi/MidiStrings.h"
#include "model/CScore.h"

namespace corv {

namespace {

constexpr int kControllerVolume = 7;
constexpr int kControllerPan = 10;

// Walks from the measure through track, MIDI object and document to the instrument list; a missing
// link gives null, which the caller has to allow for.
CMidiInstrument* PercussionOf(const CMidiMeasure& measure) {
    const CMidiTrack* track = measure.GetTrack();
    const CMidi* midi = track ? track->GetMidi() : nullptr;
    IMidiDocument* document = midi ? midi->GetDocument() : nullptr;
    CInstrumentList* instruments = document ? document->GetInstrumentList() : nullptr;
    return instruments ? instruments->GetPercussionInstrument() : nullptr;
}

std::int32_t NewId(const CMidiMeasure& measure) {
    const CMidiTrack* track = measure.GetTrack();
    CMidi* midi = track ? track->GetMidi() : nullptr;
    return midi ? midi->NewObjectId() : 0;
}

}  // namespace

// Works in a fixed order: the first measure's two controls are taken out or created, the old
// events are cleared, then the controls and the new notes go in. A null pattern clears the measure
// and adds no notes.
void CMidiMeasure::FillFromDrumPattern(CDrumData* pattern) {
    // The track's first measure keeps the pan and volume of the percussion instrument.
    const bool first = m_track && m_track->GetFirstMeasure() == this;
    CMidiInstrument* percussion = PercussionOf(*this);
    std::unique_ptr<CMidiControlEvent> controls[2];
    if (first) {
        const int numbers[2] = {kControllerPan, kControllerVolume};
        for (int i = 0; i < 2; ++i) {
            auto* found = dynamic_cast<CMidiControlEvent*>(FindNextOfKind(nullptr, kMidiControlChange, numbers[i]));
            if (found) {
                // The event is detached without being deleted, because the unique_ptr takes it
                // over on the next line.
                RemoveEvent(found, false);
                controls[i].reset(found);
                continue;
            }
            controls[i] = std::make_unique<CMidiControlEvent>(NewId(*this));
            // Index 0 is pan and 1 is volume, matching the numbers array. A volume of 100 is
            // stored as 100 << 7 = 12800; without a percussion instrument the value is 0.
            const int value = percussion ? (i == 0 ? percussion->GetPan() : percussion->GetVolume()) : 0;
            // The coarse controllers carry 14 bits; the instrument's value is the high seven.
            controls[i]->SetControl(numbers[i], value << 7);
            controls[i]->SetInstrument(percussion);
        }
    }
    if (!pattern) {
        RemoveAllEvents(true);
        return;
    }
    // The kept controls are already out of the measure here, so this clearing does not reach them.
    RemoveAllEventsForRefill();
    for (auto& control : controls) {
        if (control)
            AddEvent(control.release());
    }
    const CMidiSystem* system = m_system;
    const CMidiPart* part = m_track ? m_track->GetPart() : nullptr;
    if (!system || !part)
        return;
    const std::int32_t barLength = system->GetTicksPerMeasure();
    const int beats = system->GetTimeSignature().numerator;
    int bar = part->GetFirstMeasureNumber(system);
    std::int32_t start = 0;
    CDrumEventIterator hits(*pattern);
    // A system can span several bars, so start moves on by one bar length each round: with bars of
    // 1920 ticks, a hit at 480 in the second bar lands at 2400 from the measure's start.
    for (int i = 0; i < system->GetMeasureCount(); ++i, ++bar, start += barLength) {
        hits.Start(bar);
        while (const CDrumEvent* hit = hits.Next()) {
            // The first hit at or past the bar's end stops the bar, which counts on the iterator
            // giving hits in order of their start.
            const int at = hit->GetStartTick(barLength, beats);
            if (at >= barLength)
                break;
            // A hit may not ring over the barline: in a bar of 1920 ticks, one at 1800 lasting 240
            // is cut to 120.
            const int length = std::min(hit->GetDurationTicks(barLength, beats), barLength - at);
            if (length <= 0)
                continue;
            auto* note = new CMidiNote(NewId(*this), hit->key, hit->velocity, start + at, length);
            note->SetInstrument(percussion);
            AddEvent(note);
        }
    }
}

void CMidiTrack::RegenerateDrumPattern(CMidiSystem* from) {
    CMidi* midi = GetMidi();
    CScore* score = midi ? midi->GetScore() : nullptr;
    // Refuses a track that is not its part's drum track, so ordinary tracks are not overwritten by
    // the plan.
    if (!m_part || m_part->GetDrumTrack() != this || !score || !from)
        return;
    CMidiMeasure* measure = from->GetMeasureForTrack(this);
    CDrumTrackList& plan = score->GetDrumTrack();
    // The system's index is the plan's bar number.
    int bar = from->GetIndex();
    // The reading position is kept in the score's plan object, so it is set anew before the first
    // Next.
    plan.SeekMeasure(bar);
    CDrumData* entry = plan.Next();
    while (measure && entry) {
        measure->FillFromDrumPattern(entry);
        measure = measure->GetNext();
        // The entry changes once its last bar is filled: for an entry ending at bar 3, bar becomes
        // 4 after that measure and the next entry is fetched.
        if (++bar > entry->GetLastMeasure())
            entry = plan.Next();
    }
}

// A second call reuses the existing track and refills it from the first system. On the first call
// m_drumTrack must be set before the refill, because RegenerateDrumPattern compares against it.
CMidiTrack* CMidiPart::AddAutomaticDrumTrack() {
    if (!m_drumTrack) {
        m_drumTrack = AddChannelTrack(static_cast<int>(m_tracks.size()), GetEndTime());
        m_drumTrack->SetName(std::string(GetString(kStrMidiAutomaticDrumTrack)));
    }
    m_drumTrack->RegenerateDrumPattern(GetFirstSystem());
    return m_drumTrack;
}

// Drum tracks of the other parts are removed first, so the plan is played by one part at most. A
// null part removes them all and returns null.
CMidiTrack* CMidi::SetDrumTrackPart(CMidiPart* part) {
    for (const auto& other : m_parts) {
        if (other.get() != part && other->GetDrumTrack())
            other->RemoveTrack(other->GetDrumTrack());
    }
    return part ? part->AddAutomaticDrumTrack() : nullptr;
}

}  // namespace corv
