// The Edit menu's System and Staff submenus and its Default Voices item (Ctrl+U): the structure commands the
// score view answers (CCorvanelle4ViewStructure.cpp).

#include "app/main/ScoreViewCommands.h"

#include "app/ui/CCommandRouter.h"
#include "view/CCorvanelle4View.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include <utility>

namespace corv {

void AddStructureEditItems(CCommandRouter& router, QMenu& edit) {
    QMenu* system = edit.addMenu(QStringLiteral("S&ystem"));
    QMenu* staff = edit.addMenu(QStringLiteral("S&taff"));
    const struct {
        QMenu* menu;
        const char* text;
        int command;
    } items[] = {
        {system, "Insert &Below", CCorvanelle4View::kCmdInsertSystemBelow},
        {system, "Insert &Above", CCorvanelle4View::kCmdInsertSystemAbove},
        {system, "&Remove", CCorvanelle4View::kCmdRemoveSystem},
        {staff, "&Remove", CCorvanelle4View::kCmdRemoveStaff},
        {staff, "Insert &Above", CCorvanelle4View::kCmdInsertStaffAbove},
        {staff, "Insert &Below", CCorvanelle4View::kCmdInsertStaffBelow},
    };
    for (const auto& item : items)
        router.Bind(item.menu->addAction(QString::fromUtf8(item.text)), item.command);
    // The staff items are enabled as the current line allows.
    QObject::connect(staff, &QMenu::aboutToShow, staff, [&router] { router.UpdateActions(); });
    QAction* voices = edit.addAction(QStringLiteral("Default &Voices\tCtrl+U"));
    voices->setShortcut(QKeySequence(QStringLiteral("Ctrl+U")));
    router.Bind(voices, CCorvanelle4View::kCmdDefaultVoices);
}

}  // namespace corv
