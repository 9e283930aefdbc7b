#pragma once
// A score text: its lines (UTF-8, one std::string each) and the index of the document text style it is drawn
// with. Text chunks and lyrics own one; the text drawer and the in-place editor read it.

#include <string>
#include <utility>
#include <vector>

namespace corv {

class CTextData {
public:
    CTextData() = default;
    CTextData(std::vector<std::string> lines, int styleIndex) : m_lines(std::move(lines)), m_styleIndex(styleIndex) {}

    // A copy of line `index`, clamped to the last line; empty when there are no lines.
    std::string GetLine(int index) const;
    int LineCount() const { return static_cast<int>(m_lines.size()); }
    int StyleIndex() const { return m_styleIndex; }

    // One line of text with the given style (lyrics and single words are drawn this way).
    void Assign(std::string text, int styleIndex);

private:
    std::vector<std::string> m_lines;
    int m_styleIndex = 0;
};

}  // namespace corv
