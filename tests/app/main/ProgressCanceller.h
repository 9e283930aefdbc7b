#pragma once
// A user who presses Cancel in the program's " Please Wait" window as soon as it shows: while the canceller
// lives, it looks for the window every 20 ms and clicks its Cancel button once it is enabled.

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

namespace corv::test {

class CProgressCanceller {
public:
    CProgressCanceller() {
        m_watcher.setInterval(20);
        QObject::connect(&m_watcher, &QTimer::timeout, [this] { CancelShownProgress(); });
        m_watcher.start();
    }

    // Whether a progress window showed and was cancelled.
    bool Cancelled() const { return m_cancelled; }

private:
    void CancelShownProgress() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(window);
            if (dialog == nullptr || !dialog->isVisible() || dialog->windowTitle() != QStringLiteral(" Please Wait"))
                continue;
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Cancel") && button->isEnabled()) {
                    button->click();
                    m_cancelled = true;
                }
        }
    }

    QTimer m_watcher;
    bool m_cancelled = false;
};

}  // namespace corv::test
