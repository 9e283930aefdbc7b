#include "app/ui/MenuSearch.h"

#include "app/ui/CCommandRouter.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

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
    return Search(menu, command, qobject_cast<QMenu*>(menu));
}

TScreenRect GetWorkArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return {0, 0, 1024, 768};
    const QRect area = screen->availableGeometry();
    return {area.left(), area.top(), area.right() + 1, area.bottom() + 1};
}

}  // namespace corv
