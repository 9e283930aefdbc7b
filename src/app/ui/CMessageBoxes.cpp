/*
 * Answers message requests in one of two ways: a dialog script, when one is set, replies before a
 * window is built; otherwise a modal Qt window runs and its result is translated. ShowId and
 * OkCancelBox both end in Show, which uses a plain QMessageBox. Exec builds its own dialog,
 * because it needs a check box and free button captions. The two paths answer differently: Show
 * returns a standard result id, Exec a zero-based button index.
 */
#include "app/ui/CMessageBoxes.h"

#include "app/shell/ShellStrings.h"
#include "app/ui/IDialogScript.h"
#include "base/StringTable.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace corv {

namespace {

// One icon in two Qt forms: QMessageBox takes its own enum, while the dialog built by hand in Exec
// needs a pixmap from the style.
struct TIconLook {
    QMessageBox::Icon box;
    QStyle::StandardPixmap pixmap;
};

// Exclamation leaves the switch and shares the final return, so a value outside the enum also gets
// the warning look.
TIconLook LookOf(EMessageIcon icon) {
    switch (icon) {
        case EMessageIcon::Stop:
            return {QMessageBox::Critical, QStyle::SP_MessageBoxCritical};
        case EMessageIcon::Question:
            return {QMessageBox::Question, QStyle::SP_MessageBoxQuestion};
        case EMessageIcon::Information:
            return {QMessageBox::Information, QStyle::SP_MessageBoxInformation};
        case EMessageIcon::Exclamation:
            break;
    }
    return {QMessageBox::Warning, QStyle::SP_MessageBoxWarning};
}

}  // namespace

int CMessageBoxes::Show(const std::string& text, const std::string& caption, EMessageIcon icon,
                        EMessageButtons buttons) {
    // The script receives the button set as its enum number, for example 4 for YesNo. The icon is
    // not passed on.
    if (m_script)
        return m_script->MessageBox(text, caption, static_cast<int>(buttons));
    QMessageBox box(LookOf(icon).box, QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::NoButton, m_parent);
    switch (buttons) {
        case EMessageButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case EMessageButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
        case EMessageButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case EMessageButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Cancel:
            return kIdCancel;
        case QMessageBox::Yes:
            return kIdYes;
        case QMessageBox::No:
            return kIdNo;
        default:
            return kIdOk;
    }
}

int CMessageBoxes::ShowId(int textId, EMessageIcon icon, EMessageButtons buttons) {
    return Show(std::string(GetString(textId)), std::string(GetString(kStrAppTitle)), icon, buttons);
}

int CMessageBoxes::OkCancelBox(const std::string& text, const std::string& caption) {
    return Show(text, caption, EMessageIcon::Exclamation, EMessageButtons::OkCancel);
}

int CMessageBoxes::Exec(const CCheckedMessageBox& box, int& check) {
    if (m_script)
        return m_script->CheckedMessageBox(box.Text(), check);
    QDialog dialog(m_parent);
    dialog.setWindowTitle(QString::fromStdString(box.Caption()));
    auto* layout = new QVBoxLayout(&dialog);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(dialog.style()->standardIcon(LookOf(box.Icon()).pixmap).pixmap(32, 32));
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(new QLabel(QString::fromStdString(box.Text())), 1);
    layout->addLayout(row);
    QCheckBox* checkBox = nullptr;
    if (box.ShowsCheckBox()) {
        checkBox = new QCheckBox(QString::fromStdString(box.CheckText()));
        checkBox->setChecked(check != 0);
        layout->addWidget(checkBox, 0, Qt::AlignHCenter);
    }
    auto* buttons = new QHBoxLayout;
    // Stays -1 when the dialog ends without a click. The click handlers capture it by reference,
    // which works because exec() runs inside this function.
    int pressed = -1;
    // An empty caption skips the button but keeps the numbering: with captions at 0 and 2, a click
    // on the second visible button returns 2.
    for (int i = 0; i < 3; ++i) {
        const std::string caption = box.ButtonCaption(i);
        if (caption.empty())
            continue;
        auto* button = new QPushButton(QString::fromStdString(caption));
        button->setEnabled(box.IsButtonEnabled(i));
        // DefaultButton counts from one, so 2 picks the button with i == 1; a value below 1 picks
        // the first.
        if (box.DefaultButton() == i + 1 || (box.DefaultButton() < 1 && i == 0))
            button->setDefault(true);
        QObject::connect(button, &QPushButton::clicked, &dialog, [&dialog, &pressed, i] {
            pressed = i;
            dialog.accept();
        });
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    // Escape and the close box act as the second button; with one button they do nothing.
    if (box.ButtonSet() == 0)
        dialog.setWindowFlag(Qt::WindowCloseButtonHint, false);
    while (dialog.exec() != QDialog::Accepted && box.ButtonSet() == 0) {
    }
    // The state is written back however the dialog ended; without a check box the caller's value
    // stays as it was.
    if (checkBox)
        check = checkBox->isChecked() ? 1 : 0;
    return pressed;
}

}  // namespace corv
