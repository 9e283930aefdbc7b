#pragma once
// Finding the menu that holds a command: the status bar's pop-ups and the palettes look their menus up this way.

class QWidget;
class QMenu;

namespace corv {

// The menu or sub-menu of `menu` (a menu bar or a menu) holding an item that sends `command`, searched depth
// first in item order; null when none does. An id of 0 never matches.
QMenu* FindMenuWithCommand(QWidget* menu, int command);

}  // namespace corv
