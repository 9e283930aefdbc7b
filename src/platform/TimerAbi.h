#pragma once
// What the program and its timer engine (the shared library built from src/timer) exchange: the event record of
// the circular buffers, the message sink that stands for the playback window, the MIDI output capability
// record, the messages the engine posts and the signatures of its exports. Both sides include this header only;
// the program reaches the engine through dlopen and never links it.

#include <cstdint>

namespace corv {

// One record of a circular buffer. References are ids the program chooses (0 = none), never addresses, so a
// report that arrives after the program dropped its entry finds nothing.
struct TTimerRecord {
    std::int32_t tick = 0;          // ticks from the play origin
    std::uint32_t word = 0;         // played going forward (0 = nothing)
    std::uint32_t reverseWord = 0;  // played going backward (0 = nothing)
    std::uint64_t forwardReference = 0;
    std::uint64_t reverseReference = 0;
};

// The playback window as the engine sees it: a function the engine calls from its sequencer thread (or from
// the thread that moves the test clock) to post a message. The owner keeps the sink alive while the engine is
// loaded and queues what it gets for its user-interface thread.
struct TTimerSink {
    void (*post)(void* context, std::uint32_t message, std::int64_t wParam, std::int64_t lParam) = nullptr;
    void* context = nullptr;
};

// The 52-byte description of a MIDI output device, laid out as the device dialogs expect it.
#pragma pack(push, 1)
struct TMidiOutCaps {
    std::uint16_t manufacturerId = 0;
    std::uint16_t productId = 0;
    std::uint32_t driverVersion = 0;
    char name[32] = {};
    std::uint16_t technology = 0;
    std::uint16_t voices = 0;
    std::uint16_t notes = 0;
    std::uint16_t channelMask = 0;
    std::uint32_t support = 0;
};
#pragma pack(pop)
static_assert(sizeof(TMidiOutCaps) == 52);

// One word the engine played, with the clock time it played it at (the capture sink of the tests).
struct TCapturedWord {
    double milliseconds = 0;
    std::uint32_t word = 0;
};

namespace TimerMessages {
constexpr std::uint32_t kPeriod = 0x506;      // lParam: play tick relative to the origin
constexpr std::uint32_t kTakenEvent = 0x507;  // wParam: tick of the record, lParam: its reference
constexpr std::uint32_t kPlayEnd = 0x508;     // the buffer ran low or empty: refill
constexpr std::uint32_t kInputEvent = 0x509;
constexpr std::uint32_t kIgnored1 = 0x50A;
constexpr std::uint32_t kIgnored2 = 0x50B;
}  // namespace TimerMessages

// Command bytes in bits 24-31 of a word; channel messages carry their port (0..127) there instead.
namespace TimerCommands {
constexpr std::uint32_t kChannelFlags = 0x81;
constexpr std::uint32_t kTransposition = 0x82;
constexpr std::uint32_t kLeftVolume = 0x83;
constexpr std::uint32_t kRightVolume = 0x84;
constexpr std::uint32_t kPortVolumePercent = 0x85;
constexpr std::uint32_t kDivision = 0x88;
constexpr std::uint32_t kTempo = 0x89;
constexpr std::uint32_t kMetronomePort = 0x8A;
constexpr std::uint32_t kMetronomeChannel = 0x8B;
constexpr std::uint32_t kAccentVelocity = 0x8C;
constexpr std::uint32_t kClickVelocity = 0x8D;
constexpr std::uint32_t kAccentKey = 0x8E;
constexpr std::uint32_t kClickKey = 0x8F;
constexpr std::uint32_t kCountIn = 0x90;
constexpr std::uint32_t kOptionMask = 0x91;
constexpr std::uint32_t kOptionBits = 0x92;
constexpr std::uint32_t kTimeSignature = 0x93;
constexpr std::uint32_t kJump = 0x96;
constexpr std::uint32_t kRecordTarget = 0x97;
constexpr std::uint32_t kModelAttached = 0x98;
constexpr std::uint32_t kChannelMove = 0x9C;
constexpr std::uint32_t kTempoScale = 0x9D;
constexpr std::uint32_t kKeyboardMessage = 0x9E;
constexpr std::uint32_t kFirst = 0x81;
constexpr std::uint32_t kLast = 0x9E;

// Flags of kChannelFlags.
constexpr std::uint32_t kFlagSilenced = 0x80;
constexpr std::uint32_t kFlagPanFixed = 0x04;
constexpr std::uint32_t kFlagVolumeFixed = 0x02;
}  // namespace TimerCommands

// Option bits of SetTimerData, StartTimer and StartRecord.
namespace TimerOptions {
constexpr std::uint32_t kExternalTimer = 0x1;
constexpr std::uint32_t kAccentClick = 0x2;
constexpr std::uint32_t kOtherClicks = 0x4;
}  // namespace TimerOptions

// Signatures of the exports. Window arguments are TTimerSink addresses; buffers are small integer handles.
namespace TimerExports {
using TInitializeDll = std::uint32_t (*)(TTimerSink* sink);
using TNoArguments = std::uint32_t (*)();
using TSetTimerData = std::uint32_t (*)(std::uint32_t mode, std::uint32_t measureMs, std::uint32_t beatMs,
                                        std::int32_t reserved, std::int32_t startTick, TTimerSink* sink,
                                        std::uint32_t buffer, std::uint32_t flags, std::uint32_t portMask);
using TOneValue = std::uint32_t (*)(std::uint32_t value);
using TMidiMessage = std::uint32_t (*)(std::uint32_t word, std::int32_t argument);
using TGoToTime = std::uint32_t (*)(std::int32_t tick, TTimerSink* sink, std::uint32_t buffer, std::uint32_t zero);
using TStartRecord = std::uint32_t (*)(std::uint32_t mode, TTimerSink* sink, std::uint32_t buffer,
                                       std::uint32_t recordBuffer, std::int32_t startTick, std::int32_t endTick,
                                       std::uint32_t synchroStart, std::uint32_t inputMask);
using TTwoValues = std::uint32_t (*)(std::uint32_t first, std::uint32_t second);
using TBufferRecord = std::uint32_t (*)(std::uint32_t buffer, TTimerRecord* record);
using TBufferDirection = std::uint32_t (*)(std::uint32_t buffer, std::int32_t direction);
using TGetDevCaps = std::uint32_t (*)(std::uint32_t device, TMidiOutCaps* caps, std::uint32_t size);
using TRegisterProc = std::uint32_t (*)(void* procedure);

// The procedures the program registers for its custom output devices.
using TCustomGetNumDevs = std::uint32_t (*)();
using TCustomGetDevCaps = std::uint32_t (*)(std::uint32_t device, TMidiOutCaps* caps, std::uint32_t size);
using TCustomOneDevice = std::uint32_t (*)(std::uint32_t device);
using TCustomShortMsg = std::uint32_t (*)(std::uint32_t device, std::uint32_t word);
using TCustomVolume = std::uint32_t (*)(std::uint32_t device, std::uint32_t* volume);

// Exports for tests only: a clock moved by hand, the words played and the synthesizer's sound.
using TTestVirtualClock = std::uint32_t (*)(std::uint32_t on);
using TTestAdvance = std::uint32_t (*)(std::uint32_t microseconds);
using TTestTakeWords = std::uint32_t (*)(TCapturedWord* words, std::uint32_t capacity);
using TTestTakeAudio = std::uint32_t (*)(float* frames, std::uint32_t capacity);
}  // namespace TimerExports

}  // namespace corv
