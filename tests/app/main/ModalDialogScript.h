// For tests of windows that open modal dialogs: the button of a dialog by its text, and a script that answers
// the modal dialogs as they open, in turn.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace corv::test {

// The dialog's button whose text is `text` (with its mnemonic marks), or null.
inline QAbstractButton* ButtonOf(const QWidget& dialog, const char* text) {
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        if (button->text() == QString::fromUtf8(text))
            return button;
    return nullptr;
}

// Answers the modal dialogs that open, in turn, with the given actions; a dialog already answered is not
// answered again.
class CModalScript {
public:
    explicit CModalScript(std::vector<std::function<void(QDialog&)>> steps) : m_steps(std::move(steps)) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || dialog == m_last || m_next >= m_steps.size())
                return;
            m_last = dialog;
            m_steps[m_next++](*dialog);
        });
        m_timer.start();
    }
    std::size_t Done() const { return m_next; }

private:
    std::vector<std::function<void(QDialog&)>> m_steps;
    std::size_t m_next = 0;
    QDialog* m_last = nullptr;
    QTimer m_timer;
};

// Answers the modal dialogs as they open, in turn, like CModalScript, but knows a dialog by a mark it leaves on
// it rather than by its address: dialogs made one after another in one place (the next-page question of each
// scanned page, the post-scan choice) share their address.
class CMarkingScript {
public:
    explicit CMarkingScript(std::vector<std::function<void(QDialog&)>> steps) : m_steps(std::move(steps)) {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || dialog->property("answered").toBool() || m_next >= m_steps.size())
                return;
            dialog->setProperty("answered", true);
            m_steps[m_next++](*dialog);
        });
        m_timer.start();
    }
    std::size_t Done() const { return m_next; }

private:
    std::vector<std::function<void(QDialog&)>> m_steps;
    std::size_t m_next = 0;
    QTimer m_timer;
};

}  // namespace corv::test
