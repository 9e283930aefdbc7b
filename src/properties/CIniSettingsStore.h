#pragma once
// The settings store of a Linux user: one INI file, by default Corvanelle/Corvanelle.ini under the XDG config
// folder. Numbers are kept in decimal, texts with backslash escapes for line breaks, byte strings as lower-case
// hex digits. Every write rewrites the file at once (safely, through a temporary file), so the file always
// holds the last value written and nothing needs saving at exit. The application owns the one instance.

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "properties/ISettingsStore.h"

namespace corv {

class CIniSettingsStore : public ISettingsStore {
public:
    // Files larger than this are not settings files of ours and are read as empty.
    static constexpr std::uint64_t kMaxFileBytes = 1 << 20;
    // A text or byte string longer than this is damage and reads as absent.
    static constexpr std::size_t kMaxValueBytes = 0xFFFF;

    // Reads the file when it exists; a missing, unreadable or oversized file gives an empty store. An existing
    // file that could not be read (damaged, oversized, or not a regular file, such as a FIFO, which is never
    // waited on) is moved aside to "<name>.unreadable" before the first write, or to "<name>.unreadable-2",
    // "-3" and so on when one was kept aside before, so the user's old settings are never overwritten.
    explicit CIniSettingsStore(std::filesystem::path file);

    // $XDG_CONFIG_HOME (else ~/.config under UserHomeFolder) / "Corvanelle" / "Corvanelle.ini"; empty when the
    // user has no home folder, and a store over an empty path keeps its settings in memory only.
    static std::filesystem::path DefaultPath();

    const std::filesystem::path& GetPath() const { return m_path; }

    std::optional<std::uint32_t> ReadNumber(std::string_view section, std::string_view key) const override;
    std::optional<std::string> ReadText(std::string_view section, std::string_view key) const override;
    std::optional<std::vector<std::uint8_t>> ReadBinary(std::string_view section, std::string_view key) const override;

    bool WriteNumber(std::string_view section, std::string_view key, std::uint32_t value) override;
    bool WriteText(std::string_view section, std::string_view key, std::string_view text) override;
    bool WriteBinary(std::string_view section, std::string_view key, std::span<const std::uint8_t> bytes) override;

private:
    struct TEntry {
        std::string key;
        std::string value;  // as it stands in the file
    };
    struct TSection {
        std::string name;
        std::vector<TEntry> entries;
    };

    void Parse(std::string_view text);
    std::optional<std::string> Raw(std::string_view section, std::string_view key) const;
    // Stores the value and rewrites the file; false, with the store unchanged, when the file would grow past
    // kMaxFileBytes (the next start would read it as empty).
    bool Put(std::string_view section, std::string_view key, std::string value);
    // The whole file as it is written.
    std::string Compose() const;
    bool Save(const std::string& text) const;

    std::filesystem::path m_path;
    std::vector<TSection> m_sections;
    // Set when the file exists but could not be read; cleared once it has been moved aside.
    mutable bool m_moveAsideBeforeSave = false;
    // The getters of the property store may run on worker threads while the UI thread writes.
    mutable std::mutex m_mutex;
};

}  // namespace corv
