/*
 * Loads plug-in libraries, attaches the effect record each entry point returns, drives the effect
 * through its dispatcher and answers the calls it makes back to the host. Opening goes from
 * library to entry point to attached record to start sequence; closing runs the other way, because
 * the effect's code lives inside the library. A callback carries only a record pointer, so a
 * process-wide map leads from it to the wrapping object, and a process-wide pointer names the host
 * that answers. A thread-local pointer tells the handlers which plug-in is calling.
 */
#include "playback/CVstHost.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

namespace corv {

namespace {

// The process-wide registry: the current host and the attached effects. It changes only while no plug-in
// processes (attach and detach happen in Open and Close).
CVstHost* g_currentHost = nullptr;
// Created by the first Attach and deleted by the Detach that empties it, so null means that no
// effect is attached.
std::map<const vst::TEffect*, CVstEffect*>* g_effects = nullptr;
// The plug-in whose callback a thread is answering: callbacks from the UI and the render thread may overlap.
thread_local CVstEffect* t_currentPlugin = nullptr;

}  // namespace

// --- CVstBuffers ---

CVstBuffers::CVstBuffers(int inputs, int outputs) {
    // Input pointers stay null until SetInput fills them; a negative count is taken as none.
    m_inputs.assign(static_cast<std::size_t>(std::max(inputs, 0)), nullptr);
    if (outputs <= 0)
        return;
    m_outputs.assign(static_cast<std::size_t>(outputs), std::vector<float>(kOutputSamples, 0.0f));
    // With outputs = 1 the array gets two entries: entry 0 points at buffer 0, and entry 1, having
    // no buffer of its own, falls back to buffer 0. The pointers stay valid because the sample
    // vectors are not resized afterwards.
    m_outputPointers.resize(static_cast<std::size_t>(std::max(outputs, 2)));
    for (std::size_t i = 0; i < m_outputPointers.size(); ++i)
        m_outputPointers[i] = m_outputs[i < m_outputs.size() ? i : 0].data();
}

bool CVstBuffers::SetInput(int index, float* pointer) {
    if (index < 0 || index >= InputCount())
        return false;
    m_inputs[static_cast<std::size_t>(index)] = pointer;
    return true;
}

float* CVstBuffers::GetOutput(int index) const {
    // The limit is the number of real buffers, not of pointers: for a mono plug-in index 1 gives
    // null here, although Outputs()[1] is filled.
    if (index < 0 || index >= OutputCount())
        return nullptr;
    return m_outputPointers[static_cast<std::size_t>(index)];
}

// --- CVstEffect ---

CVstEffect::~CVstEffect() {
    if (m_effect)
        Detach();
}

CVstEffect* CVstEffect::Find(const vst::TEffect* effect) {
    if (!g_effects || !effect)
        return nullptr;
    const auto found = g_effects->find(effect);
    return found == g_effects->end() ? nullptr : found->second;
}

bool CVstEffect::Attach(vst::TEffect* effect) {
    if (!effect || m_effect || effect->magic != vst::kEffectMagic)
        return false;
    if (!g_effects)
        g_effects = new std::map<const vst::TEffect*, CVstEffect*>();
    (*g_effects)[effect] = this;
    // The record is registered and stored before its counts are checked, so that the refusal below
    // can undo both through Detach.
    m_effect = effect;
    // A plug-in's counts are outside input: absurd ones are refused rather than allocated.
    if (effect->numInputs < 0 || effect->numOutputs < 0 || effect->numInputs > 64 || effect->numOutputs > 64) {
        Detach();
        return false;
    }
    m_buffers = std::make_unique<CVstBuffers>(effect->numInputs, effect->numOutputs);
    // -1 means that the bypass parameter is not known yet; CVstHost::OnAutomate finds it by name.
    m_bypassParameter = -1;
    m_hostBypass = false;
    return true;
}

// Sends the plug-in no close opcode, so CloseEffect has to come earlier. The editor is closed
// first, while the dispatcher can still be reached, and the map entry is erased while m_effect
// still holds its key.
bool CVstEffect::Detach() {
    if (!m_effect)
        return false;
    if (m_editorWindow)
        EditClose();
    m_buffers.reset();
    if (g_effects) {
        g_effects->erase(m_effect);
        if (g_effects->empty()) {
            delete g_effects;
            g_effects = nullptr;
        }
    }
    m_effect = nullptr;
    return true;
}

// Answers 0 without an effect or a dispatcher, which a caller cannot tell from a plug-in that
// answers 0 itself.
vst::TIntPtr CVstEffect::Call(std::int32_t opcode, std::int32_t index, vst::TIntPtr value, void* ptr, float opt) {
    if (!m_effect || !m_effect->dispatcher)
        return 0;
    return m_effect->dispatcher(m_effect, opcode, index, value, ptr, opt);
}

// Like the other wrappers that end in this test, it drops the plug-in's own answer: true says only
// that an effect is attached.
bool CVstEffect::OpenEffect() {
    Call(vst::kEffOpen, 0, 0, nullptr, 0.0f);
    return m_effect != nullptr;
}

bool CVstEffect::CloseEffect() {
    // The editor has to go before the effect that draws it. The record stays attached after
    // closing, until Detach.
    if (m_editorWindow)
        EditClose();
    Call(vst::kEffClose, 0, 0, nullptr, 0.0f);
    return m_effect != nullptr;
}

bool CVstEffect::Resume() {
    Call(vst::kEffMainsChanged, 0, 1, nullptr, 0.0f);
    return m_effect != nullptr;
}

bool CVstEffect::Suspend() {
    Call(vst::kEffMainsChanged, 0, 0, nullptr, 0.0f);
    return m_effect != nullptr;
}

bool CVstEffect::SetSampleRate(float rate) {
    Call(vst::kEffSetSampleRate, 0, 0, nullptr, rate);
    return m_effect != nullptr;
}

bool CVstEffect::SetBlockSize(std::int32_t frames) {
    Call(vst::kEffSetBlockSize, 0, frames, nullptr, 0.0f);
    return m_effect != nullptr;
}

bool CVstEffect::ProcessEvents(vst::TEvents* events) {
    Call(vst::kEffProcessEvents, 0, 0, events, 0.0f);
    return m_effect != nullptr;
}

// A plug-in that writes nothing, or a missing effect, gives an empty string. Overwriting the last
// byte limits the result to 255 characters even when the plug-in wrote no terminator.
std::string CVstEffect::Text(std::int32_t opcode, int index) {
    std::array<char, kNameBuffer> buffer{};
    Call(opcode, index, 0, buffer.data(), 0.0f);
    buffer.back() = '\0';
    return buffer.data();
}

std::string CVstEffect::GetParamName(int index) {
    return Text(vst::kEffGetParamName, index);
}

std::string CVstEffect::GetParamLabel(int index) {
    return Text(vst::kEffGetParamLabel, index);
}

std::string CVstEffect::GetParamDisplay(int index) {
    return Text(vst::kEffGetParamDisplay, index);
}

std::string CVstEffect::GetVendorString() {
    return Text(vst::kEffGetVendorString, 0);
}

std::string CVstEffect::GetProductString() {
    return Text(vst::kEffGetProductString, 0);
}

bool CVstEffect::SetBypass(bool on) {
    Call(vst::kEffSetBypass, 0, on ? 1 : 0, nullptr, 0.0f);
    return m_effect != nullptr;
}

bool CVstEffect::CanBypass() {
    char capability[] = "bypass";
    // Only an answer of exactly 1 counts as yes; 0 and negative answers both mean that the host
    // has to do the bypass itself.
    return Call(vst::kEffCanDo, 0, 0, capability, 0.0f) == 1;
}

// Parameters and audio go through the record's own function pointers instead of Call, so each of
// these methods checks its pointer itself.
void CVstEffect::SetParameter(int index, float value) {
    if (m_effect && m_effect->setParameter)
        m_effect->setParameter(m_effect, index, value);
}

float CVstEffect::GetParameter(int index) {
    return m_effect && m_effect->getParameter ? m_effect->getParameter(m_effect, index) : 0.0f;
}

bool CVstEffect::ProcessReplacing(float** inputs, float** outputs, std::int32_t frames) {
    if (!m_effect || !m_effect->processReplacing)
        return false;
    m_effect->processReplacing(m_effect, inputs, outputs, frames);
    return true;
}

bool CVstEffect::GetParameterProperties(int index, vst::TParameterProperties& record) {
    // Cleared first, so a plug-in that fills only some of the fields leaves no values from an
    // earlier query.
    record = vst::TParameterProperties{};
    return Call(vst::kEffGetParameterProperties, index, 0, &record, 0.0f) == 1;
}

bool CVstEffect::EditGetRect(int& left, int& top, int& right, int& bottom) {
    // The plug-in hands back a pointer to a rectangle of its own, which is copied at once. When it
    // stays null, the caller's four values are left untouched.
    vst::TRect* rect = nullptr;
    Call(vst::kEffEditGetRect, 0, 0, &rect, 0.0f);
    if (!rect)
        return false;
    left = rect->left;
    top = rect->top;
    right = rect->right;
    bottom = rect->bottom;
    return true;
}

bool CVstEffect::EditOpen(void* window) {
    if (!HasEditor() || m_editorWindow)
        return false;
    // The window is remembered only after a non-zero answer, so a refused opening can be tried
    // again.
    if (Call(vst::kEffEditOpen, 0, 0, window, 0.0f) == 0)
        return false;
    m_editorWindow = window;
    return true;
}

bool CVstEffect::EditClose() {
    if (!m_editorWindow)
        return false;
    Call(vst::kEffEditClose, 0, 0, nullptr, 0.0f);
    // The window is forgotten whatever the plug-in answers: it is about to go.
    m_editorWindow = nullptr;
    return true;
}

void CVstEffect::EditIdle() {
    Call(vst::kEffEditIdle, 0, 0, nullptr, 0.0f);
}

bool CVstEffect::HasEditor() const {
    return m_effect && (m_effect->flags & vst::kFlagHasEditor);
}

bool CVstEffect::CanReplacing() const {
    return m_effect && (m_effect->flags & vst::kFlagCanReplacing);
}

// --- CVstPlugin ---

CVstPlugin::~CVstPlugin() {
    if (m_handle)
        Unload();
}

bool CVstPlugin::Load(const std::string& path) {
    if (m_handle)
        return false;
    struct stat info {};
    // Only an absolute path of a regular file: a plug-in is never looked for on the search path.
    if (path.empty() || path.front() != '/' || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // RTLD_NOW makes an unresolved symbol fail here instead of at a later call, possibly during
    // playback; RTLD_LOCAL keeps one plug-in's symbols from satisfying another's.
    m_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        return false;
    void* entry = ::dlsym(m_handle, "VSTPluginMain");
    if (!entry)
        entry = ::dlsym(m_handle, "main");
    if (!entry) {
        ::dlclose(m_handle);
        m_handle = nullptr;
        return false;
    }
    m_entry = reinterpret_cast<vst::TEntry>(entry);
    return true;
}

bool CVstPlugin::Instantiate() {
    if (!m_entry)
        return false;
    // The plug-in may call the host from inside its entry point. Its record is not registered by
    // then, so Dispatch runs with a null effect and the handlers must accept that.
    vst::TEffect* effect = m_entry(&CVstHost::HostCallback);
    return effect && m_effect.Attach(effect);
}

bool CVstPlugin::Unload() {
    // Must come before dlclose: closing an open editor still calls code in the library.
    m_effect.Detach();
    if (!m_handle)
        return false;
    const bool closed = ::dlclose(m_handle) == 0;
    m_handle = nullptr;
    m_entry = nullptr;
    return closed;
}

// --- CVstHost ---

CVstHost::CVstHost() {
    g_currentHost = this;
}

CVstHost::~CVstHost() {
    // The derived part is already destroyed here, so callbacks made during this closing get the
    // base class answers. A derived host that needs its own answers calls Close beforehand, which
    // leaves the list empty for this pass.
    ClosePlugins();
    UnloadPlugins();
    if (g_currentHost == this)
        g_currentHost = nullptr;
}

bool CVstHost::Open() {
    bool opened = LoadPlugins();
    for (auto& plugin : m_plugins) {
        if (!opened)
            break;
        opened = plugin->Instantiate();
    }
    opened = opened && StartPlugins();
    if (!opened)
        Close();
    return opened;
}

bool CVstHost::Close() {
    const bool closed = ClosePlugins();
    UnloadPlugins();
    return closed;
}

// Each plug-in is switched on and off once at the start block size, then given the host's block
// size while suspended, and switched on for good. With a host block size of 512 it sees 11025, on,
// off, 512, on.
bool CVstHost::StartPlugins() {
    for (auto& plugin : m_plugins) {
        CVstEffect& effect = plugin->Effect();
        const auto rate = static_cast<float>(static_cast<std::uint32_t>(OnGetSampleRate()));
        bool started = effect.OpenEffect() && effect.SetSampleRate(rate) && effect.SetBlockSize(kStartBlockSize) &&
                       effect.Resume() && effect.Suspend();
        if (started) {
            effect.SetBlockSize(static_cast<std::int32_t>(OnGetBlockSize()));
            started = effect.Resume();
        }
        if (!started) {
            ClosePlugins();
            return false;
        }
    }
    return true;
}

bool CVstHost::ClosePlugins() {
    bool closed = true;
    for (auto& plugin : m_plugins) {
        CVstEffect& effect = plugin->Effect();
        // A plug-in without an effect, as after an Open that failed halfway, makes the answer
        // false but does not keep the others from being closed.
        if (!effect.Effect()) {
            closed = false;
            continue;
        }
        effect.Suspend();
        effect.CloseEffect();
    }
    return closed;
}

void CVstHost::UnloadPlugins() {
    while (!m_plugins.empty()) {
        // Taken out of the list before it is unloaded, so Plugins() never shows one whose library
        // is going.
        std::unique_ptr<CVstPlugin> plugin = std::move(m_plugins.front());
        m_plugins.erase(m_plugins.begin());
        plugin->Unload();
    }
}

CVstEffect* CVstHost::CurrentPlugin() {
    return t_currentPlugin;
}

vst::TIntPtr CVstHost::HostCallback(vst::TEffect* effect, std::int32_t opcode, std::int32_t index, vst::TIntPtr value,
                                    void* ptr, float opt) {
    CVstHost* host = g_currentHost;
    if (!host)
        return 0;
    return host->Dispatch(CVstEffect::Find(effect), opcode, index, value, ptr, opt);
}

vst::TIntPtr CVstHost::OnAutomate(std::int32_t index, float value) {
    CVstEffect* effect = t_currentPlugin;
    if (!effect)
        return 1;
    // Until the parameter is known, each automation call asks for the name of the moved parameter.
    // If parameter 3 is called "Bypass", it becomes "bypass" in lower case and 3 is stored; later
    // calls only compare the index.
    if (effect->BypassParameter() == -1) {
        std::string name = effect->GetParamName(index);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (name != "bypass")
            return 1;
        effect->SetBypassParameter(index);
    }
    if (index != effect->BypassParameter())
        return 1;
    // The comparison is exact: 1.0 turns bypass on, while 0.99 or 0 turns it off. A plug-in that
    // cannot bypass itself only gets the flag that HostBypass() reports.
    if (effect->CanBypass())
        effect->SetBypass(value == 1.0f);
    else
        effect->SetHostBypass(value == 1.0f);
    return 1;
}

vst::TIntPtr CVstHost::CanDo(const std::string& capability) {
    if (capability == "sendVstTimeInfo" || capability == "sizeWindow")
        return 1;
    return 0;
}

vst::TIntPtr CVstHost::Dispatch(CVstEffect* effect, std::int32_t opcode, std::int32_t index, vst::TIntPtr value,
                                void* ptr, float opt) {
    // Callbacks can nest: OnAutomate asks the plug-in for a name, and the plug-in may call the
    // host again while answering. Restoring the previous value gives the outer call its plug-in
    // back.
    CVstEffect* previous = t_currentPlugin;
    t_currentPlugin = effect;
    vst::TIntPtr answer = 1;
    switch (opcode) {
        case vst::kHostAutomate:
            answer = OnAutomate(index, opt);
            break;
        case vst::kHostVersion:
            answer = OnVersion();
            break;
        case vst::kHostPinConnected:
            answer = OnPinConnected(index, value);
            break;
        case vst::kHostGetTime:
            answer = OnGetTime(value);
            break;
        case vst::kHostSizeWindow:
            answer = 0;  // no editor window is open in this host
            break;
        case vst::kHostGetSampleRate:
            answer = OnGetSampleRate();
            break;
        case vst::kHostGetBlockSize:
            answer = OnGetBlockSize();
            break;
        case vst::kHostGetVendorString:
            answer = OnGetVendorString(static_cast<char*>(ptr));
            break;
        case vst::kHostGetProductString:
            answer = OnGetProductString(static_cast<char*>(ptr));
            break;
        case vst::kHostGetVendorVersion:
            answer = OnGetVendorVersion();
            break;
        case vst::kHostCanDo:
            // Reads at most 256 characters, so a string without a terminator is not followed
            // further; a null pointer answers 0.
            answer =
                ptr ? CanDo(std::string(static_cast<const char*>(ptr), ::strnlen(static_cast<const char*>(ptr), 256)))
                    : 0;
            break;
        // These opcodes answer 0, whereas one that is not listed at all falls to the default and
        // answers 1.
        case 2:
        case 10:
        case 11:
        case 12:
        case 13:
        case 18:
        case 19:
        case 20:
        case 21:
        case 22:
        case 23:
        case 24:
        case 28:
        case 29:
        case 31:
        case 35:
        case 39:
        case 41:
        case 45:
        case 46:
        case 49:
            answer = 0;
            break;
        default:
            answer = 1;
            break;
    }
    t_currentPlugin = previous;
    return answer;
}

}  // namespace corv
