/*
 * Turns the library's raw input words into undoable edits on the MIDI model. Start chooses the
 * edit recorder and resets the state of the last recording, Drain passes the waiting records to
 * Insert, and Finish closes the edit and drops what was borrowed. Insert finds the target track
 * and instrument for a message; note-ons wait in m_heldNotes until EndNote gives them a length,
 * while other messages are written at once. MIDI and drum-kit recording keep one transaction open
 * from Start to Finish, whereas step recording opens one when something is first written and moves
 * the play position itself. The target lists are parallel vectors and must keep equal lengths.
 */
#include "playback/CMidiRecorder.h"

#include <algorithm>
#include <utility>

#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidi.h"
#include "midi/CMidiChannelPressure.h"
#include "midi/CMidiControlEvent.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiPitchBend.h"
#include "midi/CMidiProgramChange.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTrack.h"
#include "midi/COpMidiEventTimeChg.h"
#include "midi/COpMidiInstrumentBase.h"
#include "model/CStaff.h"
#include "playback/CMidiPlayController.h"
#include "playback/CTimerLibrary.h"

namespace corv {

namespace {
// Channels count from 0 here, so 9 is MIDI channel 10, the General MIDI percussion channel.
constexpr int kDrumChannel = 9;
// The MIDI real-time Stop message, which Drain compares with the whole low byte because it has no
// channel nibble.
constexpr std::uint32_t kStatusStop = 0xFC;

// Step lengths of the keypad's commands 310..322 as numerator and denominator of a quarter.
constexpr std::pair<int, int> kStepLengths[] = {
    {2, 3}, {2, 6}, {2, 12},          // triplet quarter, eighth, sixteenth
    {3, 1}, {3, 2}, {3, 4},           // dotted half, quarter, eighth
    {4, 1}, {2, 1}, {1, 1},           // whole, half, quarter
    {1, 2}, {1, 4}, {1, 8},  {1, 16}  // eighth .. sixty-fourth
};

// Controllers 32..63 are the fine parts of 0..31 and share their slot.
int ControllerSlot(int controller) {
    // Controller 33 gives slot 1, the slot of controller 1, so a fine message finds its coarse
    // partner; 64 and above keep their own slot.
    return controller >= 32 && controller < 64 ? controller - 32 : controller;
}
}  // namespace

CMidiRecorder::CMidiRecorder(CMidiPlayController& controller, CTimerLibrary& library, TEnvironment environment)
    : m_controller(controller), m_library(library), m_env(std::move(environment)) {
    m_buffer = m_library.AllocCircularBuffer(kBufferRecords);
}

CMidiRecorder::~CMidiRecorder() {
    // The keypad is closed here only if step recording is still running, because Finish has closed
    // it otherwise.
    if (m_env.showKeypad && m_kind == kKindStep && m_active)
        m_env.showKeypad(false);
    // A handle of 0 means that no buffer was allocated.
    if (m_buffer)
        m_library.FreeCircularBuffer(m_buffer);
}

CMidi* CMidiRecorder::Model() const {
    return m_controller.Model();
}

std::int32_t CMidiRecorder::StepLength() const {
    const CMidi* model = Model();
    const std::int32_t division = model ? model->GetDivision() : 480;
    // The product is formed before the division to keep precision: with 480 ticks per quarter, {2,
    // 12} gives 960 / 12 = 80 ticks and {3, 4} gives 360.
    return m_stepNumerator * division / std::max(1, m_stepDenominator);
}

// A voice without an instrument counts as free as well. When every voice is in use, or the track
// has no staff, the answer is voice 0, so callers cannot tell "free" from "none free".
int CMidiRecorder::FirstFreeVoice(const CMidiTrack& track) {
    CStaff* staff = track.GetStaff();
    if (!staff)
        return 0;
    for (int voice = 0; voice < CStaff::kVoiceCount; ++voice) {
        CMidiInstrument* instrument = staff->GetVoice(voice);
        if (!instrument || track.GetNoteInstrumentUseCount(instrument) == 0)
            return voice;
    }
    return 0;
}

// Falls back to channel 0 when the other channels are all taken. Without an instrument list
// nothing counts as used, which gives 0 too.
int CMidiRecorder::FirstFreeChannel(const CMidi& model) {
    const CInstrumentList* list = model.GetInstrumentList();
    for (int channel = 0; channel < kChannels; ++channel) {
        if (channel == kDrumChannel)
            continue;
        bool used = false;
        if (list) {
            for (const auto& instrument : list->Instruments())
                used = used || instrument->GetChannel() == channel;
        }
        if (!used)
            return channel;
    }
    return 0;
}

void CMidiRecorder::SetSingleTarget(CMidiTrack& track) {
    // kNoSplit is 128, above the highest key 127, so the one target takes the whole keyboard.
    SetTargets({&track}, {kNoSplit});
}

// Surplus entries of the longer list are dropped, so that one index is valid in all target
// vectors. The split keys are the highest key of each target and need to be in ascending order for
// TargetFor.
void CMidiRecorder::SetTargets(const std::vector<CMidiTrack*>& tracks, const std::vector<int>& splitKeys) {
    const std::size_t count = std::min(tracks.size(), splitKeys.size());
    m_targets.assign(tracks.begin(), tracks.begin() + static_cast<std::ptrdiff_t>(count));
    m_splitKeys.assign(splitKeys.begin(), splitKeys.begin() + static_cast<std::ptrdiff_t>(count));
    m_targetVoices.clear();
    for (CMidiTrack* track : m_targets) {
        const CMidi* model = track->GetMidi();
        // The number stored has two meanings: a voice of the staff for a track with a staff, a
        // MIDI channel for a plain track. InstrumentFor makes the same distinction when it reads
        // it.
        m_targetVoices.push_back(track->GetStaff() || !model ? FirstFreeVoice(*track) : FirstFreeChannel(*model));
    }
}

void CMidiRecorder::SetTargetVoice(CMidiTrack& track, int voice) {
    // The loop goes on after a match, because a track may stand in the list for more than one key
    // range.
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        if (m_targets[i] == &track)
            m_targetVoices[i] = voice;
    }
}

