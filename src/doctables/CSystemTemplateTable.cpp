/*
 * Parses the template text into a table and turns one template into the layout for a portrait or
 * landscape page. The token reader treats line breaks like blanks, so a value's meaning comes from
 * its position alone. Parsing fills a separate table, which replaces the current one once the
 * templates taken have all been read. For a layout, a template's numbers are packed into plain
 * arrays, and the overload working on those arrays picks the orientation and narrows the values to
 * the layout's smaller fields.
 */
#include "doctables/CSystemTemplateTable.h"
#include "doctables/SystemTemplateLayout.h"

#include <algorithm>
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

    // Returns a view into the reader's text, not a copy, so that text must outlive the token. For
    // "  12 T" the calls give "12", "T" and then nothing.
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
        // A token that is not a number is consumed all the same, and the caller's value stays as
        // it was.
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

// Reads the tokens in their fixed order. A failure can leave the template half filled, so the
// caller must discard it. Names end at a blank and so cannot contain one.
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
    // Both tokens must be present even when the property is off; a word other than exactly "T" or
    // "P" means no.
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
        // A malformed flag word does not fail the template: it reads as 0, or with 0 for the bad
        // digit.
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
    // With a count of 25, the first 20 templates are read and the text after them is not looked
    // at.
    if (count > kMaxTemplates)
        count = kMaxTemplates;
    // Reading into a second table keeps the current one whole when a later template turns out
    // damaged. A count of 0 succeeds and leaves the table empty.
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
    // The caller must keep the index between 0 and GetCount() - 1; the assert checks this in debug
    // builds only.
    assert(index >= 0 && index < m_count && "template index outside the table");
    return m_templates[static_cast<std::size_t>(index)];
}

// The comparison is case-sensitive, and among templates of the same name the first wins.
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
    // The last character is the lowest digit: "0x1A2B" gives 0xB | 0x20 | 0xA00 | 0x1000 = 0x1A2B.
    return static_cast<std::uint16_t>(HexDigit(token[5]) | HexDigit(token[4]) << 4 | HexDigit(token[3]) << 8 |
                                      HexDigit(token[2]) << 12);
}

bool operator==(const TSystemTemplateLayout::TStaff& a, const TSystemTemplateLayout::TStaff& b) {
    return a.lineSpacing == b.lineSpacing && a.staffNumber == b.staffNumber && a.distance == b.distance &&
           a.flags == b.flags && a.value1 == b.value1 && a.value2 == b.value2;
}

// Sets just these two counts; the systems per page and the staves keep what they hold.
void InitStaffLayout(TSystemTemplateLayout& layout) {
    layout.staffCount = 1;
    layout.measuresPerSystem = 3;
}

// The header holds portrait systems, landscape systems, staff count and measures, in that order.
// In a staff's row, 0 and 1 are the portrait and landscape spacing, 3 and 4 the two distances.
bool GetSystemTemplateLayout(TSystemTemplateLayout& layout, const TSystemTemplateValues& values, bool landscape) {
    layout.systemsPerPage = static_cast<std::int16_t>(values.header[landscape ? 1 : 0]);
    // A count the template cannot back (negative, past its staves or past the record) is cut to what is there.
    const int count = static_cast<int>(std::clamp<std::int64_t>(
        values.header[2], 0,
        std::min<std::int64_t>(static_cast<std::int64_t>(values.staves.size()), TSystemTemplateLayout::kMaxStaves)));
    layout.staffCount = static_cast<std::int16_t>(count);
    layout.measuresPerSystem = static_cast<std::int16_t>(values.header[3]);
    for (int i = 0; i < TSystemTemplateLayout::kMaxStaves; ++i) {
        auto& staff = layout.staves[static_cast<std::size_t>(i)];
        // Entries past the count are reset, so a layout used before for a larger template keeps
        // none of its old staves.
        if (i >= count) {
            staff = TSystemTemplateLayout::TStaff{};
            continue;
        }
        const auto& v = values.staves[static_cast<std::size_t>(i)];
        staff.lineSpacing = static_cast<std::uint8_t>(v[landscape ? 1 : 0]);
        staff.staffNumber = static_cast<std::uint8_t>(v[2]);
        staff.distance = static_cast<std::uint16_t>(v[landscape ? 4 : 3]);
        staff.flags = static_cast<std::uint16_t>(v[5]);
        staff.value1 = v[6];
        staff.value2 = v[7];
    }
    return true;
}

bool GetSystemTemplateLayout(TSystemTemplateLayout& layout, const CSystemTemplateTable& table, int index,
                             bool landscape) {
    // The reset comes before the index check, so a bad index also leaves defaults and not the
    // previous layout.
    layout = TSystemTemplateLayout{};
    if (index < 0 || index >= table.GetCount())
        return false;
    const TSystemTemplate& t = table.GetAt(index);
    std::array<std::array<std::int32_t, 8>, TSystemTemplate::kMaxStaves> staves{};
    const int count = std::clamp(t.staffCount, 0, TSystemTemplate::kMaxStaves);
    for (int s = 0; s < count; ++s) {
        const TStaffTemplate& from = t.staves[static_cast<std::size_t>(s)];
        staves[static_cast<std::size_t>(s)] = {from.lineSpacingPortrait,
                                               from.lineSpacingLandscape,
                                               from.staffNumber,
                                               from.distancePortrait,
                                               from.distanceLandscape,
                                               from.flags,
                                               from.value1,
                                               from.value2};
    }
    // The order here and in the rows above must match the indexes the other overload reads. The
    // span views the local array, so the values must not outlive this call.
    const TSystemTemplateValues values{{t.systemsPortrait, t.systemsLandscape, t.staffCount, t.measuresPerSystem},
                                       std::span(staves).first(static_cast<std::size_t>(count))};
    return GetSystemTemplateLayout(layout, values, landscape);
}

}  // namespace corv
