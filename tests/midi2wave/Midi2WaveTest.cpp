// The MIDI-to-WAVE converter library as the program loads it: a melody of known pitches rendered into a WAVE file
// that sounds each note in its window and nothing in the rest, at the times a render by the fluidsynth command line
// gives; and the result codes of files it cannot read or write.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "midi2wave/MelodyFile.h"
#include "platform/Midi2WaveAbi.h"
#include "playback/WaveCheck.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

// Loads the converter library at run time, renders a short melody with it and judges the sound by
// measuring it. CConverter holds the library handle and the exported function; a test has to check
// Loaded before calling Convert, which would otherwise call through a null pointer. ReadSound
// turns the written file into mono samples, Envelope reduces them to peaks, MeasuredOnsets finds
// the note starts in those peaks, and Power gives the loudness of a stretch of time. The last test
// looks at result codes alone.
class CConverter {
public:
    CConverter() {
        const fs::path path = fs::path(CORV_M2W_FOLDER) / kMidi2WaveFileName;
        // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a conversion.
        // RTLD_NODELETE keeps the library mapped after dlclose, so its code and static data
        // outlive this object.
        m_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (m_handle)
            m_convert = reinterpret_cast<TMidi2Wave>(::dlsym(m_handle, kMidi2WaveExport));
    }
    ~CConverter() {
        if (m_handle)
            ::dlclose(m_handle);
    }
    // A copy would hold the same handle and close it a second time.
    CConverter(const CConverter&) = delete;
    CConverter& operator=(const CConverter&) = delete;

    bool Loaded() const { return m_convert != nullptr; }
    int Convert(const fs::path& midi, const fs::path& wave) const {
        return m_convert(midi.c_str(), wave.c_str(), wave.c_str());
    }

private:
    void* m_handle = nullptr;
    TMidi2Wave m_convert = nullptr;
};

