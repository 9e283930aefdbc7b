// The CD writer's settings file and temporary files.

#include "cdwriter/CCVCDApp.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace corv::cdwriter {

namespace {

// Compared exactly: "[settings]" and "[ Settings ]" are other sections.
constexpr const char* kSection = "Settings";

using TLines = std::vector<std::string>;

// A file that does not exist or cannot be opened gives no lines, just like an empty one, so
// loading falls back to the defaults. Carriage returns are dropped because getline leaves them on
// lines that end in CR LF.
TLines ReadLines(const std::filesystem::path& file) {
    TLines lines;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// The lines of section "Settings": [first, end) indexes into `lines`, or first == end == size when it has none.
std::pair<std::size_t, std::size_t> SectionRange(const TLines& lines) {
    std::size_t first = lines.size();
    // With "[Settings]" at index 0 and "[Other]" at index 4 the answer is {1, 4}. A header of
    // whatever name ends the section, so a second "[Settings]" further down is not looked at.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line = Trim(lines[i]);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            if (first != lines.size())
                return {first, i};
            if (line.substr(1, line.size() - 2) == kSection)
                first = i + 1;
        }
    }
    return {first, lines.size()};
}

bool FindValue(const TLines& lines, const std::string& key, std::string& value) {
    const auto [first, end] = SectionRange(lines);
    for (std::size_t i = first; i < end; ++i) {
        // Split at the first '=' only: "Directory=/a=b" gives "/a=b". The first line with the key
        // wins, and `value` is left alone when no line has it.
        const auto equals = lines[i].find('=');
        if (equals != std::string::npos && Trim(std::string_view(lines[i]).substr(0, equals)) == key) {
            value = Trim(std::string_view(lines[i]).substr(equals + 1));
            return true;
        }
    }
    return false;
}

int IntValue(const TLines& lines, const std::string& key, int fallback) {
    std::string text;
    int value = 0;
    if (!FindValue(lines, key, text))
        return fallback;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be a number that fits: "12x", "+1" and an empty value give the
    // fallback.
    return error == std::errc() && end == text.data() + text.size() ? value : fallback;
}

}  // namespace

CCVCDApp::CCVCDApp(std::filesystem::path settingsFile, std::string libraryFolder)
    : m_file(std::move(settingsFile)), m_libraryFolder(std::move(libraryFolder)) {
    ResetSettings();
}

// Tries XDG_CONFIG_HOME, then HOME, each only when it is an absolute path, then the user's entry
// in the password database. The answer is empty when all three fail, and SaveSettings then returns
// false.
std::filesystem::path CCVCDApp::DefaultSettingsFile() {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        base = std::filesystem::path(home) / ".config";
    else if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr)
        base = std::filesystem::path(user->pw_dir) / ".config";
    else
        return {};
    return base / "Corvanelle" / "CVCD.ini";
}

// Leaves discImage as it is; LoadSettings is what clears it.
void CCVCDApp::ResetSettings() {
    drive = 0;
    directory = m_libraryFolder;
    showDriveNotSupported = 1;
    showNoRenderer = 1;
    showConversionDisabled = 1;
    askBeforeConversion = 1;
}

void CCVCDApp::LoadSettings() {
    const TLines lines = ReadLines(SettingsFile());
    drive = IntValue(lines, "Drive", 0);
    // A line "Directory=" counts as found and gives an empty folder; the library folder steps in
    // only when the key is absent.
    if (!FindValue(lines, "Directory", directory))
        directory = m_libraryFolder;
    showDriveNotSupported = IntValue(lines, "ShowDriveNotSupportedError", 1);
    showNoRenderer = IntValue(lines, "ShowNoDX8Error", 1);
    showConversionDisabled = IntValue(lines, "ShowM2WDisabled", 1);
    askBeforeConversion = IntValue(lines, "ShowQuestionENFtoWAV", 1);
    if (!FindValue(lines, "DiscImage", discImage))
        discImage.clear();
}

bool CCVCDApp::SaveSettings() const {
    const std::filesystem::path file = SettingsFile();
    if (file.empty())
        return false;
    // The names must match those LoadSettings asks for, or a saved value is not read back.
    const std::pair<const char*, std::string> values[] = {
        {"Drive", std::to_string(drive)},
        {"Directory", directory},
        {"ShowDriveNotSupportedError", std::to_string(showDriveNotSupported)},
        {"ShowNoDX8Error", std::to_string(showNoRenderer)},
        {"ShowM2WDisabled", std::to_string(showConversionDisabled)},
        {"ShowQuestionENFtoWAV", std::to_string(askBeforeConversion)},
    };
    // Read again at save time, so that keys and sections this class does not handle go back out
    // with their current content.
    TLines lines = ReadLines(file);
    auto [first, end] = SectionRange(lines);
    if (first == lines.size()) {
        lines.push_back(std::string("[") + kSection + "]");
        first = end = lines.size();
    }
    for (const auto& [key, value] : values) {
        bool replaced = false;
        for (std::size_t i = first; i < end && !replaced; ++i) {
            const auto equals = lines[i].find('=');
            if (equals != std::string::npos && Trim(std::string_view(lines[i]).substr(0, equals)) == key) {
                lines[i] = std::string(key) + "=" + value;
                replaced = true;
            }
        }
        if (!replaced) {
            // New keys go to the end of the section, ahead of the next header, and `end` moves
            // along: for a section [1, 4) the first goes to index 4 and the next to 5.
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(end), std::string(key) + "=" + value);
            ++end;
        }
    }
    // The old file is replaced only by a complete new one.
    std::error_code ignored;
    // The result is not checked here: without the folder the stream below fails to open, and its
    // flush makes the function answer false.
    std::filesystem::create_directories(file.parent_path(), ignored);
    const std::filesystem::path temporary = file.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const std::string& line : lines)
            out << line << '\n';
        if (!out.flush())
            return false;
    }
    std::filesystem::rename(temporary, file, ignored);
    // rename clears the error code on success, so an earlier error from creating the folder does
    // not count.
    return !ignored;
}

std::string MakeTempFileName() {
    std::filesystem::path folder;
    if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp == '/')
        folder = tmp;
    else
        folder = "/tmp";
    std::string name = (folder / "CV_XXXXXX.tmp").string();
    // The 4 is the length of ".tmp", which must follow the six X. The call creates the file as
    // well as choosing the name, so the caller has to delete it when done.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0)
        return {};
    ::close(fd);
    return name;
}

}  // namespace corv::cdwriter
