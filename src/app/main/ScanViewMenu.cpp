// The View menu's "Scan View window" submenu: the window's three zoom steps and Show. The score view answers
// them (CCorvanelle4ViewScanView.cpp).

#include "app/main/ScoreViewCommands.h"

#include "app/ui/CCommandRouter.h"
#include "view/CCorvanelle4View.h"

#include <QMenu>

#include <utility>

namespace corv {

void AddScanViewItems(CCommandRouter& router, QMenu& view) {
    QMenu* scanView = view.addMenu(QStringLiteral("Scan View window"));
    const std::pair<const char*, int> items[] = {
        {"Zoom &Normal", CCorvanelle4View::kCmdScanViewZoomNormal},
        {"Zoom &50%", CCorvanelle4View::kCmdScanViewZoom50},
        {"Zoom &25%", CCorvanelle4View::kCmdScanViewZoom25},
        {"&Show", CCorvanelle4View::kCmdScanViewShow},
    };
    for (const auto& [text, id] : items)
        router.Bind(scanView->addAction(QString::fromUtf8(text)), id);
    QObject::connect(scanView, &QMenu::aboutToShow, scanView, [&router] { router.UpdateActions(); });
}

}  // namespace corv
