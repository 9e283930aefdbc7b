// The wave output over RtAudio. Format and state refusals need no device. The playing tests start their own JACK
// server with the dummy driver (no sound card): the output's ports are connected to a listening JACK client of the
// test, which hears the tone that was written, and every buffer comes back in order once played.

#include "platform/audio/CRtAudioWaveOut.h"

#include <gtest/gtest.h>

#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

#include "support/JackServer.h"

namespace corv {
namespace {

TWaveFormat Format(std::uint16_t channels, std::uint16_t bits) {
    TWaveFormat format;
    format.channels = channels;
    format.samplesPerSec = 44100;
    format.bitsPerSample = bits;
    format.blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    format.avgBytesPerSec = format.samplesPerSec * format.blockAlign;
    return format;
}

// What the output hands back, in order, and when it has handed back `count` buffers.
class CHandBacks {
public:
    IWaveOut::TCallback Callback() {
        return [this](std::uint32_t message, TWaveHeader* header) {
            std::lock_guard lock(m_lock);
            m_messages.push_back(message);
            if (message == kWomDone)
                m_done.push_back(header);
            m_changed.notify_all();
        };
    }
    bool WaitFor(std::size_t count, std::chrono::milliseconds limit) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, limit, [&] { return m_done.size() >= count; });
    }
    std::vector<TWaveHeader*> Done() {
        std::lock_guard lock(m_lock);
        return m_done;
    }
    std::vector<std::uint32_t> Messages() {
        std::lock_guard lock(m_lock);
        return m_messages;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<TWaveHeader*> m_done;
    std::vector<std::uint32_t> m_messages;
};

// Ten 20 ms buffers of 16-bit stereo: a 440 Hz tone at half scale on the left, silence on the right.
struct TToneBuffers {
    static constexpr int kCount = 10;
    static constexpr std::uint32_t kFrames = 882;
    std::array<std::vector<std::uint8_t>, kCount> data;
    std::array<TWaveHeader, kCount> headers;

