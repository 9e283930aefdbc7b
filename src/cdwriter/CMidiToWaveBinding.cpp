// Loading the MIDI-to-WAVE library by path.

#include "cdwriter/CMidiToWaveBinding.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include "platform/Midi2WaveAbi.h"

namespace corv::cdwriter {

namespace {

bool IsFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && path.front() == '/' && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

CMidiToWaveBinding::~CMidiToWaveBinding() {
    Release();
}

void CMidiToWaveBinding::Release() {
    if (m_handle != nullptr)
        ::dlclose(m_handle);
    m_handle = nullptr;
    m_function = nullptr;
}

std::string CMidiToWaveBinding::Probe(const std::string& libraryFile, const std::string& soundFont) {
    std::string missing;
    if (!IsFile(libraryFile))
        missing = libraryFile;
    if (!IsFile(soundFont))
        missing += (missing.empty() ? "" : ", ") + soundFont;
    return missing;
}

EBindResult CMidiToWaveBinding::Bind(const std::string& libraryFile, const std::string& soundFont,
                                     std::string& missing) {
    Release();
    missing = Probe(libraryFile, soundFont);
    if (!missing.empty())
        return EBindResult::NotReady;
    // It stays mapped after the close: the sound font loader under it registers types with GLib that outlive an
    // unload, and a second load would register them again.
    m_handle = ::dlopen(libraryFile.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (m_handle == nullptr)
        return EBindResult::LibraryMissing;
    m_function = ::dlsym(m_handle, kMidi2WaveExport);
    return m_function != nullptr ? EBindResult::Bound : EBindResult::ExportMissing;
}

TRenderMidi CMidiToWaveBinding::Renderer() const {
    if (m_function == nullptr)
        return {};
    const auto render = reinterpret_cast<TMidi2Wave>(m_function);
    return [render](const std::string& midi, const std::string& wave, const std::string& source) {
        return render(midi.c_str(), wave.c_str(), source.c_str());
    };
}

}  // namespace corv::cdwriter
