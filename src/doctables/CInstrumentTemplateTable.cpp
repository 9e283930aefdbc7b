/*
 * Holds a score's instrument rows and moves them between memory, the binary block in the score
 * header and a comma-separated text file of defaults. Both readers fill a copy of the table and
 * assign it as their last step, so a failed read leaves the current rows alone and the caller can
 * try another source. Writer and reader of each form must keep the same field order. Texts stay in
 * fixed Windows-1252 buffers; the UTF-8 getters, setters and the name search convert at the edge.
 */
#include "doctables/CInstrumentTemplateTable.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/StringTable.h"
#include "doctables/FixedTextField.h"
#include "doctables/InstrumentNames.h"
#include "doctables/TableStrings.h"
#include "doctables/TextNumbers.h"
#include "platform/CDataFolders.h"
#include "platform/CodePage.h"
#include "platform/FileIo.h"

namespace corv {
namespace {

// The row's index and its drum flag share one 16-bit word in the stream: a drum row with index 3
// is written as 0x8003 and read back as index 3, percussion 1.
constexpr std::uint16_t kPercussionBit = 0x8000;
constexpr std::uint16_t kIndexMask = 0x7FFF;
constexpr std::uint16_t kFirstVersionWithoutPadding = 276;  // older streams carry 4 bytes after the program
constexpr std::size_t kMaxLineLength = 1023;
constexpr std::uint64_t kMaxTextFileBytes = 1 << 20;  // 256 rows take about 30 kB

// The text file's quoted field: the text, a backslash, a 0 and full stops up to `width` characters.
void AppendPaddedField(std::string& line, std::string_view text, std::size_t width) {
    // "Piano" at width 25 becomes the quote, Piano, the two end characters, 20 full stops and the
    // quote: 29 characters, as for each other text at this width. A longer text is cut to the
    // width.
    line += '"';
    line.append(text.substr(0, width));
    line += "\\0";
    if (text.size() < width)
        line.append(width - text.size(), '.');
    line += '"';
}

void AppendNumber(std::string& line, const char* format, int value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, format, value);
    line += buffer;
}

// The next line of `text` from `pos` without its line end; false at the end of the text.
bool NextLine(std::string_view text, std::size_t& pos, std::string_view& line) {
    if (pos >= text.size())
        return false;
    std::size_t end = text.find('\n', pos);
    // A last line without a line feed still counts. `pos` then ends up past the text, and the next
    // call answers false.
    if (end == std::string_view::npos)
        end = text.size();
    line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    pos = end + 1;
    return true;
}

// The text of a quoted field starting at the quote at `quote`: at most `width` + 2 characters, cut at the last
// backslash. Answers the position of that backslash, npos when there is none.
std::size_t QuotedField(std::string_view line, std::size_t quote, std::size_t width, std::string_view& field) {
    // With width 25 the window is 27 characters: the text, the backslash, the 0 and the padding,
    // up to but not including the closing quote. Searching from its end keeps a backslash that
    // belongs to the text.
    const std::string_view raw = line.substr(quote + 1, width + 2);
    const std::size_t backslash = raw.rfind('\\');
    if (backslash == std::string_view::npos)
        return std::string_view::npos;
    field = raw.substr(0, backslash);
    // A position in `line`, not in the window: the caller looks for the next comma from here and
    // so passes over commas inside the text.
    return quote + 1 + backslash;
}

// The number after the comma at or after `pos`, moving `pos` past that comma; false when there is no comma.
bool NumberAfterComma(std::string_view line, std::size_t& pos, int& value) {
    const std::size_t comma = line.find(',', pos);
    if (comma == std::string_view::npos)
        return false;
    pos = comma + 1;
    value = LeadingInt(line.substr(pos));
    return true;
}

}  // namespace

bool TInstrumentTemplate::operator==(const TInstrumentTemplate& other) const {
    // Stricter than FindEqual: the index counts, the text buffers are compared whole, bytes behind
    // the NUL included, and two different non-zero drum flags are unequal.
    return index == other.index && std::memcmp(name, other.name, kNameSize) == 0 &&
           std::memcmp(abbreviation, other.abbreviation, kAbbreviationSize) == 0 && program == other.program &&
           transposition == other.transposition && colour == other.colour && percussion == other.percussion;
}

CInstrumentTemplateTable::CInstrumentTemplateTable() = default;

CInstrumentTemplateTable::CInstrumentTemplateTable(const CDataFolders& folders) {
    if (!LoadUserFile(folders))
        LoadShippedFile(folders);
}

const TInstrumentTemplate& CInstrumentTemplateTable::GetAt(int index) const {
    // The bound is the capacity, not m_count, because FindOrAddTemplate fills the row at m_count
    // before it counts it.
    assert(index >= 0 && index < kMaxTemplates && "template index outside the table");
    return m_templates[static_cast<std::size_t>(index)];
}

