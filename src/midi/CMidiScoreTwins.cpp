#include "midi/CMidiScoreTwins.h"

#include <algorithm>
#include <memory>

#include "midi/CMidi.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNoteGroup.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiSpanGroups.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"
#include "midi/CMidiTrackEvent.h"
#include "midi/ScoreToMidi.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/IChunkMeasure.h"
#include "model/IScorePart.h"
#include "model/ITempoChange.h"
#include "spans/CAnchoredSpanData.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {

namespace {

template <typename TMidi>
TMidi* TwinOf(const CScoreSyncObject* object) {
    return object ? dynamic_cast<TMidi*>(object->GetMidiObject()) : nullptr;
}

CPart* PartOf(IScorePart& part) {
    return dynamic_cast<CPart*>(&part.GetPartObject());
}

// The score measure a chunk's measure is, and that measure's twin.
CMeasure* ScoreMeasureOf(IChunkMeasure& measure) {
    return dynamic_cast<CMeasure*>(&measure);
}

// A fermata slows the tempo in force and restores the one after it: every fermata plays again when a tempo
// comes, changes or goes.
void RegenerateFermatasAfterTempo(const CMeasureChunk& chunk, CMidi& midi) {
    if (dynamic_cast<const ITempoChange*>(&chunk))
        midi.RegenerateGroupsOfKind(CMidiNoteGroup::kFermataKind);
}

// The refill derives every note from its head again, which takes back what the note groups made of it (a
// hairpin's velocities, a slur's lengths): the groups play the measure again once it is filled.
void RefillWithGroups(CMeasure& measure, CMidiMeasure& twin) {
    twin.MarkPending(true);
    FillMidiMeasure(measure, twin);
}

// Ties join notes of neighbouring bars only where they touch: a system that comes or goes between two bars
// joins or parts their tie chains, so the bars on either side tie their notes again.
void RelinkMidiTiesOf(const CMidiSystem* neighbour) {
    for (int slot = 0; neighbour && slot < neighbour->GetMeasureCountOfTracks(); ++slot) {
        if (CMidiMeasure* measure = neighbour->GetMeasure(slot))
            RelinkMidiTies(*measure);
    }
}

// The score system's signature in the MIDI system, shown as an event only where the system has a signature of its
// own that differs from the one before it, as a build from the score makes it.
void CopyTimeSignature(CMidiSystem& midiSystem, const CSystem& system) {
    if (const CTimeSignatureChunk* signature = system.GetTimeSignature()) {
        TMidiTimeSignature values = midiSystem.GetTimeSignature();
        std::tie(values.numerator, values.denominator) = signature->GetFraction();
        // A signature the MIDI grid cannot hold keeps the one in force.
        midiSystem.SetTimeSignature(values);
        const CMidiSystem* previous = midiSystem.GetPrevious();
        const bool shown =
            system.OwnsTimeSignature() && !(previous && previous->GetTimeSignature() == midiSystem.GetTimeSignature());
        CMidiTrackEvent* event = shown ? nullptr : midiSystem.GetTimeSignatureEvent();
        if (CMidiMeasure* measure = event ? event->GetMidiMeasure() : nullptr)
            measure->RemoveEvent(event, true);
    } else if (CMidiTrackEvent* event = midiSystem.GetTimeSignatureEvent()) {
        // The part's only signature has gone (an undone insertion): the system counts a new system's four-four,
        // as when it was made, and shows no signature.
        midiSystem.SetTimeSignature(TMidiTimeSignature{});
        if (CMidiMeasure* measure = event->GetMidiMeasure())
            measure->RemoveEvent(event, true);
    }
}

}  // namespace

CMidiScoreTwins::~CMidiScoreTwins() {
    StopListening();
}

void CMidiScoreTwins::StopListening() {
    // A score that has died has cut its link to the model, so a live link means a live channel.
    if (m_listening && m_midi.GetScore() == m_listening)
        m_listening->GetChangeChannel().RemoveListener(*this);
    m_listening = nullptr;
}

