/*
 * Runs playback of one MIDI model: it keeps the play position, range, tempo and recording state,
 * and answers the reports of the shared timer library. Two time scales meet here: m_currentTick
 * counts play time, with repeats unrolled, while m_scorePosition and m_partPositions count score
 * time; PlayToScoreTime and ScoreToPlayTime convert between them. Reset puts the position at the
 * start of the range, and Prepare sends the setup and restarts the feeder. During play, OnPeriod
 * moves the positions, OnTakenEvent passes played records to the feeder and OnPlayEnd has it
 * refill. UpdatePosition stops at the range end, and OnStopped closes a recording and releases the
 * devices.
 */
#include "playback/CMidiPlayController.h"

#include "playback/CMidiRecorder.h"

#include <algorithm>

#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidi.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiPlayOrder.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTempo.h"
#include "midi/CMidiTrack.h"
#include "midi/CMidiTrackEvent.h"
#include "model/CMeasure.h"
#include "playback/CInstrumentDevices.h"
#include "playback/CMidiDeviceManager.h"
#include "playback/CMidiEventFeeder.h"
#include "playback/CMidiPlayback.h"
#include "playback/CTimerLibrary.h"
#include "playback/PlayHints.h"
#include "playback/TimerWords.h"

namespace corv {

CMidiPlayController::CMidiPlayController(CMidi* model, CMidiPlayback& playback)
    : m_model(model), m_playback(playback), m_feeder(std::make_unique<CMidiEventFeeder>(*this)) {
    if (m_model) {
        if (CInstrumentList* list = m_model->GetInstrumentList()) {
            // The device manager is looked up through the lambda at each use, so a manager that
            // changes or appears later is picked up.
            m_instrumentDevices =
                std::make_unique<CInstrumentDevices>(*m_model, [this] { return m_playback.DeviceManager(); });
            list->SetDevices(m_instrumentDevices.get());
            m_model->ApplyInstrumentChanges();
        }
        m_model->SetPlayControl(this);
    }
    Reset();
}

// The recorder goes first, while the model link still stands. The list and the model are unhooked
// only if they still point here, so a controller that has taken over keeps its links.
CMidiPlayController::~CMidiPlayController() {
    m_recorder.reset();
    DetachInstrumentList();
    if (m_model && m_model->GetPlayControl() == this)
        m_model->SetPlayControl(nullptr);
}

void CMidiPlayController::StopOwnPlayback() {
    if (m_playback.Controller() == this)
        m_playback.Stop();
}

void CMidiPlayController::DetachInstrumentList() {
    if (!m_model)
        return;
    if (CInstrumentList* list = m_model->GetInstrumentList())
        if (list->GetDevices() == m_instrumentDevices.get())
            list->SetDevices(nullptr);
}

// The playback object serves one controller at a time, so this is false while another controller
// plays through it.
bool CMidiPlayController::IsPlaying() const {
    return m_playback.Controller() == this && m_playback.IsPlaying();
}

bool CMidiPlayController::IsRecording() const {
    return m_playback.Controller() == this && m_playback.IsRecording();
}

void CMidiPlayController::SetPartPosition(int part, std::int32_t scoreTick) {
    if (part < 0 || part >= static_cast<int>(m_partPositions.size()))
        return;
    m_partPositions[static_cast<std::size_t>(part)] = scoreTick;
    // The score position follows part 0. Another part may move it only while part 0 is negative,
    // as after its end: with part 0 at -2, a report of 960 for part 1 makes the score position
    // 960.
    if (part == 0 || m_partPositions[0] < 0)
        m_scorePosition = scoreTick;
}

// Recording and scrubbing run straight through the score, so both switch repeats off. Since the
// answer depends on these flags, positions mapped before a flag changes must be mapped again.
bool CMidiPlayController::Unrolled(int part) const {
    if (!m_model || m_recording || m_scrub)
        return false;
    const CMidiPart* midiPart = m_model->GetPart(part);
    return midiPart && midiPart->GetScorePart();
}

std::int32_t CMidiPlayController::PlayToScoreTime(int part, std::int32_t playTick) const {
    if (!Unrolled(part))
        return playTick;
    const auto order = CMidiPlayOrder::FromPart(*m_model->GetPart(part));
    if (!order)
        return playTick;
    const int entry = order->EntryAtTime(playTick);
    const CMidiSystem* system = order->GetSystem(entry);
    if (!system)
        return 0;
    // The offset within the entry is kept: if the entry begins at play time 5760 and its system at
    // 1920, play tick 6000 gives score tick 2160.
    return static_cast<std::int32_t>(playTick + system->GetStartTick() - order->TimeOfEntry(entry));
}

// Not a full inverse of PlayToScoreTime: a system played several times has several play times, but
// one score tick yields just one of them. Negative ticks give 0.
std::int32_t CMidiPlayController::ScoreToPlayTime(int part, std::int32_t scoreTick) const {
    if (scoreTick < 0)
        return 0;
    if (!Unrolled(part))
        return scoreTick;
    const CMidiPart* midiPart = m_model->GetPart(part);
    const auto order = CMidiPlayOrder::FromPart(*midiPart);
    if (!order)
        return scoreTick;
    const CMidiSystem* system = midiPart->FindSystemAt(scoreTick, false);
    if (!system)
        return 0;
    int entry = order->FindEntryNear(system, true);
    if (entry < 0)
        entry = order->FindEntryNear(system, false);
    if (entry < 0)
        return 0;
    return static_cast<std::int32_t>(order->TimeOfEntry(entry) + (scoreTick - system->GetStartTick()));
}

std::int32_t CMidiPlayController::PartEndTime(int part) const {
    const CMidiPart* midiPart = m_model ? m_model->GetPart(part) : nullptr;
    if (!midiPart)
        return 0;
    if (Unrolled(part)) {
        // The index one past the last entry gives the time at which the whole unrolled order is
        // over.
        if (const auto order = CMidiPlayOrder::FromPart(*midiPart))
            return static_cast<std::int32_t>(order->TimeOfEntry(order->GetCount()));
    }
    return midiPart->GetEndTime();
}

// Sets one play time for the whole model and maps it for each part through that part's own order.
// Without withEnds the stored part ends stay as they were.
void CMidiPlayController::SetPosition(std::int32_t playTick, bool withEnds) {
    const int parts = m_model ? m_model->GetPartCount() : 0;
    if (withEnds) {
        m_partEnds.assign(static_cast<std::size_t>(parts), 0);
        // One tick is added to the end: a part ending at 3840 is stored as 3841, and
        // UpdatePosition marks it finished from tick 3842 on.
        for (int p = 0; p < parts; ++p)
            m_partEnds[static_cast<std::size_t>(p)] = PartEndTime(p) + 1;
    }
    m_partPositions.assign(static_cast<std::size_t>(parts), -1);
    for (int p = 0; p < parts; ++p)
        m_partPositions[static_cast<std::size_t>(p)] = PlayToScoreTime(p, playTick);
    m_scorePosition = parts > 0 ? m_partPositions[0] : playTick;
    m_currentTick = playTick;
}

void CMidiPlayController::SetStartPosition(std::int32_t scoreTick, bool withEnds) {
    SetPosition(ScoreToPlayTime(0, scoreTick), withEnds);
}

// Finds the earliest start of a system that holds a selected measure, over the tracks with a
// staff, or -1 if there is none.
std::int32_t CMidiPlayController::SelectionStart() const {
    if (!m_model || !m_model->GetScore())
        return -1;
    std::int32_t start = -1;
    for (int p = 0; p < m_model->GetPartCount(); ++p) {
        const CMidiPart* part = m_model->GetPart(p);
        if (!part->GetScorePart())
            continue;
        for (int t = 0; t < part->GetTrackCount(false); ++t) {
            const CMidiTrack* track = part->GetTrack(t);
            if (!track || !track->GetStaff())
                continue;
            for (int m = 0; m < track->GetMeasureCount(); ++m) {
                const CMidiMeasure* measure = track->GetMeasure(m);
                const CMeasure* scoreMeasure = measure ? measure->GetMeasure() : nullptr;
                if (!scoreMeasure || !scoreMeasure->IsMeasureSelected() || !measure->GetSystem())
                    continue;
                const std::int32_t tick = measure->GetSystem()->GetStartTick();
                if (start < 0 || tick < start)
                    start = tick;
                // One hit per track is enough, as later measures of the same track are taken to
                // start no earlier.
                break;
            }
        }
    }
    return start;
}

void CMidiPlayController::Reset() {
    if (m_model) {
        const std::int32_t start = m_model->GetPlayRangeStartTime();
        // -1 stands for no limit in both range fields, so a start at or before 0 is stored as -1.
        m_rangeStart = start <= 0 ? -1 : start;
        if (m_model->IsWholePiece()) {
            m_rangeEnd = -1;
            m_mappedEnd = -1;
        } else {
            m_rangeEnd = m_model->GetPlayRangeEndTime();
            m_mappedEnd = ScoreToPlayTime(0, m_rangeEnd);
        }
        const std::int32_t selection = SelectionStart();
        // A selection can only move the start later: start 960 with a selection at 1920 begins at
        // 1920, while a selection at 480 changes nothing. Without a selection the value is -1 and
        // never wins.
        if (m_rangeStart < selection)
            m_rangeStart = selection;
    }
    SetStartPosition(m_rangeStart, true);
    m_feeder->Reset();
    m_currentSystem = nullptr;
    if (m_model) {
        for (int p = 0; p < m_model->GetPartCount() && !m_currentSystem; ++p)
            m_currentSystem = m_model->GetPart(p)->GetFirstSystem();
    }
    m_extraRepeats = 0;
    m_atRest = true;
    if (IPlayViews* views = m_playback.Views())
        views->OnPlayHint(PlayHintCodes::kPlayState);
}

void CMidiPlayController::Activate() {
    if (!m_model)
        return;
    CTimerLibrary& library = m_playback.Library();
    library.MidiMessage(TimerCommands::kModelAttached << 24, 0);
    CMidiDeviceManager* devices = m_playback.DeviceManager();
    // With no device manager, the output mask falls back to 1.
    library.MidiMessage(MakeDivisionCommand(static_cast<std::uint32_t>(m_model->GetDivision())),
                        static_cast<std::int32_t>(devices ? devices->OutputMask() : 1u));
    // A tempo set by SetTempo survives activation; otherwise the tempo is read again for the
    // current score position. TempoFromModel sends it only while playing, so SendTempo below
    // covers the stopped case.
    if (!m_tempoOverride)
        TempoFromModel();
    SendTempo();
    library.MidiMessage(MakeKeyPairCommand(TimerCommands::kTransposition, -1, m_model->GetTransposition()), 0);
    if (devices)
        devices->AssignAll(*m_model);
}

void CMidiPlayController::ResetOutputState() {
    if (!m_model)
        return;
    // This drops any tempo override, so Activate below also works from the model's tempo.
    TempoFromModel();
    // The instruments must hold the state of the current tick before SendSetup passes it to the
    // devices.
    if (CInstrumentList* list = m_model->GetInstrumentList())
        list->ResetFromTracks(std::max(m_currentTick, 0));
    Activate();
    if (CMidiDeviceManager* devices = m_playback.DeviceManager()) {
        if (const CInstrumentList* list = m_model->GetInstrumentList()) {
            for (const auto& instrument : list->Instruments()) {
                if (devices->IsInUse(instrument.get()))
                    devices->SendSetup(*instrument);
            }
        }
        devices->SendAllVolumes();
    }
}

void CMidiPlayController::SendTempo() {
    const std::uint32_t word = MakePortMessage(CMidiTempo::kTempoCommand, static_cast<std::uint32_t>(m_tempo));
    // An overriding tempo goes out with time -1 instead of the current tick.
    m_playback.Library().MidiMessage(word, m_tempoOverride ? -1 : std::max(m_currentTick, 0));
    if (IPlayViews* views = m_playback.Views())
        views->OnPlayHint(PlayHintCodes::kTempo);
}

void CMidiPlayController::Prepare() {
    Activate();
    if (m_model) {
        if (CInstrumentList* list = m_model->GetInstrumentList()) {
            list->ResetFromTracks(std::max(m_currentTick, 0));
            list->SendSetupOfUsed();
        }
    }
    m_atRest = false;
    m_loop = m_model && m_model->IsLoop();
    // m_origin is added to the library's ticks in OnPeriod and OnTakenEvent, so outside a
    // recording both clocks start level.
    if (!m_recording)
        m_origin = 0;
    // Positions and ends are mapped again because recording or scrubbing may have been switched
    // since the last Reset, which changes what Unrolled answers. The feeder restarts after this.
    SetPosition(m_currentTick, true);
    m_feeder->Restart();
    if (IPlayViews* views = m_playback.Views()) {
        views->OnPlayHint(PlayHintCodes::kRelayout);
        views->OnPlayHint(PlayHintCodes::kPlayState);
    }
}

void CMidiPlayController::SendTimeHint(int playing) {
    IPlayViews* views = m_playback.Views();
    if (!views)
        return;
    CPlayTimeHint hint;
    hint.model = m_model;
    hint.partPositions = m_partPositions;
    hint.currentTick = m_currentTick;
    hint.playing = playing;
    // The MIDI views follow a scrubbed or shuttled position closely.
    hint.scrub = m_scrub || m_waitForSync;
    hint.forward = m_feeder->IsForward();
    views->OnPlayTime(hint);
}

void CMidiPlayController::OnStopped() {
    m_feeder->Reset();
    if (m_recording && m_recorder) {
        // Input still waiting is taken over before Finish closes the recording, and m_recording is
        // cleared only afterwards.
        m_recorder->Drain();
        m_recorder->Finish();
    }
    m_recording = false;
    if (m_model) {
        if (CMidiDeviceManager* devices = m_playback.DeviceManager())
            devices->ReleaseAll(*m_model);
    }
    SendTimeHint(0);
    if (IPlayViews* views = m_playback.Views())
        views->OnPlayHint(PlayHintCodes::kPlayState);
}

void CMidiPlayController::OnPeriod(std::int64_t tick) {
    if (m_model && IsPlaying()) {
        const auto t = static_cast<std::int32_t>(tick + m_origin);
        // Play and score time advance equally within a system, so each part moves by the same
        // step: from tick 960 to 1000, a part at 2880 goes to 2920. When scrubbing, the tick is
        // the position itself. Finished parts, at -2, stay put.
        for (std::int32_t& position : m_partPositions) {
            if (position >= -1)
                position = m_scrub ? t : position + (t - m_currentTick);
        }
        m_scorePosition = m_scrub ? t : m_scorePosition + (t - m_currentTick);
        // Must come after the steps above, which need the old tick to work out the distance.
        m_currentTick = t;
        UpdatePosition(m_scorePosition);
    }
    // This call is made whether or not playback runs, and also after UpdatePosition has stopped
    // it.
    m_playback.Library().SetPending_WM_PERIOD(m_feeder->Buffer());
}

void CMidiPlayController::UpdatePosition(std::int32_t scoreTick) {
    m_scorePosition = scoreTick;
    if (m_model && m_model->GetPartCount() > 0) {
        const CMidiPart* part = m_model->GetPart(0);
        if (CMidiSystem* system = part->FindSystemAt(scoreTick, false)) {
            // Counts the passes beyond the end of the last system. With its start at 7680 and
            // length 1920, tick 12000 lies 2400 past the first pass, and 2400 / 1920 + 1 gives 2.
            // The length test guards the division.
            if (system == part->GetLastSystem() && system->GetLength() > 0 && scoreTick > system->GetEndTime())
                m_extraRepeats = (scoreTick - system->GetStartTick() - system->GetLength()) / system->GetLength() + 1;
            m_currentSystem = system;
        }
    }
    if (!m_scrub && !m_recording) {
        for (std::size_t p = 0; p < m_partEnds.size() && p < m_partPositions.size(); ++p) {
            // -2 marks a part as finished, and OnPeriod no longer moves it. The test uses play
            // time, as the ends do.
            if (m_partEnds[p] >= 0 && m_partEnds[p] < m_currentTick)
                m_partPositions[p] = -2;
        }
    }
    SendTimeHint(1);
    // The range end is in score time, and -1 means none. Reset follows Stop, so the position
    // returns to the start of the range.
    if (m_rangeEnd >= 0 && m_rangeEnd < scoreTick) {
        m_atRest = true;
        m_playback.Stop();
        Reset();
    }
}

void CMidiPlayController::OnTakenEvent(std::int64_t tick, std::uint64_t reference) {
    // A report goes to the feeder only with a reference, a valid tick and playback running here.
    // Anything else falls through to the library call below.
    if (IsPlaying() && reference != 0 && tick >= 0) {
        m_currentTick = static_cast<std::int32_t>(tick + m_origin);
        m_feeder->OnTaken(reference);
        return;
    }
    m_playback.Library().SetPending_WM_TAKENEVENT(m_feeder->Buffer());
}

// When the feeder has nothing more, normal play stops and returns to the range start. A recording
// carries on without events, and scrub mode stays running to wait for the next Scrub.
void CMidiPlayController::OnPlayEnd() {
    const bool more = m_feeder->Refill();
    if (!more && !m_recording) {
        if (!m_scrub) {
            m_atRest = true;
            m_playback.Stop();
            Reset();
        }
        return;
    }
    // New scrub records were put, so the clock is sent to the position the feeder is heading for.
    if (m_scrub && more)
        m_playback.GoToTime(m_feeder->ScrubPosition());
}

void CMidiPlayController::OnInputEvent() {
    if (m_recorder && m_recording)
        m_recorder->Drain();
}

void CMidiPlayController::SetRecorder(std::unique_ptr<CMidiRecorder> recorder) {
    m_recorder = std::move(recorder);
}

void CMidiPlayController::BeginRecording() {
    // Must be set before Prepare runs, so that Prepare maps the positions without repeats and
    // leaves m_origin alone.
    m_recording = true;
    m_origin = 0;
}

// Moves to a play time. Running playback is stopped and started again around the move, so that
// records queued for the old place are dropped.
void CMidiPlayController::Locate(std::int32_t playTick) {
    const bool wasPlaying = IsPlaying();
    const std::int64_t tempo = m_tempo;
    const bool overridden = m_tempoOverride;
    if (wasPlaying) {
        m_playback.Stop();
        Reset();
    }
    // Comes after Reset, which would otherwise put the position back at the range start.
    SetPosition(std::max(playTick, 0), false);
    UpdatePosition(m_scorePosition);
    if (wasPlaying) {
        // Restored before Play, since Activate keeps the tempo only when the override flag is set.
        m_tempo = tempo;
        m_tempoOverride = overridden;
        m_playback.Play();
    }
}

void CMidiPlayController::SetPlayPosition(std::int32_t scoreTick) {
    Locate(ScoreToPlayTime(0, std::max(scoreTick, m_rangeStart)));
}

void CMidiPlayController::StepSystems(int count) {
    if (!m_model || m_model->GetPartCount() == 0 || count == 0)
        return;
    const CMidiPart* part = m_model->GetPart(0);
    if (const auto order = Unrolled(0) ? CMidiPlayOrder::FromPart(*part) : nullptr) {
        const int from = order->EntryAtTime(m_currentTick);
        // Stepping stops at the ends of the order: with 10 entries, going 5 on from entry 8 gives
        // entry 9.
        const int to = std::clamp(from + count, 0, order->GetCount() - 1);
        if (to == from)
            return;
        Locate(static_cast<std::int32_t>(order->TimeOfEntry(to)));
        return;
    }
    const CMidiSystem* system = m_currentSystem ? m_currentSystem : part->GetFirstSystem();
    if (!system)
        return;
    int index = part->IndexOfSystem(system) + count;
    int extra = m_extraRepeats;
    const int last = part->GetSystemCount() - 1;
    if (index > last) {
        // Steps beyond the last system become further passes of it: with 10 systems, 2 steps on
        // from index 9 give index 9 and 2 extra passes.
        extra += index - last;
        index = last;
    } else if (index < 0) {
        index = 0;
    }
    const CMidiSystem* target = part->GetSystem(index);
    if (target == system && extra == m_extraRepeats)
        return;
    // No play order applies on this path, so a score tick serves as play time. A last system at
    // 7680 with length 1920 and 2 extra passes gives 11520.
    Locate(target->GetStartTick() + extra * target->GetLength());
}

void CMidiPlayController::Scrub(std::int32_t scoreTick) {
    if (!IsPlaying() || !m_scrub)
        return;
    scoreTick = std::max(scoreTick, 0);
    m_feeder->ScrubTo(scoreTick);
    m_playback.GoToTime(scoreTick);
}

// Tempo is held in microseconds per quarter, so 120 beats per minute is 500000. The override keeps
// TempoPlayed and Activate from replacing it until TempoFromModel clears it.
void CMidiPlayController::SetTempo(int beatsPerMinute) {
    m_tempo = TempoBpmToMicroseconds(beatsPerMinute);
    m_tempoOverride = true;
    if (IsPlaying())
        SendTempo();
}

void CMidiPlayController::TempoFromModel() {
    // Later sources win: the built-in default, then the model's default tempo, then the conductor
    // track.
    m_tempo = kDefaultTempo;
    if (m_model) {
        if (const CMidiTempo* tempo = m_model->GetDefaultTempo())
            m_tempo = tempo->GetTempo();
        // The last tempo event of the conductor track at or before the score position.
        if (const CMidiTrack* conductor = m_model->GetConductorTrack()) {
            for (int m = 0; m < conductor->GetMeasureCount(); ++m) {
                for (const CMidiTrackEvent* event : conductor->GetMeasure(m)->GetEvents()) {
                    const auto* tempo = dynamic_cast<const CMidiTempo*>(event);
                    if (tempo && event->GetTime() <= std::max(m_scorePosition, 0))
                        m_tempo = tempo->GetTempo();
                }
            }
        }
    }
    // Cleared before SendTempo, which then sends the current tick as the time instead of -1.
    m_tempoOverride = false;
    if (IsPlaying())
        SendTempo();
}

// Takes over the tempo of a played event for display and later use. It is not sent to the library
// from here.
void CMidiPlayController::TempoPlayed(std::int64_t microsPerQuarter) {
    if (m_tempoOverride)
        return;
    m_tempo = microsPerQuarter;
    if (IPlayViews* views = m_playback.Views())
        views->OnPlayHint(PlayHintCodes::kTempo);
}

std::int32_t CMidiPlayController::MoveToRangeStart() {
    SetStartPosition(m_rangeStart, false);
    return m_currentTick;
}

void CMidiPlayController::OnTrackInserted(CMidiTrack& track) {
    if (m_model)
        m_feeder->OnTrackInserted(track);
}

void CMidiPlayController::OnTrackRemoved(CMidiTrack& track) {
    // The recorder is told even when there is no model.
    if (m_recorder)
        m_recorder->OnTrackRemoved(track);
    if (m_model)
        m_feeder->OnTrackRemoved(track);
}

void CMidiPlayController::OnEventRemoved(CMidiTrackEvent* event) {
    if (m_model)
        m_feeder->OnEventRemoved(event);
}

// The model is still used to unhook the list and inform the feeder, so m_model becomes null last.
// From then on the null checks turn the model-related calls into no-ops.
void CMidiPlayController::OnModelDestroyed() {
    m_recorder.reset();
    DetachInstrumentList();
    if (m_model && m_model->GetPlayControl() == this)
        m_model->SetPlayControl(nullptr);
    if (m_model)
        m_feeder->OnMidiRemoved(*m_model);
    m_model = nullptr;
}

}  // namespace corv
