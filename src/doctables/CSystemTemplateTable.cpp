#include "doctables/CSystemTemplateTable.h"

#include <cassert>
#include <optional>
#include <vector>

#include "doctables/TextNumbers.h"
#include "platform/CDataFolders.h"
#include "platform/FileIo.h"

namespace corv {
namespace {

constexpr std::uint64_t kMaxFileBytes = 1 << 20;  // 20 templates of 32 staves take a few kilobytes

// Whitespace-separated tokens, read one at a time.
class CTokenReader {
public:
    explicit CTokenReader(std::string_view text) : m_text(text) {}

    std::optional<std::string_view> Next() {
        const auto blank = [](char c) {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
        };
        while (m_pos < m_text.size() && blank(m_text[m_pos]))
            ++m_pos;
        if (m_pos >= m_text.size())
            return std::nullopt;
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && !blank(m_text[m_pos]))
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }

    // The next token as a number; false at the end or for a token that is not one.
    bool NextInt(std::int32_t& value) {
        const auto token = Next();
        const auto number = token ? ParseIntToken(*token) : std::nullopt;
        if (!number)
            return false;
        value = *number;
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_pos = 0;
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

bool ReadTemplate(CTokenReader& tokens, TSystemTemplate& t) {
    const auto name = tokens.Next();
    const auto scoreFile = tokens.Next();
    if (!name || !scoreFile)
        return false;
    t.name = std::string(*name);
    t.scoreFile = std::string(*scoreFile);
    if (!tokens.NextInt(t.systemsPortrait) || !tokens.NextInt(t.systemsLandscape) || !tokens.NextInt(t.staffCount) ||
        !tokens.NextInt(t.measuresPerSystem))
        return false;
    // The staves live in a fixed array: a count outside it is a damaged file, never an index.
    if (t.staffCount < 0 || t.staffCount > TSystemTemplate::kMaxStaves)
        return false;
    const auto tablature = tokens.Next();
    const auto percussion = tokens.Next();
    if (!tablature || !percussion)
        return false;
    t.tablature = *tablature == "T";
    t.percussion = *percussion == "P";
    for (int s = 0; s < t.staffCount; ++s) {
        TStaffTemplate& staff = t.staves[static_cast<std::size_t>(s)];
        if (!tokens.NextInt(staff.lineSpacingPortrait) || !tokens.NextInt(staff.lineSpacingLandscape) ||
            !tokens.NextInt(staff.staffNumber) || !tokens.NextInt(staff.distancePortrait) ||
            !tokens.NextInt(staff.distanceLandscape))
            return false;
        const auto flags = tokens.Next();
        if (!flags)
            return false;
        staff.flags = ParseHexFlagWord(*flags);
        if (!tokens.NextInt(staff.value1) || !tokens.NextInt(staff.value2))
            return false;
    }
    return true;
}

}  // namespace

CSystemTemplateTable::CSystemTemplateTable(const CDataFolders& folders) {
    if (const auto path = folders.FindForReading(kFileName))
        Load(*path);
}

bool CSystemTemplateTable::Load(const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, nullptr, kMaxFileBytes))
        return false;
    return ReadText({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

bool CSystemTemplateTable::ReadText(std::string_view text) {
    CTokenReader tokens(text);
    std::int32_t count = 0;
    if (!tokens.NextInt(count) || count < 0)
        return false;
    if (count > kMaxTemplates)
        count = kMaxTemplates;
    CSystemTemplateTable read;
    for (int i = 0; i < count; ++i) {
        if (!ReadTemplate(tokens, read.m_templates[static_cast<std::size_t>(i)]))
            return false;
    }
    read.m_count = count;
    *this = read;
    return true;
}

const TSystemTemplate& CSystemTemplateTable::GetAt(int index) const {
    assert(index >= 0 && index < m_count && "template index outside the table");
    return m_templates[static_cast<std::size_t>(index)];
}

int CSystemTemplateTable::FindByName(std::string_view name) const {
    for (int i = 0; i < m_count; ++i) {
        if (m_templates[static_cast<std::size_t>(i)].name == name)
            return i;
    }
    return -1;
}

std::uint16_t ParseHexFlagWord(std::string_view token) {
    if (token.size() != 6)
        return 0;
    return static_cast<std::uint16_t>(HexDigit(token[5]) | HexDigit(token[4]) << 4 | HexDigit(token[3]) << 8 |
                                      HexDigit(token[2]) << 12);
}

bool GetSystemTemplateLayout(TSystemTemplateLayout& layout, const CSystemTemplateTable& table, int index,
                             bool landscape) {
    layout = TSystemTemplateLayout{};
    if (index < 0 || index >= table.GetCount())
        return false;
    const TSystemTemplate& t = table.GetAt(index);
    const bool portrait = !landscape;
    layout.systemsPerPage = static_cast<std::int16_t>(portrait ? t.systemsPortrait : t.systemsLandscape);
    layout.staffCount = static_cast<std::int16_t>(t.staffCount);
    layout.measuresPerSystem = static_cast<std::int16_t>(t.measuresPerSystem);
    for (int s = 0; s < t.staffCount; ++s) {
        const TStaffTemplate& from = t.staves[static_cast<std::size_t>(s)];
        TSystemTemplateLayout::TStaff& to = layout.staves[static_cast<std::size_t>(s)];
        to.lineSpacing = static_cast<std::uint8_t>(portrait ? from.lineSpacingPortrait : from.lineSpacingLandscape);
        to.staffNumber = static_cast<std::uint8_t>(from.staffNumber);
        to.distance = static_cast<std::uint16_t>(portrait ? from.distancePortrait : from.distanceLandscape);
        to.flags = static_cast<std::uint16_t>(from.flags);
        to.value1 = from.value1;
        to.value2 = from.value2;
    }
    return true;
}

}  // namespace corv
