// The set-up dialogs' column list: rows, selection, scrolling, and the drawing rules the list view paints by.

#include "editor/CScrollListBox.h"

#include <algorithm>
#include <cstdlib>

namespace corv {
namespace {

// a x b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c) {
    // The product is formed in 64 bits, so two large int factors can't overflow before the
    // division brings the value back down.
    const long long product = static_cast<long long>(a) * b;
    // Half the divisor is added away from zero because integer division truncates towards it: 7 x
    // 6 / 4 gives (42 + 2) / 4 = 11, and -7 x 6 / 4 gives (-42 - 2) / 4 = -11. The divisor must be
    // positive.
    const long long half = c / 2;
    const long long rounded = product >= 0 ? (product + half) / c : (product - half) / c;
    return static_cast<int>(rounded);
}

// Bytes of the UTF-8 character starting with `lead`.
std::size_t CharacterLength(unsigned char lead) {
    // The ranges are tested from the highest down. ASCII and stray continuation bytes fall through
    // to 1, so a loop stepping by this length always advances.
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

const std::string kEllipsisText = "...";

}  // namespace

int CDialogUnits::ToPixelsX(int x) const {
    return MulDiv(x, m_averageWidth, 4);
}

int CDialogUnits::ToPixelsY(int y) const {
    return MulDiv(y, m_height, 8);
}

CScrollListBox::CScrollListBox(const CDialogUnits& units, TMeasure measure)
    : m_units(units), m_measure(std::move(measure)) {}

// Rebuilds the columns along with the stops, so colours and enabled flags set on columns earlier
// are lost and must be set after this call. A stop of 40 with an average width of 6 is kept as 60
// pixels.
void CScrollListBox::SetTabStops(std::span<const int> dialogUnits) {
    m_stops.clear();
    for (int stop : dialogUnits)
        m_stops.push_back(m_units.ToPixelsX(stop));
    TColumn fresh;
    fresh.color = m_colors.windowText;
    // One column more than there are stops, because the text after the last stop is a column too.
    // The column checks below rely on this size.
    m_columns.assign(m_stops.size() + 1, fresh);
}

CScrollListBox::ERepaint CScrollListBox::SetListStyle(std::uint32_t style) {
    // Only the low 16 bits are kept; kNoRepaint lies above them and so never becomes part of the
    // stored style.
    m_style = static_cast<std::uint16_t>(style & 0xFFFF);
    if (style & kNoRepaint)
        return ERepaint::None;
    if (m_style & (kRowColor | kRowEnables | kEllipsis))
        return ERepaint::All;
    // kNoDisabledHighlight and kKeepCellColors affect only how a highlighted row looks, so
    // repainting the selected row covers them.
    return ERepaint::SelectedRow;
}

int CScrollListBox::SetLeftMargin(int pixels) {
    if (pixels < 0)
        return -1;
    const int old = m_leftMargin;
    m_leftMargin = pixels;
    return old;
}

int CScrollListBox::AddString(std::string text) {
    return InsertString(-1, std::move(text));
}

int CScrollListBox::InsertString(int row, std::string text) {
    if (row < 0 || row > GetCount())
        row = GetCount();
    TRow fresh;
    fresh.text = std::move(text);
    // The colour is copied at insertion, so a later SetColors leaves existing rows as they are.
    fresh.record.color = m_colors.windowText;
    m_rows.insert(m_rows.begin() + row, std::move(fresh));
    // Keeps the selection on the same text: with row 2 selected, inserting at 2 moves it to 3. No
    // selection (-1) is never shifted, since row is at least 0 here.
    if (m_selection >= row)
        ++m_selection;
    return row;
}

bool CScrollListBox::DeleteString(int row) {
    if (row < 0 || row >= GetCount())
        return false;
    m_rows.erase(m_rows.begin() + row);
    if (m_selection == row)
        m_selection = -1;
    else if (m_selection > row)
        --m_selection;
    // Deleting at the end can leave the top index past the last row; it falls back to the last
    // row, or to 0 in an empty list.
    if (m_top >= GetCount())
        m_top = std::max(0, GetCount() - 1);
    return true;
}

void CScrollListBox::ResetContent() {
    m_rows.clear();
    m_selection = -1;
    m_top = 0;
}

const std::string& CScrollListBox::GetText(int row) const {
    // Static, so the returned reference stays valid after the call. A reference to a real row's
    // text lasts only until the rows change.
    static const std::string empty;
    if (row < 0 || row >= GetCount())
        return empty;
    return m_rows[static_cast<std::size_t>(row)].text;
}

int CScrollListBox::ReplaceRowText(int row, std::string text) {
    if (row < 0 || row >= GetCount())
        return -1;
    // Selection, colour and top index are saved first because the insert and delete below shift or
    // reset them.
    const int selection = m_selection;
    const ColorRef color = m_rows[static_cast<std::size_t>(row)].record.color;
    const int top = m_top;
    // With a scroll range the new row goes in before the old one leaves, so the count never drops
    // below its starting value; otherwise the old row goes first and the count never exceeds it.
    // Both orders leave the new text at the same index.
    if (HasVerticalScrollRange()) {
        InsertString(row, std::move(text));
        DeleteString(row + 1);
    } else {
        DeleteString(row);
        InsertString(row, std::move(text));
    }
    // The row keeps its colour; its enabled flag starts afresh and callers set it again.
    m_rows[static_cast<std::size_t>(row)].record = TListRowRecord{color, 1};
    // Deleting the selected row has cleared the selection by now. The saved values can be put back
    // unchecked, as the count is the same as before.
    m_selection = selection;
    m_top = top;
    return row;
}

void CScrollListBox::SetRowEnabled(int row, int enabled) {
    if (row >= 0 && row < GetCount())
        m_rows[static_cast<std::size_t>(row)].record.enabled = enabled;
}

int CScrollListBox::IsRowEnabled(int row) const {
    if (row < 0 || row >= GetCount())
        return -1;
    return m_rows[static_cast<std::size_t>(row)].record.enabled;
}

void CScrollListBox::SetRowColor(int row, ColorRef color) {
    if (row >= 0 && row < GetCount())
        m_rows[static_cast<std::size_t>(row)].record.color = color;
}

ColorRef CScrollListBox::GetRowColor(int row) const {
    if (row < 0 || row >= GetCount())
        return m_colors.windowText;
    return m_rows[static_cast<std::size_t>(row)].record.color;
}

int CScrollListBox::SetColumnEnabled(int column, int enabled) {
    // A column equal to the stop count is valid: it is the one after the last stop.
    if (column < 0 || column > GetStopCount())
        return -1;
    m_columns[static_cast<std::size_t>(column)].enabled = enabled;
    return enabled;
}

int CScrollListBox::IsColumnEnabled(int column) const {
    if (column < 0 || column > GetStopCount())
        return -1;
    return m_columns[static_cast<std::size_t>(column)].enabled;
}

void CScrollListBox::SetColumnColor(int column, ColorRef color) {
    if (column >= 0 && column <= GetStopCount())
        m_columns[static_cast<std::size_t>(column)].color = color;
}

void CScrollListBox::SetCurSel(int row) {
    m_selection = row >= 0 && row < GetCount() ? row : -1;
}

void CScrollListBox::SetTopIndex(int row) {
    // The inner max keeps the upper bound at 0 for an empty list, where clamp would otherwise get
    // a bound below its lower one.
    m_top = std::clamp(row, 0, std::max(0, GetCount() - 1));
}

CRect CScrollListBox::GetItemRect(int row) const {
    const int height = MeasureItem();
    // With a height of 16 and top index 3, row 5 spans y 32 to 48. The row isn't checked against
    // the count.
    const int top = (row - m_top) * height;
    return CRect{0, top, m_width, top + height};
}

int CScrollListBox::ItemFromPoint(CPoint point) const {
    const int height = MeasureItem();
    // Negative y needs its own test because division truncates towards zero: -5 / 16 is 0 and
    // would hit the top row. The height test prevents a division by zero.
    if (height <= 0 || point.y < 0)
        return -1;
    const int row = m_top + point.y / height;
    return row < GetCount() ? row : -1;
}

int CScrollListBox::ScrollCodeForKey(int key) {
    switch (key) {
        case kKeyPageUp:
            return kPageUp;
        case kKeyPageDown:
            return kPageDown;
        case kKeyEnd:
            return kBottom;
        case kKeyHome:
            return kTop;
        case kKeyDown:
            return kLineDown;
        default:
            // Every key not listed above, the up arrow included, ends here, so keys without a
            // scroll meaning must be filtered out before the call.
            return kLineUp;
    }
}

ColorRef CScrollListBox::GetCellTextColor(const TListRowRecord& row, int column, bool highlighted) const {
    // A disabled list greys every cell, whatever the style, highlight or flags say.
    if (!m_enabled)
        return m_colors.grayText;
    const TColumn& col = m_columns[static_cast<std::size_t>(std::clamp(column, 0, GetStopCount()))];
    ColorRef color = (m_style & kRowColor) ? row.color : col.color;
    if (highlighted && !(m_style & kKeepCellColors)) {
        color = m_colors.highlightText;
        // With kRowColor, a row colour that differs from the column's stays visible in the
        // highlight; only rows with the column's own colour switch to the highlight text colour.
        if ((m_style & kRowColor) && row.color != col.color)
            color = row.color;
    }
    const bool rowEnables = (m_style & kRowEnables) != 0;
    const bool rowEnabled = row.enabled != 0;
    // With kRowEnables either flag is enough; without it both must be set. An enabled row in a
    // disabled column is therefore drawn normally with the bit and grey without it.
    const bool enabled = (rowEnables || rowEnabled) && ((rowEnables && rowEnabled) || col.enabled != 0);
    return enabled ? color : m_colors.grayText;
}

int CScrollListBox::TextWidth(const std::string& text) const {
    if (m_measure)
        return m_measure(text);
    int characters = 0;
    for (std::size_t i = 0; i < text.size(); i += CharacterLength(static_cast<unsigned char>(text[i])))
        ++characters;
    return characters * m_units.AverageWidth();
}

std::string CScrollListBox::FitCellText(CRect cell, const std::string& text) const {
    // The margin is kept free at the right edge, where DrawItem places the strip before the next
    // cell.
    cell.right -= m_leftMargin;
    if (cell.right < cell.left)
        std::swap(cell.left, cell.right);
    if (cell.bottom < cell.top)
        std::swap(cell.top, cell.bottom);
    if (cell.IsEmpty())
        return {};
    const int width = cell.Width();
    if (TextWidth(text) <= width)
        return text;
    std::string prefix;
    std::size_t last = 0;
    for (std::size_t i = 0; i < text.size();) {
        // The length is capped at the bytes left, in case the text ends inside a multi-byte
        // character.
        const std::size_t length = std::min(CharacterLength(static_cast<unsigned char>(text[i])), text.size() - i);
        // Remembers the prefix before this character, so an overflow drops the character whole. At
        // 6 pixels each in a 36 pixel cell, "Clarinet" grows to "Cla..." (36), then "Clar..." (42)
        // is too wide and "Cla..." is returned. If even the first character doesn't fit, the
        // result is the dots alone.
        last = prefix.size();
        prefix.append(text, i, length);
        i += length;
        if (TextWidth(prefix + kEllipsisText) > width)
            return prefix.substr(0, last) + kEllipsisText;
    }
    return prefix + kEllipsisText;
}

TListRowPaint CScrollListBox::DrawItem(int row) const {
    TListRowPaint paint;
    if (row < 0 || row >= GetCount())
        return paint;
    paint.drawn = true;
    const TListRowRecord& record = m_rows[static_cast<std::size_t>(row)].record;
    paint.highlighted = m_enabled && row == m_selection && !(record.enabled == 0 && (m_style & kNoDisabledHighlight));
    paint.background = paint.highlighted ? m_colors.highlight : m_colors.OfIndex(m_backgroundIndex);
    const CRect rowRect = GetItemRect(row);
    const std::string& text = GetText(row);
    // Without tab stops the row is a single cell: its text is neither split nor shortened, and
    // there are no margin strips.
    if (m_stops.empty()) {
        paint.cells.push_back({rowRect, text, GetCellTextColor(record, 0, paint.highlighted)});
        return paint;
    }
    // Split at the tabs into stop count + 1 cells; the last cell keeps any further tabs.
    std::vector<std::string> texts;
    std::size_t start = 0;
    for (int i = 0; i < GetStopCount(); ++i) {
        const std::size_t tab = text.find('\t', start);
        if (tab == std::string::npos) {
            texts.push_back(start <= text.size() ? text.substr(start) : std::string());
            // One past the end marks the text as used up, so the remaining columns become empty.
            // With three stops, "Flute\tFl." gives "Flute", "Fl." and two empty cells.
            start = text.size() + 1;
            continue;
        }
        texts.push_back(text.substr(start, tab - start));
        start = tab + 1;
    }
    texts.push_back(start <= text.size() ? text.substr(start) : std::string());
    for (int column = 0; column <= GetStopCount(); ++column) {
        CRect cell = rowRect;
        // Stops at 60 and 150 in a list 400 wide give cells 0 to 60, 60 to 150 and 150 to 400.
        cell.left = column == 0 ? rowRect.left : m_stops[static_cast<std::size_t>(column - 1)];
        cell.right = column == GetStopCount() ? rowRect.right : m_stops[static_cast<std::size_t>(column)];
        std::string cellText = texts[static_cast<std::size_t>(column)];
        if (m_style & kEllipsis)
            cellText = FitCellText(cell, cellText);
        // The first column starts at 0 and gets no strip. A cell starting at 60 with a margin of 4
        // gets one from 56 to 60.
        if (m_leftMargin > 0 && cell.left > 0)
            paint.marginStrips.push_back(
                CRect{std::max(0, cell.left - m_leftMargin), cell.top, cell.left, cell.bottom});
        paint.cells.push_back({cell, std::move(cellText), GetCellTextColor(record, column, paint.highlighted)});
    }
    return paint;
}

}  // namespace corv
