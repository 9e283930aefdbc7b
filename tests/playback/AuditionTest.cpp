// Playing one note on its own, as the program does with a note the user enters: on the real timer engine on its
// virtual clock, with the shell's audition timer recorded. The note sounds at velocity 85 on the port and channel
// the device manager gives its instrument, the timer ends it after its length, and the instrument keeps its own.
// And a score note heard through the program's auditioner, the way the editor asks for it.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/CDizWriteStream.h"
#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidi.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiScoreTwins.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiTestModel.h"
#include "model/INoteAuditioner.h"
#include "playback/CMidiDeviceManager.h"
#include "playback/CMidiPlayController.h"
#include "playback/CMidiPlayback.h"
#include "playback/CTimerLibrary.h"
#include "playback/RepeatScore.h"
#include "playback/VirtualPlayer.h"
#include "symbols/CNoteChunk.h"

namespace corv {
namespace {

// "on 60 v85 ch0" or "off 60 ch0" for each note word.
std::vector<std::string> NoteWords(const std::vector<TCapturedWord>& words) {
    std::vector<std::string> notes;
    for (const TCapturedWord& captured : words) {
        const std::uint32_t kind = captured.word & 0xF0u;
        const std::uint32_t velocity = captured.word >> 16 & 0x7Fu;
        const std::string where = " ch" + std::to_string(captured.word & 0x0Fu);
        const std::string key = std::to_string(captured.word >> 8 & 0x7Fu);
        if (kind == 0x90 && velocity != 0)
            notes.push_back("on " + key + " v" + std::to_string(velocity) + where);
        else if (kind == 0x80 || kind == 0x90)
            notes.push_back("off " + key + where);
    }
    return notes;
}

class AuditionTest : public testing::Test {
protected:
    AuditionTest() {
        Playback().SetTimers(
            [this](int id, std::uint32_t ms) { timer = std::to_string(id) + ":" + std::to_string(ms); },
            [this](int id) {
                if (timer.rfind(std::to_string(id) + ":", 0) == 0)
                    timer.clear();
            });
        if (m_player.IsLoaded())
            m_player.Library().EnableSound(Playback().DeviceManager()->OutputMask());
        // A channel of its own choosing, which the audition replaces by the first free one.
        instrument = m_model.Document().m_instruments.CreateInstrument();
        instrument->SetChannel(7);
    }
    ~AuditionTest() override { Playback().OnModelDestroyed(m_model.Midi()); }

    CMidiPlayback& Playback() { return m_player.Playback(); }
    // The note words played since the last call.
    std::vector<std::string> Heard() { return NoteWords(m_player.TakeWords()); }

