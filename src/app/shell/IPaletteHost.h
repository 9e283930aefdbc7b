#pragma once
// What the palette manager asks of the windows that show it: the seven palette bars and their sub-palettes, the
// keyboard, the cursor, the custom tool dialogs and the main window. The Qt palette windows implement it; tests
// use a recording fake. Bars are 0..6 and sub-palettes 0..17 (ids 16366..16383); positions are screen pixels of
// the top-left corner of a bar's floating frame.

#include <array>
#include <cstdint>

#include "settings/ProfileValues.h"

namespace corv {

struct TPalettePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(const TPalettePoint&) const = default;
};

// A cursor: the system arrow, one of the program's own cursors, or a tool cursor of the cursor library.
struct TToolCursor {
    enum class Source { Arrow, Program, Library };
    Source source = Source::Arrow;
    int id = 0;
    bool operator==(const TToolCursor&) const = default;
};

// The five custom tool values: multiple-measure rest count, custom time numerator and denominator, rhythmic
// group divisions and value.
using TCustomToolValues = std::array<std::uint16_t, 5>;

class IPaletteHost {
public:
    virtual ~IPaletteHost() = default;

    // Builds the bars and their sub-palettes; false when a bar cannot be made.
    virtual bool CreateBars() = 0;
    virtual bool IsBarVisible(int bar) const = 0;
    // Floats the bar with its frame's corner at `corner`; the bar keeps its visibility.
    virtual void MoveBar(int bar, TPalettePoint corner) = 0;
    virtual void ShowBar(int bar, bool show) = 0;
    virtual TPalettePoint BarCorner(int bar) const = 0;
    // The bar's frame size, pixels (x width, y height).
    virtual TPalettePoint BarSize(int bar) const = 0;
    // Tells the bar's buttons that `command` was chosen (a sub-palette's parent button takes its look).
    virtual void NotifyToolChanged(int bar, int command) = 0;
    virtual void CloseSubPalettes(int bar) = 0;
    virtual bool IsSubPaletteVisible(int index) const = 0;
    virtual TPalettePoint SubPaletteCorner(int index) const = 0;
    // Floats and shows a sub-palette at a corner, or closes it.
    virtual void FloatSubPalette(int index, TPalettePoint corner) = 0;
    virtual void CloseSubPalette(int index) = 0;
    // The look of a tool's buttons (every button that sends `command`).
    virtual void SetToolButtonState(int command, bool checked, bool enabled) = 0;
    // The rehearsal buttons' bitmap set: base + 0..3 for the four states.
    virtual void SetToolBitmapSet(int command, int base) = 0;

    // Runs the custom tool dialog of `command` over the values; true for OK (the values then hold the result).
    virtual bool RunCustomToolDialog(int command, TCustomToolValues& values) = 0;

    virtual bool IsShiftHeld() const = 0;
    virtual bool IsControlHeld() const = 0;
    virtual bool IsCapsLockOn() const = 0;
    virtual void Beep() = 0;
    virtual bool IsMainWindowMinimised() const = 0;
    virtual TScreenRect WorkArea() const = 0;
    // Whether the cursor library holds a cursor of this id.
    virtual bool HasLibraryCursor(int id) const = 0;
    // Makes `cursor` the tool cursor and lets the window under the mouse take it.
    virtual void ApplyCursor(const TToolCursor& cursor) = 0;
};

}  // namespace corv
