#pragma once
// Draws a score text (a CTextData) with the font of its document text style scaled to the zoom, measures it, and
// serves the in-place text editor with character positions, hit tests, the caret and the selection. Made for one
// text and one device context at a time by whoever draws or edits the text; it owns nothing but its font.
//
// Characters are Unicode code points of the UTF-8 lines. The line height is -h device pixels, h being the scaled
// font height, negative as an em height is.

#include "doctables/tagETextStyle.h"
#include "model/CTextData.h"
#include "platform/gdi/CDeviceContext.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace corv {

class CTextDataDrawer {
public:
    // `zoom` in percent. A style index outside `styles` falls back to style 0 (texts come from files), and to a
    // default style when there are no styles.
    CTextDataDrawer(CDeviceContext& device, const CTextData& text, const std::vector<tagETextStyle>& styles,
                    double zoom, bool centred);
    virtual ~CTextDataDrawer();
    CTextDataDrawer(const CTextDataDrawer&) = delete;
    CTextDataDrawer& operator=(const CTextDataDrawer&) = delete;

    // Sum of the widths of the first min(n, length) characters of the line.
    virtual int GetPrefixWidth(int line, int n);
    virtual void DrawLine(int line, int x, int y);
    // Character whose right edge first reaches x (-1 left of the text, the length past its end) and line of y,
    // y measured down from the anchor.
    virtual void HitTest(int x, int y, int& character, int& line);

    // All lines, the anchor being the top of the first line.
    void Draw(int x, int y);
    int GetLineWidth(int line);
    int GetMaxLineWidth();
    int GetLineExtent(int line);
    int GetWidth();
    int GetHeight() const;
    // The editor's caret, drawn in XOR: drawing it twice removes it.
    void DrawCaret(int x, int y, int character, int line);
    // One rectangle per selected line in the caller's brush and raster operation.
    void DrawSelection(CDeviceContext& device, int x, int y, int firstCharacter, int firstLine, int lastCharacter,
                       int lastLine);

    int FontHeight() const { return m_font.height; }
    const CFontSpec& Font() const { return m_font; }

private:
    class CFontScope;

    int CharWidth(char32_t character);
    void FillWidths();
    int LineTop(int y, int line) const;

    const CTextData& m_text;
    CDeviceContext& m_device;
    CFontSpec m_font;
    bool m_centred = false;
    std::array<int, 256> m_widths{};
    std::map<char32_t, int> m_otherWidths;  // code points beyond the table, measured on first use
    bool m_widthsReady = false;
    CFontSpec m_savedFont;
    int m_selectionDepth = 0;
};

}  // namespace corv