// A WAVE file as libsndfile reads it (FluidSynth's writer puts chunks of its own before the samples), mixed to
// mono.
test::TWave ReadSound(const fs::path& path) {
    test::TWave wave;
    // libsndfile requires the format field to be zero before a file is opened for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return wave;
    wave.channels = info.channels;
    wave.rate = info.samplerate;
    wave.bits = (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16 ? 16 : 0;
    std::vector<short> samples(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    // The loop below goes by the frames really read, so a file shorter than its header claims
    // doesn't add the buffer's unread zeros as silence.
    const sf_count_t frames = sf_readf_short(file, samples.data(), info.frames);
    sf_close(file);
    for (sf_count_t frame = 0; frame < frames; ++frame) {
        double sum = 0.0;
        for (int channel = 0; channel < info.channels; ++channel)
            sum += samples[static_cast<std::size_t>(frame * info.channels + channel)];
        // Averages the channels and scales to the range -1 to 1: a stereo frame of 16384 and 16384
        // gives 32768 / 65536 = 0.5.
        wave.mono.push_back(sum / (32768.0 * info.channels));
    }
    return wave;
}

// Peak of each millisecond of the mono sound.
std::vector<double> Envelope(const test::TWave& sound) {
    // The division drops the fraction: 44100 samples a second give 44 a millisecond, so a sound at
    // 1500 ms (sample 66150) lands at index 1503. The tolerances of the tests have to cover this
    // drift.
    const std::size_t perMs = test::kWaveRate / 1000;
    std::vector<double> peaks(sound.mono.size() / perMs);
    for (std::size_t ms = 0; ms < peaks.size(); ++ms)
        for (std::size_t i = ms * perMs; i < (ms + 1) * perMs; ++i)
            peaks[ms] = std::max(peaks[ms], std::fabs(sound.mono[i]));
    return peaks;
}

// For each expected onset, the first millisecond from 60 ms before it whose peak rises to a tenth of the loudest
// (what still sounds of the note before is passed over first).
std::vector<double> MeasuredOnsets(const test::TWave& sound, const std::vector<double>& expected) {
    // An expected onset without a match adds nothing, so the result can be shorter than the list
    // asked for; callers compare the sizes before they pair entries by index.
    const std::vector<double> peaks = Envelope(sound);
    const double loudest = peaks.empty() ? 0.0 : *std::max_element(peaks.begin(), peaks.end());
    std::vector<double> onsets;
    for (double at : expected) {
        // The window for an onset at 500 ms runs from 440 to 600 ms, cut off at the start and end
        // of the sound.
        const auto from = static_cast<std::size_t>(std::max(0.0, at - 60.0));
        const auto to = std::min(peaks.size(), static_cast<std::size_t>(at + 100.0));
        std::size_t ms = from;
        // In a wholly silent sound the threshold is 0 and each peak reaches it, so this loop runs
        // to the end of the window and no onset is reported.
        while (ms < to && peaks[ms] >= loudest * 0.1)
            ++ms;
        for (; ms < to; ++ms) {
            if (peaks[ms] >= loudest * 0.1) {
                onsets.push_back(static_cast<double>(ms));
                break;
            }
        }
    }
    return onsets;
}

// Mean square of the samples between two times. The window is clipped to the end of the sound, and
// an empty one gives 0 instead of dividing by zero.
double Power(const test::TWave& sound, double fromMs, double toMs) {
    const auto from = static_cast<std::size_t>(fromMs * test::kWaveRate / 1000.0);
    const auto to = std::min(sound.mono.size(), static_cast<std::size_t>(toMs * test::kWaveRate / 1000.0));
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += sound.mono[i] * sound.mono[i];
    return to > from ? sum / static_cast<double>(to - from) : 0.0;
}

TEST(Midi2WaveTest, TheMelodySoundsInItsWindowsAndTheRestIsSilent) {
    CConverter converter;
    ASSERT_TRUE(converter.Loaded()) << ::dlerror();
    test::CTempFolder folder;
    test::WriteMelodyFile(folder / "melody.mid");
    ASSERT_EQ(converter.Convert(folder / "melody.mid", folder / "melody.wav"), kMidi2WaveDone);

    const test::TWave sound = ReadSound(folder / "melody.wav");
    EXPECT_EQ(sound.channels, 2);
    EXPECT_EQ(sound.rate, 44100);
    EXPECT_EQ(sound.bits, 16);
    // Four quarters at 120 beats a minute, the last note let go at 1917 ms, and the synthesizer's fading voices.
    const double seconds = static_cast<double>(sound.mono.size()) / test::kWaveRate;
    std::printf("%.2f seconds\n", seconds);
    EXPECT_GT(seconds, 1.9);
    EXPECT_LT(seconds, 6.0);

    std::string sox;
    // Asks sox for the header as a second reader besides libsndfile. Its error output is captured
    // too, so if sox can't run, the checks below fail and print the reason.
    if (FILE* pipe = ::popen(("sox --i '" + (folder / "melody.wav").string() + "' 2>&1").c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, pipe))
            sox += line;
        ::pclose(pipe);
    }
    EXPECT_NE(sox.find("Sample Encoding: 16-bit Signed Integer PCM"), std::string::npos) << sox;
    EXPECT_NE(sox.find("Sample Rate    : 44100"), std::string::npos) << sox;

    const std::vector<double> onsets = MeasuredOnsets(sound, test::MelodyOnsets());
    ASSERT_EQ(onsets.size(), test::MelodyOnsets().size());
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        std::printf("note %zu: onset %.0f ms (expected %.0f)\n", i, onsets[i], test::MelodyOnsets()[i]);
        EXPECT_NEAR(onsets[i], test::MelodyOnsets()[i], 20.0) << "note " << i;
    }
    // Takes the measured onsets, not the nominal ones, so a small delay in the attack doesn't
    // shift the windows in which pitches are compared.
    test::ExpectEachNoteDominates(sound, onsets, test::MelodyKeys());
    // C5 sounds from 500 to about 917 ms and the rest lasts until 1500 ms. Both windows stay
    // inside those limits, clear of the attack of E5 and of the fading of C5.
    const double notes = Power(sound, 550.0, 900.0);
    const double rest = Power(sound, 1100.0, 1450.0);
    std::printf("rest power %.3g against note power %.3g\n", rest, notes);
    // The rest must be at least 30 dB below the note. The comparison is strict, so a wholly silent
    // file, with 0 on both sides, fails.
    EXPECT_LT(rest, notes * 0.001);
}

