#pragma once
// The "PDF Printer" dialog: the user picks one of the print server's printers as the PDF printer "Other". Opened
// by the "Choose" button of the PDF preferences page.

#include <string>

#include <QDialog>

class QComboBox;

namespace corv {

class CSelectPDFPrinterDlg : public QDialog {
public:
    explicit CSelectPDFPrinterDlg(QWidget* parent = nullptr);

    // The printer selected when the dialog ended; empty when there was none.
    std::string PrinterName() const;
    QComboBox* Printers() const { return m_printers; }

private:
    QComboBox* m_printers;
};

}  // namespace corv
