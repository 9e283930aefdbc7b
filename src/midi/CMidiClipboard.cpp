#include "midi/CMidiClipboard.h"

#include <algorithm>
#include <climits>
#include <set>
#include <utility>

#include "base/COperationRecorder.h"
#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidi.h"
#include "midi/CMidiDurationEndEvent.h"
#include "midi/CMidiDurationEvent.h"
#include "midi/CMidiEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiMetaText.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiProgramChange.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"
#include "midi/COpMidiEventDel.h"
#include "midi/COpMidiEventIns.h"
#include "midi/COpMidiInstrumentBase.h"
#include "midi/COpMidiNoteChainDel.h"
#include "midi/COpMidiNoteChg.h"
#include "midi/MidiStatus.h"
#include "model/CStaff.h"
#include "model/UndoRecording.h"

namespace corv {

namespace {

constexpr std::int32_t kUndoPasteGroup = 44093;
constexpr std::int32_t kUndoCutGroup = 44183;

bool IsEndOfTrack(const CMidiTrackEvent& event) {
    return event.GetStatusByte() == kMidiMeta && event.GetSubType() == kMetaEndOfTrack;
}

// A program change that follows its instrument on a staff's track or on the drum track is the track's own:
// it sends the instrument's program from the track's start, and a cut or delete leaves it in place.
bool IsAutomaticProgramChange(const CMidiTrackEvent& event) {
    const auto* change = dynamic_cast<const CMidiProgramChange*>(&event);
    const CMidiTrack* track = change ? change->GetTrack() : nullptr;
    if (!track || !change->FollowsInstrument())
        return false;
    return track->GetStaff() || (track->GetPart() && track->GetPart()->GetDrumTrack() == track);
}

bool IsEndEvent(const CMidiTrackEvent& event) {
    return dynamic_cast<const CMidiDurationEndEvent*>(&event) != nullptr;
}

bool IsTieContinuation(const CMidiTrackEvent& event) {
    const auto* note = dynamic_cast<const CMidiNote*>(&event);
    return note && note->GetTiePrevious();
}

// The ids of a measure's events as they stand: a deletion may take other events of the list with it (an end
// event, the continuations of a chain), so the walk looks every event up again.
std::vector<std::int32_t> EventIds(const CMidiMeasure& measure) {
    std::vector<std::int32_t> ids;
    for (const CMidiTrackEvent* event : measure.GetEvents())
        ids.push_back(event->GetId());
    return ids;
}

// The events a walk works on: neither the end events nor the continuations of a tie chain, which follow
// their chain's head.
template <typename TVisit>
bool ForEachOwnEvent(CMidiMeasure& measure, TVisit visit) {
    for (const std::int32_t id : EventIds(measure)) {
        CMidiTrackEvent* event = nullptr;
        for (CMidiTrackEvent* candidate : measure.GetEvents()) {
            if (candidate->GetId() == id && !IsEndEvent(*candidate)) {
                event = candidate;
                break;
            }
        }
        if (!event || IsTieContinuation(*event))
            continue;
        if (!visit(*event))
            return false;
    }
    return true;
}

// The heads of the tie chains that continue into the measure: a walk that works a chain from its head reaches
// the one sounding into the measure through them.
std::vector<CMidiNote*> HeadsOfContinuations(const CMidiMeasure& measure) {
    std::vector<CMidiNote*> heads;
    for (CMidiTrackEvent* event : measure.GetEvents()) {
        if (auto* note = dynamic_cast<CMidiNote*>(event); note && note->GetTiePrevious())
            heads.push_back(note->GetTieHead());
    }
    return heads;
}

// What clearing a range or making room leaves alone: an event already worked (a chain's head is reached from
// each of its continuations), any program change and the end of the track.
bool IsPassedOver(std::set<std::int32_t>& handled, const CMidiTrackEvent& event) {
    return !handled.insert(event.GetId()).second || event.GetStatusByte() == kMidiProgramChange || IsEndOfTrack(event);
}

std::int32_t ClampTick(std::int64_t tick) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(tick, 0, INT32_MAX));
}

// The written length of a note's tie chain. A note read from a Standard MIDI File has none of its own (its
// written length is 0): it stands for what it plays, else a copy or a cleared range would make it silent.
std::int32_t WrittenChainLength(CMidiNote& note) {
    const std::int32_t written = note.GetTieChainLength(kModeNotated);
    return written > 0 ? written : std::max(0, note.GetTieChainLength(kModePerformed));
}

