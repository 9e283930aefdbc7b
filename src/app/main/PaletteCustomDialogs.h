#pragma once
// The three dialogs of the palette tools that carry values of their own: the multiple-measure rest's count, the
// custom time signature and the custom rhythmic group. The palette manager asks for them when such a tool is
// chosen; OK keeps the edited values, Cancel the old ones. Each is made and run for one choice.

#include "app/shell/IPaletteHost.h"
#include "app/ui/CDialog.h"

namespace corv {

// Dialog 146 "Multiple-measure Rest": the measure count, 1..127.
class CPalCustomRestDlg : public CDialog {
public:
    CPalCustomRestDlg(TCustomToolValues& values, QWidget* parent = nullptr);

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    TCustomToolValues& m_values;
    QSpinBox* m_count;
};

// Dialog 147 "Time Signature": numerator and denominator, 1..64 each.
class CPalCustomTimeSignatureDlg : public CDialog {
public:
    CPalCustomTimeSignatureDlg(TCustomToolValues& values, QWidget* parent = nullptr);

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    TCustomToolValues& m_values;
    QSpinBox* m_numerator;
    QSpinBox* m_denominator;
};

// Dialog 148 "Rhythmic Groups": divisions : value, each of which OK accepts only in 1..64.
class CPalCustomRhytmicGroupDlg : public CDialog {
public:
    CPalCustomRhytmicGroupDlg(TCustomToolValues& values, QWidget* parent = nullptr);
    QSpinBox* Divisions() const { return m_divisions; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    TCustomToolValues& m_values;
    QSpinBox* m_divisions;
    QSpinBox* m_value;
};

// Runs the dialog of a custom tool (16431, 16497, 16503) over the values; true for OK. Other tools: false.
bool RunPaletteCustomDialog(int command, TCustomToolValues& values, QWidget* parent);

}  // namespace corv
