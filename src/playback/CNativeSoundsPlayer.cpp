#include "playback/CNativeSoundsPlayer.h"

#include <cstring>
#include <new>

namespace corv {

namespace {

constexpr std::uint32_t kNoError = 0;
constexpr std::uint32_t kBadDeviceId = 2;
constexpr std::uint32_t kAllocated = 4;
constexpr std::uint32_t kInvalidHandle = 5;
constexpr std::uint32_t kNoMemory = 7;
constexpr std::uint32_t kNotSupported = 8;
constexpr std::uint32_t kInvalidParameter = 11;
constexpr std::uint32_t kStillPlaying = 65;
constexpr std::uint32_t kNotReady = 67;
constexpr std::uint32_t kNoDevice = 68;
constexpr std::size_t kMaxHostString = 64;

TNativeSoundsSetup g_setup;
CNativeSoundsPlayer* g_player = nullptr;

vst::TIntPtr CopyHostString(char* text, const char* value) {
    if (text) {
        std::strncpy(text, value, kMaxHostString);
        text[kMaxHostString] = '\0';
    }
    return 1;
}

}  // namespace

CNativeSoundsPlayer::CNativeSoundsPlayer(std::function<std::string()> pluginList, IWaveOut& output, IEngineClock& clock,
                                         bool manualTimer)
    : m_pluginList(std::move(pluginList)), m_engine(output, clock, manualTimer) {}

CNativeSoundsPlayer::~CNativeSoundsPlayer() {
    CNativeSoundsPlayer::Close();
}

std::vector<std::string> CNativeSoundsPlayer::PluginLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool CNativeSoundsPlayer::LoadPlugins() {
    const std::vector<std::string> lines = PluginLines(m_pluginList ? m_pluginList() : std::string());
    if (lines.empty())
        return false;
    for (const std::string& line : lines) {
        Plugins().push_back(std::make_unique<CVstPlugin>());
        if (!Plugins().back()->Load(line))
            return false;
    }
    return true;
}

bool CNativeSoundsPlayer::Open() {
    if (!CVstHost::Open())
        return false;
    if (!m_engine.Init(*this, static_cast<std::uint32_t>(kSampleRate), static_cast<std::uint32_t>(kBlockSize))) {
        CVstHost::Close();
        return false;
    }
    return true;
}

bool CNativeSoundsPlayer::Close() {
    const bool stopped = m_engine.Stop();
    const bool shut = m_engine.Shutdown();
    const bool closed = CVstHost::Close();
    return stopped && shut && closed;
}

bool CNativeSoundsPlayer::StartEngine() {
    return m_engine.StartTimer();
}

bool CNativeSoundsPlayer::StopEngine() {
    return m_engine.Stop();
}

bool CNativeSoundsPlayer::QueueShortMessage(std::uint32_t message) {
    return m_engine.QueueMessage(message);
}

bool CNativeSoundsPlayer::IdleEditors() {
    bool open = false;
    for (auto& plugin : Plugins()) {
        if (plugin->Effect().IsEditorOpen()) {
            plugin->Effect().EditIdle();
            open = true;
        }
    }
    return open;
}

vst::TIntPtr CNativeSoundsPlayer::OnAutomate(std::int32_t, float) {
    // The parameter dialogs that would follow the value are not open in this player.
    return 1;
}

vst::TIntPtr CNativeSoundsPlayer::OnGetTime(vst::TIntPtr) {
    return reinterpret_cast<vst::TIntPtr>(&m_engine.TimeInfo());
}

vst::TIntPtr CNativeSoundsPlayer::OnGetVendorString(char* text) {
    return CopyHostString(text, "Tarquel Corporation");
}

vst::TIntPtr CNativeSoundsPlayer::OnGetProductString(char* text) {
    return CopyHostString(text, "Corvanelle Studio");
}

vst::TIntPtr CNativeSoundsPlayer::CanDo(const std::string& capability) {
    for (const char* yes : {"sendVstEvents", "sendVstMidiEvent", "sendVstTimeInfo", "sizeWindow", "openFileSelector",
                            "closeFileSelector"}) {
        if (capability == yes)
            return 1;
    }
    return 0;
}

void SetNativeSoundsSetup(TNativeSoundsSetup setup) {
    g_setup = std::move(setup);
}

CNativeSoundsPlayer* CurrentNativeSoundsPlayer() {
    return g_player;
}

std::uint32_t CustomMidiOutGetNumDevs() {
    const std::string text = g_setup.pluginList ? g_setup.pluginList() : std::string();
    const auto feed = text.find('\n');
    return feed != std::string::npos && feed > 0 ? 1 : 0;
}

std::uint32_t CustomMidiOutGetDevCapsA(std::uint32_t, TMidiOutCaps* caps, std::uint32_t size) {
    if (!caps || size != sizeof(TMidiOutCaps))
        return kInvalidParameter;
    *caps = TMidiOutCaps{};
    std::strncpy(caps->name, "VST plugins", sizeof(caps->name) - 1);
    caps->technology = 7;
    caps->voices = 16;
    caps->notes = 1;
    caps->channelMask = 0xFFFF;
    return kNoError;
}

std::uint32_t CustomMidiOutOpen(void** handle, std::uint32_t device) {
    if (device != 0)
        return kBadDeviceId;
    if (!handle)
        return kInvalidParameter;
    if (g_player)
        return kAllocated;
    if (!g_setup.output || !g_setup.clock)
        return kNoDevice;
    auto* player = new (std::nothrow)
        CNativeSoundsPlayer(g_setup.pluginList, *g_setup.output, *g_setup.clock, g_setup.manualTimer);
    if (!player)
        return kNoMemory;
    if (!player->Open() || !player->StartEngine()) {
        delete player;
        return kNoDevice;
    }
    g_player = player;
    *handle = player;
    return kNoError;
}

std::uint32_t CustomMidiOutClose(void* handle) {
    if (!handle || handle != g_player)
        return kInvalidHandle;
    if (!g_player->StopEngine() || !g_player->Close())
        return kStillPlaying;
    delete g_player;
    g_player = nullptr;
    return kNoError;
}

std::uint32_t CustomMidiOutReset(void* handle) {
    if (!handle || handle != g_player)
        return kInvalidHandle;
    g_player->StopEngine();
    g_player->StartEngine();
    return kNoError;
}

std::uint32_t CustomMidiOutShortMsg(void* handle, std::uint32_t message) {
    if (!handle || handle != g_player)
        return kInvalidHandle;
    return g_player->QueueShortMessage(message) ? kNoError : kNotReady;
}

std::uint32_t CustomMidiOutVolume(void*, std::uint32_t*) {
    return kNotSupported;
}

}  // namespace corv
