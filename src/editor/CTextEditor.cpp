/*
 * Keeps a copy of a text with a caret and a selection, and turns keys, characters, the mouse and
 * the clipboard into edits of that copy. Columns count code points while CTextData is edited by
 * byte offset, so ByteOffset converts before a character goes in or out. Many caret moves
 * overshoot freely and rely on Normalize to bring them back. The selection runs from an anchor to
 * an active end, and deleting it repeats Backspace from its later end.
 */
#include "editor/CTextEditor.h"

#include "editor/IScoreEditorHost.h"
#include "editor/ITextClipboard.h"
#include "layout/CTextDataDrawer.h"
#include "platform/gdi/CDeviceContext.h"
#include "platform/gdi/CRecordingDeviceContext.h"
#include "platform/gdi/Utf8CodePoints.h"

#include <algorithm>
#include <tuple>

namespace corv {

// The 100 by 100 box holds until ComputeBox first measures the text; a click before that is tested
// against it. The styles and the host are kept by reference and must outlive the editor.
CTextEditor::CTextEditor(int x, int y, double zoom, IScoreEditorHost& host, const std::vector<tagETextStyle>& styles)
    : m_anchor{x, y}, m_box{x, y, x + 100, y + 100}, m_styles(styles), m_zoom(zoom), m_host(host) {
    m_host.StartTimer(IScoreEditorHost::kTimerCaret, kCaretPeriod);
}

CTextEditor::~CTextEditor() = default;

int CTextEditor::LineLength(int line) const {
    return static_cast<int>(DecodeUtf8(m_text.GetLine(line)).size());
}

// Adds up the encoded lengths of the characters before the column: in "aéb" column 2 gives 1 + 2 =
// 3. The final min keeps the offset inside the line should the encoded characters come out longer
// than the stored bytes.
std::size_t CTextEditor::ByteOffset(int line, int column) const {
    const std::string text = m_text.GetLine(line);
    const std::u32string characters = DecodeUtf8(text);
    std::size_t bytes = 0;
    for (int i = 0; i < column && i < static_cast<int>(characters.size()); ++i)
        bytes += EncodeUtf8(characters[i]).size();
    return std::min(bytes, text.size());
}

int CTextEditor::CaretRight() {
    return ++m_caretColumn;
}

int CTextEditor::CaretLeft() {
    return --m_caretColumn;
}

// The line is clamped first, because the column's limit is the length of the line finally chosen.
// The max keeps the upper bound from falling below 0 when there are no lines, which std::clamp
// does not allow.
void CTextEditor::Normalize() {
    m_caretLine = std::clamp(m_caretLine, 0, std::max(0, m_text.LineCount() - 1));
    m_caretColumn = std::clamp(m_caretColumn, 0, LineLength(m_caretLine));
}

// OnKey runs Normalize after using the result, so a column too large for the new line is cut
// there: from column 9 onto a line of 4 characters the caret lands at 4.
int CTextEditor::ColumnForLine(int column, int, int) {
    return column;
}

std::unique_ptr<CTextDataDrawer> CTextEditor::CreateDrawer(CDeviceContext& device, const CTextData& text,
                                                           const std::vector<tagETextStyle>& styles, double zoom,
                                                           bool centred) {
    return std::make_unique<CTextDataDrawer>(device, text, styles, zoom, centred);
}

void CTextEditor::SetStyleIndex(int styleIndex) {
    m_text.SetStyleIndex(styleIndex);
}

void CTextEditor::SetTextData(const CTextData& text) {
    m_text = text;
    // A text without lines becomes one empty line, so that the caret has a line to stand on; the
    // style index is carried over.
    if (m_text.LineCount() == 0)
        m_text = CTextData({std::string()}, text.StyleIndex());
    Normalize();
}

// Equal ends mean no selection wherever they lie, so the zeros need not match the caret. OnKey
// moves both ends to the caret when a shifted key begins a selection.
void CTextEditor::ClearSelection() {
    m_anchorColumn = m_activeColumn = m_anchorLine = m_activeLine = 0;
}

void CTextEditor::RestartCaretTimer() {
    m_host.StopTimer(IScoreEditorHost::kTimerCaret);
    m_host.StartTimer(IScoreEditorHost::kTimerCaret, kCaretPeriod);
}

bool CTextEditor::OnKey(int key, bool shift) {
    // The anchor has to be taken before the switch moves the caret. Shift and Right at column 3
    // set both ends to 3 here, and the active end becomes 4 after the move.
    if (shift && !HasSelection()) {
        m_anchorColumn = m_activeColumn = m_caretColumn;
        m_anchorLine = m_activeLine = m_caretLine;
    }
    bool acted = true;
    switch (key) {
        case kKeyBackspace:
            Backspace(false);
            break;
        case kKeyEnter:
            NewLine();
            break;
        case kKeyPageUp:
            m_caretColumn = ColumnForLine(m_caretColumn, m_caretLine, 0);
            m_caretLine = 0;
            Normalize();
            break;
        case kKeyPageDown:
            // One past the last line; Normalize brings it back to the last one and cuts the column
            // to that line's length.
            m_caretLine = m_text.LineCount();
            Normalize();
            break;
        case kKeyEnd:
            m_caretColumn = LineLength(m_caretLine) + 1;
            Normalize();
            break;
        case kKeyHome:
            m_caretColumn = 0;
            break;
        case kKeyLeft:
            // At the very start of the text the other branch runs instead: CaretLeft gives -1 and
            // Normalize returns it to 0.
            if (m_caretColumn == 0 && m_caretLine > 0) {
                --m_caretLine;
                m_caretColumn = LineLength(m_caretLine);
            } else {
                CaretLeft();
            }
            Normalize();
            break;
        case kKeyRight:
            if (m_caretColumn >= LineLength(m_caretLine) && m_caretLine < m_text.LineCount() - 1) {
                ++m_caretLine;
                m_caretColumn = 0;
            } else {
                CaretRight();
            }
            Normalize();
            break;
        case kKeyUp:
        case kKeyDown: {
            // Up on the first line gives -1 and Down on the last gives the line count; Normalize
            // corrects both, so the caret stays on its line.
            const int line = m_caretLine + (key == kKeyUp ? -1 : 1);
            m_caretColumn = ColumnForLine(m_caretColumn, m_caretLine, line);
            m_caretLine = line;
            Normalize();
            break;
        }
        case kKeyDelete:
            Delete();
            break;
        default:
            acted = false;
            break;
    }
    // With shift held the active end follows the caret. Without it a handled key drops the
    // selection, while a key the switch does not know leaves it standing.
    if (shift) {
        m_activeColumn = m_caretColumn;
        m_activeLine = m_caretLine;
    } else if (acted) {
        ClearSelection();
    }
    // The key may have changed the text, so the next ComputeBox must be free to measure it again.
    m_boxFixed = false;
    RestartCaretTimer();
    return true;
}

void CTextEditor::InsertAtCaret(char32_t character) {
    const std::string bytes = EncodeUtf8(character);
    std::size_t at = ByteOffset(m_caretLine, m_caretColumn);
    // CTextData takes one byte at a time, so a two-byte character needs two calls at successive
    // offsets, while the caret moves by a single column. The offset advances only past a byte that
    // was accepted.
    for (char byte : bytes)
        if (m_text.InsertChar(static_cast<int>(at), m_caretLine, byte))
            ++at;
    ++m_caretColumn;
    Normalize();
}

void CTextEditor::RemoveAt(int column, int line) {
    const std::u32string characters = DecodeUtf8(m_text.GetLine(line));
    if (column < 0 || column >= static_cast<int>(characters.size()))
        return;
    const std::size_t at = ByteOffset(line, column);
    const std::size_t length = EncodeUtf8(characters[column]).size();
    // The offset stays the same throughout: after each deletion the rest of the line closes up,
    // which brings the character's next byte to that place.
    for (std::size_t i = 0; i < length; ++i)
        m_text.DeleteChar(static_cast<int>(at), line);
}

bool CTextEditor::OnChar(char32_t character, bool force) {
    // Tested before anything changes, so a refused character neither marks the text modified nor
    // deletes the selection.
    if (!force && (character < 32 || character == 127))
        return false;
    m_modified = true;
    if (HasSelection())
        DeleteSelection();
    InsertAtCaret(character);
    return true;
}

void CTextEditor::NewLine() {
    m_modified = true;
    if (HasSelection())
        DeleteSelection();
    // The caret moves down only when the split took place; after a refusal it stays where it was.
    if (m_text.SplitLine(static_cast<int>(ByteOffset(m_caretLine, m_caretColumn)), m_caretLine)) {
        ++m_caretLine;
        m_caretColumn = 0;
    }
    Normalize();
}

void CTextEditor::Delete() {
    m_modified = true;
    if (HasSelection()) {
        DeleteSelection();
    } else if (m_caretColumn < LineLength(m_caretLine)) {
        RemoveAt(m_caretColumn, m_caretLine);
    } else if (m_caretLine < m_text.LineCount() - 1) {
        // The next line is joined onto this one, and the caret keeps its position, now in front of
        // the joined characters.
        m_text.JoinLines(m_caretLine);
    }
    Normalize();
}

void CTextEditor::Backspace(bool force) {
    m_modified = true;
    // DeleteSelection passes force while its selection still exists. Without that, this method
    // would call DeleteSelection again and the two would recurse.
    if (force || !HasSelection()) {
        if (m_caretColumn == 0) {
            if (m_caretLine > 0) {
                const int join = m_caretLine - 1;
                // Measured before the join, since this is the column where the two lines meet.
                // With "ab" above "cd" the caret goes to column 2, between b and c.
                const int column = LineLength(join);
                if (m_text.JoinLines(join)) {
                    m_caretLine = join;
                    m_caretColumn = column;
                }
            }
        } else {
            --m_caretColumn;
            RemoveAt(m_caretColumn, m_caretLine);
        }
    } else {
        DeleteSelection();
    }
    Normalize();
}

void CTextEditor::DeleteSelection() {
    m_modified = true;
    int startColumn = 0;
    int startLine = 0;
    int endColumn = 0;
    int endLine = 0;
    GetSelectionBounds(startColumn, startLine, endColumn, endLine);
    m_caretColumn = endColumn;
    m_caretLine = endLine;
    // Normalize can pull the end back into the text, so the active end below is taken from the
    // caret and not from the bounds.
    Normalize();
    m_anchorColumn = startColumn;
    m_anchorLine = startLine;
    m_activeColumn = m_caretColumn;
    m_activeLine = m_caretLine;
    while (HasSelection()) {
        const int column = m_caretColumn;
        const int line = m_caretLine;
        Backspace(true);
        m_activeColumn = m_caretColumn;
        m_activeLine = m_caretLine;
        if (m_caretColumn == column && m_caretLine == line)
            break;  // the text refused the edit (its size limits): stop rather than loop
    }
    ClearSelection();
}

bool CTextEditor::HasSelection() const {
    return m_anchorColumn != m_activeColumn || m_anchorLine != m_activeLine;
}

bool CTextEditor::IsCaretAtStart() const {
    return m_caretLine == 0 && m_caretColumn == 0;
}

bool CTextEditor::IsCaretAtEnd() const {
    return m_caretLine == m_text.LineCount() - 1 && m_caretColumn == LineLength(m_caretLine);
}

void CTextEditor::GetSelectionBounds(int& startColumn, int& startLine, int& endColumn, int& endLine) const {
    const bool anchorFirst = std::tie(m_anchorLine, m_anchorColumn) <= std::tie(m_activeLine, m_activeColumn);
    startColumn = anchorFirst ? m_anchorColumn : m_activeColumn;
    startLine = anchorFirst ? m_anchorLine : m_activeLine;
    endColumn = anchorFirst ? m_activeColumn : m_anchorColumn;
    endLine = anchorFirst ? m_activeLine : m_anchorLine;
}

std::string CTextEditor::GetSelectedText() const {
    int startColumn = 0;
    int startLine = 0;
    int endColumn = 0;
    int endLine = 0;
    GetSelectionBounds(startColumn, startLine, endColumn, endLine);
    auto piece = [this](int line, int from, int to) {
        const std::string text = m_text.GetLine(line);
        const std::size_t begin = ByteOffset(line, std::max(from, 0));
        // The subtraction below is unsigned, so an end before the begin would wrap to a huge
        // length; the max turns that case into an empty piece.
        const std::size_t end = std::max(begin, ByteOffset(line, std::max(to, 0)));
        return text.substr(begin, end - begin);
    };
    std::string result;
    // From column 1 of "ab" to column 2 of "cdef" on the next line the result is "b\r\ncd": the
    // tail of the first line, any whole lines between, then the head of the last.
    for (int line = startLine; line <= endLine; ++line) {
        if (startLine == endLine)
            result += piece(line, startColumn, endColumn);
        else if (line == startLine)
            result += piece(line, startColumn, LineLength(line)) + "\r\n";
        else if (line < endLine)
            result += m_text.GetLine(line) + "\r\n";
        else
            result += piece(line, 0, endColumn);
    }
    return result;
}

void CTextEditor::Copy() {
    if (!HasSelection())
        return;
    if (ITextClipboard* clipboard = m_host.GetTextClipboard())
        clipboard->SetText(GetSelectedText());
}

void CTextEditor::Cut() {
    if (!HasSelection())
        return;
    Copy();
    DeleteSelection();
}

void CTextEditor::Paste() {
    m_modified = true;
    ITextClipboard* clipboard = m_host.GetTextClipboard();
    const std::optional<std::string> text = clipboard != nullptr ? clipboard->GetText() : std::nullopt;
    if (!text)
        return;
    bool first = true;
    for (char32_t character : DecodeUtf8(*text)) {
        // Only character 10 breaks a line. Character 13 is dropped with the other control
        // characters, so the "\r\n" that GetSelectedText writes comes back as one break.
        if (character != 10 && (character < 32 || character == 127))
            continue;
        // The selection goes with the first character that is kept, so a clipboard holding nothing
        // but skipped characters leaves it in place.
        if (first && HasSelection())
            DeleteSelection();
        first = false;
        if (character == 10)
            NewLine();
        else
            OnChar(character, false);
    }
}

bool CTextEditor::HitTest(CPoint point, bool start) {
    if (point.x < m_box.left || point.x >= m_box.right || point.y < m_box.top || point.y >= m_box.bottom)
        return false;
    std::unique_ptr<CDeviceContext> device = m_host.GetClippedClientDC();
    // Stands in when the host gives no device, so the drawer still has one to measure on. Both
    // devices are declared before the drawer and so outlive it.
    CRecordingDeviceContext fallback;
    std::unique_ptr<CTextDataDrawer> drawer =
        CreateDrawer(device != nullptr ? *device : fallback, m_text, m_styles, m_zoom, false);
    int character = 0;
    int line = 0;
    drawer->HitTest(point.x - m_box.left, point.y - m_box.top, character, line);
    m_caretColumn = character;
    m_caretLine = line;
    Normalize();
    // The active end follows the caret on each hit; a start moves the anchor there as well, which
    // leaves the selection empty until the pointer moves on.
    m_activeColumn = m_caretColumn;
    m_activeLine = m_caretLine;
    if (start) {
        m_anchorColumn = m_caretColumn;
        m_anchorLine = m_caretLine;
    }
    return true;
}

void CTextEditor::OnMouseMove(CPoint point, unsigned flags) {
    if ((flags & 1) != 0)
        HitTest(point, false);
}

void CTextEditor::ComputeBox(CDeviceContext& device) {
    if (m_boxFixed)
        return;
    std::unique_ptr<CTextDataDrawer> drawer = CreateDrawer(device, m_text, m_styles, m_zoom, false);
    const int width = drawer->GetMaxLineWidth();
    const int height = drawer->GetHeight();
    // Style 1 is centred on the anchor, the others begin at it. With the anchor at 200 and a width
    // of 60, style 1 gives left 170 and right 235.
    m_box.left = m_text.StyleIndex() == 1 ? m_anchor.x - width / 2 : m_anchor.x;
    m_box.top = m_anchor.y;
    m_box.right = m_box.left + width + 5;
    m_box.bottom = m_box.top + height;
}

void CTextEditor::Draw(CDeviceContext& device, bool active) {
    ComputeBox(device);
    std::unique_ptr<CTextDataDrawer> drawer = CreateDrawer(device, m_text, m_styles, m_zoom, false);
    if (HasSelection()) {
        int startColumn = 0;
        int startLine = 0;
        int endColumn = 0;
        int endLine = 0;
        GetSelectionBounds(startColumn, startLine, endColumn, endLine);
        // The selection is painted before the text so that the characters lie on top of it. The
        // previous brush and pen are kept and put back, or the grey would stay selected for later
        // drawing.
        const CBrushSpec brush = device.SelectBrush({kSelectionColour, false});
        const CPenSpec pen = device.SelectPen({kSelectionColour, 0, PenStyle::Solid});
        drawer->DrawSelection(device, m_box.left, m_box.top, startColumn, startLine, endColumn, endLine);
        device.SelectPen(pen);
        device.SelectBrush(brush);
    }
    drawer->Draw(m_box.left, m_box.top);
    if (active)
        drawer->DrawCaret(m_box.left, m_box.top, m_caretColumn, m_caretLine);
}

// A second call erases the first caret only if the caret, the text and the box's position are
// unchanged between the two.
void CTextEditor::DrawCaret(CDeviceContext& device, bool) {
    ComputeBox(device);
    std::unique_ptr<CTextDataDrawer> drawer = CreateDrawer(device, m_text, m_styles, m_zoom, false);
    drawer->DrawCaret(m_box.left, m_box.top, m_caretColumn, m_caretLine);
}

}  // namespace corv