// Systems up to the one an event starting at `tick` goes into (an event at the part's very end starts a new
// one: only the end of track may stand at a measure's end) and on to where it ends.
bool ReachWithUndo(COperationRecorder* recorder, CMidiPart& part, std::int32_t tick, std::int32_t length) {
    return part.AppendMeasures(recorder, tick, false) &&
           part.AppendMeasures(recorder, ClampTick(static_cast<std::int64_t>(tick) + std::max(0, length)), true);
}

}  // namespace

CMidiClipboard::CMidiClipboard() : m_instruments(std::make_unique<CInstrumentList>()) {}

CMidiClipboard::~CMidiClipboard() {
    if (m_midi)
        m_midi->RemoveAllParts();
    m_midi.reset();
}

bool CMidiClipboard::IsEmpty() const {
    return !m_midi || m_midi->GetPartCount() == 0 || m_midi->GetPart(0)->GetSystemCount() == 0;
}

bool CMidiClipboard::Copy(CMidiPart& part) {
    CMidi* source = part.GetMidi();
    if (!source)
        return false;
    auto instruments = std::make_unique<CInstrumentList>();
    auto midi = std::make_unique<CMidi>();
    midi->RemoveAllParts();
    midi->SetInstrumentList(instruments.get());
    if (!midi->SetDivision(source->GetDivision()) || !CopyInto(*midi, *instruments, part)) {
        midi->RemoveAllParts();
        return false;
    }
    // The new content replaces the old one only now: a failed copy keeps what was there.
    if (m_midi)
        m_midi->RemoveAllParts();
    m_midi = std::move(midi);
    m_instruments = std::move(instruments);
    ComputeContentRange();
    return true;
}

