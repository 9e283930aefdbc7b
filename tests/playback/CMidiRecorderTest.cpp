// The MIDI recorder over a plain MIDI model: input records put straight into its record buffer of the timer
// engine, drained into notes, controllers, pressures, bends and program changes; note pairing, the fine part of a
// controller, the count-in, one undo step for a whole recording, step entry with its keypad commands and take-back.

#include "playback/CMidiRecorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidiChannelPressure.h"
#include "midi/CMidiControlEvent.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPitchBend.h"
#include "midi/CMidiProgramChange.h"
#include "midi/MidiTestModel.h"
#include "midi/MidiUndoTestSupport.h"
#include "playback/CMidiPlayController.h"
#include "playback/CMidiPlayback.h"
#include "playback/CPcKeyboardInput.h"
#include "playback/CTimerLibrary.h"
#include "playback/VirtualPlayer.h"

namespace corv {
namespace {

// Lays a word out as the timer engine delivers it: port in the top byte, then velocity, key and
// status. On(61, 100, 3, 200) gives 0xC8643D93.
constexpr std::uint32_t On(int key, int velocity, int channel = 0, std::uint32_t port = 0) {
    return port << 24 | static_cast<std::uint32_t>(velocity) << 16 | static_cast<std::uint32_t>(key) << 8 | 0x90u |
           static_cast<std::uint32_t>(channel);
}
// A true note-off, with velocity and port 0; the other way to end a note is On with velocity 0.
constexpr std::uint32_t Off(int key, int channel = 0) {
    return static_cast<std::uint32_t>(key) << 8 | 0x80u | static_cast<std::uint32_t>(channel);
}
constexpr std::uint32_t Control(int controller, int value) {
    return static_cast<std::uint32_t>(value) << 16 | static_cast<std::uint32_t>(controller) << 8 | 0xB0u;
}

// A negative tick lies in the count-in, before the recording proper starts at 0.
struct TInput {
    std::int32_t tick;
    std::uint32_t word;
};

// "key@start+length v velocity" for every note chain of the track, in time order.
std::vector<std::string> NotesOf(CMidiTrack& track) {
    std::vector<std::string> notes;
    for (int m = 0; m < track.GetMeasureCount(); ++m) {
        for (CMidiTrackEvent* event : track.GetMeasure(m)->GetEvents()) {
            auto* note = dynamic_cast<CMidiNote*>(event);
            // A continuation carries a link to the note before it. Skipping it leaves one entry
            // for each chain, whose length is that of the whole chain: a note from 450 to 525
            // split at 480 reads as 69@450+75.
            if (!note || note->GetTiePrevious())
                continue;
            notes.push_back(std::to_string(note->GetKey()) + "@" + std::to_string(note->GetTime()) + "+" +
                            std::to_string(note->GetTieChainLength(0)) + " v" + std::to_string(note->GetVelocity()));
        }
    }
    return notes;
}

// Finds events by dynamic_cast, so a derived type is found under its base as well: a
// CMidiKeyPressure turns up among the CMidiChannelPressure events. Unlike NotesOf it also returns
// tied continuations.
template <typename T>
std::vector<T*> EventsOf(CMidiTrack& track) {
    std::vector<T*> found;
    for (int m = 0; m < track.GetMeasureCount(); ++m) {
        for (CMidiTrackEvent* event : track.GetMeasure(m)->GetEvents()) {
            if (auto* typed = dynamic_cast<T*>(event))
                found.push_back(typed);
        }
    }
    return found;
}

// Wires a recorder to a four-bar model, an undo history and a virtual player. The environment
// callbacks read and write plain members, so a test sets the count-in through m_countIn, even
// after the recorder is built, and sees the drum kit and the keypad being switched through
// m_drumKit and m_keypad.
class CMidiRecorderTest : public testing::Test {
protected:
    CMidiRecorderTest() : m_document(m_model.Midi()) { m_history.SetDocument(&m_document); }

