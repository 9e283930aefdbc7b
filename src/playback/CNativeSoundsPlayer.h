#pragma once
// The software-instrument player: a plug-in host whose first plug-in is the instrument and whose further plug-ins
// are effects fed by the one before. It is the "VST plugins" MIDI output device: opening the device creates the
// player, loads and starts the plug-ins and the render engine; every short message sent to the device is queued
// for the next block. At most one player exists at a time.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/TimerAbi.h"
#include "platform/WaveOut.h"
#include "playback/CPlayerEngine.h"
#include "playback/CVstHost.h"
#include "playback/VstWindows.h"

namespace corv {

class CNativeSoundsPlayer : public CVstHost, public CVstWndListener {
public:
    static constexpr vst::TIntPtr kSampleRate = 44100;
    static constexpr vst::TIntPtr kBlockSize = 4410;

    // `pluginList` gives the plug-in paths, one a line, each line ended by a line feed (the first is the
    // instrument); `output` and `clock` (not owned) are the engine's wave output and clock.
    CNativeSoundsPlayer(std::function<std::string()> pluginList, IWaveOut& output, IEngineClock& clock,
                        bool manualTimer = false);
    ~CNativeSoundsPlayer() override;

    bool Open() override;
    bool Close() override;
    bool LoadPlugins() override;
    bool StartEngine();
    bool StopEngine();
    bool QueueShortMessage(std::uint32_t message);
    // Idles every plug-in editor that is open in a window; true when one is (the application then asks for more
    // idle time).
    bool IdleEditors();
    CPlayerEngine& Engine() { return m_engine; }

    // The plug-in's own editor in a window, made on first use through the window factory and kept until Close;
    // false for an index past the list, without a factory, or when the editor does not open.
    bool ShowEditor(int index);
    bool HideEditor(int index);
    bool IsEditorVisible(int index) const;
    // The same for the plug-in's parameter dialog.
    bool ShowParameters(int index);
    bool HideParameters(int index);
    bool AreParametersVisible(int index) const;
    // A window was closed by the user: the set-up dialog, when open, refreshes its buttons.
    void OnVstWindowClosed() override;

    vst::TIntPtr OnAutomate(std::int32_t index, float value) override;
    vst::TIntPtr OnVersion() override { return 2400; }
    vst::TIntPtr OnPinConnected(std::int32_t, vst::TIntPtr) override { return 1; }
    vst::TIntPtr OnGetTime(vst::TIntPtr) override;
    vst::TIntPtr OnGetSampleRate() override { return kSampleRate; }
    vst::TIntPtr OnGetBlockSize() override { return kBlockSize; }
    vst::TIntPtr OnGetVendorString(char* text) override;
    vst::TIntPtr OnGetProductString(char* text) override;
    vst::TIntPtr OnGetVendorVersion() override { return 1033; }
    vst::TIntPtr CanDo(const std::string& capability) override;

    // The complete lines of a plug-in list: text after the last line feed is no line.
    static std::vector<std::string> PluginLines(const std::string& text);

private:
    static bool IsVisible(const std::map<int, std::unique_ptr<IVstWindow>>& windows, int index);
    static bool Hide(std::map<int, std::unique_ptr<IVstWindow>>& windows, int index);
    void CloseWindows();

    std::function<std::string()> m_pluginList;
    CPlayerEngine m_engine;
    // By plug-in index, from the first showing to Close.
    std::map<int, std::unique_ptr<IVstWindow>> m_editors;
    std::map<int, std::unique_ptr<IVstWindow>> m_parameters;
};

// The custom MIDI output device procedures through which the timer library reaches the player. The setup (the
// plug-in list, the wave output and the clock) is given once at start-up; the device handle is the player.
struct TNativeSoundsSetup {
    std::function<std::string()> pluginList;
    IWaveOut* output = nullptr;
    IEngineClock* clock = nullptr;
    bool manualTimer = false;
};
void SetNativeSoundsSetup(TNativeSoundsSetup setup);
// The player while the device is open, else null.
CNativeSoundsPlayer* CurrentNativeSoundsPlayer();

std::uint32_t CustomMidiOutGetNumDevs();
std::uint32_t CustomMidiOutGetDevCapsA(std::uint32_t device, TMidiOutCaps* caps, std::uint32_t size);
std::uint32_t CustomMidiOutOpen(void** handle, std::uint32_t device);
std::uint32_t CustomMidiOutClose(void* handle);
std::uint32_t CustomMidiOutReset(void* handle);
std::uint32_t CustomMidiOutShortMsg(void* handle, std::uint32_t message);
std::uint32_t CustomMidiOutVolume(void* handle, std::uint32_t* volume);

}  // namespace corv