    TToneBuffers() {
        for (int b = 0; b < kCount; ++b) {
            std::vector<std::int16_t> samples(kFrames * 2, 0);
            for (std::uint32_t f = 0; f < kFrames; ++f) {
                const double t = (b * kFrames + f) / 44100.0;
                samples[f * 2] = static_cast<std::int16_t>(16384 * std::sin(2 * std::numbers::pi * 440 * t));
            }
            data[b].resize(samples.size() * 2);
            std::memcpy(data[b].data(), samples.data(), data[b].size());
            headers[b].data = data[b].data();
            headers[b].bufferLength = static_cast<std::uint32_t>(data[b].size());
            headers[b].flags = kWhdrPrepared;
        }
    }
};

TEST(CRtAudioWaveOutTest, RefusesWhatItCannotPlayWithoutTouchingADevice) {
    CRtAudioWaveOut output("corvwave-refusals");
    TWaveHeader header;
    header.flags = kWhdrPrepared;
    EXPECT_FALSE(output.Write(header)) << "nothing is open";
    EXPECT_FALSE(output.Reset());
    EXPECT_FALSE(output.Close());
    const struct {
        const char* what;
        TWaveFormat format;
    } refused[] = {{"8-bit", Format(2, 8)},
                   {"24-bit", Format(2, 24)},
                   {"three channels", Format(3, 16)},
                   {"no channels", Format(0, 16)}};
    for (const auto& [what, format] : refused) {
        EXPECT_FALSE(output.Open(kWaveMapper, format, {})) << what;
        EXPECT_FALSE(output.IsOpen()) << what;
    }
    TWaveFormat compressed = Format(2, 16);
    compressed.formatTag = 2;
    EXPECT_FALSE(output.Open(kWaveMapper, compressed, {}));
}

// On whatever the machine has: with no device the output cannot open (the program then records through the null
// output); with one, a short tone plays and comes back.
TEST(CRtAudioWaveOutTest, TheDefaultDeviceOpensOnlyWhereThereIsOne) {
    CRtAudioWaveOut output("corvwave-default");
    if (output.DeviceCount() == 0) {
        EXPECT_FALSE(output.Open(kWaveMapper, Format(2, 16), {}));
        TWaveOutCaps caps;
        EXPECT_FALSE(output.Caps(kWaveMapper, caps));
        GTEST_SKIP() << "no audio output device on this machine";
    }
    CHandBacks handBacks;
    ASSERT_TRUE(output.Open(kWaveMapper, Format(2, 16), handBacks.Callback()));
    TToneBuffers tone;
    for (TWaveHeader& header : tone.headers)
        ASSERT_TRUE(output.Write(header));
    EXPECT_TRUE(handBacks.WaitFor(TToneBuffers::kCount, std::chrono::seconds(5)));
    EXPECT_TRUE(output.Reset());
    EXPECT_TRUE(output.Close());
}

// A listening client of the test on the JACK server: its two inputs keep what they hear.
class CJackListener {
public:
    CJackListener() : m_audio(RtAudio::UNIX_JACK) {
        m_audio.showWarnings(false);
        RtAudio::StreamParameters parameters;
        parameters.deviceId = m_audio.getDefaultInputDevice();
        parameters.nChannels = 2;
        RtAudio::StreamOptions options;
        options.streamName = "corvlisten";
        unsigned int frames = 128;
        m_audio.openStream(nullptr, &parameters, RTAUDIO_FLOAT32, 44100, &frames, &Heard, this, &options);
        m_audio.startStream();
    }
    ~CJackListener() {
        if (m_audio.isStreamRunning())
            m_audio.stopStream();
        if (m_audio.isStreamOpen())
            m_audio.closeStream();
    }
    std::vector<float> Channel(int channel) {
        std::lock_guard lock(m_lock);
        std::vector<float> samples;
        for (std::size_t i = static_cast<std::size_t>(channel); i < m_heard.size(); i += 2)
            samples.push_back(m_heard[i]);
        return samples;
    }

private:
    static int Heard(void*, void* input, unsigned int frames, double, unsigned int, void* self) {
        auto* listener = static_cast<CJackListener*>(self);
        const auto* samples = static_cast<const float*>(input);
        std::lock_guard lock(listener->m_lock);
        listener->m_heard.insert(listener->m_heard.end(), samples, samples + frames * 2);
        return 0;
    }

