/*
 * Stacks three driver buttons and a preferences button in one column and connects each to a
 * function supplied by the caller, which runs before the dialog is accepted.
 */
#include "app/main/CConfigPDFExportDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace corv {

CConfigPDFExportDlg::CConfigPDFExportDlg(std::function<void(int)> useDriver, std::function<void()> openPreferences,
                                         QWidget* parent)
    : CScoreDialog(parent),
      m_useDriver(std::move(useDriver)),
      m_openPreferences(std::move(openPreferences)),
      m_use{new QPushButton(QStringLiteral("Use CutePDF")), new QPushButton(QStringLiteral("Use PDF995")),
            new QPushButton(QStringLiteral("Use PDFCreator"))},
      m_preferences(new QPushButton(QStringLiteral("Open preferences for more options..."))) {
    setWindowTitle(QStringLiteral("PDF driver configuration..."));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("You need to configure your PDF output driver first.\nPlease select one of below:")));
    for (int driver = 1; driver <= 3; ++driver) {
        // Drivers count from 1 and the array from 0, so driver 3 is m_use[2]. The click handler
        // copies `driver`, since the loop variable is gone by the time a button is pressed.
        QPushButton* button = m_use[driver - 1];
        layout->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, driver] {
            m_useDriver(driver);
            accept();
        });
    }
    layout->addWidget(m_preferences);
    connect(m_preferences, &QPushButton::clicked, this, [this] {
        m_openPreferences();
        accept();
    });
}

}  // namespace corv