    void SetUp() override {
        // GTEST_SKIP leaves SetUp at once, with m_controller and m_midiRecorder still null.
        if (!m_player.IsLoaded())
            GTEST_SKIP() << "the timer engine was not built beside the tests";
        m_controller = m_player.Playback().GetPlayController(m_model.Midi());
        CMidiRecorder::TEnvironment environment;
        environment.document = &m_document;
        environment.documentRecorder = &m_recorder;
        environment.countInMeasures = [this](int) { return m_countIn; };
        environment.switchDrumKit = [this](bool on) { m_drumKit = on; };
        environment.showKeypad = [this](bool open) { m_keypad = open; };
        m_midiRecorder = std::make_unique<CMidiRecorder>(*m_controller, m_player.Library(), environment);
        m_midiRecorder->SetSingleTarget(m_model.Track());
    }

    // All records go into the buffer first and are drained together, which makes one Put one
    // drain. The ticks are set by hand, so the clock need not run.
    void Put(const std::vector<TInput>& inputs) {
        for (const TInput& input : inputs) {
            TTimerRecord record;
            record.tick = input.tick;
            record.word = input.word;
            m_player.Library().PutEvent(m_midiRecorder->RecordBuffer(), record);
        }
        m_midiRecorder->Drain();
    }

    std::int32_t Division() { return m_model.Midi().GetDivision(); }

