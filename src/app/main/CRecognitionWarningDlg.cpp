/*
 * Asks a question with two captioned buttons and reduces every way of closing to 1 or 2. The
 * caller fills the public texts first, and DoModal copies them into the widgets just before it
 * runs the event loop.
 */
#include "app/main/CRecognitionWarningDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corv {

namespace {

// Passed to done() as the dialog's result; both differ from 0, which Qt uses for a rejected
// dialog.
constexpr int kFirst = 1;
constexpr int kSecond = 2;

}  // namespace

CRecognitionWarningDlg::CRecognitionWarningDlg(QWidget* parent)
    : QDialog(parent), m_text(new QLabel), m_firstButton(new QPushButton), m_secondButton(new QPushButton) {
    setWindowTitle(QStringLiteral("Warning"));
    m_text->setWordWrap(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_firstButton);
    buttons->addWidget(m_secondButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addLayout(buttons);
    m_firstButton->setDefault(true);
    connect(m_firstButton, &QPushButton::clicked, this, [this] { done(kFirst); });
    connect(m_secondButton, &QPushButton::clicked, this, [this] { done(kSecond); });
}

// Copying the texts on each run lets the same object be shown again with others.
int CRecognitionWarningDlg::DoModal() {
    m_text->setText(QString::fromStdString(m_message));
    m_firstButton->setText(QString::fromStdString(m_first));
    m_secondButton->setText(QString::fromStdString(m_second));
    // The close box and Escape reject, which answers 0 here: the second button's answer.
    return exec() == kFirst ? kFirst : kSecond;
}

}  // namespace corv
