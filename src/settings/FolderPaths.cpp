/*
 * Cuts paths at their separators and builds the program, user and documents folders as strings.
 * WithSeparator closes every folder that is joined or looked up here, so it ends in '/' whether or
 * not its source did. The two lookups that ask the system itself give an empty string on failure.
 */
#include "settings/FolderPaths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/CDataFolders.h"

namespace corv {
namespace {

std::string WithSeparator(std::string folder) {
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

}  // namespace

std::string GetFolderOfPath(std::string_view path, bool withSeparator) {
    const auto last = path.rfind('/');
    if (last == std::string_view::npos)
        return {};
    // "a/b/c.txt" gives "a/b/" with the separator and "a/b" without it.
    return std::string(path.substr(0, withSeparator ? last + 1 : last));
}

std::string GetFileNameOfPath(std::string_view path) {
    const auto last = path.find_last_of("/\\");
    return std::string(last == std::string_view::npos ? path : path.substr(last + 1));
}

std::string GetProgramFolderPath(const CDataFolders& folders, std::string_view relativePath) {
    // `relativePath` is appended as it stands, so it should not begin with '/'.
    return WithSeparator(folders.ProgramFolder().string()) + std::string(relativePath);
}

std::string GetProgramFolder(const CDataFolders& folders) {
    return GetProgramFolderPath(folders, {});
}

std::string GetUserDataFolderPath(const CDataFolders& folders, std::string_view relativePath) {
    return WithSeparator(folders.UserFolder().string()) + std::string(relativePath);
}

std::string GetProgramFileFolder() {
    std::error_code ec;
    // On Linux this link points at the running executable; the error-code overload reports a
    // failure without throwing.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || program.empty())
        return {};
    return WithSeparator(program.parent_path().string());
}

std::string GetMyDocumentsFolder() {
    std::filesystem::path folder;
    // Only an absolute path is accepted, since a relative one would depend on the current
    // directory.
    if (const char* xdg = std::getenv("XDG_DOCUMENTS_DIR"); xdg && *xdg == '/')
        folder = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        folder = std::filesystem::path(home) / "Documents";
    else
        return {};
    std::error_code ec;
    // The return value is false for a folder that already exists, so `ec` and the directory test
    // decide instead.
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder, ec))
        return {};
    return WithSeparator(folder.string());
}

}  // namespace corv
