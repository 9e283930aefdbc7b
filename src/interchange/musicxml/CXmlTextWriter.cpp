/*
 * Builds an XML document as one growing string. OpenElement pushes a record on the m_open stack,
 * CloseStartTag ends the start tag and CloseElement pops the record; the stack's depth gives the
 * indentation, and hasChildren decides whether an end tag gets its own line. Text and attribute
 * values run through WriteText, which decodes and escapes one code point at a time, while names,
 * the declaration and the doctype are copied as they are. Attributes must come between an
 * OpenElement with keepOpen and its CloseStartTag.
 */
#include "interchange/musicxml/CXmlTextWriter.h"

#include "platform/FileIo.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <span>

namespace corv {

namespace {

// Numbers are written the same whatever locale the program runs in.
std::string FormatFixed(double value, int decimals) {
    // A value whose digits do not fit in 64 characters, such as 1e70, makes to_chars fail and is
    // written as "0".
    std::array<char, 64> text{};
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed, decimals);
    return result.ec == std::errc() ? std::string(text.data(), result.ptr) : std::string("0");
}

std::string FormatInteger(int value) {
    // A 32-bit int needs at most 11 characters ("-2147483648"), so the result is used without an
    // error check.
    std::array<char, 16> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}

constexpr std::uint32_t kReplacement = 0xFFFD;

// Decodes one code point at `at`, advancing it; a byte that does not start a well-formed sequence (overlong,
// surrogate, above U+10FFFF, cut short) is consumed alone and answers U+FFFD.
std::uint32_t DecodeUtf8(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    int length = 0;
    std::uint32_t code = 0;
    // The smallest code point that needs this length; a lower result is an overlong form. C0 80
    // decodes to 0, below 0x80, and is refused.
    std::uint32_t lowest = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        lowest = 0x10000;
    } else {
        ++at;
        return kReplacement;
    }
    // Tested before the loop, so that byte() does not read past the end when the sequence is cut
    // short.
    if (at + static_cast<std::size_t>(length) > text.size()) {
        ++at;
        return kReplacement;
    }
    for (int i = 1; i < length; ++i) {
        const std::uint8_t next = byte(at + static_cast<std::size_t>(i));
        if ((next & 0xC0) != 0x80) {
            // Only the lead byte is consumed, so the byte that broke the sequence is decoded
            // afresh: C3 41 gives U+FFFD and then "A".
            ++at;
            return kReplacement;
        }
        // Each continuation byte adds six bits: E2 82 AC goes through 0x2 and 0x82 to 0x20AC.
        code = (code << 6) | (next & 0x3F);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++at;
        return kReplacement;
    }
    at += static_cast<std::size_t>(length);
    return code;
}

}  // namespace

CXmlTextWriter::CXmlTextWriter() {
    Reserve(0);
}

// Keeps m_capacity above the size the buffer will have after `count` more bytes. It grows by one
// step or by `count`, whichever is larger: at 10000 bytes of 10240, 300 more raise it to 20480,
// and 20000 more raise it to 30240.
void CXmlTextWriter::Reserve(std::size_t count) {
    if (m_capacity == 0) {
        m_capacity = kGrowthStep;
        m_buffer.reserve(m_capacity);
    }
    if (m_buffer.size() + count < m_capacity)
        return;
    m_capacity += count >= kGrowthStep ? count : kGrowthStep;
    m_buffer.reserve(m_capacity);
}

void CXmlTextWriter::Append(std::string_view bytes) {
    Reserve(bytes.size());
    m_buffer.append(bytes);
}

void CXmlTextWriter::OpenElement(std::string_view name, bool empty, bool keepOpen) {
    if (!m_open.empty())
        m_open.back().hasChildren = true;
    // Comes before the push, so the indentation counts only the ancestors: the root gets no TAB,
    // its children one.
    NewLine();
    Append("<");
    Append(name);
    m_open.push_back({std::string(name), false, empty, false});
    if (!keepOpen)
        CloseStartTag();
}

// Acts on the innermost element. After a keepOpen start it must run before text or a child is
// written, since nothing else writes the ">". An empty element leaves the stack here, so a
// CloseElement after it would end its parent.
void CXmlTextWriter::CloseStartTag() {
    if (m_open.empty())
        return;
    TOpenElement& top = m_open.back();
    top.startTagClosed = true;
    if (top.empty) {
        Append("/>");
        m_open.pop_back();
    } else {
        Append(">");
    }
}

void CXmlTextWriter::CloseElement() {
    if (m_open.empty())
        return;
    const TOpenElement top = std::move(m_open.back());
    // Popped before NewLine, so the end tag is indented like its start tag; the record was moved
    // out first because its name is still needed.
    m_open.pop_back();
    if (top.hasChildren)
        NewLine();
    Append("</");
    Append(top.name);
    Append(">");
}

