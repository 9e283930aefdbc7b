#pragma once
// Global settings of the MIDI editor: tempo (edit and scroll bar), ticks per quarter, the first time signature and
// key signature of the shown part, and the score's instrument naming scheme. The values and their application live
// in MidiFileSettings; this window shows and edits them.

#include "app/shell/MidiFileSettings.h"
#include "app/ui/CDialog.h"

class QComboBox;
class QLineEdit;
class QRadioButton;
class QScrollBar;

namespace corv {

class CNumberEditCheck;

class CMidiFileDialog : public CDialog {
public:
    CMidiFileDialog(const TMidiFileValues& values, QWidget* parent = nullptr);
    const TMidiFileValues& Values() const { return m_values; }
    QLineEdit* TempoEdit() const { return m_tempoEdit; }
    QScrollBar* TempoBar() const { return m_tempoBar; }
    QComboBox* DivisionCombo() const { return m_division; }
    QComboBox* NumeratorCombo() const { return m_numerator; }
    QComboBox* DenominatorCombo() const { return m_denominator; }
    QComboBox* KeyCombo() const { return m_key; }
    QRadioButton* MajorButton() const { return m_major; }
    QRadioButton* MinorButton() const { return m_minor; }
    QComboBox* SchemeCombo() const { return m_scheme; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    TMidiFileValues m_values;
    QLineEdit* m_tempoEdit;
    QScrollBar* m_tempoBar;
    QComboBox* m_division;
    QComboBox* m_numerator;
    QComboBox* m_denominator;
    QComboBox* m_key;
    QRadioButton* m_major;
    QRadioButton* m_minor;
    QComboBox* m_scheme;
    CNumberEditCheck* m_tempoCheck;
};

}  // namespace corv
