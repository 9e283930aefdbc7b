#pragma once
// Where the program keeps its per-user settings: values under a section and a key, each a 32-bit number, a
// text or a byte string. The application owns one store and hands it to the property store and the profile
// helpers; tests give them a store over a temporary folder.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corv {

// The section that the typed property store and most profile values live in.
inline constexpr std::string_view kSettingsSection = "Settings";

class ISettingsStore {
public:
    virtual ~ISettingsStore() = default;

    // Nothing when the value is absent or is not a 32-bit number (a damaged value reads as absent).
    virtual std::optional<std::uint32_t> ReadNumber(std::string_view section, std::string_view key) const = 0;
    virtual std::optional<std::string> ReadText(std::string_view section, std::string_view key) const = 0;
    virtual std::optional<std::vector<std::uint8_t>> ReadBinary(std::string_view section,
                                                                std::string_view key) const = 0;

    // Each write is kept at once; false when it could not be.
    virtual bool WriteNumber(std::string_view section, std::string_view key, std::uint32_t value) = 0;
    virtual bool WriteText(std::string_view section, std::string_view key, std::string_view text) = 0;
    virtual bool WriteBinary(std::string_view section, std::string_view key, std::span<const std::uint8_t> bytes) = 0;
};

}  // namespace corv