bool CMidiClipboard::CopyInto(CMidi& midi, CInstrumentList& instruments, CMidiPart& source) {
    // Instruments some event plays through, cloned under their ids.
    m_instrumentMap.clear();
    if (const CInstrumentList* list = source.GetMidi()->GetInstrumentList()) {
        for (const auto& instrument : list->Instruments()) {
            if (instrument->GetUseCount() <= 0)
                continue;
            auto clone = std::make_unique<CMidiInstrument>(instrument->GetId(), &instruments);
            clone->SetProgram(instrument->GetProgram());
            clone->SetPort(instrument->GetPort());
            clone->SetChannel(instrument->GetChannel());
            clone->SetPercussion(instrument->IsPercussion());
            clone->SetFixedChannel(instrument->IsFixedChannel());
            clone->SetTransposition(instrument->GetTransposition());
            clone->SetVoice(instrument->GetVoice());
            clone->SetName(instrument->GetName());
            m_instrumentMap[instrument.get()] = instruments.AddInstrument(std::move(clone));
        }
    }
    CMidiPart* part = midi.InsertPart(0, std::make_unique<CMidiPart>(source.GetId(), &midi));
    part->AppendTrack(std::make_unique<CMidiTrack>(source.GetConductorTrack()->GetId(), part, true));

    // The systems from the first to the last with copy-marked content, and the slots holding it.
    CMidiSystem* first = nullptr;
    CMidiSystem* last = nullptr;
    for (int s = 0; s < source.GetSystemCount(); ++s) {
        if (source.GetSystem(s)->FindCopyMarkedTracks(nullptr, nullptr)) {
            first = first ? first : source.GetSystem(s);
            last = source.GetSystem(s);
        }
    }
    if (!first)
        return false;
    int firstSlot = INT_MAX;
    int lastSlot = 0;
    for (CMidiSystem* system = first; system; system = system == last ? nullptr : system->GetNext()) {
        int from = 0;
        int to = 0;
        if (system->FindCopyMarkedTracks(&from, &to)) {
            firstSlot = std::min(firstSlot, from);
            lastSlot = std::max(lastSlot, to);
        }
    }
    m_firstTrack = firstSlot == INT_MAX ? 0 : firstSlot;

    m_trackMap.clear();
    m_trackMap[part->GetConductorTrack()] = source.GetConductorTrack();
    for (int slot = m_firstTrack; slot <= lastSlot; ++slot) {
        CMidiTrack* sourceTrack = source.GetTrack(slot);
        if (slot == 0 || !sourceTrack || sourceTrack->IsConductor())
            continue;
        CMidiTrack* track = part->AppendTrack(std::make_unique<CMidiTrack>(sourceTrack->GetId(), part, false));
        m_trackMap[track] = sourceTrack;
    }

    // Systems with the source's ids and signatures, each with a measure for every track.
    std::vector<std::pair<CMidiSystem*, CMidiSystem*>> systems;  // clipboard, source
    for (CMidiSystem* system = first; system; system = system == last ? nullptr : system->GetNext()) {
        CMidiSystem* copy = part->InsertSystem(system->GetId(), part->GetSystemCount(), false);
        if (!copy || !copy->SetTimeSignature(system->GetTimeSignature()))
            return false;
        // A system of several bars (a multi-measure rest) keeps its length, so later systems keep their ticks.
        copy->SetMeasureCount(system->GetMeasureCount());
        copy->RecomputeStarts();
        for (int slot = 0; slot < part->GetTrackCount(false); ++slot) {
            CMidiTrack* track = part->GetTrack(slot);
            const CMidiMeasure* sourceMeasure = system->GetMeasureForTrack(m_trackMap[track]);
            if (!track->AddMeasure(std::make_unique<CMidiMeasure>(sourceMeasure ? sourceMeasure->GetId() : 0), copy))
                return false;
        }
        systems.emplace_back(copy, system);
    }

    // The copy-marked events, at their notated places; notes over their notated tie-chain length.
    for (int slot = 0; slot < part->GetTrackCount(false); ++slot) {
        CMidiTrack* track = part->GetTrack(slot);
        CMidiTrack* sourceTrack = m_trackMap[track];
        if (!sourceTrack)
            continue;
        for (const auto& [copySystem, sourceSystem] : systems) {
            CMidiMeasure* from = sourceSystem->GetMeasureForTrack(sourceTrack);
            CMidiMeasure* to = copySystem->GetMeasureForTrack(track);
            if (!from || !to)
                continue;
            for (CMidiTrackEvent* event : from->GetEvents()) {
                if (!event->IsCopyMarked() || event->GetOwnerGroup() || IsEndEvent(*event) ||
                    IsTieContinuation(*event) || event->GetStatusByte() == kMidiNoteOff || IsEndOfTrack(*event))
                    continue;
                std::unique_ptr<CMidiTrackEvent> clone(event->Clone());
                if (!clone)
                    continue;
                clone->SetOffsets(event->GetNotatedOffset(), event->GetNotatedOffset());
                auto mapped = [this](CMidiInstrument* instrument) {
                    const auto found = m_instrumentMap.find(instrument);
                    return found == m_instrumentMap.end() ? nullptr : found->second;
                };
                if (auto* channelEvent = dynamic_cast<CMidiEvent*>(clone.get()))
                    channelEvent->SetInstrument(mapped(channelEvent->GetInstrument()));
                else if (auto* nameText = dynamic_cast<CMidiInstrumentNameText*>(clone.get()))
                    nameText->SetInstrument(mapped(nameText->GetInstrument()));
                auto* note = dynamic_cast<CMidiNote*>(clone.get());
                const std::int32_t length = note ? WrittenChainLength(dynamic_cast<CMidiNote&>(*event)) : 0;
                if (!to->AddEvent(clone.get()))
                    return false;
                clone.release();
                if (note) {
                    if (!track->MoveNote(note, to->GetStartTick() + note->GetOffset(), length))
                        return false;
                    // The pieces of the chain take their performed lengths as their notated ones.
                    for (CMidiNote* piece = note; piece; piece = piece->GetTieNext())
                        piece->SetNotatedDuration(piece->GetDuration());
                }
            }
        }
    }
    return true;
}

