#include "app/main/CNewDocumentDialog.h"

#include "app/main/CTempoDlg.h"
#include "settings/NewScoreSettings.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

namespace corv {

CNewDocumentDialog::CNewDocumentDialog(NewScoreSettings& settings, QWidget* parent)
    : CDialog(parent), m_settings(settings), m_title(new QLineEdit), m_composer(new QLineEdit), m_tempo(new QSpinBox) {
    setWindowTitle(QStringLiteral("New Document"));
    m_tempo->setRange(1, 1000);
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Title:"), m_title);
    layout->addRow(QStringLiteral("Composer:"), m_composer);
    layout->addRow(QStringLiteral("Tempo (quarters per minute):"), m_tempo);
    AddOkCancelRow(*layout);
}

void CNewDocumentDialog::DoDataExchange(CDataExchange& exchange) {
    exchange.Text(m_title, m_settings.title);
    exchange.Text(m_composer, m_settings.composer);
    exchange.Number(m_tempo, m_settings.beatsPerMinute, CTempoDlg::kMinBeatsPerMinute, CTempoDlg::kMaxBeatsPerMinute);
}

}  // namespace corv
