#pragma once
// The user's home folder, under which settings, data and caches are kept. Private files never go to a shared
// folder such as /tmp, where any local user could plant files in their place.

#include <filesystem>
#include <optional>

namespace corv {

// $HOME when it is an absolute path; otherwise (unset, empty or relative, as for a service or a cron job) the
// home folder the password database gives the user; nothing when neither is an absolute path.
std::optional<std::filesystem::path> UserHomeFolder();

}  // namespace corv
