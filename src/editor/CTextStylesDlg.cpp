// The text styles dialog's logic. The list is sorted by name ignoring case; each row keeps the working index of
// its style, so that rows follow their styles when a removal closes the gap in the working array.

#include "editor/CTextStylesDlg.h"

#include "base/StringTable.h"
#include "doctables/CETextStyleLib.h"
#include "editor/CTextStylesLibDialog.h"
#include "editor/ITextStylesWindows.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace corv {
namespace {

std::string Lowered(std::string text) {
    // std::tolower is undefined for negative values other than EOF, so where char is signed a byte
    // above 127 must pass through unsigned char first.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The string-table text with its "%s" replaced by `value`.
std::string WithName(int id, const std::string& value) {
    // Only the first "%s" is replaced, so a value that itself contains "%s" is inserted as it
    // stands.
    std::string text(GetString(id));
    if (const std::size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

}  // namespace

// The inner max keeps the upper bound at 0 when there are no styles, so the clamp's bounds stay in
// order.
CTextStylesDlg::CTextStylesDlg(CETextStyleMgr& styles, std::string sample, int current, bool locked,
                               ITextStylesWindows& windows)
    : m_styles(styles),
      m_working(styles),
      m_current(std::clamp(current, 0, std::max(styles.GetSize() - 1, 0))),
      m_locked(locked),
      m_sample(std::move(sample)),
      m_windows(windows) {
    // m_fromCaller runs parallel to m_working: each entry is the caller's index of that working
    // style, or -1 for one added in the dialog. Each addition or removal must change both
    // together.
    for (int i = 0; i < m_working.GetSize(); ++i)
        m_fromCaller.push_back(i);
}

void CTextStylesDlg::OnInitDialog() {
    m_rows.clear();
    for (int item = 0; item < m_working.GetSize(); ++item)
        InsertRow(item);
    SelectItem(m_current);
}

int CTextStylesDlg::InsertRow(int item) {
    TRow row{m_working.GetAt(item).GetName(), item};
    const std::string key = Lowered(row.name);
    // After the rows of equal names, as a sorted list box adds them.
    const auto at =
        std::find_if(m_rows.begin(), m_rows.end(), [&](const TRow& other) { return Lowered(other.name) > key; });
    const auto index = static_cast<int>(at - m_rows.begin());
    m_rows.insert(at, std::move(row));
    // A row inserted at or above the selected one pushes it down: with row 2 selected, an
    // insertion at 1 makes it 3. With no selection the value is -1 and stays so.
    if (m_selectedRow >= index)
        ++m_selectedRow;
    return index;
}

int CTextStylesDlg::RowOfItem(int item) const {
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].item == item)
            return static_cast<int>(row);
    return -1;
}

int CTextStylesDlg::GetSelectedRow() const {
    return m_selectedRow;
}

void CTextStylesDlg::SelectItem(int item) {
    m_selectedRow = RowOfItem(item);
}

void CTextStylesDlg::SelectRow(int row) {
    if (m_locked || row < 0 || static_cast<std::size_t>(row) >= m_rows.size())
        return;
    // The row is a position in the sorted list and m_current an index into the working array, so
    // the two must change together.
    m_selectedRow = row;
    m_current = m_rows[static_cast<std::size_t>(row)].item;
}

void CTextStylesDlg::OnFont() {
    // The font window works on a copy, so cancelling leaves the working style as it was.
    tagETextStyle style = GetCurrentStyle();
    if (!m_windows.ChooseFont(style))
        return;
    m_working.SetAt(m_current, style);
    m_changed = true;
}

bool CTextStylesDlg::NameIsTaken(const std::string& name) const {
    // Both sides are lowered, so "Title" and "TITLE" count as the same name.
    const std::string key = Lowered(name);
    return std::any_of(m_working.Styles().begin(), m_working.Styles().end(),
                       [&](const tagETextStyle& style) { return Lowered(style.GetName()) == key; });
}

void CTextStylesDlg::OnNew() {
    if (!IsNewEnabled())
        return;
    tagETextStyle style = GetCurrentStyle();
    if (!m_windows.ChooseFont(style))
        return;
    // Asks until the name is usable or the user cancels. Nothing has been added by then, so
    // cancelling changes nothing.
    for (;;) {
        std::string name;
        if (!m_windows.AskStyleName(name))
            return;
        // The name as the record keeps it (63 characters at most) is what must be new.
        tagETextStyle named = style;
        named.SetName(name);
        if (!named.GetName().empty() && !NameIsTaken(named.GetName())) {
            style = named;
            break;
        }
    }
    const int item = m_working.Add(style);
    m_fromCaller.push_back(-1);
    const int row = InsertRow(item);
    // In a locked dialog the new style joins the list, but the chosen style stays the same.
    if (!m_locked) {
        m_selectedRow = row;
        m_current = item;
    }
}

void CTextStylesDlg::OnRemove() {
    if (m_locked)
        return;
    const int item = m_current;
    const int row = RowOfItem(item);
    if (row < 0)
        return;
    const std::string name = m_working.GetAt(item).GetName();
    // The fixed styles hold the lowest indices. Since none of them can be removed, and a removal
    // shifts only the styles after it, their indices never change here.
    if (item < CETextStyleMgr::kFixedStyleCount) {
        m_windows.ShowMessage(WithName(kStrCannotDeleteStandard, name), EMessageIcon::Stop);
        return;
    }
    m_changed = true;
    m_windows.ShowMessage(WithName(kStrTextsGoToDefault, name), EMessageIcon::Exclamation);
    // Only a style the caller already has is recorded, under the caller's index; one added in this
    // dialog simply disappears.
    if (const int index = m_fromCaller[static_cast<std::size_t>(item)]; index >= 0)
        m_removed.push_back(index);
    m_working.RemoveAt(item);
    m_fromCaller.erase(m_fromCaller.begin() + item);
    m_rows.erase(m_rows.begin() + row);
    // Every style after the removed one moved up by one in the working array, wherever its row is.
    for (TRow& each : m_rows)
        if (each.item > item)
            --each.item;
    // Selects the row that moved into the gap, or the new last row: removing row 7 of 8 gives
    // min(7, 6) = 6. An empty list gives -1, and m_current then falls back to 0.
    m_selectedRow = std::min(row, static_cast<int>(m_rows.size()) - 1);
    m_current = m_selectedRow >= 0 ? m_rows[static_cast<std::size_t>(m_selectedRow)].item : 0;
}

void CTextStylesDlg::OnSaveToLibrary() {
    const tagETextStyle& style = GetCurrentStyle();
    const std::string name = style.GetName();
    CETextStyleLib library(m_windows.LibraryFolders());
    if (const int found = library.FindByName(name); found < 0) {
        library.Add(style);
    } else {
        // A style of the same name is replaced only after a yes; a no returns before Save is
        // reached.
        if (!m_windows.AskYesNo(WithName(kStrStyleExistsQuestion, name),
                                std::string(GetString(kStrStyleExistsCaption))))
            return;
        library.SetAt(found, style);
    }
    // Success is told only once the file is written.
    std::string error;
    if (library.Save(&error))
        m_windows.ShowMessage(WithName(kStrStyleAddedToLibrary, name), EMessageIcon::Information);
    else
        m_windows.ShowMessage(WithName(kStrLibraryNotWritten, error), EMessageIcon::Stop);
}

void CTextStylesDlg::OnLoadFromLibrary() {
    CETextStyleLib library(m_windows.LibraryFolders());
    CTextStylesLibDialog dialog(library);
    dialog.OnInitDialog();
    if (!m_windows.RunLibraryDialog(dialog)) {
        dialog.OnCancel();
        return;
    }
    dialog.OnOK();
    for (const tagETextStyle& style : dialog.GetChosen()) {
        // A style equal to one already in the working array, including one added earlier in this
        // loop, is passed over.
        if (m_working.FindEqual(style) >= 0)
            continue;
        const int item = m_working.Add(style);
        m_fromCaller.push_back(-1);
        InsertRow(item);
    }
    SelectItem(m_current);
}

// Writes the working styles back and translates the chosen index. If the caller's style 10 of 12
// was removed and one added, m_fromCaller ends in 11, -1: working item 10 goes back to index 11,
// and item 11 takes the index Add returns. Removed styles are not taken out of m_styles here, so
// the caller's indices still fit.
void CTextStylesDlg::OnOK() {
    std::vector<int> finalIndex(static_cast<std::size_t>(m_working.GetSize()), -1);
    for (const TRow& row : m_rows) {
        const int index = m_fromCaller[static_cast<std::size_t>(row.item)];
        if (index >= 0) {
            m_styles.SetAt(index, m_working.GetAt(row.item));
            finalIndex[static_cast<std::size_t>(row.item)] = index;
        }
    }
    for (int item = 0; item < m_working.GetSize(); ++item)
        if (m_fromCaller[static_cast<std::size_t>(item)] < 0)
            finalIndex[static_cast<std::size_t>(item)] = m_styles.Add(m_working.GetAt(item));
    // m_current is 0 when the list is empty, and the size check then keeps it from reading past
    // the end of finalIndex.
    m_chosen = m_current < static_cast<int>(finalIndex.size()) ? finalIndex[static_cast<std::size_t>(m_current)] : 0;
}

}  // namespace corv