TEST(Midi2WaveTest, OnsetsAgreeWithTheFluidsynthCommandLine) {
    if (!fs::exists("/usr/bin/fluidsynth"))
        GTEST_SKIP() << "the fluidsynth command line (Debian package fluidsynth) is not installed";
    CConverter converter;
    ASSERT_TRUE(converter.Loaded()) << ::dlerror();
    test::CTempFolder folder;
    test::WriteMelodyFile(folder / "melody.mid");
    ASSERT_EQ(converter.Convert(folder / "melody.mid", folder / "ours.wav"), kMidi2WaveDone);
    // Renders at the same rate and sample format, without MIDI input or a shell (-ni), which would
    // leave the command waiting. The sound font must be installed at this path.
    const std::string command = "/usr/bin/fluidsynth -ni -q -F '" + (folder / "theirs.wav").string() +
                                "' -r 44100 -T wav -O s16 /usr/share/sounds/sf2/TimGM6mb.sf2 '" +
                                (folder / "melody.mid").string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    const std::vector<double> ours = MeasuredOnsets(ReadSound(folder / "ours.wav"), test::MelodyOnsets());
    const std::vector<double> theirs = MeasuredOnsets(ReadSound(folder / "theirs.wav"), test::MelodyOnsets());
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
        std::printf("note %zu: ours %.0f ms, command line %.0f ms\n", i, ours[i], theirs[i]);
        // Tighter than the 20 ms allowed against the nominal times, because both files go through
        // the same measurement and share its rounding.
        EXPECT_NEAR(ours[i], theirs[i], 10.0) << "note " << i;
    }
}

TEST(Midi2WaveTest, FilesItCannotReadOrWriteGiveTheirCodes) {
    CConverter converter;
    ASSERT_TRUE(converter.Loaded()) << ::dlerror();
    test::CTempFolder folder;
    test::WriteMelodyFile(folder / "melody.mid");
    const auto write = [&](const char* name, const std::string& bytes) {
        // The temporary stream is destroyed at the end of this statement, so the file is flushed
        // and closed before the converter opens it.
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return folder / name;
    };
    // The track header announces 256 bytes but only two follow. The explicit length of 24 is
    // needed because the text holds zero bytes, at the first of which the string would otherwise
    // end.
    const fs::path truncated = write("truncated.mid", std::string("MThd\0\0\0\6\0\0\0\1\0\x78MTrk\0\0\1\0\0\x90", 24));
    // The header promises one track and the file ends right after it.
    const fs::path noTracks = write("no-tracks.mid", std::string("MThd\0\0\0\6\0\0\0\1\0\x78", 14));
    const fs::path text = write("text.mid", "not a MIDI file at all");
    struct TCase {
        fs::path midi;
        fs::path wave;
        int result;
    };
    // The first four rows vary the MIDI file and the last two pair the good melody with a bad
    // target, so each code has a single cause.
    const TCase cases[] = {
        {folder / "missing.mid", folder / "a.wav", kMidi2WaveMidiMissing},
        {truncated, folder / "b.wav", kMidi2WaveMidiDamaged},
        {noTracks, folder / "c.wav", kMidi2WaveMidiDamaged},
        {text, folder / "d.wav", kMidi2WaveMidiDamaged},
        {folder / "melody.mid", folder / "no-such-folder" / "e.wav", kMidi2WaveCannotCreate},
        {folder / "melody.mid", "", kMidi2WaveCannotCreate},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(converter.Convert(c.midi, c.wave), c.result) << c.midi << " to " << c.wave;
}

}  // namespace
}  // namespace corv