void CMidiRecorder::ResetBuffer() {
    // Tries the allocation again if the constructor got no buffer; otherwise records left from
    // before are discarded.
    if (!m_buffer)
        m_buffer = m_library.AllocCircularBuffer(kBufferRecords);
    else
        m_library.ClearCircularBuffer(m_buffer);
}

// The result is zero or negative: 2 measures of 1920 ticks give -3840. Step recording has no
// count-in, and neither has a recorder without targets or a part without systems.
std::int32_t CMidiRecorder::CountInTicks(int kind) const {
    const int measures = m_env.countInMeasures ? m_env.countInMeasures(kind) : 0;
    if (measures <= 0 || kind == kKindStep || m_targets.empty())
        return 0;
    const CMidiPart* part = m_targets.front()->GetPart();
    const CMidiSystem* system = part && part->GetSystemCount() > 0 ? part->GetSystem(0) : nullptr;
    return system ? -measures * system->GetTicksPerMeasure() : 0;
}

// Only drum-kit recording names a port; the other kinds answer kNoPort.
std::uint32_t CMidiRecorder::GetRecordPort() const {
    if (m_kind != kKindDrumKit || !m_env.firstOutputPort)
        return kNoPort;
    const int port = m_env.firstOutputPort();
    return port < 0 ? kNoPort : static_cast<std::uint32_t>(port);
}

// kNoPort also serves as "no channel" here. A port without a drum channel of its own falls back to
// kDrumChannel.
std::uint32_t CMidiRecorder::GetRecordChannel() const {
    const std::uint32_t port = GetRecordPort();
    if (port == kNoPort)
        return kNoPort;
    const int channel = m_env.firstDrumChannel ? m_env.firstDrumChannel(static_cast<int>(port)) : -1;
    return channel < 0 ? kDrumChannel : static_cast<std::uint32_t>(channel);
}

