/*
 * Turns control sizes into pixel places and the size of the box. The grid moves a cursor through
 * the items and grows the box with each one placed, while the mini console sets one row of buttons
 * and a slider inside a fixed size. Places come back in the order of the items, so a caller can
 * match them by index.
 */
#include "app/shell/ToolBoxLayout.h"

#include <algorithm>

namespace corv {

namespace {

void Grow(TToolBoxLayout& layout, const TToolBoxPlace& place) {
    layout.places.push_back(place);
    layout.width = std::max(layout.width, place.x + place.width + 2);
    layout.height = std::max(layout.height, place.y + place.height + 2);
}

}  // namespace

TToolBoxLayout LayOutToolBox(const std::vector<TToolBoxItem>& items, int buttonWidth, int buttonHeight, int columns,
                             bool column) {
    TToolBoxLayout layout;
    int x = 2;
    int y = 2;
    int inRow = 0;
    for (const TToolBoxItem& item : items) {
        TToolBoxPlace place{x, y, item.width, item.height};
        if (item.separator) {
            place.width = column ? buttonWidth : kSeparatorThickness;
            place.height = column ? kSeparatorThickness : buttonHeight;
        }
        Grow(layout, place);
        x += place.width;
        if (column) {
            // With a button width of 24, a 24 wide button takes x from 2 to 26 and ends the row,
            // while a 10 wide control takes it to 12 and the next one joins it.
            if (x >= buttonWidth) {
                x = 2;
                y += place.height;
            }
        } else if (++inRow >= columns) {
            inRow = 0;
            x = 2;
            y += place.height;
        }
    }
    return layout;
}

TToolBoxLayout LayOutMiniConsole(const std::vector<TToolBoxItem>& buttons, const TToolBoxItem& slider) {
    TToolBoxLayout layout;
    int x = 2;
    for (const TToolBoxItem& button : buttons) {
        layout.places.push_back({x, 2, button.width, button.height});
        x += button.width;
    }
    layout.places.push_back({2, 42 - slider.height, slider.width, slider.height});
    layout.width = kMiniConsoleWidth;
    layout.height = kMiniConsoleHeight;
    return layout;
}

}  // namespace corv
