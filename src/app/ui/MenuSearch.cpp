/*
 * Walks a menu tree by recursion and returns the menu whose own item sends the wanted command.
 */
#include "app/ui/MenuSearch.h"

#include "app/ui/CCommandRouter.h"

#include <QAction>
#include <QMenu>

namespace corv {

namespace {

QMenu* Search(QWidget* menu, int command, QMenu* self) {
    for (QAction* action : menu->actions()) {
        if (CCommandRouter::CommandOf(action) == command)
            return self;
        if (QMenu* sub = action->menu())
            if (QMenu* found = Search(sub, command, sub))
                return found;
    }
    return nullptr;
}

}  // namespace

QMenu* FindMenuWithCommand(QWidget* menu, int command) {
    if (menu == nullptr || command == 0)
        return nullptr;
    // For a menu bar the cast gives null, so an item directly on the bar yields null.
    return Search(menu, command, qobject_cast<QMenu*>(menu));
}

}  // namespace corv
