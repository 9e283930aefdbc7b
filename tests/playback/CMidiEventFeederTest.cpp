// The event feeder and the play controller over small MIDI models, played on the engine's virtual clock: the
// note words the engine played, with their times, are what the feeder put.

#include "playback/CInstrumentDevices.h"
#include "playback/CMidiEventFeeder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidiControlEvent.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiProgramChange.h"
#include "midi/MidiTestModel.h"
#include "playback/CMidiPlayController.h"
#include "playback/CMidiPlayback.h"
#include "playback/CTimerLibrary.h"
#include "playback/PlayHints.h"
#include "playback/VirtualPlayer.h"

namespace corv {
namespace {

// 120 ticks a quarter at 120 beats a minute: a 4/4 bar of 480 ticks lasts 2000 ms.
constexpr double kMsPerTick = 500.0 / 120.0;

// Keeps what the playback tells its views, for the tests to compare. Highlights become strings
// such as "on 60" or "off 60"; time hints are copied whole; plain play hints are dropped.
class CViewsDouble : public IPlayViews {
public:
    void OnPlayHighlight(const CPlayHighlight& hint) override {
        highlights.push_back(std::string(hint.on ? "on " : "off ") +
                             std::to_string(static_cast<const CMidiNote*>(hint.note)->GetKey()));
    }
    void OnPlayTime(const CPlayTimeHint& hint) override { times.push_back(hint); }
    void OnPlayHint(int) override {}

    std::vector<std::string> highlights;
    std::vector<CPlayTimeHint> times;
};

class CMidiEventFeederTest : public testing::Test {
protected:
    explicit CMidiEventFeederTest(int bars = 3) : m_model(bars, 1) {
        m_instrument = m_model.Document().m_instruments.CreateInstrument();
        m_instrument->SetFixedChannel(true);
        m_instrument->SetChannel(0);
        m_player.Playback().SetViews(&m_views);
    }
    // The playback hands out a controller bound to this model, so it is told of the model's end
    // while both still exist.
    ~CMidiEventFeederTest() override { m_player.Playback().OnModelDestroyed(m_model.Midi()); }

    CMidiNote* Note(int bar, int offset, int key, int duration) {
        auto* note = new CMidiNote(m_model.Midi().NewObjectId(), key, 100, offset, duration);
        note->SetInstrument(m_instrument);
        m_model.Measure(bar).AddEvent(note);
        return note;
    }
    // "on 60 @0" and "off 60 @2000" for the note words played.
    std::vector<std::string> NoteWords() {
        // Taking the words also empties the capture, so a test can call this just to discard what
        // was played before the step it checks.
        std::vector<std::string> words;
        for (const TCapturedWord& word : m_player.TakeWords()) {
            // The status is the low byte, the key the second and the velocity the third: 0x643C90
            // is a note-on for key 60 with velocity 100. A note-on with velocity 0 counts as a
            // note-off, as MIDI has it.
            const std::uint32_t kind = word.word & 0xF0u;
            if (kind != 0x80 && kind != 0x90)
                continue;
            const bool on = kind == 0x90 && (word.word >> 16 & 0x7F) != 0;
            words.push_back(std::string(on ? "on " : "off ") + std::to_string(word.word >> 8 & 0x7F) + " @" +
                            std::to_string(static_cast<int>(word.milliseconds)));
        }
        return words;
    }
    CMidiPlayController& Controller() { return *m_player.Playback().GetPlayController(m_model.Midi()); }