    test::CMidiTestModel m_model{2, 1};
    test::CVirtualPlayer m_player;
    CMidiInstrument* instrument = nullptr;
    // The shell's running timer, "22:1000" for timer 22 set to 1000 ms; empty when none runs.
    std::string timer;
};

// Each step of a case, then the note words heard and the shell's timer that runs after it.
enum class EAct { kAudition, kTimerRunsOut, kStop, kWait };
struct TStep {
    EAct act;
    int key;
    std::int32_t duration;
    bool hold;
    std::vector<std::string> heard;
    std::string timer;
};

TEST_F(AuditionTest, AuditionsSoundEndAndReplaceOneAnother) {
    if (!m_player.IsLoaded())
        GTEST_SKIP() << "no timer engine";
    const struct {
        const char* name;
        std::vector<TStep> steps;
    } cases[] = {
        {"the timer ends a note after its length (240 ticks at 120 a quarter and 120 a minute: 1000 ms)",
         {{EAct::kAudition, 60, 240, false, {"on 60 v85 ch0"}, "22:1000"},
          {EAct::kWait, 0, 0, false, {}, "22:1000"},
          {EAct::kTimerRunsOut, 0, 0, false, {"off 60 ch0"}, ""},
          {EAct::kStop, 0, 0, false, {}, ""}}},
        {"a second audition ends the first",
         {{EAct::kAudition, 60, 240, false, {"on 60 v85 ch0"}, "22:1000"},
          {EAct::kAudition, 64, 120, false, {"off 60 ch0", "on 64 v85 ch0"}, "22:500"},
          {EAct::kTimerRunsOut, 0, 0, false, {"off 64 ch0"}, ""}}},
        {"with hold the note sounds, without a timer, until StopAudition",
         {{EAct::kAudition, 67, 240, true, {"on 67 v85 ch0"}, ""},
          {EAct::kWait, 0, 0, false, {}, ""},
          {EAct::kStop, 0, 0, false, {"off 67 ch0"}, ""}}},
        {"with hold and no length the note still sounds until the next audition",
         {{EAct::kAudition, 67, 0, true, {"on 67 v85 ch0"}, ""},
          {EAct::kAudition, 69, 240, true, {"off 67 ch0", "on 69 v85 ch0"}, ""},
          {EAct::kStop, 0, 0, false, {"off 69 ch0"}, ""}}},
        {"no length without hold only ends the note before",
         {{EAct::kAudition, 60, 240, true, {"on 60 v85 ch0"}, ""},
          {EAct::kAudition, 62, 0, false, {"off 60 ch0"}, ""},
          {EAct::kAudition, 62, -5, false, {}, ""}}},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Heard();
        for (std::size_t i = 0; i < testCase.steps.size(); ++i) {
            const TStep& step = testCase.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            switch (step.act) {
                case EAct::kAudition:
                    Playback().AuditionNote(step.key, step.duration, instrument, step.hold);
                    break;
                case EAct::kTimerRunsOut:
                    Playback().OnAuditionTimer();
                    break;
                case EAct::kStop:
                    Playback().StopAudition();
                    break;
                case EAct::kWait:
                    m_player.Advance(3000);
                    break;
            }
            EXPECT_EQ(Heard(), step.heard);
            EXPECT_EQ(timer, step.timer);
        }
        // Once nothing sounds the instrument is free again: no longer in use, no use by the audition note.
        EXPECT_EQ(Playback().AuditionedNote(), nullptr);
        EXPECT_FALSE(Playback().DeviceManager()->IsInUse(instrument));
        EXPECT_EQ(instrument->GetUseCount(), 0);
    }
}

// The note is heard on the channel the device manager gives its instrument, here the first one the fixed
// instrument leaves free; the instrument itself keeps the channel it had, and neither is left in use. A note
// without an instrument sounds on port 0, channel 0.
TEST_F(AuditionTest, TheNoteSoundsOnTheChannelGivenForItWhileItsInstrumentKeepsItsOwn) {
    if (!m_player.IsLoaded())
        GTEST_SKIP() << "no timer engine";
    CMidiInstrument* other = m_model.Document().m_instruments.CreateInstrument();
    other->SetChannel(0);
    other->SetFixedChannel(true);
    auto* note = new CMidiNote(m_model.Midi().NewObjectId(), 50, 100, 0, 120);
    m_model.Measure(0).AddEvent(note);
    note->SetInstrument(other);

    Playback().AuditionNote(60, 240, instrument, false);
    EXPECT_EQ(Heard(), std::vector<std::string>{"on 60 v85 ch1"}) << "channel 0 is the fixed instrument's";
    EXPECT_EQ(instrument->GetChannel(), 7);
    EXPECT_FALSE(Playback().DeviceManager()->IsInUse(instrument));
    EXPECT_FALSE(Playback().DeviceManager()->IsInUse(other));
    Playback().OnAuditionTimer();
    EXPECT_EQ(Heard(), std::vector<std::string>{"off 60 ch1"});
    EXPECT_EQ(instrument->GetChannel(), 7);

    Playback().AuditionNote(48, 240, nullptr, false);
    EXPECT_EQ(Heard(), std::vector<std::string>{"on 48 v85 ch0"});
    Playback().StopAudition();
    EXPECT_EQ(Heard(), std::vector<std::string>{"off 48 ch0"});
}

// The timer follows the tempo and division of the attached model, and Play ends the audition first. A note heard
// while its model plays leaves the playing instruments their channels.
TEST_F(AuditionTest, TheAttachedModelTimesTheNoteAndPlayEndsIt) {
    if (!m_player.IsLoaded())
        GTEST_SKIP() << "no timer engine";
    ASSERT_TRUE(m_model.Midi().SetDivision(480));
    auto* played = new CMidiNote(m_model.Midi().NewObjectId(), 50, 100, 0, 4 * 480);
    m_model.Measure(1).AddEvent(played);
    played->SetInstrument(instrument);
    Playback().SetController(Playback().GetPlayController(m_model.Midi()));
    Playback().AuditionNote(60, 240, instrument, false);
    EXPECT_EQ(timer, "22:250");
    EXPECT_EQ(Heard(), std::vector<std::string>{"on 60 v85 ch0"});
    ASSERT_TRUE(Playback().Play());
    EXPECT_EQ(Playback().AuditionedNote(), nullptr);
    EXPECT_EQ(timer, "");
    const std::vector<std::string> heard = Heard();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), "off 60 ch0");
    ASSERT_TRUE(Playback().DeviceManager()->IsInUse(instrument));
    const std::uint8_t playing = instrument->GetChannel();
    Playback().AuditionNote(62, 240, instrument, false);
    Playback().OnAuditionTimer();
    EXPECT_TRUE(Playback().DeviceManager()->IsInUse(instrument));
    // An instrument of the playing model that nothing plays yet is given a channel for its note, and the playing
    // one keeps its own.
    CMidiInstrument* unused = m_model.Document().m_instruments.CreateInstrument();
    Playback().AuditionNote(64, 240, unused, false);
    Playback().OnAuditionTimer();
    EXPECT_TRUE(Playback().DeviceManager()->IsInUse(instrument));
    EXPECT_EQ(instrument->GetChannel(), playing);
    EXPECT_FALSE(Playback().DeviceManager()->IsInUse(unused));
    Playback().Stop();
}

