/*
 * Forwards paint and mouse events to a ruler held by reference, so that ruler must exist whenever
 * an event arrives; a drag step or a release repaints, a press does not.
 */
#include "app/ui/CRulerStrip.h"

#include "app/shell/CViewRuler.h"
#include "platform/gdi/qt/CQtDeviceContext.h"

#include <QMouseEvent>
#include <QPainter>

namespace corv {

CRulerStrip::CRulerStrip(CViewRuler& ruler, QWidget* parent) : QWidget(parent), m_ruler(ruler) {}

void CRulerStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CQtDeviceContext dc(&painter);
    m_ruler.Draw(dc);
}

void CRulerStrip::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    m_ruler.HitMarker(at.x(), at.y());
}

void CRulerStrip::mouseMoveEvent(QMouseEvent* event) {
    // With no marker picked, plain hovering costs no repaint.
    if (m_ruler.DraggedMarker() == 0)
        return;
    const QPoint at = event->position().toPoint();
    m_ruler.DragMarker(m_ruler.IsVertical() ? at.y() : at.x());
    update();
}

void CRulerStrip::mouseReleaseEvent(QMouseEvent*) {
    m_ruler.EndDrag();
    update();
}

}  // namespace corv
