#pragma once
// The playback state of one MIDI model: the play range, the position in performed ticks (repeats unrolled) and
// in score ticks per part, the tempo in force and the user's override, the loop and scrub flags, and the event
// feeder. The playback window attaches one controller at a time and passes it the timer library's messages;
// a detached controller keeps its position, so each document resumes where it stopped.
//
// Play ticks count along the performed order (the repeat structure of part 0's score); score ticks along the
// written score. Parts without a score, and scrubbing, use one scale for both.

#include <cstdint>
#include <memory>
#include <vector>

#include "midi/IMidiPlayControl.h"

namespace corv {

class CMidi;
class CInstrumentDevices;
class CMidiEventFeeder;
class CMidiPlayback;
class CMidiRecorder;
class CMidiSystem;
class CMidiTrack;
class CMidiTrackEvent;

class CMidiPlayController : public IMidiPlayControl {
public:
    static constexpr std::int64_t kDefaultTempo = 500000;

    CMidiPlayController(CMidi* model, CMidiPlayback& playback);
    ~CMidiPlayController() override;
    CMidiPlayController(const CMidiPlayController&) = delete;
    CMidiPlayController& operator=(const CMidiPlayController&) = delete;

    CMidi* Model() const { return m_model; }
    CMidiPlayback& Playback() const { return m_playback; }
    CMidiEventFeeder& Feeder() const { return *m_feeder; }

    bool IsPlaying() const override;
    bool IsRecording() const override;
    bool IsScrub() const { return m_scrub; }
    bool IsLoop() const { return m_loop; }
    bool IsAtRest() const override { return m_atRest; }
    void StopOwnPlayback() override;
    void SetScrubMode(bool scrub) { m_scrub = scrub; }
    // The shuttle drives the position: the play-time hints say so, and the document's Play takes the position
    // reached as its start when it ends the wait.
    bool IsWaitingForSync() const override { return m_waitForSync; }
    void SetWaitForSync(bool wait) override { m_waitForSync = wait; }
    std::int32_t Origin() const { return m_origin; }
    std::int32_t CurrentTick() const { return m_currentTick; }
    std::int32_t RangeStart() const { return m_rangeStart; }
    std::int32_t RangeEnd() const { return m_rangeEnd; }
    std::int32_t MappedEnd() const { return m_mappedEnd; }
    std::int32_t ScorePosition() const override { return m_scorePosition; }
    const std::vector<std::int32_t>& PartPositions() const { return m_partPositions; }
    void SetPartPosition(int part, std::int32_t scoreTick);
    CMidiSystem* CurrentSystem() const { return m_currentSystem; }
    std::int64_t Tempo() const { return m_tempo; }
    bool IsTempoOverridden() const { return m_tempoOverride; }

    void Reset() override;
    void Prepare();
    void OnStopped();
    void Activate();
    // Puts the outputs back as the model has them at the score position: the tempo from the model (no override),
    // every instrument's pan, volume and program from its track, then the engine's set-up (division, tempo,
    // general transposition), each used instrument's set-up (controllers reset first) and the port volumes.
    void ResetOutputState();
    // The same, after the instrument settings changed.
    void ResendSetup() { ResetOutputState(); }
    void SetPosition(std::int32_t playTick, bool withEnds);
    void SetStartPosition(std::int32_t scoreTick, bool withEnds);
    void Locate(std::int32_t playTick);
    void SetPlayPosition(std::int32_t scoreTick);
    void StepSystems(int count);
    void Scrub(std::int32_t scoreTick);
    // The user's tempo in beats per minute, held against the model's tempo events; a running playback takes it
    // at once.
    void SetTempo(int beatsPerMinute);
    void SetTempoOverride(int beatsPerMinute) { SetTempo(beatsPerMinute); }
    void TempoFromModel();
    // A played tempo event: taken unless the user holds the tempo.
    void TempoPlayed(std::int64_t microsPerQuarter);
    // The loop's jump: the position goes back to the range start; answers it in play ticks.
    std::int32_t MoveToRangeStart();

    void OnPeriod(std::int64_t tick);
    void OnTakenEvent(std::int64_t tick, std::uint64_t reference);
    void OnPlayEnd();
    // Drains the recorder's buffer while recording.
    void OnInputEvent();
    // The recorder of this model (the document makes it when the model is to record); owned.
    void SetRecorder(std::unique_ptr<CMidiRecorder> recorder);
    CMidiRecorder* Recorder() const { return m_recorder.get(); }
    // A recording begins: the position's ticks stay as they are (the engine runs on the play ticks, a count-in
    // before the position), and playback keeps the recording's state until it stops.
    void BeginRecording();
    void OnTrackInserted(CMidiTrack& track);
    void OnTrackRemoved(CMidiTrack& track);
    void OnEventRemoved(CMidiTrackEvent* event);
    // Called by the playback window when the model goes; afterwards the controller plays nothing.
    void OnModelDestroyed();

    std::int32_t PlayToScoreTime(int part, std::int32_t playTick) const;
    std::int32_t ScoreToPlayTime(int part, std::int32_t scoreTick) const;
    std::int32_t PartEndTime(int part) const;

private:
    // Takes this controller's devices off the model's instrument list.
    void DetachInstrumentList();
    void UpdatePosition(std::int32_t scoreTick);
    void SendTempo();
    void SendTimeHint(int playing);
    // The start of the first selected measure in score ticks; -1 without a selection.
    std::int32_t SelectionStart() const;
    bool Unrolled(int part) const;

    CMidi* m_model;
    CMidiPlayback& m_playback;
    std::unique_ptr<CMidiEventFeeder> m_feeder;
    std::unique_ptr<CInstrumentDevices> m_instrumentDevices;  // set on the model's instrument list
    std::int32_t m_rangeStart = -1;
    std::int32_t m_rangeEnd = -1;
    std::int32_t m_mappedEnd = -1;
    std::int32_t m_scorePosition = -1;
    std::vector<std::int32_t> m_partPositions;
    std::vector<std::int32_t> m_partEnds;
    std::int32_t m_currentTick = -1;
    std::int32_t m_origin = 0;
    bool m_atRest = true;
    bool m_loop = false;
    bool m_scrub = false;
    bool m_waitForSync = false;
    bool m_recording = false;
    std::int64_t m_tempo = kDefaultTempo;
    bool m_tempoOverride = false;
    CMidiSystem* m_currentSystem = nullptr;
    int m_extraRepeats = 0;
    std::unique_ptr<CMidiRecorder> m_recorder;
};

}  // namespace corv
