#pragma once
// The action of a menu command, looked for through a menu and its submenus as a user would find it: tests
// trigger menu commands through these actions rather than the router, so a command missing from the menus fails.

#include <QAction>
#include <QMenu>
#include <QWidget>

#include "app/ui/CCommandRouter.h"

namespace corv::test {

// Null when no item of the menu (or of a submenu below it) carries the command.
inline QAction* MenuAction(QWidget* menu, int command) {
    for (QAction* action : menu->actions()) {
        if (CCommandRouter::CommandOf(action) == command)
            return action;
        if (action->menu() != nullptr)
            if (QAction* inner = MenuAction(action->menu(), command))
                return inner;
    }
    return nullptr;
}

}  // namespace corv::test
