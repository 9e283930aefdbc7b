/*
 * Turns the bytes of a WAVE file into interleaved floats. ReadWaveFile loads the file under a size
 * limit and hands it to DecodeWave, which walks the chunks, checks the format and only then
 * converts sample by sample. The checks come before the conversion because Sample and the frame
 * count rely on them: Sample tests no bounds and treats any width other than 1, 2 or 3 as four
 * bytes. Failures return nothing, with a reason in `error` when the caller passed one.
 */
#include "platform/audio/WaveSound.h"

#include <cstring>

#include "platform/FileIo.h"

namespace corv {

namespace {

constexpr std::uint64_t kMaxWaveBytes = 64u << 20;
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t Le16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::optional<TWaveSound> Fail(std::string* error, const char* reason) {
    if (error)
        *error = reason;
    return std::nullopt;
}

// One sample of `bytesPerSample` little-endian bytes as a float in -1..1.
float Sample(const std::uint8_t* p, std::uint16_t bytesPerSample, bool isFloat) {
    switch (bytesPerSample) {
        case 1:
            // 8-bit samples are unsigned with silence at 128: 0 gives -1, 128 gives 0 and 255
            // gives about 0.992.
            return (static_cast<int>(p[0]) - 128) / 128.0f;
        case 2:
            return static_cast<std::int16_t>(Le16(p)) / 32768.0f;
        case 3: {
            // The three bytes go to the top of the word and are shifted back down, which extends
            // the sign: FF FF FF becomes -1, not 16777215.
            const std::int32_t value = static_cast<std::int32_t>((p[0] << 8) | (p[1] << 16) | (p[2] << 24)) >> 8;
            return static_cast<float>(value) / 8388608.0f;
        }
        default: {
            const std::uint32_t word = Le32(p);
            if (isFloat) {
                float value;
                // Copies the bit pattern, since a cast would convert the number instead.
                std::memcpy(&value, &word, sizeof value);
                return value;
            }
            return static_cast<float>(static_cast<double>(static_cast<std::int32_t>(word)) / 2147483648.0);
        }
    }
}

}  // namespace

std::optional<TWaveSound> DecodeWave(std::span<const std::uint8_t> bytes, std::string* error) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return Fail(error, "not a RIFF WAVE file");
    std::uint16_t format = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bits = 0;
    bool haveFormat = false;
    std::span<const std::uint8_t> data;
    bool haveData = false;
    // The chunks follow the 12-byte header; a chunk's body is padded to an even length. A size past the end is
    // cut to what the file holds (writers that stream leave it too large).
    std::size_t at = 12;
    // Stops once both chunks are found, in either order, as the format is not applied to the data
    // until after the loop. At least eight bytes must remain, enough for a chunk's name and size.
    while (at + 8 <= bytes.size() && !(haveFormat && haveData)) {
        const std::uint8_t* header = bytes.data() + at;
        const std::size_t available = bytes.size() - at - 8;
        const std::size_t size = std::min<std::size_t>(Le32(header + 4), available);
        const std::uint8_t* body = header + 8;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (size < 16)
                return Fail(error, "the WAVE format chunk is too short");
            format = Le16(body);
            channels = Le16(body + 2);
            sampleRate = Le32(body + 4);
            blockAlign = Le16(body + 12);
            bits = Le16(body + 14);
            if (format == kFormatExtensible) {
                // The sub-format starts at offset 24, so reading its first two bytes needs 26.
                if (size < 26)
                    return Fail(error, "the WAVE format chunk is too short");
                format = Le16(body + 24);  // the sub-format's first two bytes
            }
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            data = bytes.subspan(at + 8, size);
            haveData = true;
        }
        // A body of 5 bytes advances by 8 + 5 + 1 = 14. The padding may step one past the end of
        // the file, which ends the loop.
        at += 8 + size + (size & 1);
    }
    if (!haveFormat || !haveData)
        return Fail(error, "the WAVE file has no format or no data");
    const bool isFloat = format == kFormatFloat;
    if (format != kFormatPcm && !isFloat)
        return Fail(error, "the WAVE data is compressed");
    if (channels < 1 || channels > 8 || sampleRate < 1000 || sampleRate > 384000)
        return Fail(error, "the WAVE format is out of range");
    // Rounds up to whole bytes: 12 bits take 2 and 20 bits take 3.
    const std::uint16_t bytesPerSample = static_cast<std::uint16_t>((bits + 7) / 8);
    // With at least one channel and one byte per sample, this match also makes `blockAlign`
    // nonzero for the division below.
    if ((isFloat && bits != 32) || (!isFloat && (bytesPerSample < 1 || bytesPerSample > 4)) ||
        blockAlign != channels * bytesPerSample)
        return Fail(error, "the WAVE sample size is not supported");

    TWaveSound sound;
    sound.sampleRate = sampleRate;
    sound.channels = channels;
    // An incomplete last frame is dropped: 10 bytes at 4 per frame give 2 frames. Empty data gives
    // a sound without samples, not an error.
    const std::size_t frames = data.size() / blockAlign;
    sound.samples.reserve(frames * channels);
    for (std::size_t i = 0; i < frames * channels; ++i)
        sound.samples.push_back(Sample(data.data() + i * bytesPerSample, bytesPerSample, isFloat));
    return sound;
}

std::optional<TWaveSound> ReadWaveFile(const std::filesystem::path& path, std::string* error) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, error, kMaxWaveBytes))
        return std::nullopt;
    return DecodeWave(bytes, error);
}

}  // namespace corv
