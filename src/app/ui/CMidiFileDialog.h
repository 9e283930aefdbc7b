#pragma once
// Settings of a whole MIDI file: the system dialog's time signature, key and tempo for the part's first system,
// and the ticks per quarter.

#include "app/shell/MidiFileSettingsValues.h"
#include "app/ui/MidiEditorDialogs.h"

class QComboBox;

namespace corv {

class CMidiFileDialog : public CMidiSystemDialog {
public:
    CMidiFileDialog(const TMidiFileValues& values, QWidget* parent = nullptr);
    // After OK: what the controls hold.
    TMidiFileValues FileValues() const;
    QComboBox* DivisionCombo() const { return m_division; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    std::int32_t m_divisionValue;
    QComboBox* m_division;
};

}  // namespace corv
