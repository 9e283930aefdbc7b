// play-to-wave as a user runs it: a MIDI file of known pitches becomes a WAVE file whose every note window is
// dominated by its own fundamental, in order, with the onsets the printed words give.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "midi/SmfBytes.h"
#include "playback/WaveCheck.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

TEST(PlayToWaveTest, KnownPitchesSoundInOrderAtTheirTimes) {
    test::CTempFolder folder;
    const std::vector<int> keys = {69, 71, 69, 71, 72};  // A B A B C, a quarter each at 120 beats a minute
    test::TBytes events = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xC0, 0x13};  // tempo, organ
    std::uint8_t delta = 0;
    for (int key : keys) {
        const auto k = static_cast<std::uint8_t>(key);
        events.insert(events.end(), {delta, 0x90, k, 100, 0x64, 0x80, k, 0});  // 100 ticks on, then 20 silent
        delta = 0x14;
    }
    events.insert(events.end(), {delta, 0xFF, 0x2F, 0x00});
    const test::TBytes file = test::Smf(0, 120, {events});
    const fs::path midi = folder.Path() / "abab-c.mid";
    const fs::path wave = folder.Path() / "abab-c.wav";
    std::ofstream(midi, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

    std::vector<test::TPlayedWord> words;
    ASSERT_TRUE(test::PlayToWave(midi, wave, words));
    const std::vector<double> onsets = test::NoteOnTimes(words, -1);

    ASSERT_EQ(onsets.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_NEAR(onsets[i], 500.0 * static_cast<double>(i), 10.0) << "note " << i;

    const test::TWave sound = test::ReadWave(wave);
    EXPECT_EQ(sound.channels, 2);
    EXPECT_EQ(sound.rate, test::kWaveRate);
    EXPECT_EQ(sound.bits, 16);
    // Five quarters at 120 beats a minute, and the second of decay the tool leaves.
    EXPECT_NEAR(static_cast<double>(sound.mono.size()) / test::kWaveRate, 2.5 + 1.0, 0.1);
    test::ExpectEachNoteDominates(sound, onsets, keys);
}

}  // namespace
}  // namespace corv