// Forgets held keys and the raw pointers to events and instruments, none of which the recorder
// owns. Start and Finish both call it, so no pointer is carried from one recording into the next.
void CMidiRecorder::ClearState() {
    for (auto& held : m_heldNotes)
        held.clear();
    std::fill(m_lastControllers.begin(), m_lastControllers.end(), nullptr);
    for (auto& channel : m_instrumentCache)
        channel.fill(nullptr);
}

// Answers false, with nothing changed, if a recording is running or there is no model. On success
// the MIDI and drum-kit kinds already have their transaction open, while a step transaction waits
// for BeginStep.
bool CMidiRecorder::Start(int kind) {
    if (m_active || !Model())
        return false;
    m_library.SetPending_WM_INPUTEVENT(m_buffer);
    m_kind = kind;
    if (kind == kKindDrumKit && m_env.switchDrumKit)
        m_env.switchDrumKit(true);
    if (kind == kKindStep) {
        m_stepNumerator = 1;
        m_stepDenominator = 1;
        m_firstOfStep = true;
        m_transactionOpen = false;
        if (m_env.showKeypad)
            m_env.showKeypad(true);
    }
    m_stepsDone = 0;
    m_writtenMeasures.clear();
    ClearState();
    // A score's twin records through a recorder of its own, without an edit of its own: the score is the
    // master, and the edit users undo is the one that brings the recording into the score when it stops (an
    // edit of the twin alone could not be undone once the score has rebuilt the twin). Step recording keeps
    // its steps on a history of its own so that take-back undoes them one by one.
    m_ownRecorder.reset();
    m_stepHistory.reset();
    if (kind == kKindStep) {
        m_stepHistory = std::make_unique<COperationHistory>();
        m_stepHistory->SetDocument(m_env.document);
    }
    if (m_env.scoreLinked || kind == kKindStep || !m_env.documentRecorder) {
        // Even a recorder of its own takes ids from the document's counter if there is one, so
        // that both number new objects from one sequence.
        std::int32_t* counter = m_env.documentRecorder ? m_env.documentRecorder->GetIdCounter() : nullptr;
        // The history stays null for a score's twin: its edits are made without an undo entry
        // here.
        COperationHistory* history = nullptr;
        if (m_stepHistory)
            history = m_stepHistory.get();
        else if (m_env.documentRecorder && !m_env.scoreLinked)
            history = m_env.documentRecorder->GetHistory();
        m_ownRecorder = std::make_unique<COperationRecorder>(m_env.document, history, counter);
        m_editRecorder = m_ownRecorder.get();
    } else {
        m_editRecorder = m_env.documentRecorder;
    }
    m_midiTransactionOpen = false;
    if (kind != kKindStep) {
        m_editRecorder->Begin(kind == kKindDrumKit ? kUndoRecordDrumKit : kUndoRecordMidi);
        m_midiTransactionOpen = true;
    }
    m_active = true;
    return true;
}

// Empties the buffer even if the recording ends halfway: later records are still taken and
// counted, but not inserted.
int CMidiRecorder::Drain() {
    if (!m_active || !m_buffer)
        return 0;
    int taken = 0;
    TTimerRecord record;
    while (m_library.GetEvent(m_buffer, record)) {
        ++taken;
        // The stop callback may lead to Finish, which is why m_active is tested again for each
        // later record.
        if ((record.word & 0xFFu) == kStatusStop) {
            if (m_env.stopPlayback)
                m_env.stopPlayback();
            continue;
        }
        // The sum is formed in 64 bits so that adding the origin cannot overflow before the range
        // test. Input that falls before tick 0 is dropped.
        const std::int64_t tick = static_cast<std::int64_t>(record.tick) + m_controller.Origin();
        if (tick >= 0 && tick <= INT32_MAX && m_active)
            Insert(static_cast<std::int32_t>(tick), record.word);
    }
    if (m_env.updateViews)
        m_env.updateViews();
    m_library.SetPending_WM_INPUTEVENT(m_buffer);
    return taken;
}