TInstrumentTemplate& CInstrumentTemplateTable::GetAt(int index) {
    assert(index >= 0 && index < kMaxTemplates && "template index outside the table");
    return m_templates[static_cast<std::size_t>(index)];
}

std::string CInstrumentTemplateTable::GetName(int index) const {
    return FieldTextUtf8(GetAt(index).name, TInstrumentTemplate::kNameSize);
}

std::string CInstrumentTemplateTable::GetAbbreviation(int index) const {
    return FieldTextUtf8(GetAt(index).abbreviation, TInstrumentTemplate::kAbbreviationSize);
}

void CInstrumentTemplateTable::SetName(int index, std::string_view utf8) {
    SetFieldTextUtf8(GetAt(index).name, TInstrumentTemplate::kNameSize, utf8);
}

void CInstrumentTemplateTable::SetAbbreviation(int index, std::string_view utf8) {
    SetFieldTextUtf8(GetAt(index).abbreviation, TInstrumentTemplate::kAbbreviationSize, utf8);
}

std::string CInstrumentTemplateTable::GetProgramName(int index, const CCustomInstrumentNames* custom) const {
    return GetInstrumentName(GetAt(index).program, m_instrumentScheme, custom);
}

std::string CInstrumentTemplateTable::GetDrumKitName(int index, const CCustomInstrumentNames* custom) const {
    // Reads the same program field as GetProgramName. Neither looks at the percussion flag, so the
    // caller has to choose the one that suits the row.
    return GetInstrumentOrDrumName(GetAt(index).program, m_drumScheme, custom);
}

int CInstrumentTemplateTable::InitTemplate(int index) {
    TInstrumentTemplate& t = GetAt(index);
    t.index = static_cast<std::int16_t>(index);
    SetFieldTextUtf8(t.name, TInstrumentTemplate::kNameSize, GetString(kStrTemplatePiano));
    SetFieldTextUtf8(t.abbreviation, TInstrumentTemplate::kAbbreviationSize, GetString(kStrTemplatePiano));
    t.program = 0;
    t.transposition = 0;
    t.percussion = 0;
    return index;
}

int CInstrumentTemplateTable::AddTemplate() {
    if (m_count >= kMaxTemplates)
        return -1;
    ++m_count;
    return InitTemplate(m_count - 1);
}

int CInstrumentTemplateTable::FindEqual(const CInstrumentTemplateTable& other, int index) const {
    const TInstrumentTemplate& wanted = other.GetAt(index);
    for (int i = 0; i < m_count; ++i) {
        const TInstrumentTemplate& t = GetAt(i);
        // The index is left out, since equal rows may stand at different places in the two tables,
        // and the drum flags match when both are zero or both are not.
        if (FieldText(t.name, TInstrumentTemplate::kNameSize) ==
                FieldText(wanted.name, TInstrumentTemplate::kNameSize) &&
            FieldText(t.abbreviation, TInstrumentTemplate::kAbbreviationSize) ==
                FieldText(wanted.abbreviation, TInstrumentTemplate::kAbbreviationSize) &&
            t.program == wanted.program && t.transposition == wanted.transposition && t.colour == wanted.colour &&
            (t.percussion != 0) == (wanted.percussion != 0))
            return i;
    }
    return -1;
}

int CInstrumentTemplateTable::FindOrAddTemplate(const CInstrumentTemplateTable& other, int index) {
    const int found = FindEqual(other, index);
    if (found >= 0)
        return found;
    if (m_count >= kMaxTemplates)
        return -1;
    TInstrumentTemplate& added = GetAt(m_count);
    added = other.GetAt(index);
    // The copy brought the index it had in the other table. With five rows here it gets index 5,
    // the call answers 5 and the count becomes 6.
    added.index = m_count;
    return m_count++;
}

void CInstrumentTemplateTable::MergeTable(const CInstrumentTemplateTable& other, std::array<int, kMaxTemplates>& map) {
    // Equal rows of the other table end up on one row here, as the second finds the first one's
    // copy. Entries of `map` from other's count on are not written, and a row that does not fit
    // gets -1.
    for (int i = 0; i < other.m_count; ++i)
        map[static_cast<std::size_t>(i)] = FindOrAddTemplate(other, i);
}

int CInstrumentTemplateTable::FindByNameAndProgram(std::string_view utf8Name, int program) const {
    std::string stored;
    ConvertFromUtf8(utf8Name, kTextCodeWindows1252, stored);
    for (int i = 0; i < m_count; ++i) {
        const TInstrumentTemplate& t = GetAt(i);
        if (t.program == program && FieldText(t.name, TInstrumentTemplate::kNameSize) == stored)
            return i;
    }
    return -1;
}

