#pragma once
// Base of the program's modal dialogs: values move between the dialog's members and its controls through
// DoDataExchange, into the controls when the dialog opens and back out (checked) when the user presses OK. A
// dialog can also run for a worker thread through IModalDialog.

#include <cstdint>
#include <string>

#include <QDialog>

#include "progress/IUiThreadServices.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLineEdit;
class QSpinBox;

namespace corv {

// One transfer: `saving` moves control values into members. A failed validation stops the transfer.
class CDataExchange {
public:
    explicit CDataExchange(bool saving) : m_saving(saving) {}
    bool IsSaving() const { return m_saving; }
    bool Failed() const { return m_failed; }
    void Fail() { m_failed = true; }

    void Text(QLineEdit* control, std::string& value);
    void Check(QCheckBox* control, int& value);
    void Index(QComboBox* control, int& value);
    // Values outside minimum..maximum fail the transfer when saving.
    void Number(QSpinBox* control, std::int32_t& value, std::int32_t minimum, std::int32_t maximum);

private:
    bool m_saving;
    bool m_failed = false;
};

class CDialog : public QDialog, public IModalDialog {
public:
    explicit CDialog(QWidget* parent = nullptr) : QDialog(parent) {}

    // Fills the controls, runs the dialog, answers 1 for OK and 2 for Cancel.
    int DoModal() override;
    // true: controls to members (false when a value was refused); false: members to controls.
    bool UpdateData(bool saving);
    void accept() override;

protected:
    virtual void DoDataExchange(CDataExchange& exchange) = 0;
    // The OK and Cancel buttons as the last row of the dialog's form; OK runs the checked exchange.
    void AddOkCancelRow(QFormLayout& layout);
};

}  // namespace corv
