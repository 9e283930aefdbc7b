// What the MIDI clipboard asks of the model besides its own copy and paste: the copy-marked tracks of a system,
// systems appended and ranges prepared with undo, new tracks with undo, instruments following their program
// changes again after events moved, and the score part laid out again after an edit of its twin.

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/UndoNames.h"
#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidi.h"
#include "midi/CMidiEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiProgramChange.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"
#include "midi/COpMidiInstrumentBase.h"
#include "midi/IMidiDocument.h"
#include "midi/MidiStatus.h"
#include "midi/MidiUndoGroup.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/UndoRecording.h"
#include "symbols/CClefChunk.h"

namespace corv {

namespace {

constexpr std::int32_t kUndoInsertBarline = 44012;
constexpr std::int32_t kUndoInsertInstrument = 44179;

}  // namespace

COperationRecorder* CMidi::GetOperationRecorder() const {
    return m_document ? m_document->GetOperationRecorder() : nullptr;
}

bool CMidiSystem::FindCopyMarkedTracks(int* first, int* last) const {
    if (first)
        *first = 0;
    if (last)
        *last = 0;
    bool found = false;
    for (int slot = 0; slot < GetMeasureCountOfTracks(); ++slot) {
        const CMidiMeasure* measure = GetMeasure(slot);
        if (!measure || !measure->HasCopyMarkedEvent())
            continue;
        found = true;
        if (!first || !last)
            return true;
        if (slot == 0)
            continue;
        if (*first == 0)
            *first = slot;
        *last = slot;
    }
    return found;
}

CMidiSystem* CMidiPart::AppendMeasures(COperationRecorder* recorder, std::int32_t tick, bool exclusive) {
    CMidiSystem* system = FindSystemAt(tick, exclusive);
    auto covers = [tick, exclusive](const CMidiSystem* s) { return s && tick < s->GetEndTime() + (exclusive ? 1 : 0); };
    while (!covers(system)) {
        CMidiSystem* appended = nullptr;
        if (CPart* scorePart = GetScorePart()) {
            CSystemManager* manager = scorePart->GetSystemManager();
            if (!manager || !recorder)
                return nullptr;
            recorder->Begin(kUndoInsertBarline);
            CSystem* added = manager->InsertSystemWithUndo(recorder, manager->GetSystemCount(), false);
            if (!recorder->End() || !added)
                return nullptr;
            appended = dynamic_cast<CMidiSystem*>(added->GetMidiObject());
        } else {
            appended = InsertSystemWithUndo(recorder, GetSystemCount());
        }
        // A system that does not lie further on would loop for ever.
        if (!appended || (system && appended->GetEndTime() <= system->GetEndTime()))
            return nullptr;
        system = appended;
    }
    return system;
}

CMidiSystem* CMidiPart::PrepareRangeWithUndo(COperationRecorder* recorder, std::int32_t start, std::int32_t length) {
    CMidiSystem* found = AppendMeasures(recorder, start, false);
    if (!found)
        return nullptr;
    const std::int64_t end = static_cast<std::int64_t>(start) + std::max(0, length);
    // The systems the range crosses, appended where the part ends before it. Splitting a system of several
    // bars (a multi-measure rest of the score) needs the score's rest edits: such a range is refused.
    for (CMidiSystem* system = found; system;) {
        if (system->GetMeasureCount() > 1)
            return nullptr;
        if (end < system->GetEndTime())
            break;
        CMidiSystem* next = system->GetNext();
        if (!next) {
            if (end == system->GetEndTime())
                break;
            next = AppendMeasures(recorder, system->GetEndTime(), false);
            if (!next || next == system)
                break;
        }
        system = next;
    }
    return found;
}

bool CMidiPart::ReassignInstrumentsWithUndo(COperationRecorder* recorder) {
    // Every channel event of the part in time order; at one tick the tracks' own order holds.
    struct TPlaced {
        std::int32_t time;
        CMidiTrack* track;
        CMidiEvent* event;
    };
    std::vector<TPlaced> events;
    for (const auto& track : m_tracks) {
        for (int m = 0; m < track->GetMeasureCount(); ++m) {
            for (CMidiTrackEvent* event : track->GetMeasure(m)->GetEvents()) {
                auto* channelEvent = dynamic_cast<CMidiEvent*>(event);
                if (channelEvent && channelEvent->GetInstrument())
                    events.push_back({event->GetTime(), track.get(), channelEvent});
            }
        }
    }
    std::stable_sort(events.begin(), events.end(), [](const TPlaced& a, const TPlaced& b) {
        if (a.time != b.time)
            return a.time < b.time;
        // A program change at a tick rules the events of that tick.
        return a.event->GetStatusByte() == kMidiProgramChange && b.event->GetStatusByte() != kMidiProgramChange;
    });
    using TKey = std::pair<std::uint32_t, int>;
    std::map<const CMidiTrack*, std::map<TKey, CMidiInstrument*>> perTrack;
    std::map<TKey, CMidiInstrument*> whole;
    return InUndoGroup(recorder, kUndoChangeMidiChannel, [&] {
        for (const TPlaced& placed : events) {
            CMidiInstrument* own = placed.event->GetInstrument();
            const TKey key{own->GetPort(), own->GetChannel()};
            if (placed.event->GetStatusByte() == kMidiProgramChange) {
                perTrack[placed.track][key] = own;
                whole[key] = own;
                continue;
            }
            CMidiInstrument* inForce = nullptr;
            if (const auto track = perTrack.find(placed.track); track != perTrack.end()) {
                if (const auto found = track->second.find(key); found != track->second.end())
                    inForce = found->second;
            }
            if (!inForce) {
                if (const auto found = whole.find(key); found != whole.end())
                    inForce = found->second;
            }
            if (!inForce || inForce == own || placed.event->IsScoreLinked())
                continue;
            if (!placed.event->SetInstrumentWithUndo(recorder, inForce))
                return false;
        }
        return true;
    });
}

void CMidiPart::RequestRepaginate() {
    if (CPart* scorePart = GetScorePart())
        scorePart->RequestRepaginate();
}

CMidiInstrument* CMidiTrack::GetMainInstrument() const {
    CMidiInstrument* firstNote = nullptr;
    for (const auto& measure : m_measures) {
        for (CMidiTrackEvent* event : measure->GetEvents()) {
            auto* channelEvent = dynamic_cast<CMidiEvent*>(event);
            if (!channelEvent || !channelEvent->GetInstrument())
                continue;
            if (event->GetStatusByte() == kMidiProgramChange)
                return channelEvent->GetInstrument();
            if (!firstNote && dynamic_cast<CMidiNote*>(event))
                firstNote = channelEvent->GetInstrument();
        }
    }
    if (firstNote)
        return firstNote;
    if (CStaff* staff = GetStaff()) {
        if (CMidiInstrument* voice = staff->GetVoice(0))
            return voice;
    }
    return m_instrumentUses.empty() ? nullptr : m_instrumentUses.begin()->first;
}

CMidiTrack* AddMidiTrackWithUndo(COperationRecorder* recorder, CMidiPart& part, int index, const std::string& name) {
    CPart* scorePart = part.GetScorePart();
    if (!scorePart) {
        // The track and a measure in every system, in one edit.
        CMidiTrack* track = nullptr;
        const bool added = InUndoGroup(recorder, kUndoAddMidiTrack, [&] {
            track = part.InsertTrackWithUndo(recorder, index, name);
            for (int s = 0; track && s < part.GetSystemCount(); ++s) {
                if (!part.GetSystem(s)->GetMeasureForTrack(track) &&
                    !CMidiMeasure::InsertMeasureWithUndo(recorder, *track, *part.GetSystem(s)))
                    return false;
            }
            if (track)
                track->UpdateEndOfTrackWithUndo(recorder, false);
            return track != nullptr;
        });
        return added ? track : nullptr;
    }
    CSystemManager* manager = scorePart->GetSystemManager();
    if (!manager || !recorder)
        return nullptr;
    // The new staff goes after the staff of the track before the slot (slot 1 is the first staff).
    int position = manager->GetStaffCount();
    if (CMidiTrack* before = part.GetTrack(index - 1); before && before->GetStaff())
        position = manager->IndexOfStaff(before->GetStaff()) + 1;
    recorder->Begin(kUndoCreateStaff);
    CStaff* staff = scorePart->InsertStaffWithUndo(recorder, position, 0, nullptr);
    if (staff && !name.empty())
        staff->SetNameAndAbbreviationWithUndo(recorder, name, name);
    // The new staff starts with a treble clef: without a clef in force no note could be written on it, and what
    // the MIDI editor or a recording puts into its track would never reach the score.
    if (staff && staff->GetMeasureCount() > 0 && !staff->GetMeasure(0)->GetClefAt(0) &&
        InsertClef(recorder, *staff->GetMeasure(0), 0, recorder->NewObjectId()))
        staff->PropagateClefs();
    if (!recorder->End() || !staff)
        return nullptr;
    return staff->GetMidiTrack();
}

CMidiInstrument* InsertInstrumentWithUndo(COperationRecorder* recorder, CMidi& midi, int program, std::uint32_t port,
                                          int channel, bool percussion, bool fixedChannel) {
    CInstrumentList* list = midi.GetInstrumentList();
    if (!list || !recorder)
        return nullptr;
    const std::int32_t id = recorder->NewObjectId();
    const TMidiInstrumentValues values{program, port, channel, fixedChannel, percussion};
    const bool inserted = InUndoGroup(recorder, kUndoInsertInstrument, [&] {
        return RecordOrExecute<COpMidiInstrumentIns>(recorder, &midi, id, values);
    });
    return inserted ? list->FindById(id) : nullptr;
}

}  // namespace corv
