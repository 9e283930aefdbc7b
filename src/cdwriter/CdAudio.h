#pragma once
// Audio-CD sound: any file libsndfile reads becomes 44.1 kHz 16-bit stereo (libsamplerate for other rates), at
// least four seconds long and a whole number of 2352-byte sectors.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corv::cdwriter {

constexpr int kCdRate = 44100;
constexpr int kSectorBytes = 2352;
constexpr int kSectorFrames = kSectorBytes / 4;
constexpr int kSectorsPerSecond = 75;
constexpr int kMaxCdTracks = 99;
constexpr std::int64_t kMinTrackFrames = 4LL * kCdRate;
// An 80-minute disc.
constexpr std::int64_t kCdCapacitySectors = 80LL * 60 * kSectorsPerSecond;

// The file's sound as interleaved stereo samples, padded with silence; nullopt when it cannot be read.
std::optional<std::vector<std::int16_t>> PrepareCdAudio(const std::string& path);

// Sectors a track of `milliseconds` takes on the disc, after padding.
std::int64_t TrackSectors(std::int64_t milliseconds);

}  // namespace corv::cdwriter
