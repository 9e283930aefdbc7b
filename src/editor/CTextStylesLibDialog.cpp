// The library dialog's logic. A library style is matched to its row by name, as the rows show names only; the
// walk over the library stops at a style whose row is missing.

#include "editor/CTextStylesLibDialog.h"

#include "doctables/CETextStyleMgr.h"

#include <algorithm>
#include <cctype>
#include <cstddef>

namespace corv {
namespace {

char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) { return Lower(a) == Lower(b); });
}

}  // namespace

void CTextStylesLibDialog::OnInitDialog() {
    m_chosen.clear();
    m_removed.clear();
    FillRows();
}

void CTextStylesLibDialog::FillRows() {
    m_rows.clear();
    for (const tagETextStyle& style : m_library.Styles())
        m_rows.push_back(style.GetName());
    m_selected.assign(m_rows.size(), false);
}

bool CTextStylesLibDialog::IsSelected(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < m_selected.size() && m_selected[static_cast<std::size_t>(row)];
}

void CTextStylesLibDialog::SetSelected(int row, bool selected) {
    if (row >= 0 && static_cast<std::size_t>(row) < m_selected.size())
        m_selected[static_cast<std::size_t>(row)] = selected;
}

int CTextStylesLibDialog::FindRow(const std::string& name) const {
    // An equal name first: by prefix alone, "Big" would find the row of a "Bigger" listed before it.
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        if (m_rows[row].size() == name.size() && StartsWithIgnoringCase(m_rows[row], name))
            return static_cast<int>(row);
    for (std::size_t row = 0; row < m_rows.size(); ++row)
        if (StartsWithIgnoringCase(m_rows[row], name))
            return static_cast<int>(row);
    return -1;
}

void CTextStylesLibDialog::OnRemove() {
    int index = 0;
    while (index < m_library.GetSize()) {
        const int row = FindRow(m_library.GetAt(index).GetName());
        if (row < 0)
            break;
        if (IsSelected(row)) {
            m_removed.push_back(m_library.GetAt(index));
            m_library.RemoveAt(index);
        } else {
            ++index;
        }
    }
    FillRows();
}

void CTextStylesLibDialog::OnOK() {
    for (const tagETextStyle& style : m_library.Styles()) {
        const int row = FindRow(style.GetName());
        if (row < 0)
            break;
        if (IsSelected(row))
            m_chosen.push_back(style);
    }
}

void CTextStylesLibDialog::OnCancel() {
    for (const tagETextStyle& style : m_removed)
        m_library.Add(style);
}

}  // namespace corv
