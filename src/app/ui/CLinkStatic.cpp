/*
 * Paints a label as a link and calls m_open with its target when a left click is both pressed and
 * released on it.
 */
#include "app/ui/CLinkStatic.h"

#include <QMouseEvent>
#include <QPainter>

namespace corv {

CLinkStatic::CLinkStatic(const QString& text, QWidget* parent, std::function<void(const std::string&)> open)
    : QLabel(text, parent), m_open(std::move(open)) {
    setCursor(Qt::PointingHandCursor);
}

// An explicit target wins unchanged; only the label's own text is checked for an at sign and given
// the mail prefix.
std::string CLinkStatic::LinkTarget() const {
    if (!m_target.empty())
        return m_target;
    const std::string text = this->text().toStdString();
    return text.find('@') != std::string::npos ? "mailto:" + text : text;
}

void CLinkStatic::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QFont underlined = font();
    underlined.setUnderline(true);
    painter.setFont(underlined);
    painter.setPen(QColor(0, 0, 255));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
}

void CLinkStatic::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
}

void CLinkStatic::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    // Cleared even when the release falls outside the label, so dragging away cancels the click.
    m_pressed = false;
    if (rect().contains(event->position().toPoint()) && m_open)
        m_open(LinkTarget());
}

}  // namespace corv