void CXmlTextWriter::NewLine() {
    Append("\r\n");
    Append(std::string(m_open.size(), '\t'));
}

void CXmlTextWriter::WriteAttribute(std::string_view name, std::string_view value) {
    Append(" ");
    Append(name);
    Append("=\"");
    // Escaping the value turns a quote in it into an entity, so it cannot end the attribute early.
    WriteText(value);
    Append("\"");
}

void CXmlTextWriter::WriteAttribute(std::string_view name, int value) {
    WriteAttribute(name, FormatInteger(value));
}

void CXmlTextWriter::WriteAttribute(std::string_view name, double value) {
    WriteAttribute(name, FormatFixed(value, 4));
}

void CXmlTextWriter::WriteColorAttribute(std::string_view name, std::uint32_t color) {
    std::array<char, 8> text{};
    // Takes the lowest byte first and ignores the top one: 0x00FF8040 becomes "#4080FF". Seven
    // characters and the closing NUL fill the array exactly.
    std::snprintf(text.data(), text.size(), "#%02X%02X%02X", color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    WriteAttribute(name, std::string_view(text.data(), 7));
}

void CXmlTextWriter::AppendCodePoint(std::uint32_t code) {
    switch (code) {
        case '\n':
            // A raw line feed in an attribute value would be read back as a space; the character
            // reference survives parsing.
            Append("&#10;");
            return;
        case '"':
            Append("&quot;");
            return;
        case '&':
            Append("&amp;");
            return;
        case '\'':
            Append("&apos;");
            return;
        case '<':
            Append("&lt;");
            return;
        case '>':
            Append("&gt;");
            return;
        default:
            break;
    }
    // Characters XML does not allow: the C0 controls but TAB, LF and CR, and the two non-characters at the end
    // of the first plane.
    if ((code < 0x20 && code != '\t' && code != '\r') || code == 0xFFFE || code == 0xFFFF)
        return;
    // Encodes the code point back into one to four bytes, the reverse of DecodeUtf8: 0x20AC gives
    // E2 82 AC. Surrogates do not arrive here, as the decoder has already replaced them.
    std::array<char, 4> bytes{};
    std::size_t count = 0;
    if (code < 0x80) {
        bytes[count++] = static_cast<char>(code);
    } else if (code < 0x800) {
        bytes[count++] = static_cast<char>(0xC0 | (code >> 6));
        bytes[count++] = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        bytes[count++] = static_cast<char>(0xE0 | (code >> 12));
        bytes[count++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[count++] = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        bytes[count++] = static_cast<char>(0xF0 | (code >> 18));
        bytes[count++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        bytes[count++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        bytes[count++] = static_cast<char>(0x80 | (code & 0x3F));
    }
    Append(std::string_view(bytes.data(), count));
}

// The loop ends because DecodeUtf8 moves `at` on by at least one byte, even on malformed input.
void CXmlTextWriter::WriteText(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size())
        AppendCodePoint(DecodeUtf8(text, at));
}

void CXmlTextWriter::WriteInteger(int value) {
    Append(FormatInteger(value));
}

void CXmlTextWriter::WriteTextElement(std::string_view name, std::string_view text) {
    OpenElement(name, false, false);
    WriteText(text);
    CloseElement();
}

void CXmlTextWriter::WriteIntegerElement(std::string_view name, int value) {
    OpenElement(name, false, false);
    WriteInteger(value);
    CloseElement();
}

void CXmlTextWriter::WriteDoubleElement(std::string_view name, double value) {
    OpenElement(name, false, false);
    Append(FormatFixed(value, 2));
    CloseElement();
}

// Writes "<a></a>", whereas OpenElement with `empty` set writes "<a/>".
void CXmlTextWriter::WriteEmptyPair(std::string_view name) {
    OpenElement(name, false, false);
    CloseElement();
}

// Must be the first thing written, as XML allows the declaration only at the very start. The
// encoding it names is the one AppendCodePoint produces.
void CXmlTextWriter::WriteDeclaration(bool standalone) {
    Append("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"");
    Append(standalone ? "yes" : "no");
    Append("\"?>\r\n");
}

// The text goes in unescaped, so the quotes around its identifiers stay quotes.
void CXmlTextWriter::WriteDoctype(std::string_view text) {
    Append("<!DOCTYPE ");
    Append(text);
    Append(">\r\n");
}

void CXmlTextWriter::WriteSeparatorComment() {
    Append("<!--\r\n");
    // XML forbids "--" inside a comment, so this rule cannot be drawn with hyphens.
    Append(std::string(59, '='));
    Append("\r\n-->\r\n");
}

// Writes the buffer as it stands and closes nothing: elements still on the stack have to be closed
// by the caller beforehand.
bool CXmlTextWriter::Save(const std::string& path) const {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(m_buffer.data());
    return WriteFileAtomically(path, std::span<const std::uint8_t>(bytes, m_buffer.size()));
}

}  // namespace corv
