/*
 * Stores a colour, a text colour and a number text, asks for a repaint on each change, and draws
 * the box itself from that state instead of using the label's own painting.
 */
#include "app/ui/CChanBox.h"

#include <QMouseEvent>
#include <QPainter>

namespace corv {

CChanBox::CChanBox(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignCenter);
}

void CChanBox::SetColor(QColor colour) {
    m_colour = colour.toRgb();
    // Green counts twice, so the weight runs from 0 to 1020: pure green gives 510 and gets black
    // digits, pure red gives 255 and gets white.
    const int weight = 2 * m_colour.green() + m_colour.red() + m_colour.blue();
    m_textColour = weight < 385 ? QColor(Qt::white) : QColor(Qt::black);
    update();
}

void CChanBox::SetNumber(int number) {
    m_number = number;
    setText(number < 0 ? QString() : QString::asprintf("%2d", number + 1));
    update();
}

void CChanBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), m_colour);
    painter.setPen(m_textColour);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text().trimmed());
}

void CChanBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_onClick)
        m_onClick();
}

void CChanBox::resizeEvent(QResizeEvent* event) {
    // The digits take two thirds of the box's height.
    QFont shown = font();
    shown.setPixelSize(std::max(6, height() * 2 / 3));
    shown.setWeight(QFont::Light);
    setFont(shown);
    QLabel::resizeEvent(event);
}

}  // namespace corv
