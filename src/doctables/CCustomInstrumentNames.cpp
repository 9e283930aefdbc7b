#include "doctables/CCustomInstrumentNames.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <string_view>
#include <vector>

#include "doctables/InstrumentNames.h"
#include "platform/CodePage.h"
#include "platform/FileIo.h"

namespace corv {
namespace {

constexpr const char* kInstrumentSection = "InstrumentNames";
constexpr const char* kDrumSection = "DrumNames";
constexpr std::size_t kMaxValueLength = 1023;
constexpr std::uint64_t kMaxFileBytes = 1 << 20;  // 256 names; anything near this size is not a names file

std::string_view Trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Which list a section of the file fills; -1 for sections of no interest.
int SectionList(std::string_view section) {
    if (EqualsIgnoringCase(section, kInstrumentSection))
        return 0;
    if (EqualsIgnoringCase(section, kDrumSection))
        return 1;
    return -1;
}

// Key "0" to "127" as a number; -1 for any other key.
int NameKey(std::string_view key) {
    if (key.empty() || key.size() > 3)
        return -1;
    int value = 0;
    for (char c : key) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value < CCustomInstrumentNames::kNameCount ? value : -1;
}

// The file is in the INI form of the platform it comes from: Windows-1252 text.
bool NeedsQuotes(std::string_view value) {
    return !value.empty() &&
           (Trim(value).size() != value.size() || (value.size() >= 2 && value.front() == '"' && value.back() == '"'));
}

// One pair of quotes around a value is no part of it.
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

void AppendSection(std::string& text, const char* section, const std::array<std::string, 128>& names) {
    text += '[';
    text += section;
    text += "]\n";
    for (int i = 0; i < CCustomInstrumentNames::kNameCount; ++i) {
        std::string stored;
        ConvertFromUtf8(names[static_cast<std::size_t>(i)], kTextCodeWindows1252, stored);
        text += std::to_string(i);
        text += '=';
        // INI readers trim the blanks around a value and take off one pair of quotes around it: a name that
        // begins or ends with a blank (the numbered " - 37 - ") or is itself quoted keeps them inside quotes.
        if (NeedsQuotes(stored))
            text += '"' + stored + '"';
        else
            text += stored;
        text += '\n';
    }
}

}  // namespace

CCustomInstrumentNames::CCustomInstrumentNames() {
    ResetCustomInstrumentNames();
}

void CCustomInstrumentNames::ResetCustomInstrumentNames() {
    for (int i = 0; i < kNameCount; ++i) {
        m_instrumentNames[static_cast<std::size_t>(i)] = corv::GetInstrumentName(i, kSchemeGeneralMidi);
        m_drumNames[static_cast<std::size_t>(i)] = GetInstrumentOrDrumName(i, kSchemeGeneralMidiDrums);
    }
}

const std::string& CCustomInstrumentNames::GetInstrumentName(int i) const {
    assert(i >= 0 && i < kNameCount && "program outside 0..127");
    return m_instrumentNames[static_cast<std::size_t>(i)];
}

const std::string& CCustomInstrumentNames::GetDrumName(int i) const {
    assert(i >= 0 && i < kNameCount && "drum key outside 0..127");
    return m_drumNames[static_cast<std::size_t>(i)];
}

void CCustomInstrumentNames::SetCustomInstrumentName(int i, std::string name) {
    assert(i >= 0 && i < kNameCount && "program outside 0..127");
    m_instrumentNames[static_cast<std::size_t>(i)] = std::move(name);
}

void CCustomInstrumentNames::SetCustomDrumName(int i, std::string name) {
    assert(i >= 0 && i < kNameCount && "drum key outside 0..127");
    m_drumNames[static_cast<std::size_t>(i)] = std::move(name);
}

bool CCustomInstrumentNames::SaveCustomInstrumentNames(int instrumentScheme, int drumScheme,
                                                       const std::filesystem::path& path, std::string* error) const {
    std::array<std::string, kNameCount> instruments;
    std::array<std::string, kNameCount> drums;
    for (int i = 0; i < kNameCount; ++i) {
        instruments[static_cast<std::size_t>(i)] = corv::GetInstrumentName(i, instrumentScheme, this);
        drums[static_cast<std::size_t>(i)] = GetInstrumentOrDrumName(i, drumScheme, this);
    }
    std::string text;
    AppendSection(text, kInstrumentSection, instruments);
    AppendSection(text, kDrumSection, drums);
    return WriteFileAtomically(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, error);
}

bool CCustomInstrumentNames::LoadCustomInstrumentNames(const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, nullptr, kMaxFileBytes))
        return false;
    ReadText({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    return true;
}

void CCustomInstrumentNames::ReadText(std::string_view text) {
    // Keys the file lacks give empty names; of keys given twice the first counts, as INI readers do.
    std::array<std::array<std::string, kNameCount>, 2> names;
    std::array<std::array<bool, kNameCount>, 2> found{};
    int list = -1;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            list = close == std::string_view::npos ? -1 : SectionList(Trim(line.substr(1, close - 1)));
            continue;
        }
        const std::size_t equals = line.find('=');
        if (list < 0 || equals == std::string_view::npos)
            continue;
        const int key = NameKey(Trim(line.substr(0, equals)));
        if (key < 0 || found[static_cast<std::size_t>(list)][static_cast<std::size_t>(key)])
            continue;
        // A name ends at a NUL byte, as the conversion from Windows-1252 ends it: otherwise a plain ASCII name
        // kept bytes after it that the same name with one accented letter lost, and saving dropped them.
        std::string_view value = line.substr(equals + 1);
        value = Unquote(Trim(value.substr(0, value.find('\0')))).substr(0, kMaxValueLength);
        // Most names are plain ASCII, which reads the same in both codes.
        std::string utf8(value);
        if (std::any_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            ConvertToUtf8(value, kTextCodeWindows1252, utf8);
        names[static_cast<std::size_t>(list)][static_cast<std::size_t>(key)] = utf8;
        found[static_cast<std::size_t>(list)][static_cast<std::size_t>(key)] = true;
    }
    m_instrumentNames = std::move(names[0]);
    m_drumNames = std::move(names[1]);
}

void CCustomInstrumentNames::LoadStartupCustomInstrumentNames(const std::filesystem::path& path) {
    if (path.empty() || !LoadCustomInstrumentNames(path))
        ResetCustomInstrumentNames();
}

}  // namespace corv
