#pragma once
// The streaming XML text writer of the MusicXML export: it keeps the stack of open elements, decides line breaks
// and indentation (CR LF, one TAB per open element), escapes text into UTF-8 and formats numbers, all into one
// memory buffer that Save writes to the file at once. Its bytes are the file format the export produces.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace corv {

class CXmlTextWriter {
public:
    static constexpr std::size_t kGrowthStep = 10240;

    CXmlTextWriter();

    // Starts a line and writes "<name"; with keepOpen the caller adds attributes and calls CloseStartTag. An
    // empty element ends with "/>" at CloseStartTag and is never closed again.
    void OpenElement(std::string_view name, bool empty, bool keepOpen);
    void CloseStartTag();
    // Ends the innermost element: on its own line when it has child elements, else on the line of its start tag.
    void CloseElement();
    void NewLine();

    void WriteAttribute(std::string_view name, std::string_view value);
    void WriteAttribute(std::string_view name, int value);
    void WriteAttribute(std::string_view name, double value);  // four decimals
    // A colour value whose lowest byte is red, then green, then blue: "#RRGGBB".
    void WriteColorAttribute(std::string_view name, std::uint32_t color);

    // UTF-8 text, escaped: the five markup characters become entities, a line feed "&#10;", control characters
    // other than TAB, LF and CR are left out, and a byte that does not belong to valid UTF-8 becomes U+FFFD.
    void WriteText(std::string_view text);
    void WriteInteger(int value);
    void WriteTextElement(std::string_view name, std::string_view text);
    void WriteIntegerElement(std::string_view name, int value);
    void WriteDoubleElement(std::string_view name, double value);  // two decimals
    // Start and end tag with nothing between, on one line.
    void WriteEmptyPair(std::string_view name);

    void WriteDeclaration(bool standalone);
    void WriteDoctype(std::string_view text);
    void WriteSeparatorComment();

    // Writes the buffer to a temporary file beside `path` and renames it over `path`: false, leaving an earlier
    // file as it was, when the file cannot be created or a write falls short.
    bool Save(const std::string& path) const;

    const std::string& GetText() const { return m_buffer; }
    std::size_t GetCapacity() const { return m_capacity; }
    int GetDepth() const { return static_cast<int>(m_open.size()); }

private:
    struct TOpenElement {
        std::string name;
        bool startTagClosed = false;
        bool empty = false;
        bool hasChildren = false;
    };

    void Append(std::string_view bytes);
    void Reserve(std::size_t count);
    void AppendCodePoint(std::uint32_t code);

    std::string m_buffer;
    std::size_t m_capacity = 0;
    std::vector<TOpenElement> m_open;  // innermost last
};

}  // namespace corv
