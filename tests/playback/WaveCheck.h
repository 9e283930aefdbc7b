#pragma once
// Hearing what play-to-wave rendered: the tool run on a file, its printed words read back, the 16-bit PCM WAVE it
// wrote read as mono samples, and the power of one frequency over a window of them (Goertzel).

#include <cstdint>
#include <filesystem>
#include <vector>

namespace corv::test {

constexpr int kWaveRate = 44100;

struct TWave {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::vector<double> mono;
};

struct TPlayedWord {
    double milliseconds = 0;
    std::uint32_t word = 0;
};

// Runs play-to-wave on the input; false when the tool failed.
bool PlayToWave(const std::filesystem::path& input, const std::filesystem::path& wave, std::vector<TPlayedWord>& words);
// The times of the note-ons played on the MIDI channel (on any channel when it is negative).
std::vector<double> NoteOnTimes(const std::vector<TPlayedWord>& words, int channel);
TWave ReadWave(const std::filesystem::path& path);
double KeyFrequency(int key);
double Goertzel(const std::vector<double>& samples, std::size_t from, std::size_t to, double frequency);
// Expects the window from 50 to 400 ms after each onset to hold its own key's fundamental at more than four times
// the power of each other key's.
void ExpectEachNoteDominates(const TWave& sound, const std::vector<double>& onsets, const std::vector<int>& keys);

}  // namespace corv::test
