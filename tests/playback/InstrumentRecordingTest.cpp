// What a software instrument plays, recorded as Save as WAV records it: the sine instrument plays A4, C5, a rest
// and E5 at 120 beats a minute through the render engine, the wave output hands each block to the WAVE file
// writer, and the file is heard back: each note in its window at its onset, silence in the rest.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "playback/CNullWaveOut.h"
#include "playback/CPlayerEngine.h"
#include "playback/CVstHost.h"
#include "playback/CWaveDevice.h"
#include "playback/CWaveFileWriter.h"
#include "playback/WaveCheck.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

class CManualClock : public IEngineClock {
public:
    std::uint32_t NowMs() const override { return m_now; }
    void Set(std::uint32_t now) { m_now = now; }

private:
    std::uint32_t m_now = 5000;
};

class CSineHost : public CVstHost {
public:
    ~CSineHost() override { Close(); }
    bool LoadPlugins() override {
        auto plugin = std::make_unique<CVstPlugin>();
        if (!plugin->Load(std::string(CORV_TEST_PLUGINS) + "/sine.so"))
            return false;
        Plugins().push_back(std::move(plugin));
        return true;
    }
    vst::TIntPtr OnGetSampleRate() override { return 44100; }
    vst::TIntPtr OnGetBlockSize() override { return 4410; }
};

TEST(InstrumentRecordingTest, TheMelodyIsHeardInTheRecordedFile) {
    test::CTempFolder folder;
    CManualClock clock;
    CNullWaveOut output;
    CSineHost host;
    CPlayerEngine engine(output, clock, true);
    ASSERT_TRUE(host.Open());
    ASSERT_TRUE(engine.Init(host, 44100, 4410));
    ASSERT_TRUE(engine.StartTimer());

    CWaveFileWriter writer(folder / "melody.wav");
    ASSERT_TRUE(engine.Device()->AttachWriter(&writer));
    bool written = false;
    std::thread worker([&] { written = writer.Run(nullptr); });

    // Milliseconds from the start: note-ons and note-offs of A4, C5 and E5, each held 440 ms.
    struct TMessage {
        std::uint32_t at;
        std::uint32_t word;
    };
    const std::vector<int> keys = {69, 72, 76};
    const std::vector<double> onsets = {0.0, 500.0, 1500.0};
    std::vector<TMessage> messages;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto key = static_cast<std::uint32_t>(keys[i]) << 8;
        const auto on = static_cast<std::uint32_t>(onsets[i]);
        messages.push_back({on, 0x90u | key | 100u << 16});
        messages.push_back({on + 440, 0x80u | key});
    }
    // The loop renders far faster than real time; it waits whenever the writer has half its blocks still to
    // write, as playback at real time would give it time to, so a busy machine cannot make it drop blocks.
    const std::uint64_t blockBytes = 882 * 4;
    std::uint64_t renderedBytes = 0;
    std::size_t next = 0;
    for (std::uint32_t ms = 0; ms < 2200; ms += 20) {
        clock.Set(5000 + ms);
        while (next < messages.size() && messages[next].at <= ms)
            ASSERT_TRUE(engine.QueueMessage(messages[next++].word));
        while (engine.Device()->QueuedBufferCount() > 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto waitUntil = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (renderedBytes > writer.DataBytes() + 50 * blockBytes && std::chrono::steady_clock::now() < waitUntil)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        engine.RenderBlock(882, 5000 + ms);
        renderedBytes += blockBytes;
    }
    ASSERT_TRUE(engine.Device()->AttachWriter(nullptr));
    worker.join();
    ASSERT_TRUE(written) << writer.Error();
    EXPECT_EQ(writer.LostAppends(), 0);

    const test::TWave sound = test::ReadWave(folder / "melody.wav");
    ASSERT_EQ(sound.channels, 2);
    ASSERT_EQ(sound.rate, 44100);
    EXPECT_NEAR(static_cast<double>(sound.mono.size()) / 44100.0, 2.2, 0.001);
    // Onsets: the first millisecond after a quiet stretch whose peak reaches a tenth of full scale.
    const std::size_t perMs = 44100 / 1000;
    for (std::size_t i = 0; i < onsets.size(); ++i) {
        std::size_t ms = static_cast<std::size_t>(std::max(0.0, onsets[i] - 40.0));
        double found = -1.0;
        for (; ms < static_cast<std::size_t>(onsets[i] + 60.0); ++ms) {
            double peak = 0.0;
            for (std::size_t s = ms * perMs; s < (ms + 1) * perMs; ++s)
                peak = std::max(peak, std::fabs(sound.mono[s]));
            if (peak >= 0.05) {
                found = static_cast<double>(ms);
                break;
            }
        }
        std::printf("note %zu: onset %.0f ms (expected %.0f)\n", i, found, onsets[i]);
        EXPECT_NEAR(found, onsets[i], 20.0) << "note " << i;
    }
    test::ExpectEachNoteDominates(sound, onsets, keys);
    double rest = 0.0;
    for (std::size_t s = 1000 * perMs; s < 1450 * perMs; ++s)
        rest = std::max(rest, std::fabs(sound.mono[s]));
    EXPECT_EQ(rest, 0.0);

    engine.Stop();
    EXPECT_TRUE(engine.Shutdown());
}

}  // namespace
}  // namespace corv