// A model that goes while its instrument is heard stops the audition first; the playback's own end stops it too.
TEST_F(AuditionTest, TheModelOrThePlaybackGoingEndsTheNote) {
    if (!m_player.IsLoaded())
        GTEST_SKIP() << "no timer engine";
    Playback().AuditionNote(60, 240, instrument, true);
    Heard();
    test::CMidiTestModel otherModel;
    Playback().OnModelDestroyed(otherModel.Midi());
    EXPECT_NE(Playback().AuditionedNote(), nullptr) << "another model's end leaves the note";
    Playback().OnModelDestroyed(m_model.Midi());
    EXPECT_EQ(Playback().AuditionedNote(), nullptr);
    EXPECT_EQ(Heard(), std::vector<std::string>{"off 60 ch0"});
    EXPECT_EQ(instrument->GetUseCount(), 0);

    {
        CMidiPlayback second(m_player.Library());
        second.AuditionNote(72, 240, nullptr, true);
        EXPECT_EQ(Heard(), std::vector<std::string>{"on 72 v85 ch0"});
    }
    EXPECT_EQ(Heard(), std::vector<std::string>{"off 72 ch0"});
}

// What the program sets as its auditioner: the playback's AuditionNote.
class CPlaybackAuditioner : public INoteAuditioner {
public:
    explicit CPlaybackAuditioner(CMidiPlayback& playback) : m_playback(playback) { SetNoteAuditioner(this); }
    ~CPlaybackAuditioner() override { SetNoteAuditioner(nullptr); }
    void AuditionNote(int key, std::int32_t duration, CMidiInstrument* instrument, bool hold) override {
        m_playback.AuditionNote(key, duration, instrument, hold);
    }

private:
    CMidiPlayback& m_playback;
};

// The repeat score with its MIDI twins, heard through a playback on the timer engine's virtual clock.
class ScoreNoteAuditionTest : public ::testing::Test {
protected:
    void SetUp() override {
        midi.SetDocument(&document);
        twins.BuildFromScore(&score.Score());
        if (!player.IsLoaded())
            GTEST_SKIP() << "no timer engine";
        player.Library().EnableSound(player.Playback().DeviceManager()->OutputMask());
    }

    test::CRepeatScore score;
    test::CScoreMidiDocument document{score.Document()};
    CMidi midi;
    CMidiScoreTwins twins{midi};
    test::CVirtualPlayer player;
};

