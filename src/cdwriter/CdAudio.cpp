// Decoding, resampling and padding of a track to audio-CD sound.

#include "cdwriter/CdAudio.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace corv::cdwriter {

namespace {

// Sound files end up here as interleaved 16-bit stereo that fills whole CD sectors. PrepareCdAudio
// reads all frames first, as shorts at the CD rate and as floats at other rates, then picks two
// channels, resamples the floats if needed, and pads last, because resampling changes the frame
// count. The deleter closes the file on every way out of that function. TrackSectors applies the
// same minimum length and rounding to a bare duration, without opening a file.
struct SCloseSoundFile {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

// Resampling can overshoot full scale, so the value is clamped before the cast, which would
// otherwise overflow. 1.0 gives 32767, -1.0 gives -32767 and 0.5 gives 16384.
std::int16_t ToSample(float value) {
    const float scaled = std::round(std::clamp(value, -1.0F, 1.0F) * 32767.0F);
    return static_cast<std::int16_t>(scaled);
}

// The minimum of 176400 frames is exactly 300 sectors; one frame more rounds up to 301 sectors, or
// 176988 frames.
void PadToCd(std::vector<std::int16_t>& stereo) {
    std::int64_t frames = static_cast<std::int64_t>(stereo.size() / 2);
    frames = std::max(frames, kMinTrackFrames);
    frames = (frames + kSectorFrames - 1) / kSectorFrames * kSectorFrames;
    stereo.resize(static_cast<std::size_t>(frames) * 2, 0);
}

}  // namespace

std::optional<std::vector<std::int16_t>> PrepareCdAudio(const std::string& path) {
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SCloseSoundFile> file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file || info.channels <= 0 || info.samplerate <= 0)
        return std::nullopt;
    const auto channels = static_cast<std::size_t>(info.channels);
    // Read block by block, never trusting the header's length: no more than a whole disc is ever read.
    const std::int64_t limit = (kCdCapacitySectors * kSectorFrames + kCdRate) * info.samplerate / kCdRate;
    constexpr sf_count_t kBlock = 65536;
    const bool cdRate = info.samplerate == kCdRate;
    std::vector<short> whole;
    std::vector<float> wholeFloat;
    std::int64_t frames = 0;
    for (;;) {
        sf_count_t got = 0;
        if (cdRate) {
            // Room for a full block is added behind the frames already read, so after the last
            // read the buffer is longer than the sound; later loops must count by `frames`, not by
            // its size.
            whole.resize(static_cast<std::size_t>(frames + kBlock) * channels);
            got = sf_readf_short(file.get(), whole.data() + static_cast<std::size_t>(frames) * channels, kBlock);
        } else {
            wholeFloat.resize(static_cast<std::size_t>(frames + kBlock) * channels);
            got = sf_readf_float(file.get(), wholeFloat.data() + static_cast<std::size_t>(frames) * channels, kBlock);
        }
        if (got <= 0)
            break;
        frames += got;
        if (frames > limit)
            return std::nullopt;
    }
    if (frames == 0)
        return std::nullopt;
    // Mono is heard on both sides; of more channels the first two are kept.
    const auto left = [channels](std::size_t frame) { return frame * channels; };
    const auto right = [channels](std::size_t frame) { return frame * channels + (channels > 1 ? 1 : 0); };
    std::vector<std::int16_t> stereo(static_cast<std::size_t>(frames) * 2);
    if (cdRate) {
        // Already CD sound (or its mono half): the samples go over unchanged.
        for (std::size_t f = 0; f < static_cast<std::size_t>(frames); ++f) {
            stereo[2 * f] = whole[left(f)];
            stereo[2 * f + 1] = whole[right(f)];
        }
    } else {
        std::vector<float> pair(static_cast<std::size_t>(frames) * 2);
        for (std::size_t f = 0; f < static_cast<std::size_t>(frames); ++f) {
            pair[2 * f] = wholeFloat[left(f)];
            pair[2 * f + 1] = wholeFloat[right(f)];
        }
        wholeFloat = {};
        const double ratio = static_cast<double>(kCdRate) / info.samplerate;
        // One spare frame is kept beyond the rounded-up length: 48000 frames at 48 kHz need 44100
        // and get room for 44101.
        std::vector<float> out(static_cast<std::size_t>(std::ceil(static_cast<double>(frames) * ratio)) * 2 + 2);
        SRC_DATA data{};
        data.data_in = pair.data();
        data.input_frames = static_cast<long>(frames);
        data.data_out = out.data();
        data.output_frames = static_cast<long>(out.size() / 2);
        data.src_ratio = ratio;
        if (src_simple(&data, SRC_SINC_MEDIUM_QUALITY, 2) != 0)
            return std::nullopt;
        // The converter reports how many frames it really made; the unused tail is cut before
        // conversion to shorts.
        out.resize(static_cast<std::size_t>(data.output_frames_gen) * 2);
        stereo.resize(out.size());
        std::transform(out.begin(), out.end(), stereo.begin(), ToSample);
    }
    PadToCd(stereo);
    return stereo;
}

// Part frames and part sectors both round up: 4001 ms is 176445 frames and takes 301 sectors,
// while 0 ms still takes 300.
std::int64_t TrackSectors(std::int64_t milliseconds) {
    std::int64_t frames = (milliseconds * kCdRate + 999) / 1000;
    frames = std::max(frames, kMinTrackFrames);
    return (frames + kSectorFrames - 1) / kSectorFrames;
}

}  // namespace corv::cdwriter
