/*
 * Builds a null-terminated list of score paths, hands it to a library loaded for one call, and
 * turns the outcome into a message. The path list must outlive the run, since the library receives
 * bare pointers into it.
 */
#include "app/shell/CdWriterLaunch.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/StringTable.h"

namespace corv {

namespace {

constexpr int kStrCdWriterMissing = 34104;
constexpr int kStrCdWriterDamaged = 34105;

// The messages name the library file this program ships.
std::string LibraryMessage(int id) {
    std::string text(GetString(id));
    const std::string shipped = "CVCD.dll";
    // Only the first occurrence is replaced; a text without the name is returned unchanged.
    if (const auto at = text.find(shipped); at != std::string::npos)
        text.replace(at, shipped.size(), kCdWriterFileName);
    return text;
}

}  // namespace

CCdWriterPathList::CCdWriterPathList(int openScores, std::vector<std::string> paths) : m_paths(std::move(paths)) {
    // Leaving the entries empty makes Data() return null.
    if (openScores <= 0)
        return;
    for (const std::string& path : m_paths)
        if (!path.empty())
            m_entries.push_back(path.c_str());
    m_entries.push_back(nullptr);
}

ECdWriterLaunch RunCdWriterLibrary(const std::string& libraryFolder, void* hostWindow, const CCdWriterPathList& paths,
                                   TCdWriterExportMidi exportMidi, void* context) {
    const std::filesystem::path folder(libraryFolder);
    const std::filesystem::path path = folder / kCdWriterFileName;
    struct stat info {};
    if (!folder.is_absolute() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return ECdWriterLaunch::Missing;
    // RTLD_NOW resolves functions at load time, so an unresolved one gives Missing here instead of
    // failing during the run.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return ECdWriterLaunch::Missing;
    const auto run = reinterpret_cast<TCdWriterRun>(::dlsym(handle, kCdWriterRunExport));
    ECdWriterLaunch result = ECdWriterLaunch::NoRunExport;
    if (run != nullptr) {
        // The call must return before the library is unloaded, as its code is gone afterwards.
        run(hostWindow, paths.Data(), exportMidi, context);
        result = ECdWriterLaunch::Ran;
    }
    ::dlclose(handle);
    return result;
}

std::string CdWriterLaunchMessage(ECdWriterLaunch result) {
    switch (result) {
        case ECdWriterLaunch::Missing:
            return LibraryMessage(kStrCdWriterMissing);
        case ECdWriterLaunch::NoRunExport:
            return LibraryMessage(kStrCdWriterDamaged);
        case ECdWriterLaunch::Ran:
            break;
    }
    return {};
}

}  // namespace corv
