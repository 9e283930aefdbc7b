/*
 * Asks the environment first and the password database second, taking an answer from either only
 * when it starts with a slash.
 */
#include "platform/UserHome.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace corv {

std::optional<std::filesystem::path> UserHomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::filesystem::path(home);
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<std::size_t>(size));
    passwd entry{};
    passwd* found = nullptr;
    // A return of 0 with `found` still null means the user has no entry.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir ||
        found->pw_dir[0] != '/')
        return std::nullopt;
    // `pw_dir` points into `buffer`, so the path copies it before the buffer goes.
    return std::filesystem::path(found->pw_dir);
}

}  // namespace corv
