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
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"
#include "midi/COpMidiEventChanChg.h"
#include "midi/COpMidiEventDel.h"
#include "midi/COpMidiInstrumentBase.h"
#include "midi/COpMidiTimeSignatureChg.h"
#include "midi/MidiStatus.h"
#include "midi/MidiStructureOperations.h"
#include "midi/MidiUndoGroup.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/UndoRecording.h"

namespace corv {

namespace {

// A new id from the recorder, or from the model without one.
std::int32_t NewId(COperationRecorder* recorder, CMidi* midi) {
    if (recorder)
        return recorder->NewObjectId();
    return midi ? midi->NewObjectId() : 0;
}

// The accidental kinds of a score key signature.
constexpr std::uint8_t kScoreKeyFlats = 0x20;
constexpr std::uint8_t kScoreKeySharps = 0x80;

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

bool CMidiMeasure::DeleteEventsWithUndo(COperationRecorder* recorder) {
    CMidiTrack* track = GetTrack();
    if (!track)
        return false;
    // A score track's events are made from the score: the score's deletions are what undo gives back.
    if (track->GetStaff() || !IsPureMidi(track->GetPart())) {
        MarkPending(false);
        return true;
    }
    if (HasTiedNotes())
        return false;
    // The last event goes first, as in DeleteWithUndo, so that undo gives the list back in its order. An end
    // event leaves with the event it ends.
    std::vector<CMidiTrackEvent*> events;
    for (auto event = GetEvents().rbegin(); event != GetEvents().rend(); ++event) {
        const bool endOfTrack = (*event)->GetStatusByte() == kMidiMeta && (*event)->GetSubType() == kMetaEndOfTrack;
        if (!dynamic_cast<CMidiDurationEndEvent*>(*event) && !endOfTrack && !CMidiTrack::IsAutoProgramChange(**event))
            events.push_back(*event);
    }
    for (CMidiTrackEvent* event : events) {
        if (FindEvent(event->GetId()) && !RecordOrExecute<COpMidiEventDel>(recorder, *event))
            return false;
    }
    return true;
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

CMidiMeasure* CMidiMeasure::InsertMeasureWithUndo(COperationRecorder* recorder, CMidiTrack& track,
                                                  CMidiSystem& system) {
    // A staff's measures are its score measures' twins; a system holds one measure per track.
    if (track.IsConductor() || track.GetStaff() || !IsPureMidi(track.GetPart()) ||
        system.GetPart() != track.GetPart() || system.GetMeasureForTrack(&track))
        return nullptr;
    const std::int32_t id = NewId(recorder, track.GetMidi());
    const bool inserted = InUndoGroup(recorder, kUndoAddMidiMeasure, [&] {
        if (!RecordOrExecute<COpMidiMeasureIns>(recorder, track, system, id))
            return false;
        track.UpdateEndOfTrackWithUndo(recorder, false);
        return true;
    });
    return inserted ? system.GetMeasureForTrack(&track) : nullptr;
}

CMidiMeasure* CMidiTrack::GetMeasureAtWithUndo(COperationRecorder* recorder, std::int32_t tick, bool exclusive) {
    CMidiSystem* system = m_part ? m_part->AppendMeasures(recorder, tick, exclusive) : nullptr;
    if (!system)
        return nullptr;
    // A system where the track's measure was deleted gets a new one.
    if (CMidiMeasure* measure = system->GetMeasureForTrack(this))
        return measure;
    return CMidiMeasure::InsertMeasureWithUndo(recorder, *this, *system);
}

bool CMidiTrack::RemoveWithUndo(COperationRecorder* recorder) {
    CStaff* staff = GetStaff();
    if (!staff)
        return DeleteWithUndo(recorder);
    CMidiPart* part = m_part;
    CPart* scorePart = staff->GetPart();
    if (!part || !part->CanRemoveTrack(this))
        return false;
    // The staff goes and its part is laid out again in one edit: the layout shows or hides measures of the
    // staves that stay, and undo has to give those flags back with the staff.
    return InUndoGroup(recorder, kUndoDeleteStaff, [&] {
        if (!staff->DeleteWithUndo(recorder))
            return false;
        // The track went with its staff.
        if (scorePart)
            scorePart->RepaginateRecorded(recorder);
        part->RequestRepaginate();
        return true;
    });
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
                else if (event->GetStatusByte() == kMidiMeta && event->GetSubType() == kMetaEndOfTrack)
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

CMidiSystem* CMidiSystem::AddSystemWithUndo(COperationRecorder* recorder, CMidiPart& part, int index) {
    if (const CPart* scorePart = part.GetScorePart()) {
        CSystemManager* manager = scorePart->GetSystemManager();
        CSystem* added = manager ? manager->InsertSystemWithUndo(recorder, index, false) : nullptr;
        return added ? dynamic_cast<CMidiSystem*>(added->GetMidiObject()) : nullptr;
    }
    if (index < 0 || index > part.GetSystemCount())
        return nullptr;
    CMidiSystem* system = nullptr;
    const bool added = InUndoGroup(recorder, kUndoAddMidiSystem, [&] {
        const std::int32_t id = NewId(recorder, part.GetMidi());
        if (!RecordOrExecute<COpMidiSystemIns>(recorder, part, id, index))
            return false;
        system = part.FindSystemById(id);
        if (!system)
            return false;
        // A bar inserted between two keeps the meter of the bar before it.
        if (const CMidiSystem* previous = system->GetPrevious();
            previous && previous->GetTimeSignature() != system->GetTimeSignature()) {
            system->SetTimeSignatureWithUndo(recorder, previous->GetTimeSignature());
            if (system->GetTimeSignature() != previous->GetTimeSignature())
                return false;
        }
        for (int slot = 0; slot < part.GetTrackCount(false); ++slot) {
            CMidiTrack& track = *part.GetTrack(slot);
            // The conductor track's measure needs no end of track of its own.
            if (track.IsConductor()
                    ? !RecordOrExecute<COpMidiMeasureIns>(recorder, track, *system, NewId(recorder, part.GetMidi()))
                    : !CMidiMeasure::InsertMeasureWithUndo(recorder, track, *system))
                return false;
        }
        return true;
    });
    return added ? system : nullptr;
}

CMidiTrackEvent* CMidiSystem::SetTimeSignatureWithUndo(COperationRecorder* recorder,
                                                       const TMidiTimeSignature& signature) {
    CMidiTrackEvent* event = GetTimeSignatureEvent();
    if (event && signature == m_signature)
        return event;
    if (CSystem* scoreSystem = GetScoreSystem()) {
        if (!scoreSystem->SetTimeSignatureWithUndo(recorder, signature.numerator, signature.denominator))
            return nullptr;
    } else if (!IsValidTimeSignature(signature, GetDivision()) ||
               !RecordOrExecute<COpMidiTimeSignatureChg>(recorder, *this, signature)) {
        return nullptr;
    }
    return GetTimeSignatureEvent();
}

CMidiTrackEvent* CMidiSystem::ChangeTimeSignatureWithUndo(COperationRecorder* recorder, std::int32_t numerator,
                                                          std::int32_t denominator) {
    CMidiTrackEvent* event = GetTimeSignatureEvent();
    if (event && numerator == m_signature.numerator && denominator == m_signature.denominator)
        return event;
    TMidiTimeSignature signature = m_signature;
    signature.numerator = numerator;
    signature.denominator = denominator;
    return SetTimeSignatureWithUndo(recorder, signature);
}

bool CMidiSystem::SetKeySignatureWithUndo(COperationRecorder* recorder, int key, int mode) {
    for (CMidiMeasure* measure : m_measures) {
        if (measure && !measure->SetKeySignatureWithUndo(recorder, key, mode))
            return false;
    }
    return true;
}

bool CMidiMeasure::SetKeySignatureWithUndo(COperationRecorder* recorder, int key, int mode) {
    key = std::clamp(key, -7, 7);
    mode = mode == 1 ? 1 : 0;
    const CMidiTrack* track = GetTrack();
    if (!track || !track->GetPart() || !m_system)
        return false;
    if (CMeasure* scoreMeasure = GetMeasure()) {
        // The score measure's key signature; the MIDI twin follows when the model is brought in step again.
        const std::uint8_t kind = key == 0 ? 0 : key < 0 ? kScoreKeyFlats : kScoreKeySharps;
        return scoreMeasure->SetKeySignatureWithUndo(recorder, static_cast<std::uint8_t>(std::abs(key)), kind);
    }
    // The signature in force may stand in an earlier bar, which keeps it: this bar then gets its own.
    CMidiMetaKeySignature* own = m_system->GetKeySignature(track->GetSlotIndex());
    if (own && own->GetMidiMeasure() == this)
        return own->SetWithUndo(recorder, key, mode);
    return CMidiMetaKeySignature::InsertWithUndo(recorder, *this, 0, key, mode) != nullptr;
}

bool CMidiMeasure::SetRepeatLastWithUndo(COperationRecorder* recorder, bool value) {
    CMeasure* scoreMeasure = GetMeasure();
    return !scoreMeasure || scoreMeasure->SetRepeatLastWithUndo(recorder, value);
}

bool CMidiMeasure::ReorderScoreVoices(COperationRecorder* recorder) {
    CMeasure* scoreMeasure = GetMeasure();
    return !scoreMeasure || scoreMeasure->ReorderVoicesEx(recorder, false, false);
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
