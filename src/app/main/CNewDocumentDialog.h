#pragma once
// The New Document dialog as far as the shell needs it until the set-up dialogs arrive: title, composer and
// tempo of the new score, exchanged with the new-score settings.

#include "app/ui/CDialog.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace corv {

struct NewScoreSettings;

class CNewDocumentDialog : public CDialog {
public:
    CNewDocumentDialog(NewScoreSettings& settings, QWidget* parent = nullptr);

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    NewScoreSettings& m_settings;
    QLineEdit* m_title;
    QLineEdit* m_composer;
    QSpinBox* m_tempo;
};

}  // namespace corv
