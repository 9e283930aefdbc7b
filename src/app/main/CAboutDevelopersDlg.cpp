/*
 * Steps through the credit pages in a read-only text box with a single button. ShowPage fetches a
 * page from the string table and unscrambles it, and OnDoubleClick puts the shown text through the
 * same function to scramble it again. m_counter holds the number of the next page: the constructor
 * shows page 0 and sets it to 1, and OnNext shows that page, counts up and then adjusts title and
 * button.
 */
#include "app/main/CAboutDevelopersDlg.h"

#include "base/StringTable.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corv {

namespace {

constexpr unsigned char kCreditsKey = 0x15;  // below the space, so printable text stays printable
constexpr int kStrDevelopers = 246;
constexpr int kStrMusic = 247;
constexpr int kStrOk = 24604;
constexpr int kMaxButtonText = 15;

}  // namespace

// XOR with the same key twice restores a byte: 'A' (0x41) becomes 'T' (0x54) and then 'A' again.
// The key changes only the low five bits, so a changed byte stays at 0x20 or above and the second
// call picks the same bytes. Line breaks lie below 0x20 and pass unchanged.
std::string ScrambleCredits(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) >= 0x20)
            c = static_cast<char>(static_cast<unsigned char>(c) ^ kCreditsKey);
    return text;
}

CAboutDevelopersDlg::CAboutDevelopersDlg(QWidget* parent)
    : QDialog(parent), m_text(new QPlainTextEdit(this)), m_next(new QPushButton(QStringLiteral("Next"), this)) {
    setWindowTitle(QStringLiteral("Publisher"));
    m_text->setReadOnly(true);
    m_text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; }"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_next, QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    // The button box's accepted signal is not connected, so despite its AcceptRole the button
    // closes the dialog only when OnNext decides to.
    connect(m_next, &QPushButton::clicked, this, [this] { OnNext(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(420, 320);
    ShowPage(0);
    m_counter = 1;
}

void CAboutDevelopersDlg::ShowPage(int page) {
    const std::string text = ScrambleCredits(std::string(GetString(kFirstPageId + page)));
    m_text->setPlainText(QString::fromStdString(text).remove(QLatin1Char('\r')));
}

std::string CAboutDevelopersDlg::PageText() const {
    return m_text->toPlainText().toStdString();
}

std::string CAboutDevelopersDlg::NextButtonText() const {
    return m_next->text().toStdString();
}

void CAboutDevelopersDlg::OnNext() {
    // Clicks with the counter at 1, 2 and 3 show the pages of those numbers; at 4 no page is left
    // and the dialog closes.
    if (m_counter >= kPageCount) {
        accept();
        return;
    }
    ShowPage(m_counter);
    ++m_counter;
    // Tested after the increment, so 3 means that page 2 is now showing.
    if (m_counter == 3)
        setWindowTitle(
            QString::fromUtf8(GetString(kStrDevelopers).data(), static_cast<int>(GetString(kStrDevelopers).size())));
    // Page 3, the last, is showing: the button gets its closing text because the next click
    // accepts.
    if (m_counter == 4) {
        setWindowTitle(QString::fromUtf8(GetString(kStrMusic).data(), static_cast<int>(GetString(kStrMusic).size())));
        m_next->setText(QString::fromStdString(std::string(GetString(kStrOk)).substr(0, kMaxButtonText)));
    }
}

void CAboutDevelopersDlg::OnDoubleClick(Qt::KeyboardModifiers modifiers) {
    if (!(modifiers & Qt::ShiftModifier))
        return;
    const std::string scrambled = ScrambleCredits(PageText());
    std::string escaped;
    for (const char c : scrambled) {
        // Scrambling can itself produce a backslash: 'I' (0x49) becomes 0x5C. Doubling it keeps it
        // apart from the backslashes that the escapes add.
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\r')
            escaped += "\\r";
        else if (c == '\n')
            escaped += "\\n";
        else
            escaped += c;
    }
    m_text->setPlainText(QString::fromStdString(escaped));
    m_text->selectAll();
    QApplication::clipboard()->setText(m_text->toPlainText());
}

void CAboutDevelopersDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    OnDoubleClick(event->modifiers());
    QDialog::mouseDoubleClickEvent(event);
}

}  // namespace corv
