/*
 * Draws and measures multi-line text in one font, and paints the caret and the selection over it.
 * The constructor fixes the font from the text's style and the zoom, and the cached character
 * widths depend on that font. Hit testing, caret and selection all add up these widths, so they
 * agree on where a character begins, while GetWidth asks the device for the extent of whole lines.
 * The font height is normally negative, so subtracting it moves to the next line at a larger y.
 */
#include "layout/CTextDataDrawer.h"

#include "platform/gdi/Utf8CodePoints.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corv {
namespace {

// An index out of range falls back to the first style, and an empty list to the built-in one. The
// result refers into the caller's list or to the static default.
const tagETextStyle& StyleFor(const std::vector<tagETextStyle>& styles, int index) {
    static const tagETextStyle kDefaultStyle = [] {
        tagETextStyle style;
        style.lfHeight = -12;
        style.lfWeight = 400;
        style.SetFaceName("Times New Roman");
        return style;
    }();
    if (styles.empty())
        return kDefaultStyle;
    return index >= 0 && index < static_cast<int>(styles.size()) ? styles[index] : styles.front();
}

}  // namespace

// Selects the drawer's font for the outermost of nested operations and restores the previous font when that
// outermost operation returns.
class CTextDataDrawer::CFontScope {
public:
    explicit CFontScope(CTextDataDrawer& drawer) : m_drawer(drawer) {
        // Only the outermost scope touches the device, so one saved font is enough. GetWidth, for
        // example, holds a scope while GetLineExtent opens another, and the inner one neither
        // selects nor restores.
        if (m_drawer.m_selectionDepth++ == 0)
            m_drawer.m_savedFont = m_drawer.m_device.SelectFont(m_drawer.m_font);
    }
    ~CFontScope() {
        if (--m_drawer.m_selectionDepth == 0)
            m_drawer.m_device.SelectFont(m_drawer.m_savedFont);
    }
    // A copy would lower the depth a second time and restore the font too early.
    CFontScope(const CFontScope&) = delete;
    CFontScope& operator=(const CFontScope&) = delete;

private:
    CTextDataDrawer& m_drawer;
};

CTextDataDrawer::CTextDataDrawer(CDeviceContext& device, const CTextData& text,
                                 const std::vector<tagETextStyle>& styles, double zoom, bool centred)
    : m_text(text), m_device(device), m_centred(centred) {
    const tagETextStyle& style = StyleFor(styles, text.StyleIndex());
    m_font.face = style.GetFaceName();
    // The result is cut toward zero: a style height of -12 at zoom 1 gives -11.43 and so -11. The
    // sign of the style height is kept, and the line arithmetic below builds on it.
    m_font.height = static_cast<int>(std::trunc(style.lfHeight * 127 * zoom * 0.75 / 100));
    m_font.weight = style.lfWeight;
    m_font.italic = style.lfItalic != 0;
    m_font.underline = style.lfUnderline != 0;
}

CTextDataDrawer::~CTextDataDrawer() = default;

// Loads the widths of characters 0 to 255 with one query on first use.
void CTextDataDrawer::FillWidths() {
    if (m_widthsReady)
        return;
    CFontScope scope(*this);
    std::vector<CAbcWidth> abc;
    // The sum of the three parts is the full advance, including the space before and after the
    // glyph.
    if (m_device.GetCharAbcWidths(0, 255, abc))
        for (std::size_t i = 0; i < abc.size() && i < m_widths.size(); ++i)
            m_widths[i] = abc[i].a + abc[i].b + abc[i].c;
    // Set after a failed query as well, so the device is asked only once.
    m_widthsReady = true;
}

int CTextDataDrawer::CharWidth(char32_t character) {
    FillWidths();
    if (character < m_widths.size())
        return m_widths[character];
    // Characters beyond the table are measured one at a time and remembered. A failed query is
    // remembered as width 0.
    auto it = m_otherWidths.find(character);
    if (it == m_otherWidths.end()) {
        CFontScope scope(*this);
        std::vector<CAbcWidth> abc;
        const int width =
            m_device.GetCharAbcWidths(character, character, abc) && !abc.empty() ? abc[0].a + abc[0].b + abc[0].c : 0;
        it = m_otherWidths.emplace(character, width).first;
    }
    return it->second;
}

// Here n counts decoded characters, not UTF-8 bytes. A negative n gives 0, and one past the end
// gives the whole line.
int CTextDataDrawer::GetPrefixWidth(int line, int n) {
    const std::u32string characters = DecodeUtf8(m_text.GetLine(line));
    const std::size_t count = std::min<std::size_t>(std::max(n, 0), characters.size());
    int width = 0;
    for (std::size_t i = 0; i < count; ++i)
        width += CharWidth(characters[i]);
    return width;
}

