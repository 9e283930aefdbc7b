#pragma once
// The Tempo dialog: a beat unit (a note value, dotted or not) and how many of them go to a minute. Edit > Default
// Tempo shows it over the score's default tempo. Made and run by the application for one command.

#include "app/ui/CDialog.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace corv {

class CTempoDlg : public CDialog {
public:
    static constexpr int kMinBeatsPerMinute = 10;
    static constexpr int kMaxBeatsPerMinute = 400;

    // `beatUnit` is a note-value code (2 whole .. 6 sixteenth); a code outside the list shows as a quarter.
    CTempoDlg(int& beatUnit, bool& dotted, int& beatsPerMinute, QWidget* parent = nullptr);

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    int& m_beatUnit;
    bool& m_dotted;
    int& m_beatsPerMinute;
    QComboBox* m_unit;
    QCheckBox* m_dot;
    QSpinBox* m_rate;
};

}  // namespace corv