void CMidiClipboard::ComputeContentRange() {
    m_contentStart = 0;
    m_contentLength = 0;
    m_repeatLength = 0;
    bool any = false;
    std::int32_t earliest = 0;
    std::int32_t latest = 0;
    std::int64_t soundsUntil = 0;
    CMidiPart* part = m_midi ? m_midi->GetPart(0) : nullptr;
    for (int slot = 0; part && slot < part->GetTrackCount(false); ++slot) {
        const CMidiTrack* track = part->GetTrack(slot);
        for (int m = 0; m < track->GetMeasureCount(); ++m) {
            for (const CMidiTrackEvent* event : track->GetMeasure(m)->GetEvents()) {
                if (IsEndEvent(*event) || IsEndOfTrack(*event))
                    continue;
                const std::int32_t time = event->GetTime();
                // Every piece of a tie chain sounds up to its own end; the chain starts with its head only.
                const auto* timed = dynamic_cast<const CMidiDurationEvent*>(event);
                soundsUntil = std::max<std::int64_t>(
                    soundsUntil, static_cast<std::int64_t>(time) + (timed ? std::max(0, timed->GetDuration()) : 0));
                if (IsTieContinuation(*event))
                    continue;
                earliest = any ? std::min(earliest, time) : time;
                latest = any ? std::max(latest, time) : time;
                any = true;
            }
        }
    }
    if (any) {
        m_contentStart = earliest;
        m_contentLength = latest - earliest;
        m_repeatLength =
            static_cast<std::int32_t>(std::clamp<std::int64_t>(soundsUntil - earliest, m_contentLength, INT32_MAX));
    }
}

COperationRecorder* CMidiClipboard::RecorderFor(const CMidiTrackEvent& event) const {
    return dynamic_cast<const CMidiNote*>(&event) && event.IsScoreLinked() ? m_noteRecorder : m_documentRecorder;
}

bool CMidiClipboard::DeleteEvent(CMidiTrackEvent& event) {
    // Events of a performance mark's making are made again by their mark: they go without undo.
    if (event.GetOwnerGroup()) {
        CMidiMeasure* measure = event.GetMidiMeasure();
        return measure && event.RemoveFromMeasure(*measure, true);
    }
    // A note goes with its whole tie chain; a score note's twin is deleted in the twin alone, the score is then
    // rebuilt from the twin.
    if (auto* note = dynamic_cast<CMidiNote*>(&event)) {
        CMidiTrack* track = note->GetTrack();
        const bool linked = note->IsScoreLinked();
        if (!RecordOrExecute<COpMidiNoteChainDel>(linked ? m_noteRecorder : m_documentRecorder, *note->GetTieHead()))
            return false;
        if (track && !linked)
            track->UpdateEndOfTrackWithUndo(m_documentRecorder, false);
        return true;
    }
    if (event.IsScoreLinked())
        return RecordOrExecute<COpMidiEventDel>(m_noteRecorder, event);
    return event.DeleteWithUndo(m_documentRecorder);
}

bool CMidiClipboard::Delete(CMidiPart& part) {
    CMidi* midi = part.GetMidi();
    m_documentRecorder = midi ? midi->GetOperationRecorder() : nullptr;
    if (!m_documentRecorder)
        return false;
    m_documentRecorder->Begin(kUndoCutGroup);
    COperationRecorder local(nullptr, nullptr, m_documentRecorder->GetIdCounter());
    m_noteRecorder = part.GetScorePart() ? &local : m_documentRecorder;
    local.Begin(0);
    m_changedMeasures.clear();
    bool ok = true;
    for (int slot = 0; slot < part.GetTrackCount(false) && ok; ++slot) {
        CMidiTrack* track = part.GetTrack(slot);
        for (int m = 0; m < track->GetMeasureCount() && ok; ++m) {
            CMidiMeasure* measure = track->GetMeasure(m);
            bool lost = false;
            ok = ForEachOwnEvent(*measure, [&](CMidiTrackEvent& event) {
                if (!event.IsCopyMarked() || IsEndOfTrack(event) || IsAutomaticProgramChange(event))
                    return true;
                lost = true;
                return DeleteEvent(event);
            });
            if (lost)
                m_changedMeasures.push_back(measure);
        }
    }
    SortChangedMeasures();
    if (!ok || m_documentRecorder->HasFailed()) {
        local.Abort();
        m_documentRecorder->Abort();
        m_documentRecorder = m_noteRecorder = nullptr;
        return false;
    }
    local.End();
    const bool ended = m_documentRecorder->End();
    m_documentRecorder = m_noteRecorder = nullptr;
    return ended;
}

bool CMidiClipboard::Cut(CMidiPart& part) {
    // Nothing marked leaves the clipboard and the part as they were.
    if (!Copy(part))
        return false;
    return Delete(part);
}

void CMidiClipboard::SortChangedMeasures() {
    std::stable_sort(m_changedMeasures.begin(), m_changedMeasures.end(),
                     [](const CMidiMeasure* a, const CMidiMeasure* b) {
                         const int systemA = a->GetSystem() ? a->GetSystem()->GetIndex() : 0;
                         const int systemB = b->GetSystem() ? b->GetSystem()->GetIndex() : 0;
                         if (systemA != systemB)
                             return systemA < systemB;
                         const int trackA = a->GetTrack() ? a->GetTrack()->GetGlobalIndex() : 0;
                         const int trackB = b->GetTrack() ? b->GetTrack()->GetGlobalIndex() : 0;
                         return trackA > trackB;
                     });
}

