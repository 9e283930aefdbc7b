// A score of two parts, |: A B :| C with a staccato A and a B tied over the repeat barline, played as the
// program plays a DIZ score: through play-to-wave (the document opens the file and builds the MIDI twin), and
// through the play controller over the twin of the score in memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "midi/CMidi.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiScoreTwins.h"
#include "midi/CMidiSystem.h"
#include "midi/MidiTestModel.h"
#include "model/CMeasure.h"
#include "playback/CMidiPlayController.h"
#include "playback/CMidiPlayback.h"
#include "playback/RepeatScore.h"
#include "playback/VirtualPlayer.h"
#include "playback/WaveCheck.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

// "on 69 @0" and "off 69 @500" for a note word; empty for other words.
std::string NoteWord(std::uint32_t word, double milliseconds) {
    const std::uint32_t kind = word & 0xF0u;
    if (kind != 0x80 && kind != 0x90)
        return {};
    const bool on = kind == 0x90 && (word >> 16 & 0x7F) != 0;
    return std::string(on ? "on " : "off ") + std::to_string(word >> 8 & 0x7F) + " @" +
           std::to_string(static_cast<int>(milliseconds + 0.5));
}

// One answer of `sox --i`.
std::string SoxSays(const std::string& option, const std::filesystem::path& file) {
    FILE* pipe = popen(("sox --i " + option + " '" + file.string() + "' 2>/dev/null").c_str(), "r");
    if (!pipe)
        return {};
    std::string said;
    char line[64];
    while (std::fgets(line, sizeof line, pipe))
        said += line;
    return pclose(pipe) == 0 ? said : std::string();
}

// 4/4 at 120 beats a minute: a half lasts 1000 ms, the staccato A 500. The first B is released at the repeat's
// jump; the second goes on over the barline into the last bar and is struck and released once.
const std::vector<std::string> kWalk = {"on 69 @0",     "off 69 @500", "on 71 @1000",  "off 71 @2000", "on 69 @2000",
                                        "off 69 @2500", "on 71 @3000", "off 71 @5000", "on 72 @5000",  "off 72 @6000"};
const std::vector<double> kOnsets = {0, 1000, 2000, 3000, 5000};

TEST(ScorePlaybackTest, ADizScoreSoundsItsRepeatTieAndStaccato) {
    test::CTempFolder folder;
    test::CRepeatScore score;
    const auto diz = folder.Path() / "repeat.diz";
    const auto wave = folder.Path() / "repeat.wav";
    ASSERT_TRUE(score.Save(diz));
    std::vector<test::TPlayedWord> words;
    ASSERT_TRUE(test::PlayToWave(diz, wave, words));

    // Each part plays on a channel of its own, and each channel plays the whole walk.
    std::map<int, std::vector<std::string>> byChannel;
    for (const test::TPlayedWord& played : words) {
        const std::string note = NoteWord(played.word, played.milliseconds);
        if (!note.empty())
            byChannel[static_cast<int>(played.word & 0x0F)].push_back(note);
    }
    ASSERT_EQ(byChannel.size(), static_cast<std::size_t>(test::CRepeatScore::kParts));
    for (const auto& [channel, notes] : byChannel)
        EXPECT_EQ(notes, kWalk) << "channel " << channel;

    const std::vector<double> onsets = test::NoteOnTimes(words, byChannel.begin()->first);
    ASSERT_EQ(onsets.size(), kOnsets.size());
    for (std::size_t i = 0; i < onsets.size(); ++i)
        EXPECT_NEAR(onsets[i], kOnsets[i], 10.0) << "note " << i;

    const test::TWave sound = test::ReadWave(wave);
    EXPECT_EQ(sound.channels, 2);
    EXPECT_EQ(sound.rate, test::kWaveRate);
    // Six seconds of music at the score's tempo, and the second of decay the tool leaves.
    EXPECT_NEAR(static_cast<double>(sound.mono.size()) / test::kWaveRate, 6.0 + 1.0, 0.1);
    test::ExpectEachNoteDominates(sound, onsets, test::CRepeatScore::PlayedKeys());

    // What the file says of itself to a tool that reads WAVE headers.
    EXPECT_EQ(SoxSays("-r", wave), "44100\n");
    EXPECT_EQ(SoxSays("-c", wave), "2\n");
}

// The play controller over the twin of the score in memory.
class ScoreControllerTest : public testing::Test {
protected:
    ScoreControllerTest() {
        m_midi.SetDocument(&m_document);
        m_twins.BuildFromScore(&m_score.Score());
    }
    ~ScoreControllerTest() override { m_player.Playback().OnModelDestroyed(m_midi); }

    CMidiPlayController& Controller() { return *m_player.Playback().GetPlayController(m_midi); }
    std::int32_t BarLength() const { return m_midi.GetPart(0)->GetFirstSystem()->GetLength(); }

    test::CRepeatScore m_score;
    test::CScoreMidiDocument m_document{m_score.Document()};
    CMidi m_midi;
    CMidiScoreTwins m_twins{m_midi};
    test::CVirtualPlayer m_player;
};

TEST_F(ScoreControllerTest, StepSystemsVisitsTheRepeatedSectionTwice) {
    CMidiPlayController& controller = Controller();
    const std::int32_t bar = BarLength();
    ASSERT_GT(bar, 0);
    // (play tick, score tick) after each step: the repeated bar, again, the last bar, and no further.
    const struct {
        int count;
        std::int32_t play;
        std::int32_t score;
    } steps[] = {{1, bar, 0}, {1, 2 * bar, bar}, {1, 2 * bar, bar}, {-1, bar, 0}, {-5, 0, 0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.count);
        controller.StepSystems(step.count);
        EXPECT_EQ(controller.CurrentTick(), step.play);
        EXPECT_EQ(controller.ScorePosition(), step.score);
    }
}

TEST_F(ScoreControllerTest, PlayStartsAtTheFirstSelectedMeasure) {
    const std::int32_t bar = BarLength();
    EXPECT_EQ(Controller().CurrentTick(), 0) << "nothing selected";

    // The last bar of the second part: its only performance follows both of the repeated bar.
    m_score.Bar(1, 1).SelectMeasure();
    Controller().Reset();
    EXPECT_EQ(Controller().CurrentTick(), 2 * bar);
    EXPECT_EQ(Controller().ScorePosition(), bar);
    m_player.PlayToEnd(m_midi, 10000);
    std::vector<std::string> notes;
    double first = -1;
    for (const TCapturedWord& word : m_player.TakeWords()) {
        if (first < 0 && (word.word & 0xF0) == 0x90)
            first = word.milliseconds;
        const std::string note = NoteWord(word.word, word.milliseconds - first);
        if (!note.empty() && (word.word & 0x0F) == 0)
            notes.push_back(note);
    }
    // The tied B, whose first half was not played, is struck where playback starts (a tick after the engine's
    // clock starts).
    EXPECT_EQ(notes, (std::vector<std::string>{"on 71 @0", "off 71 @1000", "on 72 @1000", "off 72 @2000"}));

    // The earliest selected measure of any part counts.
    m_score.Bar(0, 0).SelectMeasure();
    Controller().Reset();
    EXPECT_EQ(Controller().CurrentTick(), 0);
}

}  // namespace
}  // namespace corv
