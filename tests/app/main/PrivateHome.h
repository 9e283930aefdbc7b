#pragma once
// The environment a test starts the program in: variables the test sets are put back as they were when it ends,
// and the usual set points the program's home, settings, data and runtime folders into the test's own folder.

#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corv::test {

// Remembers the variables `names` as they are now and gives each its old value back (or unsets it, when it had
// none) on destruction. A fixture declares it after its folder, so that it is set up last and put back first.
class CSavedEnvironment {
public:
    explicit CSavedEnvironment(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const char* old = std::getenv(name);
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
    }
    ~CSavedEnvironment() {
        for (const auto& [name, value] : m_saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    CSavedEnvironment(const CSavedEnvironment&) = delete;
    CSavedEnvironment& operator=(const CSavedEnvironment&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// A private home, settings, data and runtime folder under `folder`, so nothing of the user's is read or written;
// the scanner question at start-up reads no scanner configuration of the machine's (an empty "sane" folder), nor
// are the machine's printers listed (a print server socket nobody listens on): a test that wants some starts a
// print server of its own.
class CPrivateHome {
public:
    explicit CPrivateHome(const CTempFolder& folder)
        : m_saved{"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "SANE_CONFIG_DIR", "CUPS_SERVER"} {
        setenv("HOME", folder.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (folder / "run").c_str(), 1);
        setenv("SANE_CONFIG_DIR", (folder / "sane").c_str(), 1);
        setenv("CUPS_SERVER", (folder / "no-print-server.sock").c_str(), 1);
        std::filesystem::create_directories(folder / "run");
        std::filesystem::create_directories(folder / "sane");
    }

private:
    CSavedEnvironment m_saved;
};

}  // namespace corv::test