// Relies on the font, alignment and background mode that Draw has set.
void CTextDataDrawer::DrawLine(int line, int x, int y) {
    m_device.TextOut(x, y, m_text.GetLine(line));
}

void CTextDataDrawer::HitTest(int x, int y, int& character, int& line) {
    const int h = m_font.height;
    line = h != 0 ? -(y / h) : 0;
    const std::u32string characters = DecodeUtf8(m_text.GetLine(line));
    character = -1;
    int sum = 0;
    // Stops at the character whose right edge reaches x, so an edge belongs to the character on
    // its left. With widths 5 and 6, x = 5 gives 0, x = 6 gives 1 and x = 12 gives 2, the
    // character count. An x of 0 or less leaves -1.
    while (sum < x) {
        ++character;
        if (character >= static_cast<int>(characters.size()))
            break;
        sum += CharWidth(characters[character]);
    }
}

void CTextDataDrawer::Draw(int x, int y) {
    CFontScope scope(*this);
    // When centred, x is the middle of each line. Alignment and background mode stay set on the
    // device afterwards; the scope restores only the font.
    m_device.SetTextAlign({m_centred ? HAlign::Center : HAlign::Left, VAlign::Bottom});
    m_device.SetBackgroundTransparent(true);
    const int h = m_font.height;
    // Lines are aligned by their bottom edge, so the first one sits a full height from y: with a
    // height of -11 the lines go to y + 11, y + 22 and so on.
    for (int i = 0; i < m_text.LineCount(); ++i)
        DrawLine(i, x, y - h * (i + 1));
}

int CTextDataDrawer::GetLineWidth(int line) {
    return GetPrefixWidth(line, static_cast<int>(DecodeUtf8(m_text.GetLine(line)).size()));
}

int CTextDataDrawer::GetMaxLineWidth() {
    int widest = 0;
    for (int i = 0; i < m_text.LineCount(); ++i)
        widest = std::max(widest, GetLineWidth(i));
    return widest;
}

int CTextDataDrawer::GetLineExtent(int line) {
    CFontScope scope(*this);
    return m_device.GetTextExtent(m_text.GetLine(line)).cx;
}

int CTextDataDrawer::GetWidth() {
    CFontScope scope(*this);
    int widest = 0;
    for (int i = 0; i < m_text.LineCount(); ++i)
        widest = std::max(widest, GetLineExtent(i));
    return widest;
}

int CTextDataDrawer::GetHeight() const {
    // Negating the height makes the result positive for the usual negative font height.
    return m_text.LineCount() * -m_font.height;
}

int CTextDataDrawer::LineTop(int y, int line) const {
    const int h = m_font.height;
    return y + h / -10 - h * (line + 1);
}

void CTextDataDrawer::DrawCaret(int x, int y, int character, int line) {
    const int h = m_font.height;
    // XOR with white inverts what is underneath, so the same call again removes the caret.
    const int previousRop = m_device.SetRop2(kRopXorPen);
    const CPenSpec previousPen = m_device.SelectPen({0xFFFFFF, 0, PenStyle::Solid});
    const CBrushSpec previousBrush = m_device.SelectBrush({0xFFFFFF, false});
    // The caret is two units wide, and this offset puts its second line exactly on the character
    // boundary.
    const int cx = x + GetPrefixWidth(line, character) - 1;
    const int top = LineTop(y, line);
    const int bottom = top + h + h / 5;
    m_device.Line(cx, top, cx, bottom);
    m_device.Line(cx + 1, top, cx + 1, bottom);
    m_device.SelectBrush(previousBrush);
    m_device.SelectPen(previousPen);
    m_device.SetRop2(previousRop);
}

// Paints on the device passed in, with the pen, brush and drawing mode already selected there,
// while the widths come from the drawer's own device. firstLine must not be greater than lastLine.
void CTextDataDrawer::DrawSelection(CDeviceContext& device, int x, int y, int firstCharacter, int firstLine,
                                    int lastCharacter, int lastLine) {
    const int h = m_font.height;
    const int left = x - 1;
    auto band = [&](int line, int from, int to) {
        const int top = LineTop(y, line);
        const int bottom = top + h / 5 + h;
        // Ordering the edges copes with the negative height and with a range given backwards
        // within one line.
        device.Rectangle({std::min(from, to), std::min(top, bottom), std::max(from, to), std::max(top, bottom)});
    };
    if (firstLine == lastLine) {
        band(firstLine, left + GetPrefixWidth(firstLine, firstCharacter),
             left + GetPrefixWidth(firstLine, lastCharacter));
        return;
    }
    band(firstLine, left + GetPrefixWidth(firstLine, firstCharacter), left + GetLineWidth(firstLine));
    for (int line = firstLine + 1; line < lastLine; ++line)
        band(line, left, left + GetLineWidth(line));
    band(lastLine, left, left + GetPrefixWidth(lastLine, lastCharacter));
}

}  // namespace corv