bool CMidiClipboard::MapTargetTracks(CMidiPart& target, int firstTrack, bool oneTrack, bool newTracks) {
    m_trackMap.clear();
    CMidiPart& clip = *m_midi->GetPart(0);
    const int countBefore = target.GetTrackCount(false);
    // Slot 0 is the conductor track's: user tracks start at 1.
    int slot = newTracks ? countBefore : std::max(1, firstTrack);
    for (int c = 1; c < clip.GetTrackCount(false); ++c) {
        if (slot >= countBefore) {
            if (!newTracks)
                break;
            if (slot >= target.GetTrackCount(false) && !AddMidiTrackWithUndo(m_documentRecorder, target, slot, ""))
                return false;
        }
        CMidiTrack* track = target.GetTrack(slot);
        if (!track)
            return false;
        m_trackMap[clip.GetTrack(c)] = track;
        if (!oneTrack)
            ++slot;
    }
    m_trackMap[clip.GetConductorTrack()] = target.GetConductorTrack();
    return true;
}

bool CMidiClipboard::MapTargetInstruments(CMidiPart& target) {
    m_instrumentMap.clear();
    CMidi& midi = *target.GetMidi();
    CInstrumentList* list = midi.GetInstrumentList();
    CMidiPart& clip = *m_midi->GetPart(0);
    for (const auto& instrument : m_instruments->Instruments()) {
        CMidiTrack* user = nullptr;
        for (int slot = 0; slot < clip.GetTrackCount(false) && !user; ++slot) {
            if (clip.GetTrack(slot)->GetInstrumentUseCount(instrument.get()) > 0)
                user = clip.GetTrack(slot);
        }
        if (!user)
            continue;
        CMidiInstrument* mapped = nullptr;
        if (target.GetScorePart()) {
            // In a score the staff's voice plays what the copied voice played.
            const auto found = m_trackMap.find(user);
            CStaff* staff = found != m_trackMap.end() && found->second ? found->second->GetStaff() : nullptr;
            if (staff)
                mapped = staff->GetVoice(std::clamp(instrument->GetVoice(), 0, 3));
        } else {
            // A file's channel has an instrument for every program it changed to: the copy's program change
            // follows its instrument, so the one playing the same program keeps the music's sound.
            for (std::size_t i = 0; list && !mapped && i < list->Instruments().size(); ++i) {
                CMidiInstrument* candidate = list->Instruments()[i].get();
                if (candidate->GetChannel() == instrument->GetChannel() &&
                    candidate->GetPort() == instrument->GetPort() &&
                    candidate->GetProgram() == instrument->GetProgram() &&
                    candidate->IsPercussion() == instrument->IsPercussion())
                    mapped = candidate;
            }
            if (!mapped && list)
                mapped = list->FindByChannel(instrument->GetChannel());
            if (!mapped)
                mapped = InsertInstrumentWithUndo(m_documentRecorder, midi, instrument->GetProgram(),
                                                  instrument->GetPort(), instrument->GetChannel(),
                                                  instrument->IsPercussion(), instrument->IsFixedChannel());
            if (!mapped)
                return false;
        }
        m_instrumentMap[instrument.get()] = mapped;
    }
    return true;
}

bool CMidiClipboard::ReshapeNote(CMidiNote& head, const std::vector<std::pair<std::int32_t, std::int32_t>>& spans) {
    // The chain goes whole and comes back as new notes: its undo then gives back the very notes it had.
    CMidiTrack* track = head.GetTrack();
    if (!track)
        return false;
    const CMidiNote model(0, head);
    CMidiInstrument* instrument = head.GetInstrument();
    const bool linked = head.IsScoreLinked();
    if (!RecordOrExecute<COpMidiNoteChainDel>(linked ? m_noteRecorder : m_documentRecorder, head))
        return false;
    for (const auto& [tick, length] : spans) {
        if (length > 0 && !InsertNoteLike(model, instrument, linked, *track, tick, length))
            return false;
    }
    return true;
}

