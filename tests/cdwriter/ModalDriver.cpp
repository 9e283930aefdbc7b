// The modal-window driver of the CD writer's window tests.

#include "cdwriter/ModalDriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace corv::cdwriter::test {

// The callback holds a pointer to this object, so the driver must stay where it is; destroying it
// destroys the timer and ends the ticks.
CModalDriver::CModalDriver(std::function<bool(QWidget& writer)> onWriter) : m_onWriter(std::move(onWriter)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
    m_timer.start(20);
}

// Handles one window a tick, the topmost modal one. The script therefore sees the writer's window
// only while no message or dialog covers it.
void CModalDriver::Tick() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr)
        return;
    if (std::getenv("CORV_DRIVER_TRACE"))
        std::fprintf(stderr, "modal %s %s\n", modal->metaObject()->className(),
                     modal->objectName().toUtf8().constData());
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        messages.push_back(box->text().toStdString());
        bool yes = true;
        // Any message box uses up an answer, including one with just an OK button, so a list of
        // answers must count those too.
        if (!questionAnswers.empty()) {
            yes = questionAnswers.front();
            questionAnswers.erase(questionAnswers.begin());
        }
        // Yes is preferred; a box without it is answered with OK. A negative answer looks for the
        // No button.
        QAbstractButton* button = box->button(QMessageBox::Yes);
        if (button == nullptr || !yes)
            button = box->button(yes ? QMessageBox::Ok : QMessageBox::No);
        if (button != nullptr)
            button->click();
        return;
    }
    if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        if (!fileAnswers.empty()) {
            files->selectFile(QString::fromStdString(fileAnswers.front()));
            fileAnswers.erase(fileAnswers.begin());
        }
        // accept() is protected in QFileDialog but public in QDialog; the call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(files)->accept();
        return;
    }
    if (modal->objectName() == QStringLiteral("CCVCDMsgDlg")) {
        if (auto* text = modal->findChild<QLabel*>(QStringLiteral("message")))
            messages.push_back(text->text().toStdString());
        // Click reports false for a missing or disabled button, and the dialog then gets its OK
        // button instead.
        if (!Click(*modal, "continue"))
            Click(*modal, "ok");
        return;
    }
    if (modal->objectName() == QStringLiteral("CCVCDDlgWindow")) {
        // After the script returns false the timer stops, and windows opened later are no longer
        // answered.
        if (!m_onWriter(*modal))
            m_timer.stop();
    } else if (onOther) {
        onOther(*modal);
    }
}

bool CModalDriver::Showed(const std::string& start) const {
    return std::any_of(messages.begin(), messages.end(),
                       [&start](const std::string& text) { return text.starts_with(start); });
}

// Searches nested children as well. The result says that a click was queued, not that it has
// already taken effect.
bool Click(QWidget& window, const char* name) {
    auto* button = window.findChild<QAbstractButton*>(QString::fromLatin1(name));
    if (button == nullptr || !button->isEnabled())
        return false;
    // Queued: a click that opens a modal window must not run inside the driver's own timer, which Qt never
    // fires again while it runs.
    QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
    return true;
}

std::vector<std::string> TrackRows(QWidget& writer) {
    std::vector<std::string> rows;
    auto* list = writer.findChild<QTreeWidget*>(QStringLiteral("trackList"));
    // A window without the list gives no rows, the same as an empty list.
    for (int row = 0; list != nullptr && row < list->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = list->topLevelItem(row);
        rows.push_back((item->text(0) + "|" + item->text(1) + "|" + item->text(2)).toStdString());
    }
    return rows;
}

}  // namespace corv::cdwriter::test
