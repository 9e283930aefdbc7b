#pragma once
// Turns MIDI input into events of the MIDI model while the timer library records. The library puts every input
// message, with its tick, into the recorder's record buffer and posts its input message; Drain empties the
// buffer, pairs note-ons with note-offs and inserts notes, controllers, program changes, pressures and pitch
// bends into the target tracks through one edit transaction, so that a whole recording is one undoable edit.
//
// Three kinds: MIDI recording ("Record midi"), drum-kit recording from the computer keyboard ("Record virtual
// drum kit") and step recording, where every step is its own edit ("Record step") on a history of its own, so
// that take-back undoes steps without touching the document's history.
//
// Only the user-interface thread uses a recorder.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace corv {

class CMidi;
class CMidiControlEvent;
class CMidiInstrument;
class CMidiMeasure;
class CMidiPart;
class CMidiPlayController;
class CMidiTrack;
class COperationHistory;
class COperationRecorder;
class CTimerLibrary;
class IEditDocument;

class CMidiRecorder {
public:
    static constexpr int kKindMidi = 0;
    static constexpr int kKindDrumKit = 1;
    static constexpr int kKindStep = 2;
    static constexpr std::int32_t kUndoRecordMidi = 44167;
    static constexpr std::int32_t kUndoRecordDrumKit = 44168;
    static constexpr std::int32_t kUndoRecordStep = 44169;
    static constexpr std::uint32_t kBufferRecords = 4096;
    static constexpr int kNoSplit = 0x80;
    static constexpr std::uint32_t kNoPort = 255;

    // Step-time keypad commands.
    static constexpr int kStepFirst = 310;
    static constexpr int kStepTakeBack = 323;
    static constexpr int kStepPreviousBeat = 324;
    static constexpr int kStepNextBeat = 325;
    static constexpr int kStepPreviousMeasure = 326;
    static constexpr int kStepNextMeasure = 327;

    // Where the recorder reaches out of the model: the document whose recorder takes the edits, the switch of
    // the computer keyboard's drum kit, the step-time keypad window, the count-in measures setting, the first
    // enabled output port with its first drum channel, views to update, and the playback to stop.
    struct TEnvironment {
        IEditDocument* document = nullptr;
        // The document's own recorder (with its history); a recording of a plain MIDI model goes through it.
        COperationRecorder* documentRecorder = nullptr;
        // True when the model is the twin of a score: the recording then has a recorder of its own.
        bool scoreLinked = false;
        std::function<void(bool on)> switchDrumKit;
        std::function<void(bool open)> showKeypad;
        // Count-in measures for the kind (0 for step recording and synchro start).
        std::function<int(int kind)> countInMeasures;
        // The first enabled output port and its first drum channel (-1 when it has none); port -1: none enabled.
        std::function<int()> firstOutputPort;
        std::function<int(int port)> firstDrumChannel;
        std::function<void()> updateViews;
        std::function<void()> stopPlayback;
        // The document's step after a recording (re-sync into the score, refresh).
        std::function<void()> afterRecording;
    };

    CMidiRecorder(CMidiPlayController& controller, CTimerLibrary& library, TEnvironment environment);
    ~CMidiRecorder();
    CMidiRecorder(const CMidiRecorder&) = delete;
    CMidiRecorder& operator=(const CMidiRecorder&) = delete;

    std::uint32_t RecordBuffer() const { return m_buffer; }
    int Kind() const { return m_kind; }
    bool IsActive() const { return m_active; }
    int StepsDone() const { return m_stepsDone; }
    bool IsStepOpen() const { return m_transactionOpen; }
    std::int32_t StepLength() const;
    const std::vector<CMidiTrack*>& Targets() const { return m_targets; }
    const std::vector<int>& TargetVoices() const { return m_targetVoices; }
    // The measures the current or last recording wrote into, each once, in the order first written.
    const std::vector<CMidiMeasure*>& WrittenMeasures() const { return m_writtenMeasures; }

    void SetSingleTarget(CMidiTrack& track);
    void SetTargets(const std::vector<CMidiTrack*>& tracks, const std::vector<int>& splitKeys);
    void SetTargetVoice(CMidiTrack& track, int voice);
    void ResetBuffer();
    // Minus the count-in in ticks (measures times the length of the first target part's first system).
    std::int32_t CountInTicks(int kind) const;
    std::uint32_t GetRecordPort() const;
    std::uint32_t GetRecordChannel() const;

    bool Start(int kind);
    // Takes every waiting record out of the buffer; answers how many were taken.
    int Drain();
    void Finish();
    void StepCommand(int command);
    void OnTrackRemoved(CMidiTrack& track);

    // The first of voices 0..3 of the track's staff whose instrument plays no note; the first channel other
    // than 10 that no instrument of the model uses for a plain track.
    static int FirstFreeVoice(const CMidiTrack& track);
    static int FirstFreeChannel(const CMidi& model);

private:
    struct THeldNote {
        std::int32_t start;
        int velocity;
    };
    static constexpr int kChannels = 16;
    static constexpr int kKeys = 128;

    void Insert(std::int32_t tick, std::uint32_t word);
    CMidiTrack* TargetFor(int key, int& voice) const;
    CMidiInstrument* InstrumentFor(CMidiTrack& track, int voice, int channel, std::uint32_t port);
    CMidiInstrument* CreateInstrument(int channel, std::uint32_t port);
    CMidiMeasure* MeasureAt(CMidiTrack& track, std::int32_t time);
    void NoteWritten(CMidiMeasure* measure);
    void InsertControl(CMidiMeasure& measure, std::int32_t offset, int controller, int value,
                       CMidiInstrument& instrument, int channel);
    void EndNote(CMidiTrack& track, int voice, int channel, int key, std::int32_t time, CMidiInstrument& instrument);
    bool InsertNote(CMidiTrack& track, std::int32_t start, std::int32_t duration, int key, int velocity,
                    CMidiInstrument& instrument, int voice);
    void BeginStep();
    void EndStep();
    void MoveStepPosition(std::int32_t tick);
    void ClearState();
    bool AnyKeyHeld() const;
    CMidi* Model() const;

    CMidiPlayController& m_controller;
    CTimerLibrary& m_library;
    TEnvironment m_env;
    std::uint32_t m_buffer = 0;
    int m_kind = kKindMidi;
    bool m_active = false;
    int m_stepNumerator = 1;
    int m_stepDenominator = 1;
    bool m_firstOfStep = true;
    bool m_transactionOpen = false;
    int m_stepsDone = 0;
    std::vector<CMidiTrack*> m_targets;
    std::vector<int> m_splitKeys;
    std::vector<int> m_targetVoices;
    std::vector<CMidiMeasure*> m_writtenMeasures;
    // Per channel, one instrument per input port byte (0..255); sized to the whole byte so that no port number
    // the library writes can reach past its end.
    std::array<std::array<CMidiInstrument*, 256>, kChannels> m_instrumentCache{};
    std::vector<std::vector<THeldNote>> m_heldNotes = std::vector<std::vector<THeldNote>>(kChannels * kKeys);
    std::vector<CMidiControlEvent*> m_lastControllers = std::vector<CMidiControlEvent*>(kChannels * kKeys, nullptr);
    COperationRecorder* m_editRecorder = nullptr;
    std::unique_ptr<COperationRecorder> m_ownRecorder;
    std::unique_ptr<COperationHistory> m_stepHistory;
    bool m_midiTransactionOpen = false;
};

}  // namespace corv
