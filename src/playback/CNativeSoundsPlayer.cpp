/*
 * Runs a plug-in chain and its render engine behind a set of MIDI output device functions.
 * CustomMidiOutOpen builds the player from the setup stored by SetNativeSoundsSetup, so that call
 * must come first; Open then readies the host before the engine, and StartEngine starts the timer.
 * Short messages pass from the device handle to the engine's queue. Editor and parameter windows
 * are kept per plug-in index and made through the global window factory. CustomMidiOutClose stops
 * the engine, closes the player and deletes it.
 */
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

// Of the three pointers only g_player is deleted here, in CustomMidiOutClose; the factory and the
// dialog are borrowed and must outlive their use or be reset to null.
TNativeSoundsSetup g_setup;
CNativeSoundsPlayer* g_player = nullptr;
IVstWindowFactory* g_windowFactory = nullptr;
CVstWndListener* g_setupDialog = nullptr;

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
    // Also reached after CustomMidiOutClose has already closed the player, so Close has to bear a
    // second call. The qualified name makes plain that no derived override can run during
    // destruction.
    CNativeSoundsPlayer::Close();
}

// Each line feed ends one entry: "a", feed, "b", feed, "c" gives a and b, and c is dropped. Two
// feeds in a row give an empty entry, which is kept; empty text gives an empty list.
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
        // Added before loading, so after a failure the plug-in that failed is still the last in
        // Plugins().
        Plugins().push_back(std::make_unique<CVstPlugin>());
        if (!Plugins().back()->Load(line))
            return false;
    }
    return true;
}

bool CNativeSoundsPlayer::Open() {
    if (!CVstHost::Open())
        return false;
    // A block of 4410 at 44100 samples a second is 0.1 s of sound.
    if (!m_engine.Init(*this, static_cast<std::uint32_t>(kSampleRate), static_cast<std::uint32_t>(kBlockSize))) {
        CVstHost::Close();
        return false;
    }
    return true;
}

bool CNativeSoundsPlayer::Close() {
    // The windows go first: an editor window closes its editor before the plug-in is closed.
    CloseWindows();
    // Each result is kept apart so that a failing step does not skip the later ones, as one &&
    // chain of calls would.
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

void CNativeSoundsPlayer::CloseWindows() {
    m_editors.clear();
    m_parameters.clear();
}

bool CNativeSoundsPlayer::ShowEditor(int index) {
    // A hidden window is still in the map, so a second call shows the same one and needs no
    // factory.
    if (const auto known = m_editors.find(index); known != m_editors.end()) {
        known->second->Show();
        return true;
    }
    if (index < 0 || index >= static_cast<int>(Plugins().size()) || !g_windowFactory)
        return false;
    std::unique_ptr<IVstWindow> window =
        g_windowFactory->OpenEditor(Plugins()[static_cast<std::size_t>(index)]->Effect(), *this);
    if (!window)
        return false;
    window->Show();
    m_editors[index] = std::move(window);
    return true;
}

bool CNativeSoundsPlayer::ShowParameters(int index) {
    if (const auto known = m_parameters.find(index); known != m_parameters.end()) {
        known->second->Show();
        return true;
    }
    if (!g_windowFactory)
        return false;
    // Unlike ShowEditor, an index outside the list goes on to the factory, with a null plug-in.
    CVstPlugin* plugin = index >= 0 && index < static_cast<int>(Plugins().size())
                             ? Plugins()[static_cast<std::size_t>(index)].get()
                             : nullptr;
    std::unique_ptr<IVstWindow> dialog = g_windowFactory->CreateParameters(plugin, *this);
    if (!dialog)
        return false;
    dialog->Show();
    m_parameters[index] = std::move(dialog);
    return true;
}

// The window stays in the map when hidden, so its next showing reuses it; false means there is
// none for this index.
bool CNativeSoundsPlayer::Hide(std::map<int, std::unique_ptr<IVstWindow>>& windows, int index) {
    const auto window = windows.find(index);
    if (window == windows.end())
        return false;
    window->second->Hide();
    return true;
}

bool CNativeSoundsPlayer::IsVisible(const std::map<int, std::unique_ptr<IVstWindow>>& windows, int index) {
    const auto window = windows.find(index);
    return window != windows.end() && window->second->IsVisible();
}

bool CNativeSoundsPlayer::HideEditor(int index) {
    return Hide(m_editors, index);
}

bool CNativeSoundsPlayer::IsEditorVisible(int index) const {
    return IsVisible(m_editors, index);
}

bool CNativeSoundsPlayer::HideParameters(int index) {
    return Hide(m_parameters, index);
}

bool CNativeSoundsPlayer::AreParametersVisible(int index) const {
    return IsVisible(m_parameters, index);
}

void CNativeSoundsPlayer::OnVstWindowClosed() {
    if (g_setupDialog)
        g_setupDialog->OnVstWindowClosed();
}

// The callback carries no plug-in index, so the calling effect's address is matched against the
// plug-ins that have an editor window; the index found then picks the parameter dialog. Returns 1
// whether or not a dialog was updated.
vst::TIntPtr CNativeSoundsPlayer::OnAutomate(std::int32_t index, float value) {
    // Only a plug-in whose editor is open in one of the player's windows moves a parameter dialog: the editor runs
    // on the user-interface thread, where the dialog lives.
    CVstEffect* calling = CurrentPlugin();
    if (!calling || !calling->IsEditorOpen())
        return 1;
    for (const auto& [plugin, window] : m_editors) {
        if (plugin >= static_cast<int>(Plugins().size()) ||
            &Plugins()[static_cast<std::size_t>(plugin)]->Effect() != calling)
            continue;
        if (const auto dialog = m_parameters.find(plugin); dialog != m_parameters.end())
            dialog->second->SetParameterValue(index, value);
    }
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

void SetVstWindowFactory(IVstWindowFactory* factory) {
    g_windowFactory = factory;
}

IVstWindowFactory* VstWindowFactory() {
    return g_windowFactory;
}

void SetOpenVstSetupDialog(CVstWndListener* dialog) {
    g_setupDialog = dialog;
}

CVstWndListener* OpenVstSetupDialog() {
    return g_setupDialog;
}

std::uint32_t CustomMidiOutGetNumDevs() {
    const std::string text = g_setup.pluginList ? g_setup.pluginList() : std::string();
    const auto feed = text.find('\n');
    // Looks only at the first line: a path followed by a line feed gives 1, while a list starting
    // with a line feed, or text without one, gives 0. The path itself is not tried.
    return feed != std::string::npos && feed > 0 ? 1 : 0;
}

std::uint32_t CustomMidiOutGetDevCapsA(std::uint32_t, TMidiOutCaps* caps, std::uint32_t size) {
    if (!caps || size != sizeof(TMidiOutCaps))
        return kInvalidParameter;
    *caps = TMidiOutCaps{};
    // The struct was just reset and one byte is held back from the copy, so the name ends in a
    // zero.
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
    // g_player and the handle are set only once the engine runs, so a failed open leaves both as
    // they were; the destructor closes whatever was opened.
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
    // If either step fails the player stays registered, and the caller can close again; a failed
    // stop also leaves Close uncalled.
    if (!g_player->StopEngine() || !g_player->Close())
        return kStillPlaying;
    delete g_player;
    g_player = nullptr;
    return kNoError;
}

std::uint32_t CustomMidiOutReset(void* handle) {
    if (!handle || handle != g_player)
        return kInvalidHandle;
    // Restarts the engine only; the plug-ins are not reloaded and the handle stays valid.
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
