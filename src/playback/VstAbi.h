#pragma once
// Our own declarations of the binary interface of VST 2 plug-ins: the effect record a plug-in's entry point
// returns, the host callback it is given, and the event records it receives. Laid out for x86-64 Linux, where the
// value and return fields are pointer-sized. Plug-ins are shared libraries loaded with dlopen; their entry is
// "VSTPluginMain", else "main".

#include <cstdint>

namespace corv::vst {

using TIntPtr = std::intptr_t;

struct TEffect;

using THostCallback = TIntPtr (*)(TEffect* effect, std::int32_t opcode, std::int32_t index, TIntPtr value, void* ptr,
                                  float opt);
using TDispatcher = TIntPtr (*)(TEffect* effect, std::int32_t opcode, std::int32_t index, TIntPtr value, void* ptr,
                                float opt);
using TProcess = void (*)(TEffect* effect, float** inputs, float** outputs, std::int32_t frames);
using TProcessDouble = void (*)(TEffect* effect, double** inputs, double** outputs, std::int32_t frames);
using TSetParameter = void (*)(TEffect* effect, std::int32_t index, float value);
using TGetParameter = float (*)(TEffect* effect, std::int32_t index);
using TEntry = TEffect* (*)(THostCallback host);

constexpr std::int32_t kEffectMagic = 0x56737450;  // 'VstP'

// The effect record.
struct TEffect {
    std::int32_t magic = 0;
    TDispatcher dispatcher = nullptr;
    TProcess process = nullptr;  // accumulating (deprecated)
    TSetParameter setParameter = nullptr;
    TGetParameter getParameter = nullptr;
    std::int32_t numPrograms = 0;
    std::int32_t numParams = 0;
    std::int32_t numInputs = 0;
    std::int32_t numOutputs = 0;
    std::int32_t flags = 0;
    TIntPtr reserved1 = 0;
    TIntPtr reserved2 = 0;
    std::int32_t initialDelay = 0;
    std::int32_t realQualities = 0;
    std::int32_t offQualities = 0;
    float ioRatio = 1.0f;
    void* object = nullptr;
    void* user = nullptr;
    std::int32_t uniqueId = 0;
    std::int32_t version = 0;
    TProcess processReplacing = nullptr;
    TProcessDouble processDoubleReplacing = nullptr;
    char future[56] = {};
};
static_assert(sizeof(TEffect) == 192);

// Effect flags.
constexpr std::int32_t kFlagHasEditor = 1 << 0;
constexpr std::int32_t kFlagCanReplacing = 1 << 4;
constexpr std::int32_t kFlagIsSynth = 1 << 8;

// Dispatcher opcodes the host sends.
enum EEffectOpcode : std::int32_t {
    kEffOpen = 0,
    kEffClose = 1,
    kEffGetParamLabel = 6,
    kEffGetParamDisplay = 7,
    kEffGetParamName = 8,
    kEffSetSampleRate = 10,
    kEffSetBlockSize = 11,
    kEffMainsChanged = 12,
    kEffEditGetRect = 13,
    kEffEditOpen = 14,
    kEffEditClose = 15,
    kEffEditIdle = 19,
    kEffProcessEvents = 25,
    kEffSetBypass = 44,
    kEffGetVendorString = 47,
    kEffGetProductString = 48,
    kEffCanDo = 51,
    kEffGetParameterProperties = 56,
};

// Host callback opcodes a plug-in sends.
enum EHostOpcode : std::int32_t {
    kHostAutomate = 0,
    kHostVersion = 1,
    kHostCurrentId = 2,
    kHostIdle = 3,
    kHostPinConnected = 4,
    kHostWantMidi = 6,
    kHostGetTime = 7,
    kHostProcessEvents = 8,
    kHostSizeWindow = 15,
    kHostGetSampleRate = 16,
    kHostGetBlockSize = 17,
    kHostGetVendorString = 32,
    kHostGetProductString = 33,
    kHostGetVendorVersion = 34,
    kHostCanDo = 37,
    kHostGetLanguage = 38,
    kHostGetInputSpeakerArrangement = 49,
};

// The rectangle of an editor: top, left, bottom, right.
struct TRect {
    std::int16_t top = 0;
    std::int16_t left = 0;
    std::int16_t bottom = 0;
    std::int16_t right = 0;
};

// A parameter's description (effGetParameterProperties), laid out as published: the plug-in fills the whole
// record, so the host always hands it one of this size.
constexpr std::int32_t kParameterUsesIntegerMinMax = 1 << 1;

struct TParameterProperties {
    float stepFloat = 0;
    float smallStepFloat = 0;
    float largeStepFloat = 0;
    char label[64] = {};
    std::int32_t flags = 0;
    std::int32_t minInteger = 0;
    std::int32_t maxInteger = 0;
    std::int32_t stepInteger = 0;
    std::int32_t largeStepInteger = 0;
    char shortLabel[8] = {};
    std::int16_t displayIndex = 0;
    std::int16_t category = 0;
    std::int16_t numParametersInCategory = 0;
    std::int16_t reserved = 0;
    char categoryLabel[24] = {};
    char future[16] = {};
};
static_assert(sizeof(TParameterProperties) == 152);

constexpr std::int32_t kMidiEventType = 1;

struct TMidiEvent {
    std::int32_t type = kMidiEventType;
    std::int32_t byteSize = sizeof(TMidiEvent);
    std::int32_t deltaFrames = 0;
    std::int32_t flags = 0;
    std::int32_t noteLength = 0;
    std::int32_t noteOffset = 0;
    char midiData[4] = {};
    char detune = 0;
    char noteOffVelocity = 0;
    char reserved1 = 0;
    char reserved2 = 0;
};
static_assert(sizeof(TMidiEvent) == 32);

struct TEventHeader {
    std::int32_t type = 0;
    std::int32_t byteSize = 0;
    std::int32_t deltaFrames = 0;
    std::int32_t flags = 0;
    char data[16] = {};
};

// The event list: a count, a reserved field and as many event pointers as the count says.
struct TEvents {
    std::int32_t numEvents = 0;
    TIntPtr reserved = 0;
    TEventHeader* events[2] = {};
};

}  // namespace corv::vst
