/*
 * Asks for a rotation angle and a clip or expand mode. Both public values are shown when the
 * dialog loads and replaced together when it saves, after the angle has been checked.
 */
#include "app/main/CRotateDlg.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace corv {

CRotateDlg::CRotateDlg(QWidget* parent)
    : CDialog(parent),
      m_angleEdit(new QLineEdit),
      m_clip(new QRadioButton(QStringLiteral("&Clip image"))),
      m_expand(new QRadioButton(QStringLiteral("E&xpand image"))) {
    setWindowTitle(QStringLiteral("Rotate"));
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Angle in degrees"), m_angleEdit);
    auto* mode = new QGroupBox(QStringLiteral("Mode"));
    auto* modeLayout = new QVBoxLayout(mode);
    modeLayout->addWidget(m_clip);
    modeLayout->addWidget(m_expand);
    layout->addRow(mode);
    AddOkCancelRow(*layout);
}

void CRotateDlg::DoDataExchange(CDataExchange& exchange) {
    if (exchange.IsSaving()) {
        bool ok = false;
        const double angle = m_angleEdit->text().trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(angle)) {
            exchange.Fail();
            return;
        }
        m_angle = angle;
        m_mode = m_expand->isChecked() ? kModeExpand : kModeClip;
    } else {
        m_angleEdit->setText(QString::number(m_angle));
        (m_mode == kModeExpand ? m_expand : m_clip)->setChecked(true);
    }
}

}  // namespace corv
