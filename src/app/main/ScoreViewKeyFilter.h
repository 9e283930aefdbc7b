#pragma once
// The letter and digit keys of a score pane: a key with a command in the score view's key table (digits the note
// values, letters the edit commands, Ctrl+1..3 the accidentals, Shift+1..6 the rests) runs that command through
// the program's router; so do the Edit menu's accelerators (Ctrl+Z, Ctrl+Y, Del, Ctrl+C and the others); other keys
// go on to the pane.

#include <QObject>

#include <functional>
#include <utility>

namespace corv {

class CPaletteManager;

class CScoreViewKeyFilter : public QObject {
public:
    // `route` runs a key's command; while `stepAside` answers true (a text is being typed in place) every key
    // goes on to the pane.
    CScoreViewKeyFilter(std::function<bool(int)> route, std::function<bool()> stepAside, QObject* parent = nullptr);
    // With the palette manager, a Shift+digit rest chosen while Shift holds the temporary Nudge keeps it: the
    // tools come back, the rest is chosen, and the temporary Nudge starts again with the rest put aside.
    void SetPaletteManager(CPaletteManager* palettes) { m_palettes = palettes; }
    // While `typing` answers true (a tablature note waits for its fret), the digits and the keys that edit or end
    // the fret (Backspace, Delete, Enter, Escape, Space) go on to the pane.
    void SetFretEntry(std::function<bool()> typing) { m_fretEntry = std::move(typing); }
    static bool IsFretEntryKey(int qtKey, Qt::KeyboardModifiers modifiers);
    // The digit of a key pressed with Shift: Qt gives the shifted character of the layout ('#' for Shift+3 on
    // many), so the key's position is read from its scan code (X11 and Wayland number the top row's 1..9 as
    // 10..18); 0 when it is no digit key.
    static char ShiftedDigit(int qtKey, unsigned scanCode);
    // The command of an accelerator of the score pane (Undo, Redo, Delete, Cut, Copy, Paste, Paste Replace, Select
    // All, Zoom mode, Save, Print), 0 for other keys.
    static int AcceleratorCommand(int qtKey, Qt::KeyboardModifiers modifiers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<bool(int)> m_route;
    std::function<bool()> m_stepAside;
    CPaletteManager* m_palettes = nullptr;
    std::function<bool()> m_fretEntry;
};

}  // namespace corv
