#pragma once
// A score text: its lines (UTF-8, one std::string each) and the index of the document text style it is drawn
// with. Text chunks and lyrics own one; the text drawer and the in-place editor read it and change it line by
// line.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace corv {

class CDizReadStream;
class CDizWriteStream;

class CTextData {
public:
    // The record counts lines and characters in 16 bits.
    static constexpr int kMaxLines = 0xFFFF;
    static constexpr std::size_t kMaxLineBytes = 0xFFFF;

    // One empty line, style 0: a new text has a line to type into.
    CTextData() : m_lines(1) {}
    CTextData(std::vector<std::string> lines, int styleIndex) : m_lines(std::move(lines)), m_styleIndex(styleIndex) {}

    // A copy of line `index`, clamped to the last line; empty when there are no lines.
    std::string GetLine(int index) const;
    const std::vector<std::string>& GetLines() const { return m_lines; }
    int LineCount() const { return static_cast<int>(m_lines.size()); }
    int StyleIndex() const { return m_styleIndex; }
    void SetStyleIndex(int styleIndex) { m_styleIndex = styleIndex; }

    // One line of text with the given style (lyrics and single words are drawn this way).
    void Assign(std::string text, int styleIndex);

    // Line editing for the in-place editor. Positions are byte offsets into the line, clamped to it; a line
    // index outside the text changes nothing and answers false, as does an edit that would pass the record's
    // 16-bit limits.
    bool InsertChar(int position, int line, char character);
    bool DeleteChar(int position, int line);
    // The line keeps its first `position` bytes; the rest becomes a new line right after it.
    bool SplitLine(int position, int line);
    // The line and the one after it become one line.
    bool JoinLines(int line);
    // True when every line is empty (or there is none).
    bool IsEmpty() const;

    // Style (16 bits), line count (16 bits) and the lines as strings.
    void Write(CDizWriteStream& out) const;
    void Read(CDizReadStream& in);

    bool operator==(const CTextData&) const = default;

private:
    std::string* Line(int index);

    std::vector<std::string> m_lines;
    int m_styleIndex = 0;
};

}  // namespace corv
