// The software instruments' wave output and the WAVE file writer: float samples to 16-bit PCM, ten 20 ms buffers
// cycling between the renderer and the output, and recordings read back by libsndfile and by sox.

#include <gtest/gtest.h>
#include <sndfile.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "playback/CNullWaveOut.h"
#include "playback/CWaveDevice.h"
#include "playback/CWaveFileWriter.h"
#include "playback/ManualWaveOut.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

TWaveFormat CdFormat() {
    TWaveFormat format;
    format.channels = 2;
    format.samplesPerSec = 44100;
    format.bitsPerSample = 16;
    format.blockAlign = 4;
    format.avgBytesPerSec = 44100 * 4;
    return format;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Little32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::int16_t Sample16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return static_cast<std::int16_t>(bytes[at] | bytes[at + 1] << 8);
}

std::string RunCommand(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 256> line{};
        while (std::fgets(line.data(), line.size(), pipe))
            output += line.data();
        ::pclose(pipe);
    }
    return output;
}

// Two channels of `frames` frames: a constant level (0 for silence).
struct TBlock {
    std::vector<float> left;
    std::vector<float> right;
    TBlock(std::uint32_t frames, float level) : left(frames, level), right(frames, -level) {}
    std::array<const float*, 2> Channels() const { return {left.data(), right.data()}; }
};