// A score note asks for itself as the editor asks for a head it adds: its twin's key for half the twin's length,
// on the twin's instrument, heard at velocity 85.
TEST_F(ScoreNoteAuditionTest, AScoreNoteIsHeardThroughThePlayback) {
    std::vector<std::string> timers;
    player.Playback().SetTimers(
        [&timers](int id, std::uint32_t ms) { timers.push_back(std::to_string(id) + ":" + std::to_string(ms)); },
        nullptr);

    // The C5 half note of the first part's last bar.
    CMidiNote* twin = nullptr;
    CMidiTrack& track = *midi.GetPart(0)->GetTrack(1);
    for (int m = 0; m < track.GetMeasureCount() && !twin; ++m)
        for (CMidiTrackEvent* event : track.GetMeasure(m)->GetEvents())
            if (auto* note = dynamic_cast<CMidiNote*>(event); note && note->GetKey() == 72)
                twin = note;
    ASSERT_NE(twin, nullptr);
    CNoteChunk* head = twin->GetNoteChunk();
    ASSERT_NE(head, nullptr);
    ASSERT_NE(twin->GetInstrument(), nullptr);
    player.TakeWords();

    head->Audition();
    EXPECT_TRUE(NoteWords(player.TakeWords()).empty()) << "no auditioner: nothing is heard";
    {
        CPlaybackAuditioner auditioner(player.Playback());
        head->Audition();
        const std::string channel = " ch" + std::to_string(twin->GetInstrument()->GetChannel());
        EXPECT_EQ(NoteWords(player.TakeWords()), std::vector<std::string>{"on 72 v85" + channel});
        // Half of a half note at 120 a minute.
        EXPECT_EQ(timers, std::vector<std::string>{"22:500"});
        player.Playback().OnAuditionTimer();
        EXPECT_EQ(NoteWords(player.TakeWords()), std::vector<std::string>{"off 72" + channel});
    }
    player.Playback().OnModelDestroyed(midi);
}

// Hearing a score note only sounds it. The device manager shares out the channels for it as for playing the score,
// so a note of the second part is heard on the second channel; but the staves keep the ports and channels they
// save, while the note sounds and after it, and the edit history and the modified flag are untouched.
TEST_F(ScoreNoteAuditionTest, AnAuditionLeavesTheSavedDocumentAsItWas) {
    player.Playback().SetTimers([](int, std::uint32_t) {}, nullptr);
    CPlaybackAuditioner auditioner(player.Playback());

    // The C5 of each part, on its staff's instrument, which the document keeps on channel 5 or 6: channels the
    // device manager would not give them.
    const auto lastNote = [this](int part) {
        CMidiNote* found = nullptr;
        CMidiTrack& track = *midi.GetPart(part)->GetTrack(1);
        for (int m = 0; m < track.GetMeasureCount(); ++m)
            for (CMidiTrackEvent* event : track.GetMeasure(m)->GetEvents())
                if (auto* note = dynamic_cast<CMidiNote*>(event); note && note->GetKey() == 72)
                    found = note;
        return found;
    };
    for (int part = 0; part < test::CRepeatScore::kParts; ++part) {
        ASSERT_NE(lastNote(part), nullptr);
        ASSERT_NE(lastNote(part)->GetInstrument(), nullptr);
        lastNote(part)->GetInstrument()->SetChannel(static_cast<std::uint8_t>(5 + part));
    }
    ASSERT_NE(lastNote(0)->GetInstrument(), lastNote(1)->GetInstrument());
    const auto saved = [this] {
        CDizWriteStream out;
        score.Score().Save(out, false);
        EXPECT_FALSE(out.Failed());
        return std::vector<std::uint8_t>(out.Bytes().begin(), out.Bytes().end());
    };
    const auto opened = saved();
    CInstrumentList& instruments = *score.Document().GetInstrumentList();
    std::vector<int> uses;
    for (const auto& instrument : instruments.Instruments())
        uses.push_back(instrument->GetUseCount());
    player.TakeWords();

    const struct {
        int part;
        const char* heard;
    } cases[] = {{0, "on 72 v85 ch0"}, {1, "on 72 v85 ch1"}};
    for (const auto& testCase : cases) {
        SCOPED_TRACE("part " + std::to_string(testCase.part));
        CMidiNote& twin = *lastNote(testCase.part);
        twin.GetNoteChunk()->Audition();
        EXPECT_EQ(NoteWords(player.TakeWords()), std::vector<std::string>{testCase.heard});
        EXPECT_EQ(twin.GetInstrument()->GetChannel(), 5 + testCase.part);
        EXPECT_TRUE(saved() == opened) << "saved while the note sounds";
        player.Playback().OnAuditionTimer();
        EXPECT_EQ(NoteWords(player.TakeWords()).size(), 1U);
        EXPECT_TRUE(saved() == opened) << "saved once the note has ended";
        std::vector<int> after;
        for (const auto& instrument : instruments.Instruments()) {
            after.push_back(instrument->GetUseCount());
            EXPECT_FALSE(player.Playback().DeviceManager()->IsInUse(instrument.get()));
        }
        EXPECT_EQ(after, uses);
    }
    EXPECT_FALSE(score.Document().m_modified);
    EXPECT_EQ(score.Document().m_history.GetUndoCount(), 0);
    player.Playback().OnModelDestroyed(midi);
}

}  // namespace
}  // namespace corv