bool CMidiClipboard::SpreadNote(CMidiNote& note, std::int32_t length, COperationRecorder* recorder) {
    if (length != note.GetDuration() && !RecordOrExecute<COpMidiEventDurationChg>(recorder, note, length))
        return false;
    // A twin's note is read back by the score rebuild as written: every piece is written as it is played.
    if (!KeepsHistory(recorder)) {
        for (CMidiNote* piece = &note; piece; piece = piece->GetTieNext())
            piece->SetNotatedDuration(piece->GetDuration());
    }
    return true;
}

bool CMidiClipboard::InsertNoteLike(const CMidiNote& model, CMidiInstrument* instrument, bool linked, CMidiTrack& track,
                                    std::int32_t tick, std::int32_t length) {
    CMidiPart* part = track.GetPart();
    if (!part || !ReachWithUndo(m_documentRecorder, *part, tick, length))
        return false;
    CMidiMeasure* measure = track.GetMeasureAt(tick, false);
    if (!measure)
        return false;
    const std::int32_t id = m_documentRecorder->NewObjectId();
    auto note = std::make_unique<CMidiNote>(id, model);
    note->SetOffsets(tick - measure->GetStartTick(), tick - measure->GetStartTick());
    const std::int32_t piece = std::min(length, std::max(0, measure->GetEndTick() - tick));
    note->SetDurations(piece, piece);
    // A piece of a score note's twin is the twin's, like the note it came from.
    COperationRecorder* recorder = linked ? m_noteRecorder : m_documentRecorder;
    if (!RecordOrExecute<COpMidiEventIns>(recorder, *measure, std::move(note), instrument ? instrument->GetId() : 0))
        return false;
    auto* inserted = dynamic_cast<CMidiNote*>(measure->FindEvent(id));
    return inserted && SpreadNote(*inserted, length, recorder);
}

bool CMidiClipboard::ClearRange(std::int32_t start, std::int32_t end) {
    std::set<CMidiTrack*> targets;
    for (const auto& [clip, track] : m_trackMap) {
        if (track)
            targets.insert(track);
    }
    for (CMidiTrack* track : targets) {
        std::set<std::int32_t> handled;
        for (CMidiMeasure* measure = track->GetMeasureAt(start, false); measure && measure->GetStartTick() <= end;
             measure = measure->GetNext()) {
            // Continuations stand for the chain they belong to: its head is worked once.
            const std::vector<CMidiNote*> heads = HeadsOfContinuations(*measure);
            auto work = [&](CMidiTrackEvent& event) {
                if (IsPassedOver(handled, event))
                    return true;
                auto* note = dynamic_cast<CMidiNote*>(&event);
                const std::int32_t time = event.GetNotatedTime();
                if (!note)
                    return time < start || time > end || DeleteEvent(event);
                const std::int32_t noteEnd = time + WrittenChainLength(*note);
                if (time >= start && time <= end) {
                    if (noteEnd <= end)
                        return DeleteEvent(event);
                    return ReshapeNote(*note, {{end, noteEnd - end}});
                }
                if (time < start && noteEnd > start) {
                    if (noteEnd > end)
                        return ReshapeNote(*note, {{time, start - time}, {end, noteEnd - end}});
                    return ReshapeNote(*note, {{time, start - time}});
                }
                return true;
            };
            for (CMidiNote* head : heads) {
                if (head && !work(*head))
                    return false;
            }
            if (!ForEachOwnEvent(*measure, work))
                return false;
        }
    }
    return true;
}

bool CMidiClipboard::MakeRoom(CMidiPart& target, std::int32_t start, std::int32_t span) {
    // Every track, last measure first, so that what moves later never meets what still has to move. A chain
    // is worked once, from its head; the one sounding into the start is reached through its continuation.
    for (int slot = 0; slot < target.GetTrackCount(false); ++slot) {
        CMidiTrack* track = target.GetTrack(slot);
        CMidiMeasure* first = track->GetMeasureAt(start, false);
        std::set<std::int32_t> handled;
        auto work = [&](CMidiTrackEvent& event) {
            if (IsPassedOver(handled, event))
                return true;
            auto* note = dynamic_cast<CMidiNote*>(&event);
            const std::int32_t time = event.GetNotatedTime();
            const std::int32_t length = note ? WrittenChainLength(*note) : 0;
            const std::int32_t later = ClampTick(static_cast<std::int64_t>(time) + span);
            if (time + length < start || (note && time < start && time + length <= start))
                return true;
            if (event.GetOwnerGroup())
                return DeleteEvent(event);
            // The score's own symbols move with the score rebuild.
            if (!note)
                return event.IsScoreLinked() || event.SetTimeWithUndo(m_documentRecorder, later);
            if (time < start)
                return ReshapeNote(*note,
                                   {{time, start - time},
                                    {ClampTick(static_cast<std::int64_t>(start) + span), time + length - start}});
            return ReshapeNote(*note, {{later, length}});
        };
        for (CMidiMeasure* measure = track->GetLastMeasure(); measure; measure = measure->GetPrevious()) {
            if (!ForEachOwnEvent(*measure, work))
                return false;
            if (measure != first)
                continue;
            for (CMidiNote* head : HeadsOfContinuations(*measure)) {
                if (head && !work(*head))
                    return false;
            }
            break;
        }
    }
    return true;
}