void CMidiScoreTwins::BuildFromScore(CScore* score) {
    StopListening();
    m_midi.DeleteAllNoteGroups();
    m_midi.RemoveAllParts();
    m_midi.Unlink();
    if (!score)
        return;
    m_midi.SetScoreObject(score);
    m_midi.EnableMidiSync(true);
    m_midi.DeferSettling(true);
    for (int i = 0; i < score->GetPartCount(); ++i) {
        if (CPart* part = PartOf(*score->GetPart(i)))
            BuildPart(*part, m_midi.GetPartCount());
    }
    m_midi.DeferSettling(false);
    m_midi.DeleteOrphanNoteGroups();
    if (IScorePart* drums = score->GetDrumTrackPart())
        m_midi.SetDrumTrackPart(TwinOf<CMidiPart>(PartOf(*drums)));
    score->ApplyPortVolumes(m_midi);
    m_midi.EnsureDefaultTempo();
    // The spanning markings' groups, once every note they may cover has its twin.
    for (int i = 0; i < score->GetPartCount(); ++i) {
        const CPart* part = PartOf(*score->GetPart(i));
        const CSystemManager* manager = part ? part->GetSystemManager() : nullptr;
        for (CStaff* staff : manager ? manager->GetStaves() : std::vector<CStaff*>{}) {
            for (CLongChunkData* span : staff->GetSpanningData())
                RefreshMidiSpanGroup(*span, m_midi);
        }
    }
    m_midi.FlushAllPendingUpdates(true);
    // Fermatas slow the tempo in force, which includes the default tempo only now that it stands.
    m_midi.RegenerateGroupsOfKind(CMidiNoteGroup::kFermataKind);
    score->GetChangeChannel().AddListener(*this);
    m_listening = score;
}

CMidiPart* CMidiScoreTwins::BuildPart(CPart& part, int index) {
    CMidiPart* midiPart = m_midi.AddPart(index);
    if (!midiPart)
        return nullptr;
    midiPart->SetScoreObject(&part);
    CSystemManager* manager = part.GetSystemManager();
    if (!manager)
        return midiPart;
    // Every note's key asks for the clef its bar carries in: the bars remember it, so that each staff is walked
    // back once, not once per note.
    const CClefCarryPass pass(manager);
    for (CStaff* staff : manager->GetStaves())
        BuildTrack(*midiPart, *staff);
    for (CSystem* system : manager->GetSystems())
        BuildSystem(*midiPart, *system);
    return midiPart;
}

CMidiTrack* CMidiScoreTwins::BuildTrack(CMidiPart& midiPart, CStaff& staff) {
    if (CMidiTrack* existing = TwinOf<CMidiTrack>(&staff))
        return existing;
    auto track = std::make_unique<CMidiTrack>(m_midi.NewObjectId(), &midiPart, false);
    track->SetScoreObject(&staff);
    // Slot 0 is the conductor track; the staves follow in their order.
    CMidiTrack* inserted = midiPart.InsertTrack(staff.GetIndex() + 1, std::move(track));
    for (CMeasure* measure : staff.GetMeasures()) {
        if (measure)
            BuildMeasure(*measure);
    }
    return inserted;
}

void CMidiScoreTwins::CopySystemTiming(CMidiSystem& midiSystem, const CSystem& system) {
    CMidiPart* midiPart = midiSystem.GetPart();
    const std::int32_t end = midiPart ? midiPart->GetEndTime() : 0;
    CopyTimeSignature(midiSystem, system);
    // The next system with a signature of its own shows it only where it differs from the one before it, which
    // may have been this one's; and the signature just set may have run on over it.
    for (CMidiSystem* next = midiSystem.GetNext(); next; next = next->GetNext()) {
        if (const CSystem* scoreNext = next->GetScoreSystem(); scoreNext && scoreNext->OwnsTimeSignature()) {
            CopyTimeSignature(*next, *scoreNext);
            break;
        }
    }
    midiSystem.SetMeasureCount(std::max(1, system.GetMultiRestCount()));
    midiSystem.SetLockToTimeSignature(system.GetLockToTimeSignature());
    // A new length moves the part's end, where every track ends.
    if (midiPart && midiPart->GetEndTime() != end) {
        for (int t = 0; t < midiPart->GetTrackCount(false); ++t)
            midiPart->GetTrack(t)->UpdateEndOfTrack();
    }
}

