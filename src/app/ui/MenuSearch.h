#pragma once
// Finding menus and the desktop's free area: the small look-ups the status bar's pop-ups, the palettes and the
// tool windows share.

#include "app/helpers/ProfileValues.h"

class QWidget;
class QMenu;

namespace corv {

// The menu or sub-menu of `menu` (a menu bar or a menu) holding an item that sends `command`, searched depth
// first in item order; null when none does. An id of 0 never matches.
QMenu* FindMenuWithCommand(QWidget* menu, int command);

// The desktop area not covered by panels, screen pixels.
TScreenRect GetWorkArea();

}  // namespace corv