    RtAudio m_audio;
    std::mutex m_lock;
    std::vector<float> m_heard;
};

// The power of `frequency` in `samples` (Goertzel), per sample.
double Power(const std::vector<float>& samples, double frequency) {
    const double k = 2 * std::cos(2 * std::numbers::pi * frequency / 44100.0);
    double previous = 0, before = 0;
    for (const float sample : samples) {
        const double current = sample + k * previous - before;
        before = previous;
        previous = current;
    }
    const double power = previous * previous + before * before - k * previous * before;
    return samples.empty() ? 0 : power / static_cast<double>(samples.size() * samples.size());
}

class CRtAudioWaveOutJackTest : public ::testing::Test {
protected:
    // A server that has just started answers clients a while before every probe of its ports gets in on a busy
    // machine (two of these tests start their servers side by side): the test begins once a probe sees the
    // server's playback ports.
    void SetUp() override {
        if (const std::string why = test::SharedJackServerUnavailable(); !why.empty())
            GTEST_SKIP() << why;
        if (!ListsTheServersPorts(CRtAudioWaveOut("corvwave-probe", CRtAudioWaveOut::EApi::Jack)))
            FAIL() << "the server's playback ports never became a device";
    }
    // Whether the output lists the server's playback ports. Every question probes the server with a client of its
    // own, which a busy server now and then answers too late: it is asked again for up to five seconds.
    static bool ListsTheServersPorts(const CRtAudioWaveOut& output) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (output.DeviceCount() >= 1)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // Opens the output, asking again for up to five seconds: opening probes the server as every question does.
    static bool OpensOnTheServer(CRtAudioWaveOut& output, CHandBacks& handBacks) {
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (output.Open(kWaveMapper, Format(2, 16), handBacks.Callback()))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
};

TEST_F(CRtAudioWaveOutJackTest, PlaysIntoTheServersPortsAndHandsEachBufferBackInOrder) {
    CRtAudioWaveOut output("corvwave", CRtAudioWaveOut::EApi::Jack);
    ASSERT_TRUE(ListsTheServersPorts(output)) << "the server's playback ports are a device";
    // Each question opens a probing client, which a server on a busy machine now and then answers too late: it is
    // asked again.
    TWaveOutCaps caps;
    bool answered = false;
    for (int attempt = 0; attempt < 5 && !answered; ++attempt)
        answered = output.Caps(kWaveMapper, caps);
    ASSERT_TRUE(answered);
    EXPECT_EQ(caps.channels, 2);
    CJackListener listener;
    CHandBacks handBacks;
    ASSERT_TRUE(OpensOnTheServer(output, handBacks));
    EXPECT_FALSE(output.Open(kWaveMapper, Format(2, 16), {})) << "one stream at a time";
    ASSERT_EQ(std::system("jack_connect 'corvwave:outport 0' 'corvlisten:inport 0' >/dev/null 2>&1 && "
                          "jack_connect 'corvwave:outport 1' 'corvlisten:inport 1' >/dev/null 2>&1"),
              0);
    bool connected = false;
    for (int attempt = 0; attempt < 100 && !connected; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        connected = test::JackPortIsConnected("corvlisten:inport 0");
    }
    ASSERT_TRUE(connected);

    TToneBuffers tone;
    for (TWaveHeader& header : tone.headers)
        ASSERT_TRUE(output.Write(header));
    ASSERT_TRUE(handBacks.WaitFor(TToneBuffers::kCount, std::chrono::seconds(5)));
    std::vector<TWaveHeader*> expected;
    for (TWaveHeader& header : tone.headers) {
        expected.push_back(&header);
        EXPECT_EQ(header.flags & (kWhdrDone | kWhdrInQueue), kWhdrDone);
    }
    EXPECT_EQ(handBacks.Done(), expected);
    EXPECT_EQ(output.PlayedBytes(), TToneBuffers::kCount * TToneBuffers::kFrames * 4u);
    // The last buffer leaves the output one server cycle before the listener hears it.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(output.Close());
    EXPECT_EQ(handBacks.Messages().front(), kWomOpen);
    EXPECT_EQ(handBacks.Messages().back(), kWomClose);

    const std::vector<float> left = listener.Channel(0);
    const std::vector<float> right = listener.Channel(1);
    const float loudestLeft = left.empty() ? 0.0f : *std::max_element(left.begin(), left.end());
    const float loudestRight = right.empty() ? 0.0f : *std::max_element(right.begin(), right.end());
    EXPECT_NEAR(loudestLeft, 0.5f, 0.02f) << "the tone reaches the left input at the level written";
    EXPECT_LT(loudestRight, 0.001f) << "the right channel stays silent";
    EXPECT_GT(Power(left, 440), 100 * Power(left, 660)) << "the left input hears 440 Hz";
}

TEST_F(CRtAudioWaveOutJackTest, ResetHandsBackWhatWasNotPlayedBeforeItReturns) {
    CRtAudioWaveOut output("corvwave-reset", CRtAudioWaveOut::EApi::Jack);
    CHandBacks handBacks;
    ASSERT_TRUE(OpensOnTheServer(output, handBacks));
    TToneBuffers tone;
    for (TWaveHeader& header : tone.headers)
        ASSERT_TRUE(output.Write(header));
    EXPECT_FALSE(output.Close()) << "buffers are still queued";
    EXPECT_TRUE(output.Reset());
    EXPECT_EQ(handBacks.Done().size(), static_cast<std::size_t>(TToneBuffers::kCount));
    EXPECT_LT(output.PlayedBytes(), TToneBuffers::kCount * TToneBuffers::kFrames * 4u);
    EXPECT_TRUE(output.Close());
    EXPECT_FALSE(output.IsOpen());
}

}  // namespace
}  // namespace corv
