/*
 * Runs the play-to-wave tool through a shell pipe and judges the sound it rendered. The words it
 * prints become note-on times, and the WAVE file becomes mono samples; the final check pairs
 * onsets with expected keys by index and compares frequency powers around each onset. The
 * functions share no state, but the file can be read only after the tool has ended.
 */
#include "playback/WaveCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace corv::test {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

bool PlayToWave(const std::filesystem::path& input, const std::filesystem::path& wave,
                std::vector<TPlayedWord>& words) {
    const std::string command = std::string(CORV_PLAY_TO_WAVE) + " '" + input.string() + "' '" + wave.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    char line[128];
    while (std::fgets(line, sizeof line, pipe)) {
        TPlayedWord played;
        unsigned word = 0;
        if (std::sscanf(line, "%lf %x", &played.milliseconds, &word) == 2) {
            played.word = word;
            words.push_back(played);
        }
    }
    // Waits for the tool to exit, so a true result also means it has finished with the wave file.
    return pclose(pipe) == 0;
}

std::vector<double> NoteOnTimes(const std::vector<TPlayedWord>& words, int channel) {
    std::vector<double> onsets;
    for (const TPlayedWord& played : words) {
        const bool onChannel = channel < 0 || (played.word & 0x0F) == static_cast<std::uint32_t>(channel);
        // A note-on with velocity 0 counts as a note-off in MIDI and is skipped. For example
        // 0x403C93 is status 0x90 on channel 3, key 0x3C, velocity 0x40.
        if ((played.word & 0xF0) == 0x90 && onChannel && (played.word >> 16 & 0x7F))
            onsets.push_back(played.milliseconds);
    }
    return onsets;
}

TWave ReadWave(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TWave wave;
    if (bytes.size() < 44)
        return wave;
    auto u16 = [&bytes](std::size_t at) {
        // Going through uint8_t keeps a signed char such as 0xFF from spreading its sign into the
        // upper byte.
        return static_cast<int>(static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1]) << 8);
    };
    auto u32 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(u16(at)) | static_cast<std::uint32_t>(u16(at + 2)) << 16;
    };
    wave.channels = u16(22);
    wave.rate = static_cast<int>(u32(24));
    wave.bits = u16(34);
    const std::uint32_t dataBytes = u32(40);
    // Each step takes one frame of two 16-bit samples after a 44-byte header. Both the declared
    // data size and the real file size bound it, so a cut-off last frame is dropped.
    for (std::size_t at = 44; at + 3 < 44 + static_cast<std::size_t>(dataBytes) && at + 3 < bytes.size(); at += 4) {
        const auto left = static_cast<std::int16_t>(u16(at));
        const auto right = static_cast<std::int16_t>(u16(at + 2));
        wave.mono.push_back((left + right) / 65536.0);
    }
    return wave;
}

double KeyFrequency(int key) {
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

double Goertzel(const std::vector<double>& samples, std::size_t from, std::size_t to, double frequency) {
    const double coefficient = 2.0 * std::cos(2.0 * kPi * frequency / kWaveRate);
    double previous = 0;
    double before = 0;
    for (std::size_t i = from; i < to && i < samples.size(); ++i) {
        const double current = samples[i] + coefficient * previous - before;
        before = previous;
        previous = current;
    }
    // This is an unscaled squared magnitude that grows with the window, so compare only windows of
    // equal length.
    return previous * previous + before * before - coefficient * previous * before;
}

void ExpectEachNoteDominates(const TWave& sound, const std::vector<double>& onsets, const std::vector<int>& keys) {
    const std::set<int> all(keys.begin(), keys.end());
    for (std::size_t i = 0; i < keys.size() && i < onsets.size(); ++i) {
        // An onset at 1000 ms gives samples 46305 up to 61740.
        const auto from = static_cast<std::size_t>((onsets[i] + 50.0) * kWaveRate / 1000.0);
        const auto to = static_cast<std::size_t>((onsets[i] + 400.0) * kWaveRate / 1000.0);
        const double own = Goertzel(sound.mono, from, to, KeyFrequency(keys[i]));
        for (int other : all) {
            if (other != keys[i]) {
                // Silence fails too, since 0 is not greater than 0.
                EXPECT_GT(own, 4.0 * Goertzel(sound.mono, from, to, KeyFrequency(other)))
                    << "note " << i << " against " << other;
            }
        }
    }
}

}  // namespace corv::test
