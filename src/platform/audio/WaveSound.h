#pragma once
// A short sound read from a WAVE file: PCM of 8, 16, 24 or 32 bits or 32-bit floats, one to eight channels,
// turned into interleaved floats for the audio output. A damaged or foreign file gives a readable error, never a
// read outside the bytes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corv {

struct TWaveSound {
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::vector<float> samples;  // interleaved, -1..1

    std::size_t FrameCount() const { return channels == 0 ? 0 : samples.size() / channels; }
};

// The sound of a whole RIFF/WAVE file held in `bytes`.
std::optional<TWaveSound> DecodeWave(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
// The same, read from `path` (at most 64 MB).
std::optional<TWaveSound> ReadWaveFile(const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace corv
