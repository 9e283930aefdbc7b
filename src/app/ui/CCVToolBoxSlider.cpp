/*
 * Maps a dragged thumb to a position within a range and reports it. During a drag each changed
 * position is sent at once, and the release posts the command. The tempo slider packs its position
 * into a word for a sink instead, and goes back to the centre when let go. Both store positions
 * through Store, which clamps them and tells whether anything changed.
 */
#include "app/ui/CCVToolBoxSlider.h"

#include "app/ui/CCVToolBox.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace corv {

CCVToolBoxSlider::CCVToolBoxSlider(CCVToolBox& box, int command)
    : CCVToolBoxCtrl(box, kWidth, kHeight), m_command(command) {
    setMouseTracking(true);
    setObjectName(QStringLiteral("slider%1").arg(command));
}

int CCVToolBoxSlider::ThumbX() const {
    // The minimum puts the thumb at 0 and the maximum at Width() - kThumbWidth, so it stays inside
    // the control. The two limits must differ, as their difference is the divisor.
    return (m_position - m_minimum) * (Width() - kThumbWidth) / (m_maximum - m_minimum);
}

bool CCVToolBoxSlider::Store(int position) {
    position = std::clamp(position, m_minimum, m_maximum);
    if (position == m_position)
        return false;
    m_position = position;
    update();
    return true;
}

// A call made by the handler while the command is being sent returns before Store, so that
// position is neither stored nor sent.
void CCVToolBoxSlider::SetPosition(int position) {
    // The command handler may move the slider again; that move is not sent a second time.
    if (m_inSetPosition)
        return;
    m_inSetPosition = true;
    if (Store(position))
        Box().SendCommand(m_command);
    m_inSetPosition = false;
}

void CCVToolBoxSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        CCVToolBoxCtrl::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    grabMouse();
}

void CCVToolBoxSlider::mouseMoveEvent(QMouseEvent* event) {
    m_hot = true;
    if (m_dragging && (event->buttons() & Qt::LeftButton) != 0) {
        const int x = event->position().toPoint().x();
        // The reverse of ThumbX: an x of 7 gives the minimum, and 7 + Width() - kThumbWidth the
        // maximum. A drag beyond either end is clamped in Store.
        SetPosition(m_minimum + (m_maximum - m_minimum) * (x - 7) / (Width() - kThumbWidth));
    }
    update();
}

void CCVToolBoxSlider::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !m_dragging) {
        CCVToolBoxCtrl::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    releaseMouse();
    Released();
    Box().PostCommand(m_command);
}

void CCVToolBoxSlider::leaveEvent(QEvent*) {
    m_hot = false;
    update();
}

void CCVToolBoxSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().button());
    const QColor line = isEnabled() ? QColor(0x60, 0x60, 0x60) : QColor(0xB0, 0xB0, 0xB0);
    // The line starts and ends half a thumb from the edges, the stretch that the middle of the
    // thumb travels.
    painter.fillRect(QRect(kThumbWidth / 2, height() / 2 - 1, width() - kThumbWidth, 3), line);
    const QColor thumb = !isEnabled()            ? QColor(0xC8, 0xC8, 0xC8)
                         : (m_hot || m_dragging) ? QColor(0x80, 0xA0, 0xE0)
                                                 : QColor(0xA0, 0xA0, 0xA0);
    painter.fillRect(QRect(ThumbX(), 0, kThumbWidth, height()), thumb);
}

CCVTempoToolBoxSlider::CCVTempoToolBoxSlider(CCVToolBox& box, int command, ITempoWordSink* sink)
    : CCVToolBoxSlider(box, command), m_sink(sink) {}

// One of the two values stays at 100 while the other grows to 300 at its end of the range, which
// fits in 12 bits. With a range of 0 to 100, position 25 gives f = 100 + 200 * 25 / 50 = 200 and g
// = 100.
std::uint32_t CCVTempoToolBoxSlider::TempoWord(int position) const {
    const int centre = (Minimum() + Maximum()) / 2;
    int f = 100;
    int g = 100;
    if (position < centre)
        f = 100 + 200 * (centre - position) / (centre - Minimum());
    else if (position > centre)
        g = 100 + 200 * (position - centre) / (Maximum() - centre);
    return kTempoWord | ((static_cast<std::uint32_t>(g) & 0xFFF) << 12) | (static_cast<std::uint32_t>(f) & 0xFFF);
}

void CCVTempoToolBoxSlider::SetPosition(int position) {
    // The word is built from Position(), the clamped value, and not from the argument, which may
    // lie outside the range.
    if (Store(position) && m_sink != nullptr)
        m_sink->SendTempoWord(TempoWord(Position()));
}

void CCVTempoToolBoxSlider::Released() {
    // At the centre both values are 100. A slider already there sends nothing, because Store
    // reports no change.
    SetPosition((Minimum() + Maximum()) / 2);
}

}  // namespace corv
