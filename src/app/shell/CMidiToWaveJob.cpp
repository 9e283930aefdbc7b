/*
 * Renders a document to a WAVE file by way of a temporary MIDI file: SaveWaveByConverter writes
 * that file, Run loads the converter, and Convert calls it and acts on its result. Run deletes the
 * MIDI file at its end; when the document can't be written Run isn't reached, and
 * SaveWaveByConverter deletes it itself. Failures are shown through a callback that may be empty,
 * so callers must rely on the return value.
 */
#include "app/shell/CMidiToWaveJob.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CommandIds.h"
#include "base/StringTable.h"

namespace corv {

namespace {

std::string Text(int id) {
    return std::string(GetString(id));
}

// Fills in the first "%s" only and returns a text without one unchanged. The path is inserted as
// plain text, so a percent sign in it does no harm.
std::string WithPath(int id, const std::string& path) {
    std::string text = Text(id);
    const auto at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, path);
    return text;
}

// The library's messages name the file this program ships.
std::string LibraryMessage(int id) {
    std::string text = Text(id);
    const std::string shipped = "CVCD_M2W.dll";
    const auto at = text.find(shipped);
    if (at != std::string::npos)
        text.replace(at, shipped.size(), kMidi2WaveFileName);
    return text;
}

// The error_code overload reports failure without throwing, and a file that doesn't exist is no
// error.
void RemoveQuietly(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}  // namespace

CMidiToWaveJob::CMidiToWaveJob(std::string midiPath, std::string wavePath)
    : m_midiPath(std::move(midiPath)), m_wavePath(std::move(wavePath)) {}

std::string CMidiToWaveJob::ResultText(int result, const std::string& wavePath) {
    switch (result) {
        case kMidi2WaveMidiMissing:
        case kMidi2WaveMidiDamaged:
            // Even the read errors name the WAVE file; the temporary MIDI name isn't shown.
            return WithPath(kStrReadError, wavePath);
        case kMidi2WaveFailed:
            return WithPath(kStrConversionFailed, wavePath);
        case kMidi2WaveCannotCreate:
        case kMidi2WaveWriteFailed:
            return WithPath(kStrWriteError, wavePath);
        case kMidi2WaveStopped:
            return WithPath(kStrStopped, wavePath);
        default:
            return {};
    }
}

std::optional<EMessageIcon> CMidiToWaveJob::ResultIcon(int result) {
    // The range test depends on the numeric order of the result constants; a stopped conversion
    // has a text but no icon.
    if (result >= kMidi2WaveMidiMissing && result <= kMidi2WaveWriteFailed)
        return EMessageIcon::Stop;
    return std::nullopt;
}

int CMidiToWaveJob::Convert(TMidi2Wave convert, const TShowMessage& show) {
    const int result = convert(m_midiPath.c_str(), m_wavePath.c_str(), m_wavePath.c_str());
    if (result == kMidi2WaveDone)
        return result;
    const std::string text = ResultText(result, m_wavePath);
    if (!text.empty() && show)
        show(text, Text(kStrCaption), ResultIcon(result));
    // Runs for every result but success, with or without a message, so no partial output is left
    // to pass for a finished file.
    RemoveQuietly(m_wavePath);
    return result;
}

// Good for one call per job, since the MIDI file is gone afterwards.
int CMidiToWaveJob::Run(const std::string& libraryFolder, const TShowMessage& show) {
    int result = -1;
    const std::filesystem::path folder(libraryFolder);
    const std::filesystem::path path = folder / kMidi2WaveFileName;
    struct stat info {};
    // Only an absolute path of a regular file: the converter is never looked for on the search path. It stays
    // mapped after the close: the sound font loader under it registers types with GLib that outlive an unload,
    // and a second load would register them again.
    void* handle = nullptr;
    // RTLD_NOW makes an unresolved symbol fail here, told as a missing library, instead of in the
    // middle of a conversion.
    if (folder.is_absolute() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        if (show)
            show(LibraryMessage(kStrLibraryMissing), Text(kStrCaption), EMessageIcon::Stop);
    } else {
        // dlsym gives an untyped address, so TMidi2Wave must match the exported function's real
        // signature; the compiler can't check it.
        const auto convert = reinterpret_cast<TMidi2Wave>(::dlsym(handle, kMidi2WaveExport));
        if (!convert) {
            if (show)
                show(LibraryMessage(kStrLibraryDamaged), Text(kStrCaption), EMessageIcon::Stop);
        } else {
            result = Convert(convert, show);
        }
        ::dlclose(handle);
    }
    RemoveQuietly(m_midiPath);
    return result;
}

bool SaveWaveByConverter(CCorvanelle4Doc& document, std::uint32_t& requestFlags, const std::string& wavePath,
                         const std::string& libraryFolder, const CMidiToWaveJob::TShowMessage& show) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error)
        folder = "/tmp";
    std::string pattern = (folder / "midXXXXXX.tmp").string();
    // mkstemps writes the chosen name over the six X's in place, so it needs a writable buffer
    // ending in a null character.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // 4 is the length of ".tmp", the part after the X's that stays. The call also creates the
    // file, which reserves the name; only the path is needed from there on.
    const int descriptor = ::mkstemps(name.data(), 4);
    if (descriptor < 0) {
        if (show)
            show(CMidiToWaveJob::ResultText(kMidi2WaveFailed, wavePath), Text(CMidiToWaveJob::kStrCaption),
                 EMessageIcon::Stop);
        return false;
    }
    ::close(descriptor);
    const std::string midiPath(name.data());
    // Remembered so that a caller who was already quiet stays quiet after the flag is restored.
    const bool wasQuiet = (requestFlags & RequestFlags::kQuiet) != 0;
    requestFlags |= RequestFlags::kQuiet;
    // A copy: the document keeps its own name and the user's MIDI folder stays the one they chose.
    const bool saved = document.WriteMidiCopy(midiPath, 0);
    if (!wasQuiet)
        requestFlags &= ~RequestFlags::kQuiet;
    CMidiToWaveJob job(midiPath, wavePath);
    if (!saved) {
        RemoveQuietly(midiPath);
        if (show)
            show(CMidiToWaveJob::ResultText(kMidi2WaveMidiMissing, wavePath), Text(CMidiToWaveJob::kStrCaption),
                 EMessageIcon::Stop);
        return false;
    }
    return job.Run(libraryFolder, show) == kMidi2WaveDone;
}

}  // namespace corv
