#pragma once
// One syllable of one lyric line (verse) under a vertical event: a value copied freely. An empty item stands
// for a line that has no syllable at this event.

#include <cstdint>
#include <string>

namespace corv {

class CLyricItem {
public:
    // The separator after a syllable: word end, hyphen to the next syllable, extender line.
    static constexpr char kWordEnd = ' ';
    static constexpr char kHyphen = '-';
    static constexpr char kExtender = '_';

    CLyricItem() = default;
    // An item of the text on the line; empty exactly when the text is.
    void InitFromText(std::string text, char separator, std::int32_t line) {
        m_text = std::move(text);
        m_separator = separator;
        m_width = 0;
        m_line = line;
        m_empty = m_text.empty();
    }

    const std::string& GetText() const { return m_text; }
    char GetSeparator() const { return m_separator; }
    // Page units at 100 % in the lyric text style; 0 for "_" and "-"; not saved.
    std::int32_t GetWidth() const { return m_width; }
    void SetWidth(std::int32_t width) { m_width = width; }
    // The lyric line (verse) the item belongs to; saved as one byte.
    std::int32_t GetLine() const { return m_line; }
    void SetLine(std::int32_t line) { m_line = line; }
    bool IsEmpty() const { return m_empty; }

    bool operator==(const CLyricItem&) const = default;

private:
    std::string m_text;
    char m_separator = kWordEnd;
    std::int32_t m_width = 0;
    std::int32_t m_line = 0;
    bool m_empty = true;
};

}  // namespace corv
