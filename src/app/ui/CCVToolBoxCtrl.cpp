/*
 * Gives controls their stored size and sends right clicks to the box in the box's own coordinates,
 * while other mouse events take Qt's default path.
 */
#include "app/ui/CCVToolBoxCtrl.h"

#include "app/ui/CCVToolBox.h"

#include <QMouseEvent>
#include <QPainter>

namespace corv {

CCVToolBoxCtrl::CCVToolBoxCtrl(CCVToolBox& box, int width, int height)
    : QWidget(&box), m_box(box), m_width(width), m_height(height) {
    resize(width, height);
}

void CCVToolBoxCtrl::SetSize(int width, int height) {
    m_width = width;
    m_height = height;
    resize(width, height);
}

void CCVToolBoxCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        m_box.RightClicked(mapTo(&m_box, event->position().toPoint()));
        // Returning keeps the event accepted. The QWidget handler would ignore it, and Qt would
        // then offer the same press to the box, which would report the right click twice.
        return;
    }
    QWidget::mousePressEvent(event);
}

void CCVToolBoxCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::RightButton)
        QWidget::mouseReleaseEvent(event);
}

void CCVToolBoxSeparator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
}

}  // namespace corv
