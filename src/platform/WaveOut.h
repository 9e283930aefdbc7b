#pragma once
// The system's block-wise wave output as the playback sees it: a device is opened with a PCM format, buffers are
// prepared and written one after another, and each buffer comes back through the callback (kWomDone) once the
// output has played its bytes. The program plays through RtAudio; a null output takes any buffer at once (for
// recording without a sound card) and tests use one they complete by hand.

#include <cstdint>
#include <functional>

namespace corv {

// The 18-byte format record given at open.
#pragma pack(push, 1)
struct TWaveFormat {
    std::uint16_t formatTag = 1;  // PCM
    std::uint16_t channels = 0;
    std::uint32_t samplesPerSec = 0;
    std::uint32_t avgBytesPerSec = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint16_t extraSize = 0;
};
#pragma pack(pop)
static_assert(sizeof(TWaveFormat) == 18);

// One buffer handed to the output; laid out as the 32-byte record of the 32-bit system (the data pointer is a
// full pointer here).
struct TWaveHeader {
    std::uint8_t* data = nullptr;
    std::uint32_t bufferLength = 0;
    std::uint32_t bytesRecorded = 0;
    std::uintptr_t user = 0;
    std::uint32_t flags = 0;
    std::uint32_t loops = 0;
    TWaveHeader* next = nullptr;
    std::uintptr_t reserved = 0;
};

constexpr std::uint32_t kWhdrDone = 0x1;
constexpr std::uint32_t kWhdrPrepared = 0x2;
constexpr std::uint32_t kWhdrInQueue = 0x10;

// The 52-byte capabilities record of an output device.
#pragma pack(push, 1)
struct TWaveOutCaps {
    std::uint16_t manufacturerId = 0;
    std::uint16_t productId = 0;
    std::uint32_t driverVersion = 0;
    char name[32] = {};
    std::uint32_t formats = 0;
    std::uint16_t channels = 0;
    std::uint16_t reserved = 0;
    std::uint32_t support = 0;
};
#pragma pack(pop)
static_assert(sizeof(TWaveOutCaps) == 52);

// The 12-byte position record: a kind and a value (bytes played, kind 4).
#pragma pack(push, 1)
struct TMmTime {
    std::uint32_t kind = 4;
    std::uint32_t value = 0;
    std::uint32_t pad = 0;
};
#pragma pack(pop)
static_assert(sizeof(TMmTime) == 12);

constexpr std::uint32_t kWomOpen = 955;
constexpr std::uint32_t kWomClose = 956;
constexpr std::uint32_t kWomDone = 957;
constexpr std::uint32_t kWaveMapper = 0xFFFFFFFFu;
constexpr std::uint32_t kCallbackTypeMask = 0x70000;
constexpr std::uint32_t kCallbackFunction = 0x30000;

class IWaveOut {
public:
    // Called from the output's own thread: kWomOpen, kWomClose, or kWomDone with the finished header.
    using TCallback = std::function<void(std::uint32_t message, TWaveHeader* header)>;

    virtual ~IWaveOut() = default;
    virtual std::uint32_t DeviceCount() const = 0;
    // False for a device that does not exist.
    virtual bool Caps(std::uint32_t device, TWaveOutCaps& caps) const = 0;
    // Opens one stream (a second open without a close fails).
    virtual bool Open(std::uint32_t device, const TWaveFormat& format, TCallback callback) = 0;
    // False while buffers are still queued (Reset first) or when nothing is open.
    virtual bool Close() = 0;
    // Stops playing and hands every queued buffer back (kWomDone) before it returns.
    virtual bool Reset() = 0;
    // Queues a prepared buffer; false when nothing is open or the buffer is not prepared.
    virtual bool Write(TWaveHeader& header) = 0;
    // The bytes played since the open.
    virtual std::uint64_t PlayedBytes() const = 0;
    virtual bool IsOpen() const = 0;
};

}  // namespace corv
