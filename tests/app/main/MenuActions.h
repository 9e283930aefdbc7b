#pragma once
// The action of a menu command, looked for through a menu and its submenus as a user would find it, and the
// command chosen through it: tests trigger menu commands through these actions rather than the router, so a
// command missing from the menus fails.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/main/CCorvanelle4App.h"
#include "app/main/CMainFrame.h"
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

// Chooses the item of `command` in the program's menu bar as the user would: the items are brought up to date
// first, and the item must be there and enabled.
inline void ChooseMenuItem(CCorvanelle4App& app, int command) {
    app.Router().UpdateActions();
    QAction* action = MenuAction(app.MainFrame()->menuBar(), command);
    ASSERT_NE(action, nullptr) << command;
    ASSERT_TRUE(action->isEnabled()) << command;
    action->trigger();
}

}  // namespace corv::test
