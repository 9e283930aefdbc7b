/*
 * Shows the totals of a recognition as read-only text and turns the way the user leaves the window
 * into one of four result codes. DoModal first has OnInitDialog build both texts, UpdateData then
 * carries them into the edits through DoDataExchange, and each button ends the event loop with
 * done and its own code.
 */
#include "app/main/CSummaryAfterRecogDlg.h"

#include "app/shell/SmallWindowLogic.h"
#include "base/StringTable.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace corv {

namespace {

constexpr int kStrAdvice = 61489;

QPlainTextEdit* ReadOnlyText() {
    auto* edit = new QPlainTextEdit;
    edit->setReadOnly(true);
    return edit;
}

}  // namespace

CSummaryAfterRecogDlg::CSummaryAfterRecogDlg(const TRecogTotals& totals, QWidget* parent)
    : CScoreDialog(parent),
      m_totals(totals),
      m_reportEdit(ReadOnlyText()),
      m_adviceEdit(ReadOnlyText()),
      m_doNotShowBox(new QCheckBox(QStringLiteral("Do not show System Reports anymore"))),
      m_openScore(new QPushButton(QStringLiteral("Open Corvanelle file"))),
      m_imageEditor(new QPushButton(QStringLiteral("Open &Image Editor"))),
      m_superSystem(new QPushButton(QStringLiteral("Open Super &System"))) {
    setWindowTitle(QStringLiteral("System Report "));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_reportEdit);
    layout->addWidget(m_adviceEdit);
    layout->addWidget(m_doNotShowBox);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_openScore);
    buttons->addWidget(m_imageEditor);
    buttons->addWidget(m_superSystem);
    layout->addLayout(buttons);
    m_openScore->setDefault(true);
    // A failed exchange keeps the dialog open. The other two buttons close without
    // UpdateData(true), so a tick made before pressing them is not taken over.
    connect(m_openScore, &QPushButton::clicked, this, [this] {
        if (UpdateData(true))
            done(kResultOpenScore);
    });
    connect(m_imageEditor, &QPushButton::clicked, this, [this] { done(kResultImageEditor); });
    connect(m_superSystem, &QPushButton::clicked, this, [this] { done(kResultSuperSystem); });
}

// Both texts must stand in their members before UpdateData(false), because the exchange copies
// from there.
void CSummaryAfterRecogDlg::OnInitDialog() {
    m_report = BuildRecognitionReport(m_totals);
    m_advice = std::string(GetString(kStrAdvice));
    UpdateData(false);
}

int CSummaryAfterRecogDlg::DoModal() {
    OnInitDialog();
    const int result = exec();
    // Any other code, such as the 0 of QDialog::Rejected, becomes kResultEscape, so the caller
    // sees only 1 to 4.
    return result == kResultOpenScore || result == kResultImageEditor || result == kResultSuperSystem ? result
                                                                                                      : kResultEscape;
}

// QDialog's own reject would end with 0. Closing the window by its frame arrives here as well as
// Escape.
void CSummaryAfterRecogDlg::reject() {
    done(kResultEscape);
}

void CSummaryAfterRecogDlg::DoDataExchange(CDataExchange& exchange) {
    exchange.Check(m_doNotShowBox, m_doNotShow);
    // The texts travel outwards only; when saving, the check box is all that is read.
    if (!exchange.IsSaving()) {
        // The report's lines end in CR LF, as the text is kept; the edit shows plain line breaks.
        QString report = QString::fromStdString(m_report);
        report.remove(QLatin1Char('\r'));
        m_reportEdit->setPlainText(report);
        m_adviceEdit->setPlainText(QString::fromStdString(m_advice));
    }
}

}  // namespace corv
