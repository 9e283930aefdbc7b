// play-to-wave as a user runs it: a MIDI file of known pitches becomes a WAVE file whose every note window is
// dominated by its own fundamental, in order, with the onsets the printed words give.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "midi/SmfBytes.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

constexpr int kSampleRate = 44100;
constexpr double kPi = 3.14159265358979323846;

double Frequency(int key) {
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

// Power of one frequency over a window of mono samples.
double Goertzel(const std::vector<double>& samples, std::size_t from, std::size_t to, double frequency) {
    const double coefficient = 2.0 * std::cos(2.0 * kPi * frequency / kSampleRate);
    double previous = 0;
    double before = 0;
    for (std::size_t i = from; i < to && i < samples.size(); ++i) {
        const double current = samples[i] + coefficient * previous - before;
        before = previous;
        previous = current;
    }
    return previous * previous + before * before - coefficient * previous * before;
}

struct TWave {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::vector<double> mono;
};

TWave ReadWave(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TWave wave;
    if (bytes.size() < 44)
        return wave;
    auto u16 = [&bytes](std::size_t at) {
        return static_cast<int>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8);
    };
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(u16(at)) | static_cast<std::uint32_t>(u16(at + 2)) << 16;
    };
    wave.channels = u16(22);
    wave.rate = static_cast<int>(u32(24));
    wave.bits = u16(34);
    const std::uint32_t dataBytes = u32(40);
    for (std::size_t at = 44; at + 3 < 44 + static_cast<std::size_t>(dataBytes) && at + 3 < bytes.size(); at += 4) {
        const auto left = static_cast<std::int16_t>(u16(at));
        const auto right = static_cast<std::int16_t>(u16(at + 2));
        wave.mono.push_back((left + right) / 65536.0);
    }
    return wave;
}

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

    const std::string command = std::string(CORV_PLAY_TO_WAVE) + " '" + midi.string() + "' '" + wave.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<double> onsets;
    char line[128];
    while (std::fgets(line, sizeof line, pipe)) {
        double milliseconds = 0;
        unsigned word = 0;
        if (std::sscanf(line, "%lf %x", &milliseconds, &word) == 2 && (word & 0xF0) == 0x90 && (word >> 16 & 0x7F))
            onsets.push_back(milliseconds);
    }
    ASSERT_EQ(pclose(pipe), 0);

    ASSERT_EQ(onsets.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_NEAR(onsets[i], 500.0 * static_cast<double>(i), 10.0) << "note " << i;

    const TWave sound = ReadWave(wave);
    EXPECT_EQ(sound.channels, 2);
    EXPECT_EQ(sound.rate, kSampleRate);
    EXPECT_EQ(sound.bits, 16);
    // Five quarters at 120 beats a minute, and the second of decay the tool leaves.
    EXPECT_NEAR(static_cast<double>(sound.mono.size()) / kSampleRate, 2.5 + 1.0, 0.1);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto from = static_cast<std::size_t>((onsets[i] + 50.0) * kSampleRate / 1000.0);
        const auto to = static_cast<std::size_t>((onsets[i] + 400.0) * kSampleRate / 1000.0);
        const double own = Goertzel(sound.mono, from, to, Frequency(keys[i]));
        for (int other : {69, 71, 72}) {
            if (other == keys[i])
                continue;
            EXPECT_GT(own, 4.0 * Goertzel(sound.mono, from, to, Frequency(other)))
                << "note " << i << " against " << other;
        }
    }
}

}  // namespace
}  // namespace corv
