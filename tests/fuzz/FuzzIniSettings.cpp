// Fuzz target: the settings file through CIniSettingsStore. Every entry the file holds is read as a number, a
// text and a byte string; then one text is written, and the rewritten file, read by a new store, must give that
// text and every other entry as before: a setting the user had is never lost to a write.

#include "fuzz/FuzzInputFile.h"
#include "fuzz/FuzzSupport.h"
#include "properties/CIniSettingsStore.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace corv;

namespace {

struct TValues {
    std::optional<std::uint32_t> number;
    std::optional<std::string> text;
    std::optional<std::vector<std::uint8_t>> binary;
    bool operator==(const TValues&) const = default;
};

TValues ReadAll(const CIniSettingsStore& store, const std::string& section, const std::string& key) {
    return {store.ReadNumber(section, key), store.ReadText(section, key), store.ReadBinary(section, key)};
}

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The section and key names the text seems to hold, by a reading simpler than the store's; names it gets wrong
// only make probes that find nothing.
std::vector<std::pair<std::string, std::string>> GuessNames(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> names;
    std::string section;
    while (!text.empty() && names.size() < 64) {
        const auto end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
            section = std::string(Trim(line.substr(1, line.size() - 2)));
        else if (const auto equals = line.find('='); equals != std::string_view::npos)
            names.emplace_back(section, std::string(Trim(line.substr(0, equals))));
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto path = fuzz::WriteInputFile(data, size, ".ini");
    const auto names = GuessNames(text);
    std::vector<TValues> before;
    {
        CIniSettingsStore store(path);
        for (const auto& [section, key] : names)
            before.push_back(ReadAll(store, section, key));
        const std::string written = "line\nwith \\ and = in it";
        if (!store.WriteText("FuzzSection", "FuzzKey", written))
            return 0;
        fuzz::Check(store.ReadText("FuzzSection", "FuzzKey") == written,
                    "store.ReadText(\"FuzzSection\", \"FuzzKey\") == written");
    }
    const CIniSettingsStore reread(path);
    fuzz::Check(reread.ReadText("FuzzSection", "FuzzKey") == "line\nwith \\ and = in it",
                "reread.ReadText(\"FuzzSection\", \"FuzzKey\") == \"line\\nwith \\\\ and = in it\"");
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto& [section, key] = names[i];
        if (section == "FuzzSection" && key == "FuzzKey")
            continue;
        fuzz::Check(ReadAll(reread, section, key) == before[i], "ReadAll(reread, section, key) == before[i]");
    }
    return 0;
}
