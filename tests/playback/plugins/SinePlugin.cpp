// The test instrument: a sine voice at the pitch of the last note played, which logs every dispatcher call and
// every answer of the host callback into a text the test reads through the export SineLog. Built several times
// with one of these switches for the broken variants:
//   SINE_ONLY_MAIN     the entry is exported as "main" only
//   SINE_NO_ENTRY      no entry at all
//   SINE_BAD_MAGIC     the effect record's magic is wrong
//   SINE_OUTPUTS=n     n outputs (default 2)
//   SINE_INPUTS=n      n inputs (default 0)
//   SINE_BYPASS        parameter 1 is named "ByPass" and the plug-in can bypass
//   SINE_LONG_NAMES    names longer than any buffer a host should expect
//   SINE_NAN           plays NaN samples
//   SINE_EDITOR        has an editor of 300 by 200
// Parameter 0 ("Volume") shows its value with two decimals; parameter 1 describes itself as an integer from 0 to
// 127.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "playback/VstAbi.h"

#ifndef SINE_OUTPUTS
#define SINE_OUTPUTS 2
#endif
#ifndef SINE_INPUTS
#define SINE_INPUTS 0
#endif

using namespace corv::vst;

namespace {

std::string g_log;
THostCallback g_host = nullptr;
TEffect g_effect;
float g_rate = 0.0f;
double g_phase = 0.0;
double g_frequency = 0.0;
float g_parameters[2] = {0.5f, 0.0f};
bool g_bypass = false;

void Log(const std::string& line) {
    g_log += line;
    g_log += '\n';
}

void CopyName(void* ptr, const char* name) {
#ifdef SINE_LONG_NAMES
    (void)name;
    std::memset(ptr, 'x', 255);  // no terminator of its own within 255 bytes
#else
    std::strcpy(static_cast<char*>(ptr), name);
#endif
}

TIntPtr Dispatcher(TEffect*, std::int32_t opcode, std::int32_t index, TIntPtr value, void* ptr, float opt) {
    switch (opcode) {
        case kEffOpen:
            Log("open");
            return 0;
        case kEffClose:
            Log("close");
            return 0;
        case kEffSetSampleRate:
            g_rate = opt;
            Log("rate " + std::to_string(static_cast<int>(opt)));
            return 0;
        case kEffSetBlockSize:
            Log("block " + std::to_string(value));
            return 0;
        case kEffMainsChanged:
            Log(value ? "resume" : "suspend");
            return 0;
        case kEffGetParamName:
#ifdef SINE_BYPASS
            CopyName(ptr, index == 1 ? "ByPass" : "Volume");
#else
            CopyName(ptr, index == 1 ? "Tone" : "Volume");
#endif
            return 0;
        case kEffGetParamLabel:
            CopyName(ptr, "dB");
            return 0;
        case kEffGetParamDisplay: {
#ifdef SINE_LONG_NAMES
            CopyName(ptr, "");
#else
            char text[16];
            std::snprintf(text, sizeof text, "%.2f", index >= 0 && index < 2 ? g_parameters[index] : 0.0f);
            CopyName(ptr, text);
#endif
            return 0;
        }
        case kEffGetParameterProperties: {
            if (index != 1)
                return 0;
            auto* properties = static_cast<TParameterProperties*>(ptr);
            properties->flags = kParameterUsesIntegerMinMax;
            properties->minInteger = 0;
            properties->maxInteger = 127;
            return 1;
        }
        case kEffGetVendorString:
            CopyName(ptr, "Test Vendor");
            return 1;
        case kEffGetProductString:
            CopyName(ptr, "Sine");
            return 1;
        case kEffSetBypass:
            g_bypass = value != 0;
            Log(std::string("bypass ") + (value ? "on" : "off"));
            return 1;
        case kEffCanDo:
#ifdef SINE_BYPASS
            return std::strcmp(static_cast<const char*>(ptr), "bypass") == 0 ? 1 : 0;
#else
            return 0;
#endif
        case kEffProcessEvents: {
            const auto* events = static_cast<const TEvents*>(ptr);
            for (int i = 0; i < events->numEvents; ++i) {
                const TEventHeader* event = events->events[i];
                if (event->type != kMidiEventType)
                    continue;
                const auto* midi = reinterpret_cast<const TMidiEvent*>(event);
                const int status = midi->midiData[0] & 0xF0;
                const int key = midi->midiData[1];
                Log("event " + std::to_string(midi->deltaFrames) + " " + std::to_string(status) + " " +
                    std::to_string(key));
                if (status == 0x90 && midi->midiData[2] != 0)
                    g_frequency = 440.0 * std::pow(2.0, (key - 69) / 12.0);
                else if (status == 0x80 || status == 0x90)
                    g_frequency = 0.0;
            }
            return 1;
        }
#ifdef SINE_EDITOR
        case kEffEditGetRect: {
            static TRect rect{0, 0, 200, 300};
            *static_cast<TRect**>(ptr) = &rect;
            return 1;
        }
        case kEffEditOpen:
            Log("edit open");
            return 1;
        case kEffEditClose:
            Log("edit close");
            return 1;
        case kEffEditIdle:
            Log("edit idle");
            return 1;
#endif
        default:
            return 0;
    }
}

void SetParameter(TEffect*, std::int32_t index, float value) {
    if (index >= 0 && index < 2)
        g_parameters[index] = value;
}

float GetParameter(TEffect*, std::int32_t index) {
    return index >= 0 && index < 2 ? g_parameters[index] : 0.0f;
}

void ProcessReplacing(TEffect*, float**, float** outputs, std::int32_t frames) {
    for (std::int32_t i = 0; i < frames; ++i) {
        float sample = 0.0f;
        if (g_frequency > 0.0 && g_rate > 0.0f && !g_bypass) {
            sample = static_cast<float>(0.5 * std::sin(g_phase));
            g_phase += 2.0 * 3.14159265358979323846 * g_frequency / g_rate;
        }
#ifdef SINE_NAN
        sample = std::nanf("");
#endif
        for (int channel = 0; channel < SINE_OUTPUTS; ++channel)
            outputs[channel][i] = sample;
    }
}

TEffect* Create(THostCallback host) {
    g_host = host;
    g_log.clear();
    // A call from the entry point, before the host knows the effect.
    Log("version " + std::to_string(host(nullptr, kHostVersion, 0, 0, nullptr, 0.0f)));
    g_effect = TEffect{};
#ifdef SINE_BAD_MAGIC
    g_effect.magic = 0x12345678;
#else
    g_effect.magic = kEffectMagic;
#endif
    g_effect.dispatcher = Dispatcher;
    g_effect.setParameter = SetParameter;
    g_effect.getParameter = GetParameter;
    g_effect.processReplacing = ProcessReplacing;
    g_effect.numParams = 2;
    g_effect.numInputs = SINE_INPUTS;
    g_effect.numOutputs = SINE_OUTPUTS;
    g_effect.flags = kFlagCanReplacing | kFlagIsSynth;
#ifdef SINE_EDITOR
    g_effect.flags |= kFlagHasEditor;
#endif
    return &g_effect;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const char* SineLog() {
    return g_log.c_str();
}

// Asks the host callback something on the plug-in's behalf, as the plug-in would.
extern "C" __attribute__((visibility("default"))) TIntPtr SineAskHost(std::int32_t opcode, std::int32_t index,
                                                                      TIntPtr value, void* ptr, float opt) {
    return g_host ? g_host(&g_effect, opcode, index, value, ptr, opt) : 0;
}

#if defined(SINE_ONLY_MAIN)
extern "C" __attribute__((visibility("default"))) TEffect* SineMain(THostCallback host) __asm__("main");
extern "C" TEffect* SineMain(THostCallback host) {
    return Create(host);
}
#elif !defined(SINE_NO_ENTRY)
extern "C" __attribute__((visibility("default"))) TEffect* VSTPluginMain(THostCallback host) {
    return Create(host);
}
#endif