CMidiSystem* CMidiScoreTwins::BuildSystem(CMidiPart& midiPart, CSystem& system) {
    if (CMidiSystem* existing = TwinOf<CMidiSystem>(&system))
        return existing;
    CMidiSystem* midiSystem = midiPart.InsertSystem(m_midi.NewObjectId(), system.GetIndex(), false);
    midiSystem->SetScoreObject(&system);
    CopySystemTiming(*midiSystem, system);
    for (CMeasure* measure : system.GetMeasures()) {
        if (measure)
            BuildMeasure(*measure);
    }
    return midiSystem;
}

void CMidiScoreTwins::BuildMeasure(CMeasure& measure) {
    if (TwinOf<CMidiMeasure>(&measure))
        return;
    CMidiSystem* midiSystem = TwinOf<CMidiSystem>(measure.GetSystem());
    CMidiTrack* track = TwinOf<CMidiTrack>(measure.GetStaff());
    if (!midiSystem || !track)
        return;
    const int slot = track->GetSlotIndex();
    if (CMidiMeasure* replaced = midiSystem->GetMeasure(slot))
        track->RemoveMeasure(replaced, false);
    const CMidiPart* part = track->GetPart();
    int position = 0;
    for (const CMidiSystem* system = part->GetFirstSystem(); system && system != midiSystem;
         system = system->GetNext()) {
        if (system->GetMeasure(slot))
            ++position;
    }
    auto midiMeasure = std::make_unique<CMidiMeasure>(m_midi.NewObjectId());
    midiMeasure->SetScoreObject(&measure);
    CMidiMeasure* twin = midiMeasure.get();
    if (track->InsertMeasure(position, std::move(midiMeasure), midiSystem)) {
        RegroupNeighbourOf(*twin);
        FillMidiMeasure(measure, *twin);
    }
}

void CMidiScoreTwins::RegroupNeighbourOf(const CMidiMeasure& twin) {
    // A lengthened note of the bar before continues into the bar after it, or is cut where no bar follows.
    if (CMidiMeasure* previous = twin.GetPrevious(); previous && !previous->GetGroups().empty())
        previous->MarkPending(true);
}

void CMidiScoreTwins::RemoveMeasureTwin(CMeasure& measure) {
    CMidiMeasure* twin = TwinOf<CMidiMeasure>(&measure);
    CMidiTrack* track = twin ? twin->GetTrack() : nullptr;
    if (!track)
        return;
    RegroupNeighbourOf(*twin);
    track->RemoveMeasure(twin, false);
}

void CMidiScoreTwins::StaffAdded(CStaff& staff) {
    if (CMidiPart* midiPart = TwinOf<CMidiPart>(staff.GetPart()))
        BuildTrack(*midiPart, staff);
}

void CMidiScoreTwins::StaffRemoved(CStaff& staff) {
    CMidiTrack* track = TwinOf<CMidiTrack>(&staff);
    if (CMidiPart* midiPart = track ? track->GetPart() : nullptr)
        midiPart->RemoveTrack(track);
}

void CMidiScoreTwins::SystemAdded(CSystem& system) {
    CMidiPart* midiPart = TwinOf<CMidiPart>(system.GetPart());
    if (!midiPart)
        return;
    CMidiSystem* twin = BuildSystem(*midiPart, system);
    if (twin) {
        RelinkMidiTiesOf(twin->GetPrevious());
        RelinkMidiTiesOf(twin->GetNext());
    }
    // The plan's bars from here on now fall on other systems.
    if (CMidiTrack* drums = midiPart->GetDrumTrack())
        drums->RegenerateDrumPattern(twin);
    m_midi.EnsureDefaultTempo();
}

void CMidiScoreTwins::SystemRemoved(CSystem& system) {
    CMidiSystem* twin = TwinOf<CMidiSystem>(&system);
    CMidiPart* midiPart = twin ? twin->GetPart() : nullptr;
    if (!midiPart)
        return;
    CMidiSystem* previous = twin->GetPrevious();
    CMidiSystem* next = twin->GetNext();
    midiPart->RemoveSystem(twin);
    // The system after it now follows another signature, or none: its own signature shows again where it differs
    // from the one before it (a bar taken away from before the first system leaves that one first again).
    if (const CSystem* scoreNext = next ? next->GetScoreSystem() : nullptr)
        CopySystemTiming(*next, *scoreNext);
    RelinkMidiTiesOf(previous);
    RelinkMidiTiesOf(next);
    // The groups play the two bars again now: nothing else of the score reports them after a system goes.
    if (!m_midi.IsSettlingDeferred())
        m_midi.FlushAllPendingUpdates(true);
    if (CMidiTrack* drums = midiPart->GetDrumTrack())
        drums->RegenerateDrumPattern(next);
    m_midi.EnsureDefaultTempo();
}