TEST(WaveOutputTest, FloatSamplesBecomeSixteenBitValues) {
    struct TCase {
        float sample;
        std::int32_t value;
    };
    const TCase cases[] = {
        {1.0f, 32767},
        {-1.0f, -32768},
        {0.0f, 0},
        {2.0f, 32767},
        {-7.5f, -32768},
        {0.5f, 16383},
        {-0.5f, -16384},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {std::numeric_limits<float>::infinity(), 0},
        {-std::numeric_limits<float>::infinity(), 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(CVstOutWaveDevice::SampleValue(c.sample), c.value) << "sample " << c.sample;
}

TEST(WaveOutputTest, TenBuffersOfTwentyMillisecondsCycleBetweenRendererAndOutput) {
    test::CManualWaveOut output;
    CVstOutWaveDevice device(output);
    ASSERT_TRUE(device.Open(CdFormat(), kWaveMapper));
    EXPECT_EQ(device.BufferBytes(), 3528u);
    EXPECT_EQ(device.GetManufacturerId(), 7);

    // 2000 frames go out as 882, 882 and 236.
    const TBlock block(2000, 0.25f);
    const auto channels = block.Channels();
    ASSERT_TRUE(device.RenderFloatBlock(channels.data(), 2000));
    ASSERT_EQ(output.Written().size(), 3u);
    EXPECT_EQ(output.Written()[0].size(), 3528u);
    EXPECT_EQ(output.Written()[2].size(), 236u * 4);
    EXPECT_EQ(Sample16(output.Written()[0], 0), 8191);
    EXPECT_EQ(Sample16(output.Written()[0], 2), -8192);
    EXPECT_EQ(device.QueuedBufferCount(), 3);

    // Seven more buffers fill the ring; the eleventh finds none free and the rest of that block is lost.
    const TBlock more(7 * 882 + 100, 0.25f);
    const auto moreChannels = more.Channels();
    EXPECT_FALSE(device.RenderFloatBlock(moreChannels.data(), 7 * 882 + 100));
    EXPECT_EQ(device.QueuedBufferCount(), 10);
    EXPECT_EQ(output.Written().size(), 10u);

    // A buffer is free again once the output has played it, and not before.
    ASSERT_TRUE(output.CompleteOne());
    EXPECT_EQ(device.QueuedBufferCount(), 9);
    EXPECT_TRUE(device.RenderFloatBlock(channels.data(), 882));
    EXPECT_EQ(device.QueuedBufferCount(), 10);

    // An output that refuses a buffer leaves it free, not lost.
    output.CompleteAll();
    output.RefuseWrites(true);
    EXPECT_FALSE(device.RenderFloatBlock(channels.data(), 10));
    EXPECT_EQ(device.QueuedBufferCount(), 0);
    output.RefuseWrites(false);
    EXPECT_TRUE(device.RenderFloatBlock(channels.data(), 0));

    // Closing hands back what the output holds before the buffers go.
    ASSERT_TRUE(device.RenderFloatBlock(channels.data(), 882));
    EXPECT_TRUE(device.Close());
    EXPECT_EQ(output.Queued(), 0u);
    EXPECT_EQ(device.BufferBytes(), 0u);
}

TEST(WaveOutputTest, OnlyFunctionCallbacksOpenAndASecondOpenFails) {
    test::CManualWaveOut output;
    CVstOutWaveDevice device(output);
    EXPECT_FALSE(device.Open(CdFormat(), kWaveMapper, {}, 0x10000));  // a window callback
    EXPECT_FALSE(device.IsOpen());
    EXPECT_FALSE(device.Open(CdFormat(), 3));  // no such device
    EXPECT_EQ(device.GetDeviceId(), -2);
    ASSERT_TRUE(device.Open(CdFormat(), 0));
    EXPECT_EQ(device.GetDeviceId(), 0);
    EXPECT_FALSE(device.Open(CdFormat(), 0));
}

// The progress dialog's task as far as a recording sees it: only its cancel button matters here.
class CCancellableProgress : public IRecordingProgress {
public:
    void SetText(const std::string&) override {}
    void PushStage(int) override {}
    void PopStage() override {}
    void SetStep(int) override {}
    bool IsCancelled() const override { return m_cancelled.load(); }
    void Cancel() { m_cancelled.store(true); }

private:
    std::atomic<bool> m_cancelled{false};
};

// What the recording test plays: silence, a tone, a rest, a tone, in blocks of 441 frames (10 ms).
class CRecording {
public:
    explicit CRecording(const fs::path& path) : m_writer(path), m_device(m_output) {}

    // Opens the output, attaches the writer and starts its Run on a worker thread as the progress task would.
    void Start(IRecordingProgress* task = nullptr) {
        ASSERT_TRUE(m_device.Open(CdFormat(), kWaveMapper));
        ASSERT_TRUE(m_device.AttachWriter(&m_writer));
        m_worker = std::thread([this, task] { m_result = m_writer.Run(task); });
    }
    void Play(std::uint32_t frames, float level) {
        const TBlock block(frames, level);
        const auto channels = block.Channels();
        // The output takes buffers at its own pace; the engine's timer leaves it time, here a short wait.
        while (m_device.QueuedBufferCount() > 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(m_device.RenderFloatBlock(channels.data(), frames));
    }
    // Detaching stops the writer, as the playback window does when playback stops.
    bool Finish() {
        EXPECT_TRUE(m_device.AttachWriter(nullptr));
        m_worker.join();
        m_device.Close();
        return m_result;
    }
    CWaveFileWriter& Writer() { return m_writer; }

private:
    CNullWaveOut m_output;
    CWaveFileWriter m_writer;
    CVstOutWaveDevice m_device;
    std::thread m_worker;
    bool m_result = false;
};

TEST(WaveOutputTest, RecordingLeavesOutOnlyTheSilenceBeforeTheMusic) {
    test::CTempFolder folder;
    const fs::path path = folder / "take.wav";
    {
        CRecording recording(path);
        recording.Start();
        recording.Play(441 * 3, 0.0f);  // before the music: left out
        recording.Play(441, 0.5f);
        recording.Play(441 * 2, 0.0f);  // a rest: kept
        recording.Play(441, -0.25f);
        ASSERT_TRUE(recording.Finish());
        EXPECT_EQ(recording.Writer().LostAppends(), 0);
    }
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    const std::uint32_t data = 441 * 4 * 4;
    ASSERT_EQ(bytes.size(), 44u + data);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(Little32(bytes, 4), 36 + data);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(Little32(bytes, 24), 44100u);
    EXPECT_EQ(Little32(bytes, 28), 176400u);
    EXPECT_EQ(Little32(bytes, 40), data);
    EXPECT_EQ(Sample16(bytes, 44), 16383);
    EXPECT_EQ(Sample16(bytes, 46), -16384);
    EXPECT_EQ(Sample16(bytes, 44 + 441 * 4), 0);
    EXPECT_EQ(Sample16(bytes, 44 + 441 * 4 * 3), -8192);

    // Independent readers agree.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.frames, 441 * 4);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::vector<short> samples(static_cast<std::size_t>(info.frames) * 2);
    EXPECT_EQ(sf_readf_short(file, samples.data(), info.frames), info.frames);
    EXPECT_EQ(samples[0], 16383);
    EXPECT_EQ(samples[441 * 2 * 3 + 1], 8191);
    sf_close(file);
    const std::string sox = RunCommand("sox --i '" + path.string() + "' 2>&1");
    EXPECT_NE(sox.find("Channels       : 2"), std::string::npos) << sox;
    EXPECT_NE(sox.find("Sample Rate    : 44100"), std::string::npos) << sox;
    EXPECT_NE(sox.find("1764 samples"), std::string::npos) << sox;
}

TEST(WaveOutputTest, StopWithNoAudioLeavesAnEmptyReadableFile) {
    test::CTempFolder folder;
    const fs::path path = folder / "nothing.wav";
    {
        CRecording recording(path);
        recording.Start();
        recording.Play(441 * 5, 0.0f);
        EXPECT_TRUE(recording.Finish());
    }
    const std::vector<std::uint8_t> bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(Little32(bytes, 4), 36u);
    EXPECT_EQ(Little32(bytes, 40), 0u);
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.frames, 0);
    sf_close(file);
    const std::string sox = RunCommand("sox --i '" + path.string() + "' 2>&1");
    // sox gives no duration for a file without samples, and no complaint.
    EXPECT_NE(sox.find("Sample Encoding: 16-bit Signed Integer PCM"), std::string::npos) << sox;
    EXPECT_EQ(sox.find("FAIL"), std::string::npos) << sox;
    EXPECT_EQ(sox.find("Duration"), std::string::npos) << sox;
}

TEST(WaveOutputTest, AFileThatCannotBeCreatedIsReportedAndTheWriterStillGoes) {
    test::CTempFolder folder;
    const fs::path path = folder / "no-such-folder" / "take.wav";
    auto writer = std::make_unique<CWaveFileWriter>(path);
    writer->SetFormat(2, 44100, 16, 0);
    EXPECT_FALSE(writer->Run(nullptr));
    EXPECT_NE(writer->Error().find(path.string()), std::string::npos) << writer->Error();
    EXPECT_FALSE(fs::exists(path));
    writer.reset();  // returns at once: Run marked itself done

    // A writer whose Run never started is deleted without waiting either.
    auto idle = std::make_unique<CWaveFileWriter>(folder / "idle.wav");
    idle.reset();
}

TEST(WaveOutputTest, CancellingDeletesThePartlyWrittenFile) {
    test::CTempFolder folder;
    const fs::path path = folder / "cancelled.wav";
    CCancellableProgress task;
    {
        CRecording recording(path);
        recording.Start(&task);
        recording.Play(441, 0.5f);
        task.Cancel();
        EXPECT_FALSE(recording.Finish());
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(WaveOutputTest, AudioWithoutAFreeBlockIsLostAndRecordingGoesOn) {
    test::CTempFolder folder;
    CWaveFileWriter writer(folder / "small.wav");
    writer.SetFormat(2, 44100, 16, 0);
    writer.AllocateBlocks(2, 8);
    const std::array<std::uint8_t, 12> large{};
    const std::array<std::uint8_t, 8> fits{1, 2, 3, 4, 5, 6, 7, 8};
    writer.Append(large.data(), large.size());  // too large for a block
    writer.Append(fits.data(), fits.size());
    writer.Append(fits.data(), fits.size());
    writer.Append(fits.data(), fits.size());  // both blocks are filled
    EXPECT_EQ(writer.LostAppends(), 2);
    writer.Stop();
    ASSERT_TRUE(writer.Run(nullptr));
    EXPECT_EQ(writer.DataBytes(), 16u);
    const std::vector<std::uint8_t> bytes = ReadBytes(folder / "small.wav");
    ASSERT_EQ(bytes.size(), 60u);
    EXPECT_EQ(bytes[44], 1);
    EXPECT_EQ(bytes[59], 8);
}

}  // namespace
}  // namespace corv