bool CMidiClipboard::Transfer(std::int32_t at, std::set<CMidiTrack*>& received) {
    CMidiPart& clip = *m_midi->GetPart(0);
    for (int slot = 0; slot < clip.GetTrackCount(false); ++slot) {
        CMidiTrack* source = clip.GetTrack(slot);
        const auto mapped = m_trackMap.find(source);
        CMidiTrack* target = mapped == m_trackMap.end() ? nullptr : mapped->second;
        if (!target)
            continue;
        CMidiPart* part = target->GetPart();
        for (int m = 0; m < source->GetMeasureCount(); ++m) {
            for (CMidiTrackEvent* event : source->GetMeasure(m)->GetEvents()) {
                if (IsEndEvent(*event) || IsTieContinuation(*event) || IsEndOfTrack(*event))
                    continue;
                const std::int32_t tick = ClampTick(static_cast<std::int64_t>(at) + event->GetTime() - m_contentStart);
                auto* note = dynamic_cast<CMidiNote*>(event);
                const std::int32_t length = note ? WrittenChainLength(*note) : 0;
                if (!ReachWithUndo(m_documentRecorder, *part, tick, length))
                    return false;
                CMidiMeasure* measure = target->GetMeasureAt(tick, false);
                if (!measure)
                    return false;
                // The copy goes in under a fresh id; its instrument is named by id, so that a redo after the
                // clipboard changed finds it again.
                std::unique_ptr<CMidiTrackEvent> copy(event->Clone());
                if (!copy)
                    continue;
                const std::int32_t id = m_documentRecorder->NewObjectId();
                copy->SetIdOfCopy(id);
                copy->SetOffsets(tick - measure->GetStartTick(), tick - measure->GetStartTick());
                CMidiInstrument* instrument = nullptr;
                auto mappedInstrument = [this](CMidiInstrument* own) {
                    const auto found = m_instrumentMap.find(own);
                    return found == m_instrumentMap.end() ? nullptr : found->second;
                };
                CMidiInstrumentNameText* nameText = dynamic_cast<CMidiInstrumentNameText*>(copy.get());
                if (auto* channelEvent = dynamic_cast<CMidiEvent*>(copy.get())) {
                    instrument = mappedInstrument(channelEvent->GetInstrument());
                    channelEvent->SetInstrument(nullptr);
                } else if (nameText) {
                    instrument = mappedInstrument(nameText->GetInstrument());
                    nameText->SetInstrument(nullptr);
                }
                if (note) {
                    // The piece in its own measure: undo of the spreading below takes the rest of the chain.
                    const std::int32_t piece = std::min(length, std::max(0, measure->GetEndTick() - tick));
                    dynamic_cast<CMidiNote&>(*copy).SetDurations(piece, piece);
                }
                // Whatever goes onto a staff's track goes into the twin alone: the score is rebuilt from the
                // twin's measures, which are then refilled from the score, so undo gives them back from the
                // restored score. A change recorded here would name an event the refill has replaced.
                COperationRecorder* recorder = target->GetStaff() ? m_noteRecorder : m_documentRecorder;
                if (!RecordOrExecute<COpMidiEventIns>(recorder, *measure, std::move(copy),
                                                      instrument ? instrument->GetId() : 0))
                    return false;
                CMidiTrackEvent* inserted = measure->FindEvent(id);
                if (!inserted)
                    return false;
                received.insert(target);
                if (auto* pasted = dynamic_cast<CMidiNote*>(inserted)) {
                    if (!SpreadNote(*pasted, length, recorder))
                        return false;
                } else if (auto* pastedName = dynamic_cast<CMidiInstrumentNameText*>(inserted);
                           pastedName && instrument && !pastedName->SetInstrumentWithUndo(recorder, instrument)) {
                    return false;
                }
            }
        }
    }
    return true;
}

