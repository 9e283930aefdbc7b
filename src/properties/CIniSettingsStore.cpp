/*
 * Keeps settings as sections of key and raw text pairs in memory and mirrors them to one INI file.
 * The constructor fills the sections through Parse; later reads go through Raw and never touch the
 * file, while the writers turn a value into one line of text for Put. Put changes memory, has
 * Compose build the whole file and passes it to Save. Raw and Put take the mutex; Compose and Save
 * rely on Put holding it. Values stay in file form, so they are decoded and checked at each read,
 * and a malformed number or byte string reads as absent.
 */
#include "properties/CIniSettingsStore.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

#include "platform/FileIo.h"
#include "platform/UserHome.h"

namespace corv {
namespace {

// Unreadable settings files kept aside at most; past them the store writes nothing rather than lose one.
constexpr int kMaxKeptAside = 99;

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Section and key names are written between brackets and before '='; names that would break a line are refused.
bool IsSafeName(std::string_view name) {
    // Outer blanks are refused because Parse trims names: a key " a" would come back from the file
    // as "a" and no longer match.
    return !name.empty() && name.find_first_of("=[]\r\n") == std::string_view::npos && Trim(name) == name;
}

// Keeps a value on one line. The backslash itself is doubled so that Unescape can tell a line
// break from a backslash typed before an n: the line break becomes \n, the typed pair becomes \\n.
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

CIniSettingsStore::CIniSettingsStore(std::filesystem::path file) : m_path(std::move(file)) {
    std::vector<std::uint8_t> bytes;
    std::error_code ec;
    if (!std::filesystem::exists(m_path, ec))
        return;
    if (ReadWholeFile(m_path, bytes, nullptr, kMaxFileBytes))
        Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    else
        m_moveAsideBeforeSave = true;
}

std::filesystem::path CIniSettingsStore::DefaultPath() {
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const auto home = UserHomeFolder())
        base = *home / ".config";
    else
        return {};
    return base / "Corvanelle" / "Corvanelle.ini";
}

void CIniSettingsStore::Parse(std::string_view text) {
    TSection* current = nullptr;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Every carriage return at the end goes: a file converted to CRLF twice ends its lines in "\r\r\n", and a
        // return kept in a value would be lost at the next write, which ends lines in "\n" alone.
        while (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::string_view trimmed = Trim(line);
        if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#')
            continue;
        if (trimmed.front() == '[' && trimmed.back() == ']') {
            // A repeated section header starts a second section of the same name rather than
            // joining the first; Raw looks through both and the first match wins.
            m_sections.push_back({std::string(Trim(trimmed.substr(1, trimmed.size() - 2))), {}});
            // Taken anew after each push_back, which may move the sections in memory.
            current = &m_sections.back();
            continue;
        }
        const auto equals = line.find('=');
        if (!current || equals == std::string_view::npos)
            continue;
        // Split at the first '=', so a value may contain more of them. The key is trimmed but the
        // value is not, because blanks at the ends of a text belong to it.
        current->entries.push_back({std::string(Trim(line.substr(0, equals))), std::string(line.substr(equals + 1))});
    }
}

// Returns a copy, so the callers decode it after the lock is released, when a write on another
// thread may already have replaced the entry.
std::optional<std::string> CIniSettingsStore::Raw(std::string_view section, std::string_view key) const {
    std::lock_guard lock(m_mutex);
    for (const auto& s : m_sections) {
        if (s.name != section)
            continue;
        for (const auto& e : s.entries) {
            if (e.key == key)
                return e.value;
        }
    }
    return std::nullopt;
}

std::optional<std::uint32_t> CIniSettingsStore::ReadNumber(std::string_view section, std::string_view key) const {
    const auto raw = Raw(section, key);
    if (!raw)
        return std::nullopt;
    const std::string_view text = Trim(*raw);
    // Signed values are written as such; unsigned ones up to 2^32 - 1 are accepted as well, as the same bits.
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number: "12x" stops early and is refused. Both "-1" and
    // "4294967295" pass and give 0xFFFFFFFF.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || value < -2147483648LL ||
        value > 4294967295LL)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::optional<std::string> CIniSettingsStore::ReadText(std::string_view section, std::string_view key) const {
    auto raw = Raw(section, key);
    // Escape at most doubles a text, so a raw value over twice the limit cannot come from one that
    // WriteText accepted; the limit proper is checked after unescaping. 65535 line breaks, for
    // example, take 131070 characters in the file.
    if (!raw || raw->size() > 2 * kMaxValueBytes)
        return std::nullopt;
    std::string text = Unescape(*raw);
    if (text.size() > kMaxValueBytes)
        return std::nullopt;
    return text;
}

std::optional<std::vector<std::uint8_t>> CIniSettingsStore::ReadBinary(std::string_view section,
                                                                       std::string_view key) const {
    const auto raw = Raw(section, key);
    if (!raw)
        return std::nullopt;
    const std::string_view text = Trim(*raw);
    // Two digits make one byte, so an odd count is damage. An empty value is valid and gives an
    // empty vector, not an absent one.
    if (text.size() % 2 != 0 || text.size() > 2 * kMaxValueBytes)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(text.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = HexDigit(text[2 * i]);
        const int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return bytes;
}

bool CIniSettingsStore::WriteNumber(std::string_view section, std::string_view key, std::uint32_t value) {
    return Put(section, key, std::to_string(static_cast<std::int32_t>(value)));
}

bool CIniSettingsStore::WriteText(std::string_view section, std::string_view key, std::string_view text) {
    if (text.size() > kMaxValueBytes)
        return false;
    return Put(section, key, Escape(text));
}

bool CIniSettingsStore::WriteBinary(std::string_view section, std::string_view key,
                                    std::span<const std::uint8_t> bytes) {
    if (bytes.size() > kMaxValueBytes)
        return false;
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return Put(section, key, std::move(text));
}

bool CIniSettingsStore::Put(std::string_view section, std::string_view key, std::string value) {
    if (!IsSafeName(section) || !IsSafeName(key))
        return false;
    std::lock_guard lock(m_mutex);
    const std::size_t sectionCount = m_sections.size();
    auto target =
        std::find_if(m_sections.begin(), m_sections.end(), [&](const TSection& s) { return s.name == section; });
    if (target == m_sections.end()) {
        m_sections.push_back({std::string(section), {}});
        target = std::prev(m_sections.end());
    }
    auto entry =
        std::find_if(target->entries.begin(), target->entries.end(), [&](const TEntry& e) { return e.key == key; });
    std::optional<std::string> previous;
    if (entry == target->entries.end()) {
        target->entries.push_back({std::string(key), std::move(value)});
    } else {
        // Kept to undo the change if the file turns out too large; without it the old value would
        // be lost.
        previous = std::move(entry->value);
        entry->value = std::move(value);
    }
    const std::string text = Compose();
    // When Save fails, the new value stays in memory all the same: reads return it and the next
    // write tries again to put it in the file.
    if (text.size() <= kMaxFileBytes)
        return Save(text);
    // A file the next start could not read would cost the user every setting: the value is refused and the
    // store stays as it was.
    if (previous)
        entry->value = std::move(*previous);
    else
        target->entries.pop_back();
    // A section added by this call is the last one and held only the refused entry.
    if (m_sections.size() > sectionCount)
        m_sections.pop_back();
    return false;
}

std::string CIniSettingsStore::Compose() const {
    std::string text;
    for (const auto& s : m_sections) {
        if (!text.empty())
            text += '\n';
        text += '[' + s.name + "]\n";
        for (const auto& e : s.entries)
            text += e.key + '=' + e.value + '\n';
    }
    return text;
}

bool CIniSettingsStore::Save(const std::string& text) const {
    if (m_path.empty())
        return false;  // no home folder: the settings live in memory only
    std::error_code ec;
    if (m_moveAsideBeforeSave) {
        // A file we could not read may still be the user's settings: keep it under another name rather than
        // replacing it, and write nothing when even that fails.
        // A file kept aside before is never replaced: the next one takes the next free number.
        auto aside = m_path;
        aside += ".unreadable";
        // symlink_status does not follow links, so a dangling link also counts as a taken name.
        // The names run from ".unreadable" through ".unreadable-2" to ".unreadable-99", which
        // makes 99 files; when the last is taken too, number is 100 and nothing is written.
        for (int number = 2; std::filesystem::exists(std::filesystem::symlink_status(aside, ec)); ++number) {
            if (number > kMaxKeptAside)
                return false;
            aside = m_path;
            aside += ".unreadable-" + std::to_string(number);
        }
        std::filesystem::rename(m_path, aside, ec);
        // If the file vanished in the meantime, the failed rename does not matter and the write
        // goes ahead; if it is still there, the flag stays set and the next write tries again.
        if (ec && std::filesystem::exists(m_path))
            return false;
        m_moveAsideBeforeSave = false;
    }
    std::filesystem::create_directories(m_path.parent_path(), ec);
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    return WriteFileAtomically(m_path, std::span<const std::uint8_t>(data, text.size()));
}

}  // namespace corv