// The first target whose split key reaches the key wins, and the last target takes whatever is
// left. With split keys 59 and 128, key 59 goes to the first target and key 60 to the second.
// Without targets the answer is null and voice is left as it was.
CMidiTrack* CMidiRecorder::TargetFor(int key, int& voice) const {
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        if (m_splitKeys[i] >= key || i + 1 == m_targets.size()) {
            voice = m_targetVoices[i];
            return m_targets[i];
        }
    }
    return nullptr;
}

// Makes room for the time, then marks the measure found as written. The added systems go through
// the edit recorder, so undoing the recording removes them too. Null means that the track has no
// part, a system could not be added or no measure was found.
CMidiMeasure* CMidiRecorder::MeasureAt(CMidiTrack& track, std::int32_t time) {
    // Systems are appended as the recording runs past the part's end.
    CMidiPart* part = track.GetPart();
    if (!part)
        return nullptr;
    while (!MidiPartHolds(*part, time, 0, false)) {
        if (!part->InsertSystemWithUndo(m_editRecorder, part->GetSystemCount()))
            return nullptr;
    }
    CMidiMeasure* measure = track.GetMeasureAt(time, false);
    NoteWritten(measure);
    return measure;
}

void CMidiRecorder::NoteWritten(CMidiMeasure* measure) {
    // Null is accepted, so callers need not test the result of a lookup first.
    if (measure && std::find(m_writtenMeasures.begin(), m_writtenMeasures.end(), measure) == m_writtenMeasures.end())
        m_writtenMeasures.push_back(measure);
}

// The id is drawn first because the operation takes over the values; the list is then searched by
// that id for the new instrument. Null if there is no list or the operation fails.
CMidiInstrument* CMidiRecorder::CreateInstrument(int channel, std::uint32_t port) {
    CMidi* model = Model();
    CInstrumentList* list = model ? model->GetInstrumentList() : nullptr;
    if (!list)
        return nullptr;
    TMidiInstrumentValues values;
    values.channel = channel;
    values.port = port;
    const std::int32_t id = m_editRecorder->NewObjectId();
    if (!m_editRecorder->Do(std::make_unique<COpMidiInstrumentIns>(model, id, values)))
        return nullptr;
    return list->FindById(id);
}

// Finds the instrument a message plays on, or null, in which case Insert drops the message. The
// voice argument is a staff voice or a channel, depending on the kind of track.
CMidiInstrument* CMidiRecorder::InstrumentFor(CMidiTrack& track, int voice, int channel, std::uint32_t port) {
    CMidi* model = Model();
    CInstrumentList* list = model ? model->GetInstrumentList() : nullptr;
    if (!list)
        return nullptr;
    // Drum-kit recording uses the percussion instrument that is already there and does not create
    // one.
    if (m_kind == kKindDrumKit)
        return list->GetExistingPercussionInstrument();
    CMidiInstrument*& cached = m_instrumentCache[static_cast<std::size_t>(channel & 0xF)][port & 0xFFu];
    // An undo or another edit may have removed the instrument since it was cached, so the list is
    // asked before the pointer is used.
    if (cached && list->Contains(cached))
        return cached;
    cached = nullptr;
    if (CStaff* staff = track.GetStaff()) {
        cached = staff->GetVoice(std::clamp(voice, 0, CStaff::kVoiceCount - 1));
    } else {
        // The track's instrument of the target channel on the first enabled port, else a new one.
        const int firstPort = m_env.firstOutputPort ? std::max(0, m_env.firstOutputPort()) : 0;
        for (const auto& [instrument, uses] : track.GetInstrumentUses()) {
            if (uses > 0 && instrument->GetChannel() == voice &&
                instrument->GetPort() == static_cast<std::uint32_t>(firstPort)) {
                cached = instrument;
                break;
            }
        }
        if (!cached) {
            // Opens the step's transaction before the instrument is created, so that take-back
            // removes the instrument together with the note. The transaction then stays open from
            // note-on until EndNote closes it.
            if (m_kind == kKindStep)
                BeginStep();
            cached = CreateInstrument(voice & 0xF, static_cast<std::uint32_t>(firstPort));
        }
    }
    return cached;
}

