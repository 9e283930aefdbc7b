/*
 * Answers the primary screen's free area, or 1024 by 768 without a screen.
 */
#include "app/ui/WorkArea.h"

#include <QGuiApplication>
#include <QScreen>

namespace corv {

TScreenRect GetWorkArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return {0, 0, 1024, 768};
    const QRect area = screen->availableGeometry();
    // QRect's right is left + width - 1; adding 1 makes the edges exclusive.
    return {area.left(), area.top(), area.right() + 1, area.bottom() + 1};
}

}  // namespace corv
