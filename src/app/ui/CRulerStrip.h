#pragma once
// The widget a view ruler paints on, in one margin of a CScrollZoomView: paints the ruler through the QPainter
// device context and hands it the mouse (press picks a marker, move drags it, release drops it). The view owns
// both the ruler and the strip.

#include <QWidget>

namespace corv {

class CViewRuler;

class CRulerStrip : public QWidget {
public:
    CRulerStrip(CViewRuler& ruler, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    CViewRuler& m_ruler;
};

}  // namespace corv