void CInstrumentTemplateTable::Write(CDizWriteStream& out) const {
    out.WriteBE(static_cast<std::uint16_t>(m_count), 2);
    out.WriteBE(static_cast<std::uint16_t>(m_instrumentScheme), 2);
    for (int i = 0; i < m_count; ++i) {
        const TInstrumentTemplate& t = GetAt(i);
        const auto word = static_cast<std::uint16_t>((static_cast<std::uint16_t>(t.index) & kIndexMask) |
                                                     (t.percussion ? kPercussionBit : 0));
        out.WriteBE(word, 2);
        // The whole fixed fields, zeros included, as Windows-1252 bytes under code 1: the form this block has
        // always had.
        out.WriteStringBytes(t.name, TInstrumentTemplate::kNameSize, kTextCodeWindows1252);
        out.WriteStringBytes(t.abbreviation, TInstrumentTemplate::kAbbreviationSize, kTextCodeWindows1252);
        out.WriteBE(static_cast<std::uint16_t>(t.program), 2);
        out.WriteBE(static_cast<std::uint16_t>(t.transposition), 2);
        out.WriteBE(t.colour, 4);
    }
}

bool CInstrumentTemplateTable::Read(CDizReadStream& in) {
    const int count = static_cast<int>(in.ReadBE(2));
    // The count comes from the stream and would index the fixed array, so it is checked before a
    // row is touched.
    if (in.IsDamaged() || count > kMaxTemplates) {
        in.MarkDamaged();
        return false;
    }
    // Starting from a copy of this table is what keeps the drum scheme, which the block does not
    // hold.
    CInstrumentTemplateTable read = *this;
    read.m_count = static_cast<std::int16_t>(count);
    in.ReadBE(read.m_instrumentScheme, 2);
    for (int i = 0; i < count; ++i) {
        TInstrumentTemplate& t = read.GetAt(i);
        const auto word = static_cast<std::uint16_t>(in.ReadBE(2));
        t.index = static_cast<std::int16_t>(word & kIndexMask);
        t.percussion = (word & kPercussionBit) ? 1 : 0;
        in.ReadStringToBuffer(t.name, TInstrumentTemplate::kNameSize, kTextCodeWindows1252);
        in.ReadStringToBuffer(t.abbreviation, TInstrumentTemplate::kAbbreviationSize, kTextCodeWindows1252);
        in.ReadBE(t.program, 2);
        // These four bytes must be consumed, or the transposition and colour would be read from
        // them and each later row would be shifted.
        if (in.GetVersion() < kFirstVersionWithoutPadding)
            in.ReadBE(4);
        in.ReadBE(t.transposition, 2);
        in.ReadBE(t.colour, 4);
    }
    // Checked once for all rows: whatever a cut-off stream put into the rows went into the copy,
    // which is dropped here.
    if (in.IsDamaged())
        return false;
    *this = read;
    return true;
}

std::string CInstrumentTemplateTable::WriteText() const {
    std::string text;
    char head[64];
    std::snprintf(head, sizeof head, "%d, %d, %d,\n", m_count, m_instrumentScheme, m_drumScheme);
    text += head;
    for (int i = 0; i < m_count; ++i) {
        const TInstrumentTemplate& t = GetAt(i);
        std::string line(8, ' ');
        // The loop position is written, not t.index, because ReadText insists on rows numbered 0,
        // 1, 2 without gaps.
        AppendNumber(line, "%3d", i);
        line += ", ";
        AppendPaddedField(line, FieldText(t.name, TInstrumentTemplate::kNameSize), TInstrumentTemplate::kNameSize - 1);
        line += ", ";
        AppendPaddedField(line, FieldText(t.abbreviation, TInstrumentTemplate::kAbbreviationSize),
                          TInstrumentTemplate::kAbbreviationSize - 1);
        line += ", ";
        AppendNumber(line, "%3d", t.program);
        line += ", ";
        AppendNumber(line, "%3d", t.transposition);
        // The 0 holds the place of the field that ReadText takes into `skipped`.
        line += ", 0, ";
        AppendNumber(line, "%3d", static_cast<int>(t.colour));
        // ReadText stops after the colour, so these last fields have no effect on loading.
        line += ", \"\\000\", \"\\000\", 0,\n";
        text += line;
    }
    return text;
}

bool CInstrumentTemplateTable::WriteText(const std::filesystem::path& path, std::string* error) const {
    const std::string text = WriteText();
    return WriteFileAtomically(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, error);
}

