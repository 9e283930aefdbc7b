#pragma once
// Hosting VST 2 plug-ins: CVstPlugin is one plug-in library (opened by absolute path only), CVstEffect wraps the
// effect record its entry point returns (every dispatcher call goes through it, names come back in zeroed buffers
// with a forced terminator), and CVstHost owns the plug-ins, starts them and answers their host callback.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "playback/VstAbi.h"

namespace corv {

class CVstEffect;

// The plug-in's audio buffers: one input pointer per plug-in input (the engine points them), and the output
// buffers, 24000 float samples each. The output pointer array has at least two entries; those past the plug-in's
// outputs point at output 0, so a mono plug-in feeds both channels.
class CVstBuffers {
public:
    static constexpr std::size_t kOutputSamples = 24000;

    CVstBuffers(int inputs, int outputs);
    bool SetInput(int index, float* pointer);
    float* GetOutput(int index) const;
    float** Inputs() { return m_inputs.empty() ? nullptr : m_inputs.data(); }
    float** Outputs() { return m_outputPointers.empty() ? nullptr : m_outputPointers.data(); }
    int InputCount() const { return static_cast<int>(m_inputs.size()); }
    int OutputCount() const { return static_cast<int>(m_outputs.size()); }
    void Lock() { m_lock.lock(); }
    void Unlock() { m_lock.unlock(); }

private:
    std::mutex m_lock;
    std::vector<float*> m_inputs;
    std::vector<std::vector<float>> m_outputs;
    std::vector<float*> m_outputPointers;
};

class CVstEffect {
public:
    // Name buffers are zeroed, larger than any name a plug-in may write, and end in a forced terminator.
    static constexpr std::size_t kNameBuffer = 256;

    CVstEffect() = default;
    ~CVstEffect();
    CVstEffect(const CVstEffect&) = delete;
    CVstEffect& operator=(const CVstEffect&) = delete;

    // Checks the magic, registers the effect, allocates the buffers; any failure leaves nothing attached.
    bool Attach(vst::TEffect* effect);
    bool Detach();
    vst::TEffect* Effect() const { return m_effect; }
    CVstBuffers* Buffers() const { return m_buffers.get(); }

    bool OpenEffect();
    bool CloseEffect();
    bool Resume();
    bool Suspend();
    bool SetSampleRate(float rate);
    bool SetBlockSize(std::int32_t frames);
    bool ProcessEvents(vst::TEvents* events);
    std::string GetParamName(int index);
    std::string GetParamLabel(int index);
    std::string GetParamDisplay(int index);
    std::string GetVendorString();
    std::string GetProductString();
    bool SetBypass(bool on);
    bool CanBypass();
    void SetParameter(int index, float value);
    float GetParameter(int index);
    bool ProcessReplacing(float** inputs, float** outputs, std::int32_t frames);
    // The plug-in's own description of a parameter into `record`; true only when the plug-in answers 1.
    bool GetParameterProperties(int index, vst::TParameterProperties& record);
    // The editor's rectangle as left, top, right, bottom; false when the plug-in gives none.
    bool EditGetRect(int& left, int& top, int& right, int& bottom);
    // Opens the editor in the window; the window is remembered while the editor is open.
    bool EditOpen(void* window);
    bool EditClose();
    void EditIdle();
    bool IsEditorOpen() const { return m_editorWindow != nullptr; }
    bool HasEditor() const;
    bool CanReplacing() const;

    bool HostBypass() const { return m_hostBypass; }
    void SetHostBypass(bool on) { m_hostBypass = on; }
    int BypassParameter() const { return m_bypassParameter; }
    void SetBypassParameter(int index) { m_bypassParameter = index; }

    // The attached CVstEffect of an effect record, or null.
    static CVstEffect* Find(const vst::TEffect* effect);

private:
    vst::TIntPtr Call(std::int32_t opcode, std::int32_t index, vst::TIntPtr value, void* ptr, float opt);
    std::string Text(std::int32_t opcode, int index);

    vst::TEffect* m_effect = nullptr;
    std::unique_ptr<CVstBuffers> m_buffers;
    bool m_hostBypass = false;
    int m_bypassParameter = -1;
    void* m_editorWindow = nullptr;
};

class CVstPlugin {
public:
    CVstPlugin() = default;
    virtual ~CVstPlugin();
    CVstPlugin(const CVstPlugin&) = delete;
    CVstPlugin& operator=(const CVstPlugin&) = delete;

    // Opens the library at an absolute path of a regular file and finds its entry ("VSTPluginMain", else "main").
    bool Load(const std::string& path);
    // Calls the entry point with the host callback and attaches the effect record it returns.
    bool Instantiate();
    bool Unload();
    bool IsLoaded() const { return m_handle != nullptr; }
    CVstEffect& Effect() { return m_effect; }

private:
    void* m_handle = nullptr;
    vst::TEntry m_entry = nullptr;
    CVstEffect m_effect;
};

class CVstHost {
public:
    static constexpr std::int32_t kStartBlockSize = 11025;

    CVstHost();
    virtual ~CVstHost();
    CVstHost(const CVstHost&) = delete;
    CVstHost& operator=(const CVstHost&) = delete;

    // LoadPlugins, Instantiate every plug-in, StartPlugins; any failure closes again.
    virtual bool Open();
    virtual bool Close();
    virtual bool LoadPlugins() = 0;

    bool StartPlugins();
    bool ClosePlugins();
    void UnloadPlugins();
    std::vector<std::unique_ptr<CVstPlugin>>& Plugins() { return m_plugins; }

    // The host callback every plug-in is given.
    static vst::TIntPtr HostCallback(vst::TEffect* effect, std::int32_t opcode, std::int32_t index, vst::TIntPtr value,
                                     void* ptr, float opt);
    vst::TIntPtr Dispatch(CVstEffect* effect, std::int32_t opcode, std::int32_t index, vst::TIntPtr value, void* ptr,
                          float opt);
    // The plug-in whose callback this thread is answering, or null.
    static CVstEffect* CurrentPlugin();

    // The answers of the host opcodes a player overrides.
    virtual vst::TIntPtr OnAutomate(std::int32_t index, float value);
    virtual vst::TIntPtr OnVersion() { return 0; }
    virtual vst::TIntPtr OnPinConnected(std::int32_t, vst::TIntPtr) { return 0; }
    virtual vst::TIntPtr OnGetTime(vst::TIntPtr) { return 0; }
    virtual vst::TIntPtr OnGetSampleRate() { return 0; }
    virtual vst::TIntPtr OnGetBlockSize() { return 0; }
    virtual vst::TIntPtr OnGetVendorString(char*) { return 1; }
    virtual vst::TIntPtr OnGetProductString(char*) { return 1; }
    virtual vst::TIntPtr OnGetVendorVersion() { return 0; }
    // The answer to one capability string (0 for strings outside the list).
    virtual vst::TIntPtr CanDo(const std::string& capability);

private:
    std::vector<std::unique_ptr<CVstPlugin>> m_plugins;
};

}  // namespace corv
