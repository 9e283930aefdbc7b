/*
 * Moves values between a dialog's variables and its controls, with one exchange routine serving
 * both directions. DoModal fills the controls before the dialog opens, and accepting runs the same
 * exchange again to save them. A failed check during saving keeps the dialog open.
 */
#include "app/ui/CDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

namespace corv {

void CDataExchange::Text(QLineEdit* control, std::string& value) {
    if (m_saving)
        value = control->text().toStdString();
    else
        control->setText(QString::fromStdString(value));
}

void CDataExchange::Check(QCheckBox* control, int& value) {
    if (m_saving)
        value = control->isChecked() ? 1 : 0;
    else
        control->setChecked(value != 0);
}

void CDataExchange::Index(QComboBox* control, int& value) {
    if (m_saving)
        value = control->currentIndex();
    else
        control->setCurrentIndex(value);
}

void CDataExchange::Number(QSpinBox* control, std::int32_t& value, std::int32_t minimum, std::int32_t maximum) {
    if (!m_saving) {
        control->setValue(value);
        return;
    }
    const int entered = control->value();
    // Both limits are allowed values: with 1 and 16, an entry of 16 is stored, while 17 puts the
    // focus on the control, marks the exchange as failed and leaves the variable as it was.
    if (entered < minimum || entered > maximum) {
        control->setFocus();
        Fail();
        return;
    }
    value = entered;
}

bool CDialog::UpdateData(bool saving) {
    CDataExchange exchange(saving);
    DoDataExchange(exchange);
    return !exchange.Failed();
}

int CDialog::DoModal() {
    UpdateData(false);
    // Answers 1 when the dialog was accepted and 2 for any other ending.
    return exec() == QDialog::Accepted ? 1 : 2;
}

void CDialog::AddOkCancelRow(QFormLayout& layout) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDialog::reject);
    layout.addRow(buttons);
}

void CDialog::accept() {
    if (UpdateData(true))
        QDialog::accept();
}

}  // namespace corv