// The word holds the status and channel in its lowest byte, then data1, data2 and the port. For
// example, 0x00643C90 is a note-on on channel 0, key 60, velocity 100, port 0.
void CMidiRecorder::Insert(std::int32_t tick, std::uint32_t word) {
    const std::uint32_t status = word & 0xF0u;
    // The limit of 127 keeps the table index in range: channel 15 with key 127 gives 15 * 128 +
    // 127 = 2047, the last of 2048 entries.
    const int data1 = std::min(127, static_cast<int>(word >> 8 & 0xFFu));
    const int data2 = static_cast<int>(word >> 16 & 0xFFu);
    const std::uint32_t port = word >> 24 & 0xFFu;
    const int channel = static_cast<int>(word & 0x0Fu);
    const bool noteMessage = status == 0x80 || status == 0x90;
    if (m_kind != kKindMidi && !noteMessage)
        return;
    // The channel nibble is already masked off, so this rejects data bytes and 0xF0 system
    // messages.
    if (status < 0x80 || status > 0xE0)
        return;
    int voice = 0;
    CMidiTrack* track = TargetFor(data1, voice);
    if (!track || !track->GetPart())
        return;
    // In step recording the tick of the input is ignored: a note belongs to the current position,
    // however fast or slowly the keys are played.
    const std::int32_t time = m_kind == kKindStep
                                  ? m_controller.ScorePosition()
                                  : m_controller.PlayToScoreTime(track->GetPart()->GetPartIndex(), tick);
    if (time < 0)
        return;
    CMidiInstrument* instrument = InstrumentFor(*track, voice, channel, port);
    if (!instrument)
        return;
    switch (status) {
        case 0xA0:
        case 0xB0:
        case 0xC0:
        case 0xD0:
        case 0xE0: {
            CMidiMeasure* measure = MeasureAt(*track, time);
            if (!measure || !measure->GetSystem())
                break;
            // Offsets count from the start of the system, not from the start of the part.
            const std::int32_t offset = time - measure->GetSystem()->GetStartTick();
            if (status == 0xB0) {
                InsertControl(*measure, offset, data1, data2 & 0x7F, *instrument, channel);
            } else if (status == 0xC0) {
                // The program is set on the instrument itself; only a track without a staff also
                // gets an event at this place.
                m_editRecorder->Do(std::make_unique<COpMidiInstrumentChg>(*instrument, data1));
                if (!track->GetStaff())
                    CMidiProgramChange::InsertWithUndo(m_editRecorder, *measure, instrument, offset, false, data1);
            } else if (status == 0xA0) {
                CMidiKeyPressure::InsertWithUndo(m_editRecorder, *measure, instrument, offset, data2 & 0x7F, data1);
            } else if (status == 0xD0) {
                CMidiChannelPressure::InsertWithUndo(m_editRecorder, *measure, instrument, offset, data1);
            } else {
                // Joins two 7-bit halves into 14 bits: data2 = 64 and data1 = 0 give 8192, the
                // centre of the wheel.
                CMidiPitchBend::InsertWithUndo(m_editRecorder, *measure, instrument, offset,
                                               (data2 & 0x7F) * 128 + data1);
            }
            break;
        }
        case 0x90:
            if (data2 > 0) {
                // Notes of one key are stacked, so a second note-on before the note-off does not
                // lose the first.
                m_heldNotes[static_cast<std::size_t>(channel * kKeys + data1)].push_back({time, data2});
                m_firstOfStep = true;
                break;
            }
            // A note-on with velocity 0 is a note-off in MIDI.
            [[fallthrough]];
        case 0x80:
            EndNote(*track, voice, channel, data1, time, *instrument);
            break;
        default:
            break;
    }
}