void CMidiScoreTwins::DrumTrackPartChanged(IScorePart* part) {
    m_midi.SetDrumTrackPart(part ? TwinOf<CMidiPart>(PartOf(*part)) : nullptr);
}

void CMidiScoreTwins::MeasureAttached(CMeasure& measure) {
    BuildMeasure(measure);
}

void CMidiScoreTwins::MeasuresSwapped(CMeasure& first, CMeasure& second) {
    // Each twin goes where its measure now stands: made again there, to be filled by the next generation.
    RemoveMeasureTwin(first);
    RemoveMeasureTwin(second);
    BuildMeasure(first);
    BuildMeasure(second);
}

void CMidiScoreTwins::ChunkAttached(CMeasureChunk& chunk, IChunkMeasure& measure) {
    if (CMidiMeasure* twin = TwinOf<CMidiMeasure>(ScoreMeasureOf(measure))) {
        BuildMidiEventsForChunk(chunk, *twin);
        if (const auto* piece = dynamic_cast<const CAnchoredSpanPiece*>(&chunk); piece && piece->GetSpanData())
            RefreshMidiSpanGroup(*piece->GetSpanData(), m_midi);
        SettleMidiGroups(*twin);
        RegenerateFermatasAfterTempo(chunk, m_midi);
    }
}

void CMidiScoreTwins::ChunkDetached(CMeasureChunk& chunk, IChunkMeasure& measure) {
    RemoveMidiEventsOfChunk(chunk);
    if (CMidiMeasure* twin = TwinOf<CMidiMeasure>(ScoreMeasureOf(measure))) {
        // A marking that names its notes (a glissando, a two-note tremolo) loses its pieces when it loses a note
        // or goes: its groups play the bar again, and one whose marking lacks a note plays nothing.
        if (dynamic_cast<const CAnchoredSpanPiece*>(&chunk))
            twin->MarkPending(true);
        SettleMidiGroups(*twin);
        RegenerateFermatasAfterTempo(chunk, m_midi);
    }
}

void CMidiScoreTwins::ChunkChanged(CMeasureChunk& chunk, IChunkMeasure& measure) {
    // A head that left the chunk is no longer found from it: the whole measure is brought in step.
    CMeasure* scoreMeasure = ScoreMeasureOf(measure);
    if (CMidiMeasure* twin = TwinOf<CMidiMeasure>(scoreMeasure)) {
        RefillWithGroups(*scoreMeasure, *twin);
        RegenerateFermatasAfterTempo(chunk, m_midi);
    }
}

void CMidiScoreTwins::MeasureChanged(CMeasure& measure) {
    // New event times may come from a new time signature, which the system's twin takes first.
    CSystem* system = measure.GetSystem();
    if (CMidiSystem* systemTwin = TwinOf<CMidiSystem>(system))
        CopySystemTiming(*systemTwin, *system);
    if (CMidiMeasure* twin = TwinOf<CMidiMeasure>(&measure))
        RefillWithGroups(measure, *twin);
}

void CMidiScoreTwins::PartAdded(IScorePart& part) {
    CPart* scorePart = PartOf(part);
    if (scorePart && !TwinOf<CMidiPart>(scorePart))
        BuildPart(*scorePart, scorePart->GetPartIndex());
}

void CMidiScoreTwins::PartRemoved(IScorePart& part) {
    if (CMidiPart* midiPart = TwinOf<CMidiPart>(PartOf(part)))
        m_midi.RemovePart(midiPart);
}

void CMidiScoreTwins::PortVolumesChanged(int port, std::uint32_t left, std::uint32_t right) {
    m_midi.SetPortVolumeLeft(left, port);
    m_midi.SetPortVolumeRight(right, port);
}

}  // namespace corv