void CMidiClipboard::CollectChangedMeasures(const std::vector<CMidiTrack*>& tracks, std::int32_t from,
                                            std::int32_t to) {
    m_changedMeasures.clear();
    for (CMidiTrack* track : tracks) {
        for (CMidiMeasure* measure = track->GetMeasureAt(from, false); measure && measure->GetStartTick() <= to;
             measure = measure->GetNext()) {
            if (std::find(m_changedMeasures.begin(), m_changedMeasures.end(), measure) == m_changedMeasures.end())
                m_changedMeasures.push_back(measure);
        }
    }
    SortChangedMeasures();
}

bool CMidiClipboard::Paste(CMidiPart& target, int count, std::int32_t start, int firstTrack, int mode, bool oneTrack,
                           bool newTracks) {
    CMidi* midi = target.GetMidi();
    m_documentRecorder = midi ? midi->GetOperationRecorder() : nullptr;
    if (IsEmpty() || count < 1 || !m_documentRecorder)
        return false;
    start = std::max(0, start);
    const std::int64_t span64 = static_cast<std::int64_t>(m_repeatLength) * count;
    if (span64 > INT32_MAX - static_cast<std::int64_t>(start))
        return false;
    const auto span = static_cast<std::int32_t>(span64);

    m_documentRecorder->Begin(kUndoPasteGroup);
    COperationRecorder local(nullptr, nullptr, m_documentRecorder->GetIdCounter());
    m_noteRecorder = target.GetScorePart() ? &local : m_documentRecorder;
    local.Begin(0);
    auto fail = [&] {
        local.Abort();
        m_documentRecorder->Abort();
        m_documentRecorder = m_noteRecorder = nullptr;
        return false;
    };
    if (!MapTargetTracks(target, firstTrack, oneTrack, newTracks))
        return fail();

    std::int64_t reach = start;
    if (mode == kPasteMerge || mode == kPasteReplace)
        reach = static_cast<std::int64_t>(start) + span;
    else if (mode == kPasteInsert)
        reach = static_cast<std::int64_t>(target.GetEndTime()) + span;
    if (reach > INT32_MAX || !target.AppendMeasures(m_documentRecorder, static_cast<std::int32_t>(reach), true) ||
        !target.PrepareRangeWithUndo(m_documentRecorder, start, span))
        return fail();

    std::vector<CMidiTrack*> mappedTracks;
    for (const auto& [clip, track] : m_trackMap) {
        if (track && std::find(mappedTracks.begin(), mappedTracks.end(), track) == mappedTracks.end())
            mappedTracks.push_back(track);
    }
    bool ok = true;
    if (mode == kPasteReplace)
        ok = ClearRange(start, start + span);
    else if (mode == kPasteInsert)
        ok = MakeRoom(target, start, span);
    if (!ok || !MapTargetInstruments(target))
        return fail();

    std::set<CMidiTrack*> received;
    for (int repetition = 0; repetition < count; ++repetition) {
        if (!Transfer(
                ClampTick(static_cast<std::int64_t>(start) + static_cast<std::int64_t>(m_repeatLength) * repetition),
                received))
            return fail();
    }
    // Each track that received events keeps its end of track after them (a staff's track in the twin alone).
    for (CMidiTrack* track : received)
        track->UpdateEndOfTrackWithUndo(track->GetStaff() ? m_noteRecorder : m_documentRecorder, false);
    // The measures the score rebuild takes over: the pasted range, and in insert mode all that moved after it.
    std::vector<CMidiTrack*> rebuilt = mappedTracks;
    if (mode == kPasteInsert) {
        rebuilt.clear();
        for (int slot = 0; slot < target.GetTrackCount(false); ++slot)
            rebuilt.push_back(target.GetTrack(slot));
    }
    CollectChangedMeasures(rebuilt, start, mode == kPasteInsert ? target.GetEndTime() : start + span);
    if (m_documentRecorder->HasFailed())
        return fail();
    local.End();
    const bool ended = m_documentRecorder->End();
    m_documentRecorder = m_noteRecorder = nullptr;
    return ended;
}

}  // namespace corv
