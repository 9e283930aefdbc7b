// Reading sound files made by sox: durations, rates and channels as `sox --i` gives them, damaged and unsupported
// files, tags, the property pages, and the preparation of CD sound.

#include <gtest/gtest.h>

#include <fstream>

#include "cdwriter/CCVCDTrackItem.h"
#include "cdwriter/CdAudio.h"
#include "cdwriter/CdWriterTestTools.h"
#include "cdwriter/CdWriterTexts.h"
#include "support/TempFolder.h"

namespace corv::cdwriter {
namespace {

using test::MakeTone;
using test::RunTool;

// Runs soxi with one option and parses its output as a whole number. stoi stops at the trailing
// newline, but throws if the output does not start with a number, which fails the calling test.
int Soxi(const std::string& option, const std::filesystem::path& file) {
    return std::stoi(RunTool({"soxi", option, file.string()}).output);
}

// Keeps the page order, so comparisons check the sequence of the pages as well as their presence.
std::vector<std::string> Captions(const CCVCDTrackItem& item) {
    std::vector<std::string> captions;
    for (const SPropertyPage& page : PropertyPages(item))
        captions.push_back(page.caption);
    return captions;
}

// Each row is generated, read back and compared with soxi, so the expected rate, channels and
// sample count come from an independent reader. The 7000 Hz row covers a rate for which
// FrequencyText gives an empty string.
TEST(CCVCDTrackItemTest, FormatsSoxMakesReadAsSoxReadsThem) {
    corv::test::CTempFolder folder;
    const struct {
        const char* name;
        double seconds;
        int rate;
        int channels;
        const char* format;
        const char* frequencyText;
    } rows[] = {
        {"stereo.wav", 5.0, 44100, 2, "WAV", "44 kHz"}, {"mono.wav", 3.5, 22050, 1, "WAV", "22 kHz"},
        {"tone.flac", 2.0, 48000, 2, "FLAC", "48 kHz"}, {"tone.ogg", 2.5, 44100, 2, "OGG", "44 kHz"},
        {"odd.wav", 1.0, 7000, 1, "WAV", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto file = folder / row.name;
        MakeTone(file, row.seconds, row.rate, row.channels);
        CCVCDTrackItem item(file.string());
        ASSERT_TRUE(item.ReadFileStatus());
        ASSERT_EQ(item.ReadAudioFormat(), kAudioReadOk);
        EXPECT_EQ(item.frequency, Soxi("-r", file));
        EXPECT_EQ(item.channels, Soxi("-c", file));
        EXPECT_EQ(item.samples, Soxi("-s", file));
        // Samples are counted per channel: 5 s of stereo at 44100 Hz is 220500 samples, and 220500
        // * 1000 / 44100 gives 5000 ms. Multiplying first keeps the milliseconds that an integer
        // division would drop.
        EXPECT_EQ(item.duration, static_cast<int>(item.samples * 1000 / item.frequency));
        EXPECT_NEAR(item.duration, row.seconds * 1000, 1);
        EXPECT_TRUE(item.format.starts_with(row.format)) << item.format;
        EXPECT_EQ(FrequencyText(item.frequency), row.frequencyText);
        // Only the sign is checked here, since the rate of a compressed file depends on its
        // encoder; the uncompressed file below has an exact value.
        EXPECT_GT(item.bitRate, 0);
    }
    CCVCDTrackItem wave((folder / "stereo.wav").string());
    wave.ReadFileStatus();
    wave.ReadAudioFormat();
    EXPECT_EQ(wave.bitsPerSample, 16);
    // Uncompressed sound has a fixed rate: 44100 * 2 * 16 is 1411200 bits per second.
    EXPECT_EQ(wave.bitRate, 44100 * 2 * 16);
    EXPECT_EQ(wave.DurationText(), "0:05");
}

TEST(CCVCDTrackItemTest, DamagedAndUnsupportedFilesGiveTheirMessages) {
    corv::test::CTempFolder folder;
    MakeTone(folder / "whole.flac", 3.0, 44100, 2);
    // Cut in the middle of its sound, and cut within its header.
    const auto bytes = std::filesystem::file_size(folder / "whole.flac");
    // The cut is made on a copy, so the header still announces the full length while half of the
    // bytes are gone.
    std::filesystem::copy_file(folder / "whole.flac", folder / "cut.flac");
    std::filesystem::resize_file(folder / "cut.flac", bytes / 2);
    MakeTone(folder / "whole.wav", 1.0, 44100, 2);
    std::filesystem::copy_file(folder / "whole.wav", folder / "cut.wav");
    // Thirty bytes end inside the format chunk, which follows the 12-byte RIFF header and takes at
    // least 24 bytes.
    std::filesystem::resize_file(folder / "cut.wav", 30);
    // Not sound at all (a video or a format the reader lacks).
    std::ofstream(folder / "clip.avi") << "RIFF\x10\0\0\0AVI LIST";
    std::ofstream(folder / "song.wma") << std::string(64, '\x30');
    // Creates a file of zero bytes; the temporary stream closes it at the end of the statement.
    std::ofstream(folder / "empty.wav");
    for (const char* name : {"cut.flac", "cut.wav", "clip.avi", "song.wma", "empty.wav"}) {
        SCOPED_TRACE(name);
        CCVCDTrackItem item((folder / name).string());
        // The file status is readable even for the empty file, so the damage shows only when the
        // format is read.
        ASSERT_TRUE(item.ReadFileStatus());
        const EAudioReadError error = item.ReadAudioFormat();
        EXPECT_EQ(AudioErrorText(error), kTxtFileCorrupted);
        EXPECT_FALSE(item.formatValid);
    }
    CCVCDTrackItem missing((folder / "gone.wav").string());
    // A file that does not exist fails one step earlier than the damaged ones. The two codes below
    // are mapped to their texts directly, without a file that causes them.
    EXPECT_FALSE(missing.ReadFileStatus());
    EXPECT_EQ(AudioErrorText(kAudioAccessDenied), kTxtFileAccess);
    EXPECT_EQ(AudioErrorText(kAudioReadFailed), kTxtFileRead);
}

TEST(CCVCDTrackItemTest, TagsMakeTheInfoPage) {
    corv::test::CTempFolder folder;
    const auto tagged = folder / "tagged.flac";
    MakeTone(tagged, 1.0, 44100, 2, {"--comment", "TITLE=Evening Song"});
    // sox writes one comment per option; a second run adds the artist, genre and year through a copy.
    ASSERT_EQ(RunTool({"sox", tagged.string(), "--comment", "TITLE=Evening Song", "--add-comment", "ARTIST=Anna Berg",
                       "--add-comment", "GENRE=Folk", "--add-comment", "DATE=1998", (folder / "tagged2.flac").string()})
                  .exitCode,
              0);
    CCVCDTrackItem item((folder / "tagged2.flac").string());
    ASSERT_TRUE(item.ReadFileStatus());
    ASSERT_EQ(item.ReadAudioFormat(), kAudioReadOk);
    ASSERT_TRUE(item.ReadTags());
    EXPECT_EQ(item.title, "Evening Song");
    EXPECT_EQ(item.artist, "Anna Berg");
    EXPECT_EQ(item.genre, "Folk");
    EXPECT_EQ(item.year, 1998);
    // The Info page comes third and depends on the tags; the untagged wave file below has just the
    // first two pages.
    EXPECT_EQ(Captions(item), (std::vector<std::string>{"File", "Wave", "Info"}));
    const auto pages = PropertyPages(item);
    EXPECT_EQ(pages[2].rows[0].second, "Evening Song");
    EXPECT_EQ(pages[1].rows[4].second, "44 kHz");
    EXPECT_EQ(pages[1].rows[5].second, "Stereo");

    MakeTone(folder / "plain.wav", 1.0, 22050, 1);
    CCVCDTrackItem plain((folder / "plain.wav").string());
    plain.ReadFileStatus();
    plain.ReadAudioFormat();
    EXPECT_FALSE(plain.ReadTags());
    EXPECT_EQ(Captions(plain), (std::vector<std::string>{"File", "Wave"}));
    EXPECT_EQ(PropertyPages(plain)[1].rows[5].second, "Mono");
    // The kilobytes are cut, not rounded: a size of 44144 would read "43 KB   [44144 B]".
    EXPECT_EQ(PropertyPages(plain)[0].rows[1].second,
              std::to_string(plain.size / 1024) + " KB   [" + std::to_string(plain.size) + " B]");
}

TEST(CdAudioTest, TracksBecomeCdSoundOfWholeSectorsAndAtLeastFourSeconds) {
    corv::test::CTempFolder folder;
    const struct {
        const char* name;
        double seconds;
        int rate;
        int channels;
        std::int64_t frames;
    } rows[] = {
        // 2 s padded to 4 s (300 sectors); 5 s is 375 sectors exactly; 6.3 s rounds up to whole sectors.
        {"short.wav", 2.0, 44100, 2, 176400},
        {"five.wav", 5.0, 44100, 2, 220500},
        {"odd.wav", 6.3, 44100, 2, 473 * 588},
        {"mono22.wav", 5.0, 22050, 1, 220500},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        MakeTone(folder / row.name, row.seconds, row.rate, row.channels);
        const auto samples = PrepareCdAudio((folder / row.name).string());
        ASSERT_TRUE(samples.has_value());
        // Left and right samples alternate, so half the number of samples is the number of frames.
        EXPECT_EQ(static_cast<std::int64_t>(samples->size() / 2), row.frames);
        // Each sample takes two bytes, hence the factor before the comparison with the sector
        // size.
        EXPECT_EQ(samples->size() * 2 % kSectorBytes, 0u);
        // TrackSectors works from the length in milliseconds alone and must agree with the
        // prepared sound, including the minimum: 2000 ms gives 300 sectors.
        EXPECT_EQ(TrackSectors(static_cast<std::int64_t>(row.seconds * 1000)), row.frames / 588);
    }
    // Mono is heard on both sides.
    const auto mono = PrepareCdAudio((folder / "mono22.wav").string());
    // Indexes 2000 and 2001 are the two sides of frame 1000. The next check makes sure that this
    // is not just silence matching silence.
    EXPECT_EQ((*mono)[2000], (*mono)[2001]);
    EXPECT_NE((*mono)[2000], 0);
    // A file that cannot be opened gives an empty optional, so callers have to test the result
    // before using it.
    EXPECT_FALSE(PrepareCdAudio((folder / "missing.wav").string()).has_value());
}

}  // namespace
}  // namespace corv::cdwriter
