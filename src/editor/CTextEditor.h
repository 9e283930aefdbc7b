#pragma once
// Edits one score text (a free text, a lyric syllable, a title) in place on the page. The score editor makes it
// when the user opens a text, routes keys, characters and mouse presses to it, draws it over the score and later
// commits its copy of the text to the score or drops it: nothing of the score changes while it edits.
//
// The caret and the selection are (column, line) positions: the column is the index of the code point before
// which the caret stands. After every operation 0 <= caret line < line count and 0 <= caret column <= the caret
// line's length. Points and the anchor are the score view's scrolled device units. The text is measured and
// drawn by a CTextDataDrawer made for each drawing or hit test and dropped at once.

#include <memory>
#include <string>
#include <vector>

#include "doctables/tagETextStyle.h"
#include "model/CTextData.h"
#include "platform/gdi/GdiTypes.h"

namespace corv {

class CDeviceContext;
class CTextDataDrawer;
class IScoreEditorHost;

class CTextEditor {
public:
    // Keys the editor acts on (virtual-key codes).
    static constexpr int kKeyBackspace = 0x08;
    static constexpr int kKeyEnter = 0x0D;
    static constexpr int kKeyPageUp = 0x21;
    static constexpr int kKeyPageDown = 0x22;
    static constexpr int kKeyEnd = 0x23;
    static constexpr int kKeyHome = 0x24;
    static constexpr int kKeyLeft = 0x25;
    static constexpr int kKeyUp = 0x26;
    static constexpr int kKeyRight = 0x27;
    static constexpr int kKeyDown = 0x28;
    static constexpr int kKeyDelete = 0x2E;
    // The half-period of the caret's blinking, ms.
    static constexpr int kCaretPeriod = 500;
    // Grey of the selection.
    static constexpr ColorRef kSelectionColour = 0xAAAAAA;

    // One empty line of style 0 anchored at (x, y), not modified; the caret timer starts on the host's window.
    CTextEditor(int x, int y, double zoom, IScoreEditorHost& host, const std::vector<tagETextStyle>& styles);
    virtual ~CTextEditor();
    CTextEditor(const CTextEditor&) = delete;
    CTextEditor& operator=(const CTextEditor&) = delete;

    // Caret column + 1 / - 1, unclamped; the new column.
    virtual int CaretRight();
    virtual int CaretLeft();
    // Clamps the caret into the text.
    virtual void Normalize();
    // The column after a vertical move from `oldLine` to `newLine`: the old column.
    virtual int ColumnForLine(int column, int oldLine, int newLine);
    // Backspace: with a selection (and not forced) the selection goes; otherwise the character before the caret,
    // or at a line's start the line break before it.
    virtual void Backspace(bool force);
    // The drawer of the text on the device; tests measure with drawers of their own.
    virtual std::unique_ptr<CTextDataDrawer> CreateDrawer(CDeviceContext& device, const CTextData& text,
                                                          const std::vector<tagETextStyle>& styles, double zoom,
                                                          bool centred);

    void SetStyleIndex(int styleIndex);
    // Replaces the text (an existing text opened for editing) and clamps the caret into it.
    void SetTextData(const CTextData& text);
    const CTextData& GetTextData() const { return m_text; }

    // Keyboard editing; always true.
    bool OnKey(int key, bool shift);
    // Types a character before the caret, replacing a selection. Unless forced, control characters (below 32,
    // and 127) are refused: false.
    bool OnChar(char32_t character, bool force);
    void Delete();
    void NewLine();
    void DeleteSelection();
    // The selection's text, lines joined by "\r\n".
    std::string GetSelectedText() const;
    void Copy();
    void Cut();
    void Paste();

    // With the point inside the box the caret goes to the character there: a new selection begins there with
    // `start`, else the selection's active end follows. False, changing nothing, outside the box.
    bool HitTest(CPoint point, bool start);
    // With the left button held (flag bit 1) the selection follows the pointer.
    void OnMouseMove(CPoint point, unsigned flags);
    bool HasSelection() const;
    bool IsCaretAtStart() const;
    bool IsCaretAtEnd() const;
    void GetSelectionBounds(int& startColumn, int& startLine, int& endColumn, int& endLine) const;

    // The box, the selection and the text; the caret too when `active`.
    void Draw(CDeviceContext& device, bool active);
    // The caret in XOR: drawn twice it is gone.
    void DrawCaret(CDeviceContext& device, bool flag);

    bool IsModified() const { return m_modified; }
    void SetModified() { m_modified = true; }
    CPoint GetAnchor() const { return m_anchor; }
    const CRect& GetBox() const { return m_box; }
    int GetCaretColumn() const { return m_caretColumn; }
    int GetCaretLine() const { return m_caretLine; }
    // The character that ended a lyric syllable (tab, space, '-', '_'), 0 otherwise.
    char GetSeparator() const { return m_separator; }
    void SetSeparator(char separator) { m_separator = separator; }

protected:
    // The length of line `line` in code points.
    int LineLength(int line) const;

private:
    // The byte offset of column `column` in line `line`.
    std::size_t ByteOffset(int line, int column) const;
    void InsertAtCaret(char32_t character);
    void RemoveAt(int column, int line);
    void ComputeBox(CDeviceContext& device);
    void RestartCaretTimer();
    void ClearSelection();

    bool m_modified = false;
    CPoint m_anchor;
    CRect m_box;
    CTextData m_text;
    const std::vector<tagETextStyle>& m_styles;
    int m_caretColumn = 0;
    int m_caretLine = 0;
    int m_anchorColumn = 0;
    int m_activeColumn = 0;
    int m_anchorLine = 0;
    int m_activeLine = 0;
    double m_zoom = 100;
    IScoreEditorHost& m_host;
    bool m_boxFixed = false;
    char m_separator = 0;
};

}  // namespace corv
