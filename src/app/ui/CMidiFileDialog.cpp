#include "app/ui/CMidiFileDialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

namespace corv {

CMidiFileDialog::CMidiFileDialog(const TMidiFileValues& values, QWidget* parent)
    : CMidiSystemDialog(values.system, parent), m_divisionValue(values.division), m_division(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("File Settings"));
    m_division->setEditable(true);
    for (const int division : {48, 96, 120, 192, 240, 384, 480, 960})
        m_division->addItem(QString::number(division));
    // Above the OK and Cancel row.
    if (auto* form = qobject_cast<QFormLayout*>(layout()))
        form->insertRow(std::max(0, form->rowCount() - 1), QStringLiteral("Ticks per quarter"), m_division);
}

TMidiFileValues CMidiFileDialog::FileValues() const {
    TMidiFileValues values;
    values.system = Values();
    values.division = m_divisionValue;
    return values;
}

void CMidiFileDialog::DoDataExchange(CDataExchange& exchange) {
    CMidiSystemDialog::DoDataExchange(exchange);
    if (!exchange.IsSaving()) {
        m_division->setEditText(QString::number(m_divisionValue));
        return;
    }
    TMidiFileValues typed;
    if (!typed.LeaveDivision(m_division->currentText().toStdString())) {
        exchange.Fail();
        return;
    }
    m_divisionValue = typed.division;
}

}  // namespace corv
