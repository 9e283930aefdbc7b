/*
 * Resolves relative data file names against the user's folder and the program's folder. ForUser
 * settles both folders; FindForReading and PathForWriting then pass a name through StaysInside
 * before joining it to either. Failure comes back as an empty optional, and PathForWriting can
 * also explain it in an error string, which the caller may leave null.
 */
#include "platform/CDataFolders.h"

#include "platform/UserHome.h"

#include <cstdlib>
#include <system_error>

namespace corv {
namespace {

// Names of data files come from documents and settings; they must not reach outside the data folders.
bool StaysInside(const std::filesystem::path& relativePath) {
    // Joining an absolute path with the / operator would discard the folder on its left.
    if (relativePath.empty() || relativePath.is_absolute() || relativePath.has_root_name())
        return false;
    for (const auto& part : relativePath) {
        if (part == "..")
            return false;
    }
    return true;
}

}  // namespace

CDataFolders CDataFolders::ForUser(const std::filesystem::path& programFolder) {
    std::filesystem::path base;
    // A relative or empty XDG_DATA_HOME is passed over in favour of the home folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const auto home = UserHomeFolder())
        base = *home / ".local" / "share";
    else
        return CDataFolders({}, programFolder);
    return CDataFolders(base / "Corvanelle", programFolder);
}

std::optional<std::filesystem::path> CDataFolders::FindForReading(const std::filesystem::path& relativePath) const {
    if (!StaysInside(relativePath))
        return std::nullopt;
    std::error_code ec;
    for (const auto* folder : {&m_userFolder, &m_programFolder}) {
        // An empty folder joined with the name would give a path relative to the working
        // directory.
        if (folder->empty())
            continue;
        const auto candidate = *folder / relativePath;
        // With ec given, a candidate that cannot be examined counts as absent instead of throwing.
        if (std::filesystem::is_regular_file(candidate, ec))
            return candidate;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> CDataFolders::PathForWriting(const std::filesystem::path& relativePath,
                                                                  std::string* error) const {
    if (m_userFolder.empty()) {
        if (error)
            *error = "No folder for the user's files: HOME is not set and the user has no home folder";
        return std::nullopt;
    }
    if (!StaysInside(relativePath)) {
        if (error)
            *error = "Not a data file name: \"" + relativePath.string() + "\"";
        return std::nullopt;
    }
    const auto target = m_userFolder / relativePath;
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    // The return value is also false when the folders exist already, so ec alone tells a failure.
    if (ec) {
        if (error)
            *error = "Cannot create \"" + target.parent_path().string() + "\": " + ec.message();
        return std::nullopt;
    }
    return target;
}

}  // namespace corv
