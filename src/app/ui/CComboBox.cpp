/*
 * Keeps each item's value in the combo box's user-role data, checks indexes before using them, and
 * passes user picks first to the virtual hook and then to the host's handler.
 */
#include "app/ui/CComboBox.h"

namespace corv {

CComboBox::CComboBox(QWidget* parent) : QComboBox(parent) {
    // `activated` comes from the user only; `currentIndexChanged` would also report SetCurSel.
    connect(this, &QComboBox::activated, this, [this](int index) {
        OnSelChange(index);
        if (m_selChange)
            m_selChange(index);
    });
}

int CComboBox::AddString(const std::string& text, std::uint32_t value) {
    // The cast to unsigned matches the toUInt in GetItemData, so all 32 bits come back unchanged.
    addItem(QString::fromStdString(text), QVariant::fromValue(static_cast<unsigned>(value)));
    return count() - 1;
}

std::string CComboBox::GetLBText(int index) const {
    return index >= 0 && index < count() ? itemText(index).toStdString() : std::string();
}

std::uint32_t CComboBox::GetItemData(int index) const {
    return index >= 0 && index < count() ? itemData(index, Qt::UserRole).toUInt() : 0;
}

void CComboBox::SetItemData(int index, std::uint32_t value) {
    if (index >= 0 && index < count())
        setItemData(index, QVariant::fromValue(static_cast<unsigned>(value)), Qt::UserRole);
}

// Items added without a value hold 0, so a search for 0 finds the first of those too.
int CComboBox::FindItemData(std::uint32_t value) const {
    for (int i = 0; i < count(); ++i)
        if (GetItemData(i) == value)
            return i;
    return kNone;
}

void CComboBox::SetCurSel(int index) {
    setCurrentIndex(index >= 0 && index < count() ? index : kNone);
}

void CComboBox::OnSelChange(int) {}

}  // namespace corv
