#pragma once
// The wave output devices of the software-instrument engine. CWaveDevice keeps the format it was opened with;
// COutWaveDevice plays through the system's wave output (IWaveOut); CVstOutWaveDevice owns ten buffers of 20 ms,
// turns the engine's float blocks into 16-bit (or 8-bit) PCM in them and, while a WAVE file writer is attached,
// hands each played buffer to it as well.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/WaveOut.h"

namespace corv {

class CWaveFileWriter;

class CWaveDevice {
public:
    CWaveDevice() = default;
    virtual ~CWaveDevice();
    CWaveDevice(const CWaveDevice&) = delete;
    CWaveDevice& operator=(const CWaveDevice&) = delete;

    virtual std::uint32_t GetNumDevs() const = 0;
    // Keeps a copy of the format.
    virtual bool Open(const TWaveFormat& format, std::uint32_t deviceId, IWaveOut::TCallback callback,
                      std::uint32_t flags);
    // Forgets the format.
    virtual bool Close();
    virtual bool Reset() = 0;
    virtual int GetDeviceId() const = 0;
    virtual std::uint16_t GetManufacturerId() = 0;
    virtual std::uint16_t GetProductId() = 0;
    virtual std::uint32_t GetDriverVersion() = 0;
    virtual const char* GetName() = 0;
    virtual std::uint32_t GetFormats() = 0;
    virtual std::uint16_t GetChannels() = 0;
    virtual bool GetPosition(TMmTime& time) const = 0;
    virtual bool PrepareHeader(TWaveHeader& header) = 0;
    virtual bool UnprepareHeader(TWaveHeader& header) = 0;
    virtual std::string GetErrorText(std::uint32_t code) const = 0;
    virtual void OnCallbackMessage(std::uint32_t message, TWaveHeader* header) = 0;

    const TWaveFormat* Format() const { return m_format ? &*m_format : nullptr; }

private:
    std::optional<TWaveFormat> m_format;
};

class COutWaveDevice : public CWaveDevice {
public:
    // `output` (not owned) is the system's wave output.
    explicit COutWaveDevice(IWaveOut& output);
    ~COutWaveDevice() override;

    std::uint32_t GetNumDevs() const override;
    // Only function callbacks (flags & 0x70000 == 0x30000). Without a callback the device's own OnCallbackMessage
    // receives the output's messages. Any failure closes the device again.
    bool Open(const TWaveFormat& format, std::uint32_t deviceId, IWaveOut::TCallback callback = {},
              std::uint32_t flags = kCallbackFunction) override;
    bool Close() override;
    bool Reset() override;
    int GetDeviceId() const override;
    std::uint16_t GetManufacturerId() override;
    std::uint16_t GetProductId() override;
    std::uint32_t GetDriverVersion() override;
    const char* GetName() override;
    std::uint32_t GetFormats() override;
    std::uint16_t GetChannels() override;
    bool GetPosition(TMmTime& time) const override;
    bool PrepareHeader(TWaveHeader& header) override;
    bool UnprepareHeader(TWaveHeader& header) override;
    std::string GetErrorText(std::uint32_t code) const override;
    void OnCallbackMessage(std::uint32_t message, TWaveHeader* header) override;
    virtual void OnOpen() {}
    virtual void OnClose() {}
    virtual void OnDone(TWaveHeader* header);

    bool Write(TWaveHeader& header);
    bool IsOpen() const { return m_open; }

protected:
    IWaveOut& Output() const { return m_output; }

private:
    const TWaveOutCaps* Caps();

    IWaveOut& m_output;
    std::uint32_t m_deviceId = kWaveMapper;
    bool m_open = false;
    std::optional<TWaveOutCaps> m_caps;
    bool m_capsFetched = false;
};

class CVstOutWaveDevice : public COutWaveDevice {
public:
    static constexpr int kBufferCount = 10;
    static constexpr int kWriterBlocks = 100;

    explicit CVstOutWaveDevice(IWaveOut& output);
    // Stops an attached writer (the writer belongs to whoever attached it).
    ~CVstOutWaveDevice() override;

    // The output opened, then the ten buffers allocated; any failure leaves the device closed.
    bool Open(const TWaveFormat& format, std::uint32_t deviceId, IWaveOut::TCallback callback = {},
              std::uint32_t flags = kCallbackFunction) override;
    // Stops an attached writer, hands back what the output still holds, closes it and frees the buffers.
    bool Close() override;
    void OnDone(TWaveHeader* header) override;

    bool AllocateBuffers();
    void FreeBuffers();
    // Block align × ceil(rate / 10) / 5: 3528 bytes (882 frames, 20 ms) at 44100 Hz, 16-bit stereo.
    std::uint32_t BufferBytes() const;
    int QueuedBufferCount() const;
    // Converts `frames` frames of the two float channels into buffers and plays them; false when no buffer was
    // free (the rest of the block is neither played nor recorded) or the output refused one.
    bool RenderFloatBlock(const float* const channels[2], std::uint32_t frames);
    // Attaches the writer (or none): gives it 100 blocks and the format first, then, holding the device's lock,
    // stops the previous writer and attaches this one. False when the lock could not be had within a second.
    bool AttachWriter(CWaveFileWriter* writer);
    CWaveFileWriter* AttachedWriter() const;

    // One float sample as a 16-bit value: clamped to -1..1, scaled so 1.0 gives 32767 and -1.0 gives -32768;
    // a sample that is not a finite number gives 0.
    static std::int32_t SampleValue(float sample);

private:
    struct TBuffer {
        std::unique_ptr<TWaveHeader> header;
        std::vector<std::uint8_t> data;
        bool queued = false;
    };

    TBuffer* FreeBuffer();

    // Serialises prepare and write against attaching and against unprepare in OnDone.
    mutable std::timed_mutex m_mutex;
    // Guards the queued flags (the render thread sets them, the output's thread clears them).
    mutable std::mutex m_flagLock;
    std::map<TWaveHeader*, TBuffer> m_buffers;
    CWaveFileWriter* m_writer = nullptr;
    // Whether the attached writer has received sound yet: silence is left out only before the music starts.
    bool m_heardSound = false;
};

}  // namespace corv