// Joins a coarse message and the fine one that follows it into one event. Controller 1 with value
// 64 is stored as 64 << 7 = 8192; controller 33 with value 5 at the same offset then becomes the
// fine part of that event. A fine message without a matching partner gets an event of its own with
// its plain value.
void CMidiRecorder::InsertControl(CMidiMeasure& measure, std::int32_t offset, int controller, int value,
                                  CMidiInstrument& instrument, int channel) {
    const int slot = ControllerSlot(controller);
    CMidiControlEvent*& last = m_lastControllers[static_cast<std::size_t>(channel * kKeys + slot)];
    // The control event of the slot is looked up afresh: an edit elsewhere may have taken it away.
    if (last) {
        bool listed = false;
        // Only addresses are compared, so a pointer to an event that is gone is never followed. An
        // event of another measure is not listed either and is forgotten.
        for (const CMidiTrackEvent* event : measure.GetEvents())
            listed = listed || event == last;
        if (!listed)
            last = nullptr;
    }
    if (controller > 31 && last && slot != controller && last->GetMidiMeasure() == &measure &&
        last->GetOffset() == offset && !last->HasFineMessage()) {
        last->SetFine(m_editRecorder, value);
        // The pair is complete, so the next message of this slot starts a new event.
        last = nullptr;
        return;
    }
    last = CMidiControlEvent::InsertWithUndo(
        m_editRecorder, measure, &instrument, offset, controller,
        slot == controller && CMidiControlEvent::IsCoarseController(controller) ? value << 7 : value);
}

bool CMidiRecorder::AnyKeyHeld() const {
    return std::any_of(m_heldNotes.begin(), m_heldNotes.end(), [](const auto& held) { return !held.empty(); });
}

// Pairs a note-off with the latest note-on of the same channel and key, and writes the note. A
// note-off without a held note is ignored, and so is a note whose length is not positive.
void CMidiRecorder::EndNote(CMidiTrack& track, int voice, int channel, int key, std::int32_t time,
                            CMidiInstrument& instrument) {
    auto& held = m_heldNotes[static_cast<std::size_t>(channel * kKeys + key)];
    if (held.empty())
        return;
    const THeldNote note = held.back();
    held.pop_back();
    std::int32_t duration = time - note.start;
    // In step recording a plain press and release happen at one position, so the step length
    // supplies the duration. If the keypad moved the position while the key was held, the distance
    // counts instead: pressed at 0, moved to 1920 and released gives 1920 ticks. A key pressed
    // after that move sets m_firstOfStep again and adds one step length to the distance.
    if (m_kind == kKindStep && (m_firstOfStep || time == note.start || duration <= 0))
        duration = (time - note.start) + StepLength();
    if (duration > 0) {
        // The transaction may be open already if InstrumentFor had to create an instrument.
        if (m_kind == kKindStep && !m_transactionOpen)
            BeginStep();
        InsertNote(track, note.start, duration, key, note.velocity, instrument, voice);
        if (m_transactionOpen)
            EndStep();
    }
    // The position waits until the last key is up, so that the notes of a chord share one start.
    // Three keys pressed at 0 with a step of 480 all begin at 0, and only the last release moves
    // on to 480.
    if (m_kind == kKindStep && !AnyKeyHeld() && duration > 0)
        MoveStepPosition(note.start + duration);
}

