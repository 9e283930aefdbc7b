// The words the playback object sends the timer library before a recording: the option word of the clicks,
// where and how the clicks sound, the count-in and the option word of the external timer, read from the
// application's settings. And the count-in as it is heard: rendered by the internal synthesizer and written as a
// WAVE file, with a click on every beat and the bar's first click the loudest.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "midi/MidiTestModel.h"
#include "midi/MidiUndoTestSupport.h"
#include "playback/CMidiPlayController.h"
#include "playback/CMidiPlayback.h"
#include "playback/CMidiRecorder.h"
#include "playback/CTimerLibrary.h"
#include "playback/VirtualPlayer.h"
#include "playback/WaveCheck.h"
#include "properties/IPropertiesOwner.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

// The application's recording settings at their defaults.
class CRecordingSettings : public IPropertiesOwner {
public:
    CRecordingSettings() {
        NewSettingsSet(false);
        for (const auto& [id, on] :
             {std::pair{1429, true}, {1430, false}, {1431, true}, {1432, true}, {1433, true}, {1440, false}})
            AddBool(id, false, on);
        for (const auto& [id, value] :
             {std::pair{1434, 42}, {1435, 42}, {1436, 120}, {1437, 90}, {1438, 0}, {1439, 9}, {1441, 2}})
            AddInt(id, false, value);
    }
};

class MetronomeSetupTest : public testing::Test {
protected:
    MetronomeSetupTest() {
        unsetenv("CORV_FAKE_TIMER_INIT");
        m_library.Load(CORV_FAKE_TIMER_FOLDER, nullptr, nullptr);
    }

    // The words one set-up sends.
    std::vector<std::uint32_t> SetupWords() {
        const std::size_t before = test::FakeTimerWords().size();
        m_playback.SendMetronomeSetup();
        const std::vector<std::uint32_t> all = test::FakeTimerWords();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }

    CTimerLibrary m_library;
    CRecordingSettings m_settings;
    CMidiPlayback m_playback{m_library, &m_settings};
};

TEST_F(MetronomeSetupTest, TheWordsGoOutInOrderWithTheSettings) {
    ASSERT_TRUE(m_library.IsLoaded());
    const std::vector<std::uint32_t> expected = {
        0x91000600u, 0x92000600u,  // the clicks' switches: accent and other clicks on
        0x8A000000u, 0x8B000900u, 0x8E002A00u, 0x8C007800u, 0x8F002A00u, 0x8D005A00u,
        0x90000200u,               // two bars of count-in
        0x91000100u, 0x92000600u,  // the external timer off
    };
    EXPECT_EQ(SetupWords(), expected);
}

TEST_F(MetronomeSetupTest, OptionBitsAndCountInFollowTheSwitches) {
    ASSERT_TRUE(m_library.IsLoaded());
    // Without the metronome the click bits are clear, whatever the click switches say.
    m_settings.SetSettingBool(1431, false);
    m_settings.SetSettingBool(1430, true);
    std::vector<std::uint32_t> words = SetupWords();
    ASSERT_EQ(words.size(), 11u);
    EXPECT_EQ(words[1], 0x92000100u);
    EXPECT_EQ(words[10], 0x92000100u);
    EXPECT_EQ(m_playback.GetRecordOptionBits(), 1u);
    // Synchro start: no count-in.
    m_settings.SetSettingBool(1440, true);
    words = SetupWords();
    EXPECT_EQ(words[8], 0x90000000u);
    EXPECT_EQ(m_playback.GetCountInMeasures(0), 0);
    m_settings.SetSettingBool(1440, false);
    EXPECT_EQ(m_playback.GetCountInMeasures(0), 2);
    EXPECT_EQ(m_playback.GetCountInMeasures(2), 0) << "step recording counts no bars in";
}

// Writes interleaved stereo floats as a 16-bit WAVE file at the synthesizer's rate.
bool WriteWave(const std::filesystem::path& path, const std::vector<float>& frames) {
    SF_INFO format{};
    format.samplerate = test::kWaveRate;
    format.channels = 2;
    format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &format);
    if (!file)
        return false;
    const auto count = static_cast<sf_count_t>(frames.size() / 2);
    const bool written = sf_writef_float(file, frames.data(), count) == count;
    return sf_close(file) == 0 && written;
}

