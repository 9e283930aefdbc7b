/*
 * Builds small WAVE files byte by byte in memory and checks what DecodeWave makes of them, then
 * reads one shipped file through ReadWaveFile. Wave assembles a whole file from a format, a
 * channel count, a sample size and raw data, using the Put helpers for the little-endian fields.
 * One test feeds the same four levels in several encodings; another damages a good file at known
 * offsets, so a change to the layout Wave writes moves those offsets too.
 */
#include "platform/audio/WaveSound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace corv {
namespace {

// Low byte first, as RIFF wants: 0x4000 becomes 00 40. Bits above the lowest 16 are dropped.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Copies exactly four characters and no terminator, so the tag must have at least four.
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
    out.insert(out.end(), tag, tag + 4);
}

// A RIFF/WAVE file: an odd-sized chunk of its own before the format, then the format and the data given.
std::vector<std::uint8_t> Wave(std::uint16_t format, std::uint16_t channels, std::uint16_t bits,
                               const std::vector<std::uint8_t>& data, bool extensible = false) {
    std::vector<std::uint8_t> out;
    PutTag(out, "RIFF");
    // A placeholder: the size is known only once the data is in, and is written over these four
    // bytes at the end.
    Put32(out, 0);
    PutTag(out, "WAVE");
    PutTag(out, "LIST");
    // The size leaves out the pad byte, though chunks start on even offsets. A reader that trusts
    // the 3 alone would look for the next tag one byte too early.
    Put32(out, 3);
    out.insert(out.end(), {'a', 'b', 'c', 0});  // and its pad byte
    PutTag(out, "fmt ");
    // The extensible form is the 16 plain bytes, a 2-byte extension size and the 22 bytes it
    // announces.
    Put32(out, extensible ? 40 : 16);
    Put16(out, extensible ? 0xFFFE : format);
    Put16(out, channels);
    Put32(out, 8000);
    // Sample sizes round up to whole bytes, so the 4-bit case below still gets an alignment of 1.
    const std::uint16_t align = static_cast<std::uint16_t>(channels * ((bits + 7) / 8));
    Put32(out, 8000u * align);
    Put16(out, align);
    Put16(out, bits);
    // The 22 bytes are the valid bits (2), the speaker mask (4) and a 16-byte sub-format. The real
    // format stands in the first two bytes of the last; the other 14 stay zero.
    if (extensible) {
        Put16(out, 22);
        Put16(out, bits);
        Put32(out, 3);
        Put16(out, format);
        out.insert(out.end(), 14, 0);
    }
    PutTag(out, "data");
    Put32(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    // The RIFF size does not count the tag and the size field themselves, hence 8 less.
    const std::uint32_t riffSize = static_cast<std::uint32_t>(out.size() - 8);
    std::memcpy(out.data() + 4, &riffSize, 4);
    return out;
}

// 8-bit samples are unsigned around 128, so 192 gives (192 - 128) / 128 = 0.5; the wider integers
// are signed, so 0x4000 gives 16384 / 32768 = 0.5. All four levels are exact in a float, which is
// why they can be compared without a tolerance.
TEST(WaveSoundTest, EverySampleSizeDecodesToTheSameLevels) {
    const struct {
        const char* name;
        std::uint16_t format;
        std::uint16_t channels;
        std::uint16_t bits;
        std::vector<std::uint8_t> data;
        bool extensible;
    } cases[] = {
        {"8-bit mono", 1, 1, 8, {128, 192, 64, 0}, false},
        {"16-bit stereo", 1, 2, 16, {0, 0, 0, 0x40, 0, 0xC0, 0, 0x80}, false},
        {"24-bit mono", 1, 1, 24, {0, 0, 0, 0, 0, 0x40, 0, 0, 0xC0, 0, 0, 0x80}, false},
        {"32-bit float mono", 3, 1, 32, {0, 0, 0, 0, 0, 0, 0, 0x3F, 0, 0, 0, 0xBF, 0, 0, 0x80, 0xBF}, false},
        {"16-bit extensible", 1, 1, 16, {0, 0, 0, 0x40, 0, 0xC0, 0, 0x80}, true},
    };
    for (const auto& c : cases) {
        std::string error;
        const auto sound = DecodeWave(Wave(c.format, c.channels, c.bits, c.data, c.extensible), &error);
        ASSERT_TRUE(sound) << c.name << ": " << error;
        EXPECT_EQ(sound->sampleRate, 8000u) << c.name;
        EXPECT_EQ(sound->channels, c.channels) << c.name;
        EXPECT_EQ(sound->FrameCount(), 4u / c.channels) << c.name;
        EXPECT_EQ(sound->samples, (std::vector<float>{0.0f, 0.5f, -0.5f, -1.0f})) << c.name;
    }
}

TEST(WaveSoundTest, DamagedOrForeignFilesGiveAnErrorAndNeverReadPastTheEnd) {
    const std::vector<std::uint8_t> good = Wave(1, 1, 16, {0, 0, 0, 0x40, 0, 0xC0, 0, 0x80});
    // A data size past the end is cut to what is there; a half sample at the end is dropped.
    std::vector<std::uint8_t> cut(good.begin(), good.end() - 3);
    // Five of the eight data bytes are left: two whole samples and one byte over.
    const auto sound = DecodeWave(cut);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->samples, (std::vector<float>{0.0f, 0.5f}));

    std::vector<std::vector<std::uint8_t>> bad;
    bad.emplace_back(good.begin(), good.begin() + 11);  // no header
    bad.push_back(Wave(2, 1, 4, {1, 2, 3, 4}));         // compressed
    bad.push_back(Wave(1, 0, 16, {1, 2, 3, 4}));        // no channels
    bad.push_back(Wave(1, 1, 40, {1, 2, 3, 4, 5}));     // 5-byte samples
    bad.push_back(Wave(3, 1, 16, {1, 2, 3, 4}));        // 16-bit floats
    std::vector<std::uint8_t> shortFormat = good;
    shortFormat[28] = 12;  // the format chunk claims 12 bytes (it follows the 12 of the header and 12 of LIST)
    bad.push_back(shortFormat);
    // The data chunk starts at byte 48, so 52 bytes end right after its tag, before its size.
    std::vector<std::uint8_t> noData(good.begin(), good.begin() + 52);
    bad.push_back(noData);
    std::vector<std::uint8_t> huge = good;
    huge[28] = huge[29] = huge[30] = huge[31] = 0xFF;  // a format chunk running past the end
    bad.push_back(huge);
    for (std::size_t i = 0; i < bad.size(); ++i) {
        // A fresh string for each file, so a message left by the one before cannot pass for this
        // one's.
        std::string error;
        EXPECT_FALSE(DecodeWave(bad[i], &error)) << i;
        EXPECT_FALSE(error.empty()) << i;
    }
}

TEST(WaveSoundTest, TheAboutSoundShipsAsAShortWave) {
    std::string error;
    const auto sound = ReadWaveFile(std::filesystem::path(CORV_SOURCE_DATA_DIR) / "sounds" / "about.wav", &error);
    ASSERT_TRUE(sound) << error;
    EXPECT_EQ(sound->channels, 1);
    EXPECT_EQ(sound->sampleRate, 22050u);
    EXPECT_GT(sound->FrameCount(), 22050u / 4);
    EXPECT_LT(sound->FrameCount(), 22050u);
    EXPECT_FALSE(ReadWaveFile("/nonexistent/about.wav", &error));
}

}  // namespace
}  // namespace corv
