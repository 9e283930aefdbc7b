/*
 * Edits a text line by line and moves it to and from the document streams. The edits reach their
 * line through one range-checked lookup and refuse whatever would pass the 16-bit limits of the
 * record. Writing and reading must keep the same field order: style, line count, lines.
 */
#include "model/CTextData.h"

#include <algorithm>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "platform/CodePage.h"

namespace corv {

std::string CTextData::GetLine(int index) const {
    // Must come before the clamp, whose upper bound would be -1 with no lines.
    if (m_lines.empty())
        return {};
    return m_lines[static_cast<std::size_t>(std::clamp(index, 0, LineCount() - 1))];
}

void CTextData::Assign(std::string text, int styleIndex) {
    m_lines.assign(1, std::move(text));
    m_styleIndex = styleIndex;
}

// The pointer goes stale once a line is inserted into or erased from the vector.
std::string* CTextData::Line(int index) {
    if (index < 0 || index >= LineCount())
        return nullptr;
    return &m_lines[static_cast<std::size_t>(index)];
}

bool CTextData::InsertChar(int position, int line, char character) {
    std::string* text = Line(line);
    if (!text || text->size() >= kMaxLineBytes)
        return false;
    const auto at = static_cast<std::size_t>(std::clamp(position, 0, static_cast<int>(text->size())));
    text->insert(at, 1, character);
    return true;
}

// The position is not clamped here: one at or past the end of the line deletes nothing.
bool CTextData::DeleteChar(int position, int line) {
    std::string* text = Line(line);
    if (!text || position < 0 || static_cast<std::size_t>(position) >= text->size())
        return false;
    text->erase(static_cast<std::size_t>(position), 1);
    return true;
}

bool CTextData::SplitLine(int position, int line) {
    std::string* text = Line(line);
    if (!text || LineCount() >= kMaxLines)
        return false;
    const auto at = static_cast<std::size_t>(std::clamp(position, 0, static_cast<int>(text->size())));
    std::string rest = text->substr(at);
    text->resize(at);
    // Comes last, because the insertion can move the lines and leave `text` dangling.
    m_lines.insert(m_lines.begin() + line + 1, std::move(rest));
    return true;
}

bool CTextData::JoinLines(int line) {
    std::string* text = Line(line);
    const std::string* next = Line(line + 1);
    // The sum is tested before anything changes, so a refused join leaves both lines whole.
    if (!text || !next || text->size() + next->size() > kMaxLineBytes)
        return false;
    *text += *next;
    m_lines.erase(m_lines.begin() + line + 1);
    return true;
}

bool CTextData::IsEmpty() const {
    return std::all_of(m_lines.begin(), m_lines.end(), [](const std::string& line) { return line.empty(); });
}

void CTextData::Write(CDizWriteStream& out) const {
    out.WriteBE(static_cast<std::uint32_t>(m_styleIndex) & 0xFFFF, 2);
    // The loop writes exactly this capped count, so the header matches the strings after it.
    const auto count = static_cast<int>(std::min<std::size_t>(m_lines.size(), kMaxLines));
    out.WriteBE(static_cast<std::uint32_t>(count), 2);
    for (int i = 0; i < count; ++i)
        out.WriteString(m_lines[static_cast<std::size_t>(i)], kTextCodeUtf8);
}

void CTextData::Read(CDizReadStream& in) {
    m_styleIndex = static_cast<int>(in.ReadBE(2));
    const auto count = static_cast<int>(in.ReadBE(2));
    m_lines.clear();
    // A damaged stream ends the loop early, keeping the lines read so far; a count of 0 leaves no
    // lines at all.
    for (int i = 0; i < count && !in.IsDamaged(); ++i)
        m_lines.push_back(in.ReadString(kTextCodeUtf8));
}

}  // namespace corv
