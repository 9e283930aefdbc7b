/*
 * Runs Qt's colour dialog around one static table of custom colours. DoModal copies the table into
 * Qt's entries, runs the window and copies changes back, then on OK stores the chosen colour and
 * remembers it. The static methods work on the same table, and Choose wraps a whole run for a
 * caller that has just one colour to change.
 */
#include "app/ui/CCVColorDlg.h"

namespace corv {
namespace {

CCustomColours& SharedTable() {
    static CCustomColours table;
    return table;
}

// Qt keeps its own 16 custom colours for all its colour dialogs; an empty entry shows as white there.
void CopyTableToQt() {
    const auto& table = SharedTable().Colours();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const QColor shown = table[i] == CCustomColours::kEmpty ? QColor(Qt::white) : ColourFromColourRef(table[i]);
        QColorDialog::setCustomColor(static_cast<int>(i), shown);
    }
}

// Custom colours the user defined inside the dialog go back into the table; a white Qt entry where the table
// was empty stays empty.
void CopyTableFromQt() {
    CCustomColours& table = SharedTable();
    for (int i = 0; i < static_cast<int>(table.Colours().size()); ++i) {
        const std::uint32_t entry = table.Colours()[static_cast<std::size_t>(i)];
        const std::uint32_t shown = ColourRefFromColour(QColorDialog::customColor(i));
        // Without the exception for white, opening the dialog once would turn the empty entries
        // into defined white ones.
        if (entry != shown && !(entry == CCustomColours::kEmpty && shown == 0xFFFFFF))
            table.Define(i, shown);
    }
}

}  // namespace

// Red sits in the lowest byte: 0x00FF8000 gives red 0, green 0x80, blue 0xFF. The top byte is
// ignored.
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
    // Done before the result is looked at, as custom colours defined before a Cancel are kept too,
    // and before RememberCustomColour, whose change to the table would otherwise be overwritten
    // from Qt's older entries.
    CopyTableFromQt();
    if (!accepted)
        return 2;
    m_colour = ColourRefFromColour(m_window.selectedColor());
    RememberCustomColour(m_colour);
    return 1;
}

void CCVColorDlg::RememberCustomColour(std::uint32_t colour) {
    SharedTable().Remember(colour);
}

const CCustomColours& CCVColorDlg::CustomColours() {
    return SharedTable();
}

void CCVColorDlg::ResetCustomColours() {
    SharedTable() = CCustomColours();
}

bool CCVColorDlg::Choose(std::uint32_t& colour, QWidget* parent) {
    CCVColorDlg dialog(colour, 0, parent);
    if (dialog.DoModal() != 1)
        return false;
    colour = dialog.GetColor();
    return true;
}

}  // namespace corv
