/*
 * Offers the printers that FillPrinterCombo puts into a combo box and gives back the chosen one's
 * name, with OK and Cancel wired to the dialog's accept and reject.
 */
#include "app/main/CSelectPDFPrinterDlg.h"

#include "app/main/PdfPrinting.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace corv {

CSelectPDFPrinterDlg::CSelectPDFPrinterDlg(QWidget* parent) : QDialog(parent), m_printers(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("PDF Printer"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Printer:"), this));
    layout->addWidget(m_printers);
    FillPrinterCombo(*m_printers);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Reads the combo as it stands, after Cancel too, so the caller must check the dialog's result
// first.
std::string CSelectPDFPrinterDlg::PrinterName() const {
    return m_printers->currentText().toStdString();
}

}  // namespace corv