// Room is made for the whole length first, because a long note may run on into later systems as a
// chain of tied notes. False means that a system, a measure or the note could not be had.
bool CMidiRecorder::InsertNote(CMidiTrack& track, std::int32_t start, std::int32_t duration, int key, int velocity,
                               CMidiInstrument& instrument, int voice) {
    CMidiPart* part = track.GetPart();
    while (part && !MidiPartHolds(*part, start, duration, false)) {
        if (!part->InsertSystemWithUndo(m_editRecorder, part->GetSystemCount()))
            return false;
    }
    CMidiMeasure* measure = MeasureAt(track, start);
    if (!measure || !measure->GetSystem())
        return false;
    CMidiNote* note = CMidiNote::InsertWithUndo(m_editRecorder, *measure, &instrument,
                                                start - measure->GetSystem()->GetStartTick(), duration, key, velocity);
    if (!note)
        return false;
    // MeasureAt has marked the first measure only; those of the tied notes are added here.
    for (CMidiNote* link = note->GetTieNext(); link; link = link->GetTieNext())
        NoteWritten(link->GetMidiMeasure());
    // Every note of the tie chain a long note became plays in the target voice.
    if (track.GetStaff()) {
        for (CMidiNote* link = note; link; link = link->GetTieNext())
            link->SetVoice(voice);
    }
    return true;
}

// Does nothing if a step is open, so InstrumentFor and EndNote can both call it and share one
// transaction.
void CMidiRecorder::BeginStep() {
    if (m_transactionOpen || !m_editRecorder)
        return;
    m_editRecorder->Begin(kUndoRecordStep);
    m_transactionOpen = true;
}

void CMidiRecorder::EndStep() {
    if (!m_transactionOpen)
        return;
    m_transactionOpen = false;
    // Only a transaction that End confirms is counted, since StepCommand undoes one history entry
    // for each step counted.
    if (m_editRecorder->End())
        ++m_stepsDone;
}

void CMidiRecorder::MoveStepPosition(std::int32_t tick) {
    // Tells EndNote that a key still held has been carried to a new position.
    m_firstOfStep = false;
    m_controller.SetPlayPosition(std::max(0, tick));
}

// Ends the recording once; a second call returns at the first test. Targets, written measures and
// the step count are kept, so afterRecording can still read them.
void CMidiRecorder::Finish() {
    if (!m_active)
        return;
    // Cleared before the callbacks run, so that a nested Finish or Drain finds the recording
    // ended.
    m_active = false;
    // Done while the transaction is still open, before End closes it.
    if (CMidi* model = Model())
        model->ApplyInstrumentChanges();
    if (m_midiTransactionOpen) {
        m_midiTransactionOpen = false;
        if (m_editRecorder->End())
            ++m_stepsDone;
    } else if (m_transactionOpen) {
        EndStep();
    }
    if (m_kind == kKindDrumKit && m_env.switchDrumKit)
        m_env.switchDrumKit(false);
    if (m_kind == kKindStep && m_env.showKeypad)
        m_env.showKeypad(false);
    ClearState();
    // The raw pointer may refer to m_ownRecorder, so it is cleared before that object goes; the
    // history goes last because the recorder was given a pointer to it.
    m_editRecorder = nullptr;
    m_ownRecorder.reset();
    m_stepHistory.reset();
    if (m_buffer)
        m_library.ClearCircularBuffer(m_buffer);
    if (m_env.afterRecording)
        m_env.afterRecording();
}

