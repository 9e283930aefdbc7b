/*
 * Shows a frameless title window in the screen's top left corner until a single-shot timer closes
 * it.
 */
#include "app/main/CSplash.h"

#include <QPainter>
#include <QTimer>

namespace corv {

CSplash::CSplash() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint), m_timer(new QTimer(this)) {
    setGeometry(0, 0, kWidth, kHeight);
    m_timer->setSingleShot(true);
    m_timer->setInterval(kCloseAfterMs);
    connect(m_timer, &QTimer::timeout, this, &CSplash::CloseSplash);
}

void CSplash::ShowSplash() {
    move(0, 0);
    show();
    // Starting a running timer begins its interval anew, so a repeated call prolongs the display.
    m_timer->start();
}

void CSplash::CloseSplash() {
    // Matters when called before the timeout; otherwise the timer would close the window a second
    // time.
    m_timer->stop();
    close();
}

void CSplash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(250, 248, 240));
    QFont font = painter.font();
    font.setPointSize(22);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Corvanelle Studio"));
}

}  // namespace corv
