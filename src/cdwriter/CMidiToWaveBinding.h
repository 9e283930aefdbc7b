#pragma once
// The CD writer's binding of the MIDI-to-WAVE library: a probe that the library and its SoundFont are there, then
// the library loaded by absolute path and its "Midi2Wave" looked up. Freed with the binding.

#include <functional>
#include <string>

namespace corv::cdwriter {

// Renders a MIDI file (first) into a WAVE file (second) for a source file the user added (third); 0 on success,
// the library's result codes otherwise.
using TRenderMidi = std::function<int(const std::string& midi, const std::string& wave, const std::string& source)>;

enum class EBindResult { Bound, NotReady, LibraryMissing, ExportMissing };

class CMidiToWaveBinding {
public:
    CMidiToWaveBinding() = default;
    ~CMidiToWaveBinding();
    CMidiToWaveBinding(const CMidiToWaveBinding&) = delete;
    CMidiToWaveBinding& operator=(const CMidiToWaveBinding&) = delete;

    // What is missing for a render, for the message that disables conversion; empty when nothing is.
    static std::string Probe(const std::string& libraryFile, const std::string& soundFont);
    EBindResult Bind(const std::string& libraryFile, const std::string& soundFont, std::string& missing);
    TRenderMidi Renderer() const;
    // Unloads the library; renderers handed out before must no longer run.
    void Release();

private:
    void* m_handle = nullptr;
    void* m_function = nullptr;
};

}  // namespace corv::cdwriter
