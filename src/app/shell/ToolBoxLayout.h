#pragma once
// Where the controls of a tool box go: the row-and-column grid the tool boxes and palette bars are laid out in,
// and the fixed arrangement of the mini console. Pure arithmetic, so the figures can be checked without windows.

#include <vector>

namespace corv {

// One control's size before layout, and whether it is a separator (which takes the box's button size across).
struct TToolBoxItem {
    int width = 0;
    int height = 0;
    bool separator = false;
};

struct TToolBoxPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const TToolBoxPlace&) const = default;
};

struct TToolBoxLayout {
    std::vector<TToolBoxPlace> places;  // one per item, pixels inside the box
    int width = 0;                      // the box: the largest right and bottom edge plus 2
    int height = 0;
};

// The width a separator takes across a row (its height is the button height), and down a column.
constexpr int kSeparatorThickness = 10;

// Row layout: left to right from (2, 2), a new row after every `columns` controls, lowered by the height of the
// control placed last. Column layout (`column` true): one control per row once x reaches the button width.
TToolBoxLayout LayOutToolBox(const std::vector<TToolBoxItem>& items, int buttonWidth, int buttonHeight, int columns,
                             bool column);

// The mini console: its four buttons (widths given) left to right at y = 2, the slider at x = 2 with its
// bottom at y = 42; the console is always 124 x 44.
constexpr int kMiniConsoleWidth = 124;
constexpr int kMiniConsoleHeight = 44;
TToolBoxLayout LayOutMiniConsole(const std::vector<TToolBoxItem>& buttons, const TToolBoxItem& slider);

}  // namespace corv