// Handles the keypad: a length command changes only the length of coming steps, take-back removes
// a step, and the others move the position. Nothing happens outside step recording or without a
// current system.
void CMidiRecorder::StepCommand(int command) {
    if (!m_active || m_kind != kKindStep)
        return;
    CMidiSystem* system = m_controller.CurrentSystem();
    if (!system)
        return;
    if (command >= kStepFirst && command < kStepTakeBack) {
        // Commands 310 to 322 index the 13 entries of the table as 0 to 12.
        const auto& [numerator, denominator] = kStepLengths[command - kStepFirst];
        m_stepNumerator = numerator;
        m_stepDenominator = denominator;
        return;
    }
    const std::int32_t position = m_controller.ScorePosition();
    if (command == kStepTakeBack) {
        // An open step is not yet counted or in the history, so it is aborted and the position
        // stays where it is.
        if (m_transactionOpen) {
            m_transactionOpen = false;
            m_editRecorder->Abort();
        } else if (m_stepsDone > 0 && m_stepHistory) {
            MoveStepPosition(position - StepLength());
            m_stepHistory->Undo();
            --m_stepsDone;
        }
        if (m_env.updateViews)
            m_env.updateViews();
        return;
    }
    CMidiPart* part = system->GetPart();
    const std::int32_t start = system->GetStartTick();
    // The lower limit of 1 here and for the beats keeps the divisions below from dividing by zero.
    const std::int32_t length = std::max<std::int32_t>(1, system->GetLength());
    const std::int32_t beat = std::max<std::int32_t>(1, system->GetTicksPerBeat());
    // Beyond the last system the position runs through repeats of it.
    std::int32_t base = start;
    // Integer division finds the repeat: with start 3840, length 1920 and position 6000, one whole
    // length has passed, so base is 5760 and the position lies 240 into that repeat.
    if (part && system == part->GetLastSystem() && position >= start + length)
        base = start + (position - start) / length * length;
    const std::int32_t into = position - base;
    std::int32_t target = position;
    switch (command) {
        case kStepPreviousBeat: {
            // On a beat the previous one; inside a beat its start. From the first beat into the last beat of
            // the previous system (or of the previous repeat of the last system).
            const std::int32_t beatIndex = into % beat == 0 ? into / beat - 1 : into / beat;
            if (beatIndex >= 0) {
                target = base + beatIndex * beat;
                break;
            }
            const CMidiSystem* previous = base == start ? system->GetPrevious() : system;
            if (!previous)
                return;
            const std::int32_t previousStart = base == start ? previous->GetStartTick() : base - length;
            const std::int32_t previousLength = std::max<std::int32_t>(1, previous->GetLength());
            const std::int32_t previousBeat = std::max<std::int32_t>(1, previous->GetTicksPerBeat());
            // Subtracting 1 keeps the result inside the system: 1919 / 480 * 480 = 1440 is the
            // fourth beat of 1920 ticks, whereas 1920 / 480 would give the end.
            target = previousStart + (previousLength - 1) / previousBeat * previousBeat;
            break;
        }
        case kStepNextBeat:
            target = base + (into / beat + 1) * beat;
            // A last beat that is cut short ends with the system: with length 1200 and beats of
            // 480, tick 1000 leads to 1200 instead of 1440.
            if (target >= base + length)
                target = base + length;
            break;
        case kStepPreviousMeasure:
            // Goes to the start of the previous system or repeat, even from the middle of the
            // current one. In the first system the position stays unchanged.
            if (base != start)
                target = base - length;
            else if (const CMidiSystem* previous = system->GetPrevious())
                target = previous->GetStartTick();
            else
                return;
            break;
        case kStepNextMeasure:
            // May lead past the last system; no system is added until a note is written there.
            target = base + length;
            break;
        default:
            return;
    }
    MoveStepPosition(target);
}

// The targets are not owned, so a track that leaves the model must be reported here before its
// pointer is used again. The three vectors are shortened together to stay parallel.
void CMidiRecorder::OnTrackRemoved(CMidiTrack& track) {
    for (std::size_t i = 0; i < m_targets.size();) {
        if (m_targets[i] == &track) {
            m_targets.erase(m_targets.begin() + static_cast<std::ptrdiff_t>(i));
            m_splitKeys.erase(m_splitKeys.begin() + static_cast<std::ptrdiff_t>(i));
            m_targetVoices.erase(m_targetVoices.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            // The index advances only if nothing was erased, because an erase moves the next entry
            // into this place.
            ++i;
        }
    }
    // A recording that has lost its last target asks for playback to stop; it does not call Finish
    // itself.
    if (m_targets.empty() && m_active && m_env.stopPlayback)
        m_env.stopPlayback();
}

}  // namespace corv