    test::CMidiTestModel m_model;
    CMidiInstrument* m_instrument = nullptr;
    test::CVirtualPlayer m_player;
    CViewsDouble m_views;
};

TEST_F(CMidiEventFeederTest, ATieIsStruckOnceAndTheLongerOfTwoNotesOfOneKeySoundsOn) {
    ASSERT_TRUE(m_player.IsLoaded());
    // The tied pair runs from tick 240 to 960, which is 1000 to 4000 ms, with no word at the tie
    // at 2000 ms.
    CMidiNote* first = Note(0, 240, 60, 240);
    CMidiNote* second = Note(1, 0, 60, 480);
    first->SetTieNext(second);
    Note(2, 0, 64, 480);
    // This note ends at tick 1200, 5000 ms, while the longer one of the same key sounds until tick
    // 1440. No note-off is sent at 5000; the only one comes at 6000.
    Note(2, 120, 64, 120);
    m_player.PlayToEnd(m_model.Midi(), 10000);
    EXPECT_EQ(NoteWords(),
              (std::vector<std::string>{"on 60 @1000", "off 60 @4000", "on 64 @4000", "on 64 @4500", "off 64 @6000"}));
    EXPECT_FALSE(m_player.Playback().IsPlaying());
    EXPECT_TRUE(Controller().IsAtRest()) << "the end of the piece stops and rewinds";
}

TEST_F(CMidiEventFeederTest, TheRangeEndSkipsANoteOnThereAndSendsTheNoteOffThenStopsOrLoops) {
    Note(0, 0, 60, 480);
    Note(1, 0, 62, 480);
    // Both the first and the last measure of the range are 0, so it ends at tick 480. There the
    // note-off of key 60 and the note-on of key 62 fall together, and only the note-off may be
    // sent.
    m_model.Midi().SetPlayRange(0, 0, false, false);
    m_player.PlayToEnd(m_model.Midi(), 10000);
    EXPECT_EQ(NoteWords(), (std::vector<std::string>{"on 60 @0", "off 60 @2000"}));
    EXPECT_EQ(Controller().CurrentTick(), 0) << "rewound to the start of the range";

    m_model.Midi().SetPlayRange(0, 0, false, true);
    Controller().Reset();
    ASSERT_TRUE(m_player.Playback().StartPlayback(m_model.Midi(), false));
    m_player.Advance(5000);
    m_player.Playback().Stop();
    const std::vector<std::string> looped = NoteWords();
    ASSERT_GE(looped.size(), 4u);
    auto at = [](const std::string& word) { return std::stoi(word.substr(word.find('@') + 1)); };
    EXPECT_EQ(looped[2].substr(0, 5), "on 60");
    EXPECT_EQ(at(looped[2]) - at(looped[0]), 2000) << "the jump record took the walk back to the range start";
    EXPECT_EQ(at(looped[1]), at(looped[2])) << "released at the jump";
}

TEST_F(CMidiEventFeederTest, TakingTheThirdPendingEntryPlaysTheFirstThree) {
    Note(0, 0, 60, 10);
    Note(0, 1, 61, 10);
    Note(0, 2, 62, 10);
    Note(0, 3, 63, 10);
    CMidiPlayback& playback = m_player.Playback();
    playback.SetController(&Controller());
    // With the timer stopped the engine takes no entries, so the pending count changes only
    // through the calls made here.
    playback.Library().StopTimer();
    Controller().Prepare();
    CMidiEventFeeder& feeder = Controller().Feeder();
    const int pending = feeder.PendingCount();
    ASSERT_GE(pending, 4);
    // The argument is the number of an entry, not a count: entry 3 being taken means 1 and 2 were
    // taken as well, so three notes light up at once.
    feeder.OnTaken(3);
    EXPECT_EQ(feeder.PendingCount(), pending - 3);
    EXPECT_EQ(m_views.highlights, (std::vector<std::string>{"on 60", "on 61", "on 62"}));
    feeder.OnTaken(3);
    EXPECT_EQ(feeder.PendingCount(), pending - 3) << "an entry already taken finds nothing";
    // Reset empties the queue and turns the three lit notes off, which brings the highlights from
    // 3 to 6. Entry 4 is then gone, so taking it adds nothing.
    feeder.Reset();
    feeder.OnTaken(4);
    EXPECT_EQ(feeder.PendingCount(), 0);
    EXPECT_EQ(m_views.highlights.size(), 6u) << "the reset cleared the three highlights and took nothing more";
}

TEST_F(CMidiEventFeederTest, ScrubbingBackPutsTheReverseWords) {
    Note(0, 120, 60, 120);
    Note(1, 0, 62, 240);
    Note(1, 240, 64, 120);
    ASSERT_TRUE(m_player.Playback().StartPlayback(m_model.Midi(), true));
    Controller().Scrub(960);
    m_player.Advance(1);
    NoteWords();
    // Backwards from 960 the walk meets the end of 64 at 840, its start and the end of 62 at 720,
    // and the start of 62 at 480. Each is sent as its opposite, so the list begins with a note-on.
    // Key 60 lies before 480 and is not touched.
    Controller().Scrub(480);
    m_player.Advance(1);
    const std::vector<std::string> back = NoteWords();
    EXPECT_EQ(back, (std::vector<std::string>{"on 64 @1", "off 64 @1", "on 62 @1", "off 62 @1"}))
        << "the events between 960 and 480, last first, each undone: a note-off by its note-on";
}

TEST_F(CMidiEventFeederTest, LocateKeepsAnOverriddenTempo) {
    for (int bar = 0; bar < 3; ++bar) {
        for (int beat = 0; beat < 4; ++beat)
            Note(bar, beat * 120, 60 + beat, 60);
    }
    ASSERT_TRUE(m_player.Playback().StartPlayback(m_model.Midi(), false));
    m_player.Advance(100);
    Controller().SetTempoOverride(60);
    Controller().Locate(480);
    EXPECT_TRUE(m_player.Playback().IsPlaying());
    EXPECT_TRUE(Controller().IsTempoOverridden());
    NoteWords();
    // Each note lasts 60 ticks, half a quarter, so the note-off of key 60 comes between the two
    // note-ons and the note-on of key 61 is word 2.
    m_player.Advance(2500);
    const std::vector<std::string> words = NoteWords();
    ASSERT_GE(words.size(), 4u);
    // At 60 beats a minute the quarters of bar 2 come a second apart.
    EXPECT_EQ(words[0].substr(0, 5), "on 60");
    EXPECT_EQ(words[2].substr(0, 5), "on 61");
    const int first = std::stoi(words[0].substr(words[0].find('@') + 1));
    const int second = std::stoi(words[2].substr(words[2].find('@') + 1));
    EXPECT_EQ(second - first, 1000);
}

// Play starts with each used instrument's pan, volume and program as its track has them at the start, and the
// list's sustain-off reaches the instrument's channel at once.
TEST_F(CMidiEventFeederTest, PlayStartsFromTheTracksSettingsAndTheListReleasesTheSustain) {
    const auto control = [&](int bar, int offset, int controller, int value) {
        auto* event = new CMidiControlEvent(m_model.Midi().NewObjectId());
        // A controller value is kept in 14 bits with the coarse part in the upper seven, so 20 is
        // stored as 20 << 7.
        event->SetControl(controller, value << 7);
        event->SetOffset(offset);
        event->SetInstrument(m_instrument);
        m_model.Measure(bar).AddEvent(event);
    };
    control(0, 0, 10, 20);
    control(0, 0, 7, 80);
    control(1, 0, 10, 100);
    auto* program = new CMidiProgramChange(m_model.Midi().NewObjectId());
    program->SetProgram(33);
    program->SetInstrument(m_instrument);
    m_model.Measure(0).AddEvent(program);
    Note(0, 0, 60, 120);
    // A pan that differs from the track's 20, to show that starting playback replaces it.
    m_instrument->SetPan(5);

    CInstrumentDevices tracks(m_model.Midi(), [] { return nullptr; });
    // Tick 480 is the first tick of bar 1, and the pan change there already counts. Volume and
    // program were last set in bar 0 and carry over.
    const TInstrumentTrackState bar1 = tracks.TrackStateAt(*m_instrument, 480);
    EXPECT_EQ(bar1.pan, 100);
    EXPECT_EQ(bar1.volume, 80);
    EXPECT_EQ(bar1.program, 33);

    ASSERT_TRUE(m_player.Playback().StartPlayback(m_model.Midi(), false));
    EXPECT_EQ(m_instrument->GetPan(), 20);
    EXPECT_EQ(m_instrument->GetVolume(), 80);
    EXPECT_EQ(m_instrument->GetCurrentProgram(), 33);
    EXPECT_FALSE(m_instrument->IsPanSetByUser());
    m_player.Playback().Stop();
    m_player.TakeWords();
    m_model.Document().m_instruments.ReleaseSustain();
    m_player.Advance(10);
    bool sustainOff = false;
    // The mask drops the port byte. What is left must be 0x0040B0: controller 64, the sustain
    // pedal, with value 0 on channel 0.
    for (const TCapturedWord& word : m_player.TakeWords())
        sustainOff = sustainOff || (word.word & 0xFFFFFFu) == (0xB0u | 64u << 8);
    EXPECT_TRUE(sustainOff);
}

TEST_F(CMidiEventFeederTest, APartPastItsEndShowsMinusTwoWhileTheOthersGoOn) {
    CMidiPart* shortPart = m_model.Midi().AddPart(1);
    shortPart->AppendTrack(std::make_unique<CMidiTrack>(m_model.Midi().NewObjectId(), shortPart, false));
    shortPart->AppendSystem(true);
    // A note in the last bar of the first part keeps the piece going after the short part has run
    // out.
    Note(2, 0, 60, 480);
    m_player.PlayToEnd(m_model.Midi(), 10000);
    bool sawEnded = false;
    for (const CPlayTimeHint& hint : m_views.times) {
        if (hint.playing == 1 && hint.partPositions.size() == 2 && hint.partPositions[1] == -2) {
            sawEnded = true;
            EXPECT_GE(hint.partPositions[0], 0);
        }
    }
    EXPECT_TRUE(sawEnded);
    (void)kMsPerTick;
}

// Each system of the model holds one bar of 480 ticks, so two steps forward reach 960 and a step
// of -2 returns to 0, all without playing.
TEST_F(CMidiEventFeederTest, StepSystemsMovesSystemBySystem) {
    Note(0, 0, 60, 60);
    CMidiPlayController& controller = Controller();
    controller.StepSystems(1);
    EXPECT_EQ(controller.CurrentTick(), 480);
    controller.StepSystems(1);
    EXPECT_EQ(controller.CurrentTick(), 960);
    controller.StepSystems(-2);
    EXPECT_EQ(controller.CurrentTick(), 0);
}

}  // namespace
}  // namespace corv
