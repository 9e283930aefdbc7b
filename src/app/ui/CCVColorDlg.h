#pragma once
// The program's colour dialog: Qt's colour dialog opened on a colour, with one program-wide table of 16 custom
// colours that every colour dialog shares, so a colour chosen or defined in one dialog is offered by the next
// during a run. Colours are kept as the files keep them, 0x00BBGGRR.

#include <cstdint>

#include <QColor>
#include <QColorDialog>

#include "app/shell/SmallWindowLogic.h"

class QWidget;

namespace corv {

QColor ColourFromColourRef(std::uint32_t colour);
std::uint32_t ColourRefFromColour(const QColor& colour);

class CCVColorDlg {
public:
    // Opens on the low 24 bits of `initial`. `flags` are the caller's dialog options; Qt's dialog always shows
    // its full colour chooser, so they are kept only for the caller.
    explicit CCVColorDlg(std::uint32_t initial, std::uint32_t flags = 0, QWidget* parent = nullptr);

    // Runs the dialog: 1 for OK (the chosen colour is then remembered in the shared table), 2 for Cancel.
    int DoModal();
    std::uint32_t GetColor() const { return m_colour; }
    std::uint32_t GetFlags() const { return m_flags; }
    // The Qt dialog, for a test to drive while it runs.
    QColorDialog& Window() { return m_window; }

    // Puts a colour into the shared table (CCustomColours::Remember).
    static void RememberCustomColour(std::uint32_t colour);
    static const CCustomColours& CustomColours();
    // The table as a run starts: seven pale colours, then empty entries.
    static void ResetCustomColours();

    // Runs a dialog on `colour` and, on OK, replaces it with the chosen one.
    static bool Choose(std::uint32_t& colour, QWidget* parent);

private:
    QColorDialog m_window;
    std::uint32_t m_colour;
    std::uint32_t m_flags;
};

}  // namespace corv