    test::CMidiTestModel m_model{4, 1};
    test::CMidiEditDocument m_document;
    COperationHistory m_history;
    COperationRecorder m_recorder{&m_document, &m_history, &m_model.Document().m_counter};
    test::CVirtualPlayer m_player;
    CMidiPlayController* m_controller = nullptr;
    // Works on the controller and library of m_player, so it is declared after the player and
    // destroyed before it.
    std::unique_ptr<CMidiRecorder> m_midiRecorder;
    int m_countIn = 0;
    bool m_drumKit = false;
    bool m_keypad = false;
};

TEST_F(CMidiRecorderTest, NotesArePairedAsPlayed) {
    struct TCase {
        const char* name;
        std::vector<TInput> inputs;
        std::vector<std::string> notes;
    };
    // Note-ons of one key stack up and a note-off ends the newest. With note-ons at 0 and 25 and
    // one note-off at 50, the second becomes 25 ticks long and the first, still held at Finish,
    // leaves no note. A further note-off at 120 ends the first, which is then 120 ticks long.
    const std::vector<TCase> cases = {
        {"velocity 0 ends the held note", {{0, On(60, 100)}, {60, On(60, 0)}}, {"60@0+60 v100"}},
        {"the note-off ends the later of two note-ons",
         {{0, On(60, 100)}, {25, On(60, 90)}, {50, Off(60)}},
         {"60@25+25 v90"}},
        {"the earlier stays held until the next note-off",
         {{0, On(60, 100)}, {25, On(60, 90)}, {50, Off(60)}, {120, Off(60)}},
         {"60@0+120 v100", "60@25+25 v90"}},
        {"a note-off without a note-on does nothing", {{50, Off(62)}}, {}},
        {"a zero-length note is left out", {{10, On(64, 80)}, {10, Off(64)}}, {}},
        {"input of the count-in is dropped",
         {{-20, On(65, 70)}, {-10, Off(65)}, {5, On(67, 60)}, {25, Off(67)}},
         {"67@5+20 v60"}},
        {"a note over a barline is one tied chain", {{450, On(69, 100)}, {525, Off(69)}}, {"69@450+75 v100"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::CMidiTestModel model(4, 1);
        test::CMidiEditDocument document(model.Midi());
        COperationHistory history;
        history.SetDocument(&document);
        COperationRecorder recorder(&document, &history, &model.Document().m_counter);
        // The playback outlives this loop pass but its controller is bound to the local model,
        // hence the OnModelDestroyed call at the end of the pass.
        CMidiPlayController* controller = m_player.Playback().GetPlayController(model.Midi());
        CMidiRecorder::TEnvironment environment;
        environment.document = &document;
        environment.documentRecorder = &recorder;
        CMidiRecorder midiRecorder(*controller, m_player.Library(), environment);
        midiRecorder.SetSingleTarget(model.Track());
        ASSERT_TRUE(midiRecorder.Start(CMidiRecorder::kKindMidi));
        for (const TInput& input : c.inputs) {
            TTimerRecord record;
            record.tick = input.tick;
            record.word = input.word;
            m_player.Library().PutEvent(midiRecorder.RecordBuffer(), record);
        }
        midiRecorder.Drain();
        midiRecorder.Finish();
        EXPECT_EQ(NotesOf(model.Track()), c.notes);
        m_player.Playback().OnModelDestroyed(model.Midi());
    }
}

TEST_F(CMidiRecorderTest, AFinePartJoinsItsCoarseControllerOfTheSameTick) {
    ASSERT_TRUE(m_midiRecorder->Start(CMidiRecorder::kKindMidi));
    // Controllers 0 to 31 have their fine part 32 numbers higher, so 39 belongs to 7. The pair at
    // tick 0 joins to 100 * 128 + 5 = 12805; the one at ticks 10 and 20 stays apart.
    Put({{0, Control(7, 100)},
         {0, Control(39, 5)},
         {10, Control(7, 90)},
         {20, Control(39, 3)},
         {30, Control(64, 127)},
         {40, 0x3412E0u},
         {50, 0x002AD0u}});
    m_midiRecorder->Finish();
    const auto controls = EventsOf<CMidiControlEvent>(m_model.Track());
    ASSERT_EQ(controls.size(), 4u);
    EXPECT_EQ(controls[0]->GetController(), 7);
    EXPECT_EQ(controls[0]->GetValue(), 100 << 7 | 5);
    EXPECT_EQ(controls[0]->GetMessageCount(), 2);
    // A fine part at another tick is its own event.
    EXPECT_EQ(controls[1]->GetValue(), 90 << 7);
    EXPECT_EQ(controls[2]->GetController(), 39);
    // Alone, the fine part is stored as it came, without the shift by seven that a coarse value
    // such as 90 gets.
    EXPECT_EQ(controls[2]->GetValue(), 3);
    EXPECT_EQ(controls[3]->GetController(), 64);
    // Controller 64 has no fine part, so its value is not shifted either.
    EXPECT_EQ(controls[3]->GetValue(), 127);
    const auto bends = EventsOf<CMidiPitchBend>(m_model.Track());
    ASSERT_EQ(bends.size(), 1u);
    // The low seven bits of a bend come first on the wire: 0x12 is low and 0x34 high, together
    // 6674.
    EXPECT_EQ(bends[0]->GetBend(), 0x34 * 128 + 0x12);
    EXPECT_EQ(EventsOf<CMidiChannelPressure>(m_model.Track()).size(), 1u);
}

// Pressures and a program change take their values, the instrument plays the recorded program, and undo of
// the recording takes them all away.
TEST_F(CMidiRecorderTest, PressuresAndAProgramChangeBecomeTheirEvents) {
    const std::string before = test::DumpModel(m_model.Midi());
    ASSERT_TRUE(m_midiRecorder->Start(CMidiRecorder::kKindMidi));
    // In order: key pressure 0x50 on key 0x40, channel pressure 0x2A, and a change to program
    // 0x13.
    Put({{0, 0x5040A0u}, {10, 0x002AD0u}, {20, 0x0013C0u}});
    m_midiRecorder->Finish();
    const auto pressures = EventsOf<CMidiChannelPressure>(m_model.Track());
    ASSERT_EQ(pressures.size(), 2u);
    auto* key = dynamic_cast<CMidiKeyPressure*>(pressures[0]);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->GetKey(), 0x40);
    EXPECT_EQ(key->GetPressure(), 0x50);
    EXPECT_EQ(dynamic_cast<CMidiKeyPressure*>(pressures[1]), nullptr);
    EXPECT_EQ(pressures[1]->GetPressure(), 0x2A);
    const auto changes = EventsOf<CMidiProgramChange>(m_model.Track());
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0]->GetProgram(), 0x13);
    ASSERT_NE(changes[0]->GetInstrument(), nullptr);
    // The change uses the same instrument as the pressures before it, and that instrument's own
    // program follows.
    EXPECT_EQ(changes[0]->GetInstrument(), pressures[0]->GetInstrument());
    EXPECT_EQ(changes[0]->GetInstrument()->GetProgram(), 0x13);
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(test::DumpModel(m_model.Midi()), before)
        << test::FirstDifference(test::DumpModel(m_model.Midi()), before);
}

TEST_F(CMidiRecorderTest, AWholeRecordingIsOneUndoStep) {
    const std::string before = test::DumpModel(m_model.Midi());
    ASSERT_TRUE(m_midiRecorder->Start(CMidiRecorder::kKindMidi));
    Put({{0, On(60, 100)}, {100, Control(7, 64)}});
    // Key 60 is held across two drains, and key 62 sounds from 500 to 2500, past the end of the
    // four bars at 1920. One undo must still take away both notes and whatever was added to make
    // room for them.
    Put({{480, Off(60)}, {500, On(62, 90)}, {2500, Off(62)}});
    m_midiRecorder->Finish();
    EXPECT_EQ(NotesOf(m_model.Track()).size(), 2u);
    ASSERT_EQ(m_history.GetUndoCount(), 1);
    EXPECT_EQ(m_history.GetListNameIds(COperationHistory::kCommandUndo).front(), CMidiRecorder::kUndoRecordMidi);
    const std::vector<std::string> recorded = NotesOf(m_model.Track());
    ASSERT_TRUE(m_history.Undo());
    EXPECT_EQ(test::DumpModel(m_model.Midi()), before)
        << test::FirstDifference(test::DumpModel(m_model.Midi()), before);
    // Redo splits the long note again; its tied continuations take new ids, so the music is compared.
    ASSERT_TRUE(m_history.Redo());
    EXPECT_EQ(NotesOf(m_model.Track()), recorded);
}

TEST_F(CMidiRecorderTest, InstrumentsAreCachedPerChannelAndPort) {
    ASSERT_TRUE(m_midiRecorder->Start(CMidiRecorder::kKindMidi));
    // Port bytes up to 255 come from the library; every one of them keeps its own cache entry.
    Put({{0, On(60, 100, 0, 255)},
         {10, Off(60)},
         {20, On(61, 100, 3, 200)},
         {30, Off(61, 3)},
         {40, On(62, 100, 0, 0)},
         {50, Off(62)}});
    m_midiRecorder->Finish();
    const auto notes = EventsOf<CMidiNote>(m_model.Track());
    ASSERT_EQ(notes.size(), 3u);
    for (const CMidiNote* note : notes)
        ASSERT_NE(note->GetInstrument(), nullptr);
    // Every note goes to the target's channel, whatever channel and port it came in on.
    EXPECT_EQ(notes[0]->GetInstrument(), notes[1]->GetInstrument());
    EXPECT_EQ(notes[0]->GetInstrument(), notes[2]->GetInstrument());
    EXPECT_EQ(notes[0]->GetInstrument()->GetChannel(), m_midiRecorder->TargetVoices().front());
}

TEST_F(CMidiRecorderTest, TheCountInIsMeasuresOfTheFirstSystem) {
    m_countIn = 2;
    // The result is negative, as recording proper starts at tick 0: two bars of 480 ticks give
    // -960.
    EXPECT_EQ(m_midiRecorder->CountInTicks(CMidiRecorder::kKindMidi), -2 * m_model.System(0).GetTicksPerMeasure());
    // Step entry has no count-in, though two measures are still set here.
    EXPECT_EQ(m_midiRecorder->CountInTicks(CMidiRecorder::kKindStep), 0);
    m_countIn = 0;
    EXPECT_EQ(m_midiRecorder->CountInTicks(CMidiRecorder::kKindMidi), 0);
}

class CMidiStepRecorderTest : public CMidiRecorderTest {
protected:
    void SetUp() override {
        CMidiRecorderTest::SetUp();
        // A skip in the base ends only the base's SetUp; without this check the null controller
        // would be used next.
        if (IsSkipped())
            return;
        // Steps are written at the play position, so it is put at 0 before recording starts.
        m_controller->SetPlayPosition(0);
        ASSERT_TRUE(m_midiRecorder->Start(CMidiRecorder::kKindStep));
        EXPECT_TRUE(m_keypad);
    }
};

TEST_F(CMidiStepRecorderTest, AChordIsOneStepAndAdvancesOnceAtTheLastRelease) {
    const std::int32_t quarter = Division();
    // The records here all have tick 0: in step entry the place comes from the play position and
    // the length from the step length, a quarter at first, not from the ticks.
    Put({{0, On(60, 100)}, {0, On(64, 90)}, {0, Off(60)}});
    EXPECT_EQ(m_controller->ScorePosition(), 0) << "a key is still held";
    Put({{0, Off(64)}});
    EXPECT_EQ(m_controller->ScorePosition(), quarter);
    const std::string q = std::to_string(quarter);
    EXPECT_EQ(NotesOf(m_model.Track()), (std::vector<std::string>{"60@0+" + q + " v100", "64@0+" + q + " v90"}));
    m_midiRecorder->StepCommand(317);  // half
    Put({{0, On(67, 80)}, {0, Off(67)}});
    // One quarter for the chord and two for the half note.
    EXPECT_EQ(m_controller->ScorePosition(), 3 * quarter);
    EXPECT_EQ(m_midiRecorder->StepsDone(), 3);
    // Take-back undoes the last step and moves back by one step length.
    m_midiRecorder->StepCommand(CMidiRecorder::kStepTakeBack);
    // The step length is still a half, so the way back is 3 - 2 = 1 quarter.
    EXPECT_EQ(m_controller->ScorePosition(), quarter);
    EXPECT_EQ(NotesOf(m_model.Track()).size(), 2u);
    m_midiRecorder->Finish();
    EXPECT_FALSE(m_keypad);
    // Steps live on the recording's own history, not the document's.
    EXPECT_EQ(m_history.GetUndoCount(), 0);
}

TEST_F(CMidiStepRecorderTest, TakeBackAbortsAnOpenStep) {
    // The first key makes the instrument, which opens the step before its note is released.
    Put({{0, On(60, 100)}});
    ASSERT_TRUE(m_midiRecorder->IsStepOpen());
    // Counted while the step is open, so the instrument made by the first key is included;
    // aborting the step has to remove it again.
    const std::size_t instruments = m_model.Document().m_instruments.Instruments().size();
    m_midiRecorder->StepCommand(CMidiRecorder::kStepTakeBack);
    EXPECT_FALSE(m_midiRecorder->IsStepOpen());
    EXPECT_EQ(m_controller->ScorePosition(), 0);
    EXPECT_LT(m_model.Document().m_instruments.Instruments().size(), instruments);
    EXPECT_EQ(m_midiRecorder->StepsDone(), 0);
}

TEST_F(CMidiStepRecorderTest, KeypadCommandsGiveLengthsAndMoves) {
    const std::int32_t quarter = Division();
    // With 120 ticks a quarter, 318 (48) gives 120, 314 (72, dotted) gives 180 and 311 (16, a
    // triplet) gives 40. The expected value multiplies before it divides, and 322 (3) drops the
    // fraction: 360 / 48 = 7.
    const struct {
        int command;
        std::int32_t length;  // in 1/48 of a quarter
    } lengths[] = {{310, 32}, {311, 16}, {312, 8},  {313, 144}, {314, 72}, {315, 36}, {316, 192},
                   {317, 96}, {318, 48}, {319, 24}, {320, 12},  {321, 6},  {322, 3}};
    for (const auto& l : lengths) {
        m_midiRecorder->StepCommand(l.command);
        EXPECT_EQ(m_midiRecorder->StepLength(), l.length * quarter / 48) << l.command;
    }
    const std::int32_t bar = 4 * quarter;
    // 324 and 325 go by beats, 326 and 327 by bars. 324 from inside a beat stops at that beat's
    // start (605 to 600), but 326 goes to the start of the bar before: 600 to 0. Past the end at
    // 1920 the last bar's length goes on counting, so 2405 lies in the bar at 2400 and 326 leads
    // to 1920.
    const struct {
        std::int32_t from;
        int command;
        std::int32_t to;
    } moves[] = {
        {bar + quarter, 324, bar},                // back to the previous beat
        {bar + quarter + 5, 324, bar + quarter},  // inside a beat: its start
        {bar, 324, bar - quarter},                // from the first beat into the previous bar's last
        {bar + quarter + 5, 325, bar + 2 * quarter},
        {bar + 3 * quarter, 325, 2 * bar},  // after the last beat: the next bar
        {bar + quarter, 326, 0},
        {bar + quarter, 327, 2 * bar},
        {3 * bar + 5, 327, 4 * bar},  // beyond the last bar: its repeats
        {5 * bar + 5, 326, 4 * bar},
    };
    for (const auto& m : moves) {
        m_controller->SetPlayPosition(m.from);
        m_midiRecorder->StepCommand(m.command);
        EXPECT_EQ(m_controller->ScorePosition(), m.to) << m.command << " from " << m.from;
    }
}

// The whole road of a drum-kit recording on the engine's virtual clock: the keyboard's drum words go to the
// engine, which plays them and stamps them into the record buffer; the recorder drains them on the input message
// and the notes land on the percussion instrument. A key struck during the count-in is not recorded.
TEST_F(CMidiRecorderTest, ADrumKitRecordingRecordsTheKeyboardOnChannelTen) {
    CMidiInstrument* drums = m_model.Document().m_instruments.GetPercussionInstrument();
    ASSERT_NE(drums, nullptr);
    CPcKeyboardInput keyboard;
    keyboard.LoadKeyMap(CPcKeyboardInput::DefaultKeyCodes());
    CMidiRecorder::TEnvironment environment;
    environment.document = &m_document;
    environment.documentRecorder = &m_recorder;
    environment.countInMeasures = [](int) { return 1; };
    environment.switchDrumKit = [&](bool on) {
        if (on)
            keyboard.SwitchOn(
                true, 0, [&](std::uint32_t word, std::int32_t mask) { m_player.Library().MidiMessage(word, mask); });
        else
            keyboard.SwitchOff();
    };
    // The controller takes ownership further down, so a second recorder is built with the drum-kit
    // callbacks; the fixture's own is not started in this test.
    auto recorder = std::make_unique<CMidiRecorder>(*m_controller, m_player.Library(), environment);
    recorder->SetSingleTarget(m_model.Track());
    m_controller->SetRecorder(std::move(recorder));
    m_player.Playback().SetController(m_controller);
    ASSERT_TRUE(m_player.Playback().Record(CMidiRecorder::kKindDrumKit));
    EXPECT_TRUE(keyboard.IsActive());
    // One 4/4 bar of count-in at 120 beats a minute lasts two seconds; 120 ticks a quarter are 500 ms.
    constexpr int kZ = 'Z';
    m_player.Advance(1000);
    // At 1000 ms, with the count-in running until 2000, so this stroke is dropped.
    keyboard.KeyDown(kZ, false, false, false);
    m_player.Advance(100);
    keyboard.KeyUp(kZ, false, false);
    m_player.Advance(1150);
    // At 2250 ms, which is 250 ms after the count-in: 250 / 500 * 120 = tick 60.
    keyboard.KeyDown(kZ, false, false, false);
    // The last argument marks an automatic repeat of the held key, which must not strike a second
    // note.
    keyboard.KeyDown(kZ, false, false, true);
    m_player.Advance(250);
    keyboard.KeyUp(kZ, false, false);
    m_player.Advance(250);
    // At 2750 ms, 750 after the count-in, which gives tick 180.
    keyboard.KeyDown('X', false, false, false);
    m_player.Advance(500);
    keyboard.KeyUp('X', false, false);
    // Time for the last note-off to pass through the engine before Stop ends the recording.
    m_player.Advance(20);
    m_player.Playback().Stop();
    EXPECT_FALSE(keyboard.IsActive());
    const auto notes = EventsOf<CMidiNote>(m_model.Track());
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0]->GetKey(), 35);
    // One tick of tolerance, as the time passes from milliseconds to ticks: a tick is about 4.17
    // ms.
    EXPECT_NEAR(notes[0]->GetTime(), 60, 1);
    EXPECT_NEAR(notes[0]->GetTieChainLength(0), 60, 1);
    EXPECT_EQ(notes[1]->GetKey(), 36);
    EXPECT_NEAR(notes[1]->GetTime(), 180, 1);
    for (const CMidiNote* note : notes) {
        EXPECT_EQ(note->GetInstrument(), drums);
        EXPECT_EQ(note->GetVelocity(), CPcKeyboardInput::kOnVelocity);
        // Channels count from 0 in the status byte, so 9 is MIDI channel 10.
        EXPECT_EQ(note->GetStatus(1) & 0x0Fu, 9u);
    }
    ASSERT_EQ(m_history.GetUndoCount(), 1);
    EXPECT_EQ(m_history.GetListNameIds(COperationHistory::kCommandUndo).front(), CMidiRecorder::kUndoRecordDrumKit);
}

}  // namespace
}  // namespace corv
