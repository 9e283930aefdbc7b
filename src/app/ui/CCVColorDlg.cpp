#include "app/ui/CCVColorDlg.h"

#include <algorithm>

namespace corv {
namespace {

constexpr CCVColorDlg::TCustomColours kFirstCustomColours = {0xF0FFFF,
                                                             0xFFF0F0,
                                                             0xFFF0FF,
                                                             0xF0FFF0,
                                                             0xFFFFF0,
                                                             0xF0F0FF,
                                                             0xF0F0F0,
                                                             CCVColorDlg::kEmptyEntry,
                                                             CCVColorDlg::kEmptyEntry,
                                                             CCVColorDlg::kEmptyEntry,
                                                             CCVColorDlg::kEmptyEntry,
                                                             CCVColorDlg::kEmptyEntry,
                                                             CCVColorDlg::kEmptyEntry,
                                                             CCVColorDlg::kEmptyEntry,
                                                             CCVColorDlg::kEmptyEntry,
                                                             CCVColorDlg::kEmptyEntry};

CCVColorDlg::TCustomColours& SharedTable() {
    static CCVColorDlg::TCustomColours table = kFirstCustomColours;
    return table;
}

// Qt keeps its own 16 custom colours for all its colour dialogs; an empty entry shows as white there.
void CopyTableToQt() {
    const CCVColorDlg::TCustomColours& table = SharedTable();
    for (int i = 0; i < CCVColorDlg::kCustomCount; ++i) {
        const std::uint32_t entry = table[static_cast<std::size_t>(i)];
        QColorDialog::setCustomColor(
            i, entry == CCVColorDlg::kEmptyEntry ? QColor(Qt::white) : ColourFromColourRef(entry));
    }
}

// Custom colours the user defined inside the dialog go back into the table; a white Qt entry where the table
// was empty stays empty.
void CopyTableFromQt() {
    CCVColorDlg::TCustomColours& table = SharedTable();
    for (int i = 0; i < CCVColorDlg::kCustomCount; ++i) {
        std::uint32_t& entry = table[static_cast<std::size_t>(i)];
        const std::uint32_t shown = ColourRefFromColour(QColorDialog::customColor(i));
        if (entry == CCVColorDlg::kEmptyEntry && shown == 0xFFFFFF)
            continue;
        entry = shown;
    }
}

}  // namespace

QColor ColourFromColourRef(std::uint32_t colour) {
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
                  static_cast<int>(colour >> 16 & 0xFF));
}

std::uint32_t ColourRefFromColour(const QColor& colour) {
    return static_cast<std::uint32_t>(colour.red()) | static_cast<std::uint32_t>(colour.green()) << 8 |
           static_cast<std::uint32_t>(colour.blue()) << 16;
}

CCVColorDlg::CCVColorDlg(std::uint32_t initial, std::uint32_t flags, QWidget* parent)
    : m_window(parent), m_colour(initial & 0xFFFFFF), m_flags(flags) {
    m_window.setOption(QColorDialog::DontUseNativeDialog);
    m_window.setCurrentColor(ColourFromColourRef(m_colour));
}

int CCVColorDlg::DoModal() {
    CopyTableToQt();
    const bool accepted = m_window.exec() == QDialog::Accepted;
    CopyTableFromQt();
    if (!accepted)
        return 2;
    m_colour = ColourRefFromColour(m_window.selectedColor());
    RememberCustomColour(m_colour);
    return 1;
}

void CCVColorDlg::RememberCustomColour(std::uint32_t colour) {
    TCustomColours& table = SharedTable();
    if (std::find(table.begin(), table.end(), colour) != table.end())
        return;
    const auto empty = std::find(table.begin(), table.end(), kEmptyEntry);
    *(empty != table.end() ? empty : table.begin()) = colour;
}

const CCVColorDlg::TCustomColours& CCVColorDlg::CustomColours() {
    return SharedTable();
}

void CCVColorDlg::ResetCustomColours() {
    SharedTable() = kFirstCustomColours;
}

bool CCVColorDlg::Choose(std::uint32_t& colour, QWidget* parent) {
    CCVColorDlg dialog(colour, 0, parent);
    if (dialog.DoModal() != 1)
        return false;
    colour = dialog.GetColor();
    return true;
}

}  // namespace corv
