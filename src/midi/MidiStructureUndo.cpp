// The ...WithUndo members that insert and delete the MIDI model's tracks, systems and measures, and move a
// channel event to another channel. With a recorder that keeps an undo history each records its operations
// in one named edit, contents' deletions before their holder's; without one the same operations run once and
// are kept by nobody.

#include <algorithm>
#include <memory>
#include <vector>

#include "base/COperationRecorder.h"
#include "base/UndoNames.h"
#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidi.h"
#include "midi/CMidiDurationEndEvent.h"
#include "midi/CMidiEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"
#include "midi/COpMidiEventChanChg.h"
#include "midi/COpMidiEventDel.h"
#include "midi/COpMidiInstrumentBase.h"
#include "midi/MidiStatus.h"
#include "midi/MidiStructureOperations.h"
#include "midi/MidiUndoGroup.h"
#include "model/UndoRecording.h"

namespace corv {

namespace {

// A new id from the recorder, or from the model without one.
std::int32_t NewId(COperationRecorder* recorder, CMidi* midi) {
    if (recorder)
        return recorder->NewObjectId();
    return midi ? midi->NewObjectId() : 0;
}

bool IsPureMidi(const CMidiPart* part) {
    return part && !part->GetScorePart();
}

}  // namespace

bool CMidiMeasure::DeleteWithUndo(COperationRecorder* recorder) {
    CMidiTrack* track = GetTrack();
    if (!track || track->GetStaff() || !IsPureMidi(track->GetPart()))
        return false;
    // A note tied across the bar line would come back without its tie: the tie is cut first by the editor.
    if (HasTiedNotes())
        return false;
    return InUndoGroup(recorder, kUndoRemoveMidiMeasure, [&] {
        // An end event leaves with the event it ends. The last event goes first: undo adds them back first to
        // last, each after those of its tick already there, which is their order now.
        std::vector<CMidiTrackEvent*> events;
        for (auto event = GetEvents().rbegin(); event != GetEvents().rend(); ++event) {
            if (!dynamic_cast<CMidiDurationEndEvent*>(*event))
                events.push_back(*event);
        }
        for (CMidiTrackEvent* event : events) {
            if (FindEvent(event->GetId()) && !RecordOrExecute<COpMidiEventDel>(recorder, *event))
                return false;
        }
        // The measure is deleted by the operation: nothing of it may be touched after.
        return RecordOrExecute<COpMidiMeasureDel>(recorder, *this);
    });
}

bool CMidiMeasure::HasTiedNotes() const {
    for (const CMidiTrackEvent* event : GetEvents()) {
        const auto* note = dynamic_cast<const CMidiNote*>(event);
        if (note && (note->GetTiePrevious() || note->GetTieNext()))
            return true;
    }
    return false;
}

bool CMidiTrack::HasTiedNotes() const {
    for (const auto& measure : m_measures) {
        if (measure->HasTiedNotes())
            return true;
    }
    return false;
}

CMidiMeasure* CMidiTrack::InsertMeasureWithUndo(COperationRecorder* recorder, CMidiSystem& system) {
    if (IsConductor() || GetStaff() || !IsPureMidi(m_part))
        return nullptr;
    const std::int32_t id = NewId(recorder, GetMidi());
    const bool inserted = InUndoGroup(recorder, kUndoAddMidiMeasure,
                                      [&] { return RecordOrExecute<COpMidiMeasureIns>(recorder, *this, system, id); });
    return inserted ? FindMeasureById(id) : nullptr;
}

bool CMidiTrack::DeleteWithUndo(COperationRecorder* recorder) {
    if (IsConductor() || GetStaff() || !IsPureMidi(m_part) || HasTiedNotes())
        return false;
    return InUndoGroup(recorder, kUndoRemoveMidiTrack, [&] {
        while (CMidiMeasure* measure = GetLastMeasure()) {
            if (!measure->DeleteWithUndo(recorder))
                return false;
        }
        return RecordOrExecute<COpMidiTrackDel>(recorder, *this);
    });
}

CMidiTrack* CMidiPart::InsertTrackWithUndo(COperationRecorder* recorder, int index, const std::string& name) {
    if (!IsPureMidi(this) || index < 1 || index > GetTrackCount(false))
        return nullptr;
    const std::int32_t id = NewId(recorder, m_midi);
    const bool inserted = InUndoGroup(recorder, kUndoAddMidiTrack, [&] {
        return RecordOrExecute<COpMidiTrackIns>(recorder, *this, id, index, name);
    });
    return inserted ? FindTrackById(id) : nullptr;
}

CMidiSystem* CMidiPart::InsertSystemWithUndo(COperationRecorder* recorder, int index) {
    if (!IsPureMidi(this) || index < 0 || index > GetSystemCount())
        return nullptr;
    const std::int32_t id = NewId(recorder, m_midi);
    const bool inserted = InUndoGroup(recorder, kUndoAddMidiSystem, [&] {
        if (!RecordOrExecute<COpMidiSystemIns>(recorder, *this, id, index))
            return false;
        CMidiSystem* system = FindSystemById(id);
        for (int slot = 0; system && slot < GetTrackCount(false); ++slot) {
            CMidiTrack& track = *GetTrack(slot);
            if (!RecordOrExecute<COpMidiMeasureIns>(recorder, track, *system, NewId(recorder, m_midi)))
                return false;
        }
        return system != nullptr;
    });
    return inserted ? FindSystemById(id) : nullptr;
}

bool CMidiPart::ExtendForDivisionWithUndo(COperationRecorder* recorder, std::int32_t division) {
    if (!IsPureMidi(this) || m_systems.empty())
        return true;
    // The end the systems must reach: past every event's tick, to the end of every note's tie chain, and up to
    // an end of track, which may stand on the last bar's end.
    std::int64_t reach = 0;
    for (const auto& track : m_tracks) {
        if (track->GetStaff())
            continue;
        for (int m = 0; m < track->GetMeasureCount(); ++m) {
            for (CMidiTrackEvent* event : track->GetMeasure(m)->GetEvents()) {
                const std::int64_t tick = event->GetTime();
                auto* note = dynamic_cast<CMidiNote*>(event);
                if (dynamic_cast<CMidiDurationEndEvent*>(event) || (note && note->GetTiePrevious()))
                    continue;
                if (note)
                    reach = std::max(reach, tick + std::max<std::int64_t>(1, note->GetTieChainLength(kModePerformed)));
                else if (event->GetStatusByte() == kMidiMeta && event->GetSubKind() == kMetaEndOfTrack)
                    reach = std::max(reach, tick);
                else
                    reach = std::max(reach, tick + 1);
            }
        }
    }
    std::int64_t end = 0;
    for (const auto& system : m_systems)
        end += system->GetLengthAtDivision(division);
    while (end < reach) {
        CMidiSystem* appended = InsertSystemWithUndo(recorder, GetSystemCount());
        const std::int32_t length = appended ? appended->GetLengthAtDivision(division) : 0;
        if (length <= 0)
            return false;
        end += length;
    }
    return true;
}

bool CMidiEvent::SetChannelWithUndo(COperationRecorder* recorder, int channel) {
    CMidi* midi = GetMidi();
    CInstrumentList* list = midi ? midi->GetInstrumentList() : nullptr;
    const CMidiInstrument* instrument = GetInstrument();
    if (!list || !instrument || IsScoreLinked() || channel < 0 || channel >= 16)
        return false;
    if (instrument->GetChannel() == channel)
        return true;
    return InUndoGroup(recorder, kUndoChangeMidiChannel, [&] {
        // The instrument the channel needs is made by its own operation, so that undo takes it away again.
        if (!list->FindByChannel(channel) && KeepsHistory(recorder)) {
            const TMidiInstrumentValues values{0, 0, channel, false, false};
            if (!recorder->Do(std::make_unique<COpMidiInstrumentIns>(midi, recorder->NewObjectId(), values)))
                return false;
        }
        return RecordOrExecute<COpMidiEventChanChg>(recorder, *this, channel);
    });
}

}  // namespace corv
