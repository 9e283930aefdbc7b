/*
 * Maps the list box calls onto QListWidget, keeping each item's value under Qt::UserRole and
 * treating an index without an item as harmless.
 */
#include "app/ui/CListBox.h"

namespace corv {

void CListBox::SetMultipleSelection(bool multiple) {
    setSelectionMode(multiple ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
}

int CListBox::AddString(const std::string& text, std::uint32_t value) {
    // Giving the list as parent already appends the item, so its index is the new count less one.
    auto* entry = new QListWidgetItem(QString::fromStdString(text), this);
    entry->setData(Qt::UserRole, QVariant::fromValue(static_cast<unsigned>(value)));
    return count() - 1;
}

std::string CListBox::GetText(int index) const {
    const QListWidgetItem* entry = item(index);
    return entry ? entry->text().toStdString() : std::string();
}

std::uint32_t CListBox::GetItemData(int index) const {
    const QListWidgetItem* entry = item(index);
    return entry ? entry->data(Qt::UserRole).toUInt() : 0;
}

void CListBox::SetCurSel(int index) {
    // With three items, index 3 becomes kNone and clears the current item.
    setCurrentRow(index >= 0 && index < count() ? index : kNone);
}

bool CListBox::GetSel(int index) const {
    const QListWidgetItem* entry = item(index);
    return entry && entry->isSelected();
}

void CListBox::SetSel(int index, bool selected) {
    if (QListWidgetItem* entry = item(index))
        entry->setSelected(selected);
}

}  // namespace corv