bool CInstrumentTemplateTable::ReadText(std::string_view text) {
    std::size_t pos = 0;
    std::string_view line;
    if (!NextLine(text, pos, line) || line.size() > kMaxLineLength)
        return false;
    const std::size_t firstComma = line.find(',');
    const std::size_t secondComma = firstComma == std::string_view::npos ? firstComma : line.find(',', firstComma + 1);
    if (secondComma == std::string_view::npos)
        return false;
    const int count = LeadingInt(line);
    const int instrumentScheme = LeadingInt(line.substr(firstComma + 1));
    const int drumScheme = LeadingInt(line.substr(secondComma + 1));
    if (count <= 0)
        return false;

    // Rows go into a copy, so that a file that breaks off halfway leaves the table as it was.
    CInstrumentTemplateTable read = *this;
    for (int i = 0; i < count; ++i) {
        // Stops a text that announces more rows than fit: rows are added one at a time, so a count
        // of 300 fails at row 256. It also means AddTemplate below has room.
        if (i >= read.m_count && read.m_count >= kMaxTemplates)
            return false;
        if (!NextLine(text, pos, line) || line.size() > kMaxLineLength)
            return false;
        // Row numbers must run from 0 without gaps. The row added below is then the one at i.
        if (line.find(',') == std::string_view::npos || LeadingInt(line) != i)
            return false;
        const std::size_t nameQuote = line.find('"');
        if (nameQuote == std::string_view::npos)
            return false;
        std::string_view name;
        const std::size_t nameEnd = QuotedField(line, nameQuote, TInstrumentTemplate::kNameSize - 1, name);
        if (nameEnd == std::string_view::npos)
            return false;
        // The search starts at the name's closing backslash, so a name such as "Horn, low" does
        // not shift the fields.
        const std::size_t abbreviationComma = line.find(',', nameEnd);
        const std::size_t abbreviationQuote =
            abbreviationComma == std::string_view::npos ? abbreviationComma : line.find('"', abbreviationComma);
        if (abbreviationQuote == std::string_view::npos)
            return false;
        std::string_view abbreviation;
        std::size_t at = QuotedField(line, abbreviationQuote, TInstrumentTemplate::kAbbreviationSize - 1, abbreviation);
        int program = 0;
        int transposition = 0;
        int skipped = 0;
        int colour = 0;
        // `at` moves from the abbreviation's backslash through four commas, and || evaluates from
        // the left, so this order is the field order. After the abbreviation, ", 5, -2, 0, 255"
        // gives program 5, transposition -2 and colour 255.
        if (at == std::string_view::npos || !NumberAfterComma(line, at, program) ||
            !NumberAfterComma(line, at, transposition) || !NumberAfterComma(line, at, skipped) ||
            !NumberAfterComma(line, at, colour))
            return false;

        if (i >= read.m_count)
            read.AddTemplate();
        TInstrumentTemplate& t = read.GetAt(i);
        // The file's bytes are stored as they are, without conversion. The text has no drum flag:
        // a row already in the table keeps its own, an added row has 0.
        SetFieldText(t.name, TInstrumentTemplate::kNameSize, name);
        SetFieldText(t.abbreviation, TInstrumentTemplate::kAbbreviationSize, abbreviation);
        t.program = static_cast<std::int16_t>(program);
        t.transposition = static_cast<std::int16_t>(transposition);
        t.colour = static_cast<std::uint32_t>(colour);
    }
    if (count < read.m_count)
        read.m_count = static_cast<std::int16_t>(count);
    read.m_instrumentScheme = static_cast<std::int16_t>(instrumentScheme);
    read.m_drumScheme = static_cast<std::int16_t>(drumScheme);
    *this = read;
    return true;
}

bool CInstrumentTemplateTable::LoadFromFile(const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, nullptr, kMaxTextFileBytes))
        return false;
    return ReadText({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

bool CInstrumentTemplateTable::LoadUserFile(const CDataFolders& folders) {
    // An empty folder has to be ruled out first, as joining it would give the bare file name,
    // looked up in the current directory.
    return !folders.UserFolder().empty() && LoadFromFile(folders.UserFolder() / kUserFileName);
}

bool CInstrumentTemplateTable::LoadShippedFile(const CDataFolders& folders) {
    return !folders.ProgramFolder().empty() && LoadFromFile(folders.ProgramFolder() / kShippedFileName);
}

bool CInstrumentTemplateTable::SaveUserFile(const CDataFolders& folders, std::string* error) const {
    const auto path = folders.PathForWriting(kUserFileName, error);
    return path && WriteText(*path, error);
}

bool CInstrumentTemplateTable::operator==(const CInstrumentTemplateTable& other) const {
    // The schemes count too, while rows past m_count, which a shorter text may have left behind,
    // do not.
    if (m_count != other.m_count || m_instrumentScheme != other.m_instrumentScheme ||
        m_drumScheme != other.m_drumScheme)
        return false;
    for (int i = 0; i < m_count; ++i) {
        if (!(GetAt(i) == other.GetAt(i)))
            return false;
    }
    return true;
}

}  // namespace corv