// The starts of the sounds in the file, in milliseconds: each millisecond whose peak reaches a tenth of the
// loudest after at least 50 ms below that.
std::vector<int> Onsets(const test::TWave& sound, std::vector<double>& peaks) {
    // A millisecond is 44.1 samples: each starts at the sample its time falls on.
    auto first = [](std::size_t ms) { return ms * test::kWaveRate / 1000; };
    std::vector<double> envelope(sound.mono.size() * 1000 / test::kWaveRate);
    for (std::size_t ms = 0; ms < envelope.size(); ++ms)
        for (std::size_t s = first(ms); s < first(ms + 1) && s < sound.mono.size(); ++s)
            envelope[ms] = std::max(envelope[ms], std::fabs(sound.mono[s]));
    const double threshold = 0.1 * *std::max_element(envelope.begin(), envelope.end());
    std::vector<int> onsets;
    int quiet = 50;
    for (std::size_t ms = 0; ms < envelope.size(); ++ms) {
        if (envelope[ms] < threshold) {
            ++quiet;
            continue;
        }
        if (quiet >= 50) {
            onsets.push_back(static_cast<int>(ms));
            const auto end = std::min(envelope.size(), ms + 60);
            peaks.push_back(*std::max_element(envelope.begin() + static_cast<std::ptrdiff_t>(ms),
                                              envelope.begin() + static_cast<std::ptrdiff_t>(end)));
        }
        quiet = 0;
    }
    return onsets;
}

// Two bars of 4/4 counted in at 120 beats a minute before a recording, on the internal synthesizer (channel 10,
// key 42; the bar's first click at velocity 120, the others at 90).
TEST(MetronomeHeardTest, ACountInClicksOnEveryBeatWithTheBarsFirstClickLoudest) {
    CRecordingSettings settings;
    test::CVirtualPlayer engine(&settings);
    ASSERT_TRUE(engine.IsLoaded());
    test::CMidiTestModel model(4, 1);
    test::CMidiEditDocument document(model.Midi());
    COperationHistory history;
    history.SetDocument(&document);
    COperationRecorder edits(&document, &history, &model.Document().m_counter);
    CMidiPlayController* controller = engine.Playback().GetPlayController(model.Midi());
    CMidiRecorder::TEnvironment environment;
    environment.document = &document;
    environment.documentRecorder = &edits;
    auto recorder = std::make_unique<CMidiRecorder>(*controller, engine.Library(), environment);
    recorder->SetSingleTarget(model.Track());
    controller->SetRecorder(std::move(recorder));
    engine.Playback().SetController(controller);
    struct TForget {
        CMidiPlayback& playback;
        CMidi& midi;
        ~TForget() { playback.OnModelDestroyed(midi); }
    } forget{engine.Playback(), model.Midi()};
    engine.TakeWords();
    engine.TakeAudio();

    ASSERT_TRUE(engine.Playback().Record(CMidiRecorder::kKindMidi));
    engine.Advance(3900);  // the count-in, up to just before the recorded bar's first click
    engine.Playback().Stop();
    engine.Advance(300);

    std::vector<std::pair<int, std::uint32_t>> clicks;  // (ms, word) of the note-ons played
    double origin = -1;
    for (const TCapturedWord& captured : engine.TakeWords()) {
        if ((captured.word & 0xF0u) != 0x90)
            continue;
        if (origin < 0)
            origin = captured.milliseconds;
        clicks.emplace_back(static_cast<int>(captured.milliseconds - origin + 0.5), captured.word & 0xFFFFFFu);
    }
    const std::vector<std::pair<int, std::uint32_t>> expected = {
        {0, 0x782A99u},    {500, 0x5A2A99u},  {1000, 0x5A2A99u}, {1500, 0x5A2A99u},
        {2000, 0x782A99u}, {2500, 0x5A2A99u}, {3000, 0x5A2A99u}, {3500, 0x5A2A99u}};
    ASSERT_EQ(clicks, expected);

    test::CTempFolder folder;
    const std::filesystem::path wave = folder.Path() / "count-in.wav";
    ASSERT_TRUE(WriteWave(wave, engine.TakeAudio()));
    const test::TWave sound = test::ReadWave(wave);
    ASSERT_EQ(sound.rate, test::kWaveRate);
    std::vector<double> peaks;
    const std::vector<int> onsets = Onsets(sound, peaks);
    ASSERT_EQ(onsets.size(), expected.size());
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        std::printf("click %zu: onset %d ms after the first (expected %d), peak %.3f\n", i, onsets[i] - onsets[0],
                    expected[i].first, peaks[i]);
        EXPECT_NEAR(onsets[i] - onsets[0], expected[i].first, 5.0) << "click " << i;
    }
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        if (i % 4 == 0)
            continue;
        EXPECT_GT(peaks[0], peaks[i]) << "the first bar's accent against click " << i;
        EXPECT_GT(peaks[4], peaks[i]) << "the second bar's accent against click " << i;
    }
}

}  // namespace
}  // namespace corv
