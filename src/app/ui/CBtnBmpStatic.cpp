/*
 * Shows a picture with clickable areas and tracks four positions in one button list: held by key,
 * held by mouse, under the pointer, and selected. The event handlers and PressKey change these and
 * ask for a repaint, and paintEvent turns them into frames. Commands go out from the mouse release
 * alone; a key press changes just the look and the selection.
 */
#include "app/ui/CBtnBmpStatic.h"

#include <QMouseEvent>
#include <QPainter>

namespace corv {

CBtnBmpStatic::CBtnBmpStatic(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt reports moves only while a mouse button is held, and the raised frame
    // under the pointer would not follow it.
    setMouseTracking(true);
}

// The order of the calls matters: a button's index is its place in the list, and the first
// thirteen are the ones that can become selected.
void CBtnBmpStatic::AddButton(int left, int top, int right, int bottom, int command, int key, int ctrl) {
    m_buttons.push_back({left, top, right, bottom, command, key, ctrl});
}

bool CBtnBmpStatic::LoadPicture(const QImage& picture) {
    if (picture.isNull())
        return false;
    m_picture = picture;
    setFixedSize(m_picture.size());
    update();
    return true;
}

// The right and bottom edges lie outside the button, so two buttons that share an edge never both
// hold a point.
int CBtnBmpStatic::HitTest(int x, int y) const {
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const CBtnData& button = m_buttons[i];
        if (x >= button.left && x < button.right && y >= button.top && y < button.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

int CBtnBmpStatic::FindButtonByKey(int key, int ctrl) const {
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].key == key && m_buttons[i].ctrl == ctrl)
            return static_cast<int>(i);
    return -1;
}

// A repeated key down for the button already held changes nothing. A key up ends the key press
// whatever `key` and `ctrl` say.
void CBtnBmpStatic::PressKey(int key, int ctrl, bool down) {
    if (down) {
        const int index = FindButtonByKey(key, ctrl);
        if (index < 0 || index == m_keyButton)
            return;
        m_keyButton = index;
        m_mouseButton = -1;
        m_pressedLook = true;
        if (index <= kLastValueButton)
            m_selectedButton = index;
        update();
    } else if (m_keyButton >= 0) {
        m_keyButton = -1;
        update();
    }
}

void CBtnBmpStatic::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    const int index = HitTest(at.x(), at.y());
    if (index < 0 || index == m_mouseButton)
        return;
    grabMouse();
    m_mouseButton = index;
    m_pressedLook = true;
    if (index <= kLastValueButton)
        m_selectedButton = index;
    update();
}

// Qt reports the second press of a quick pair as a double click, so it is handed on to count as a
// press of its own.
void CBtnBmpStatic::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
}

void CBtnBmpStatic::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const int index = HitTest(at.x(), at.y());
    // While a button is held, only its own look follows the pointer: it rises when the pointer
    // slides off and sinks again on return. The hover index waits for the release.
    if ((event->buttons() & Qt::LeftButton) && m_mouseButton >= 0) {
        const bool over = index == m_mouseButton;
        if (over != m_pressedLook) {
            m_pressedLook = over;
            update();
        }
        return;
    }
    if (index != m_hoverButton) {
        m_hoverButton = index;
        update();
    }
}

void CBtnBmpStatic::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    const int index = HitTest(at.x(), at.y());
    // Kept in a local because the press is cleared and the mouse let go before the command is
    // sent, so the callback does not run with the mouse still grabbed.
    const int pressed = m_mouseButton;
    m_hoverButton = index;
    if (pressed >= 0) {
        m_mouseButton = -1;
        releaseMouse();
        update();
    }
    // Only a click let go over the button it pressed sends.
    if (pressed >= 0 && index == pressed && m_notify)
        m_notify(m_buttons[static_cast<std::size_t>(pressed)].command);
}

void CBtnBmpStatic::leaveEvent(QEvent* /*event*/) {
    if (m_hoverButton >= 0 && m_mouseButton < 0) {
        m_hoverButton = -1;
        update();
    }
}

void CBtnBmpStatic::DrawButtonFrame(QPainter& painter, const QImage& picture, int left, int top, int right, int bottom,
                                    bool sunken) {
    if (sunken) {
        // One pixel less in each direction keeps the shifted picture inside the button: from a 20
        // pixel wide button, 19 columns are copied one to the right.
        const QRect area(left, top, right - left - 1, bottom - top - 1);
        painter.drawImage(QPoint(left + 1, top + 1), picture, area);
    }
    const QColor grey(0x80, 0x80, 0x80);
    const QColor white(0xFF, 0xFF, 0xFF);
    const QColor& topLeft = sunken ? grey : white;
    const QColor& bottomRight = sunken ? white : grey;
    for (int inset = 0; inset < 2; ++inset) {
        const int l = left + inset;
        const int t = top + inset;
        const int r = right - 1 - inset;
        const int b = bottom - 1 - inset;
        painter.setPen(topLeft);
        painter.drawLine(l, t, r, t);
        painter.drawLine(l, t, l, b);
        painter.setPen(bottomRight);
        painter.drawLine(l, b, r, b);
        painter.drawLine(r, t, r, b);
    }
}

void CBtnBmpStatic::paintEvent(QPaintEvent* /*event*/) {
    // Qt buffers the widget's painting: the picture and the frames reach the screen together.
    QPainter painter(this);
    painter.drawImage(0, 0, m_picture);
    auto frame = [&](int index, bool sunken) {
        // The selected index starts at 10 even when no buttons have been added, so the upper bound
        // is needed too.
        if (index < 0 || index >= static_cast<int>(m_buttons.size()))
            return;
        const CBtnData& button = m_buttons[static_cast<std::size_t>(index)];
        DrawButtonFrame(painter, m_picture, button.left, button.top, button.right, button.bottom, sunken);
    };
    // A button held by key takes precedence over one held by mouse.
    const int pressed = m_keyButton >= 0 ? m_keyButton : (m_pressedLook ? m_mouseButton : -1);
    frame(pressed, true);
    if (m_hoverButton != pressed)
        frame(m_hoverButton, false);
    // Drawn last so that the selected button stays sunken even under the pointer; its copied
    // picture and lines cover a raised frame.
    frame(m_selectedButton, true);
}

}  // namespace corv
