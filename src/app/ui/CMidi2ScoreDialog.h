#pragma once
// "MIDI To DIZ": the options of turning a MIDI model into a score. The rules live in CMidiToScoreChoices; this
// window shows them and hands every click to them.

#include <cstdint>

#include "app/shell/MidiToScoreChoices.h"
#include "app/ui/CDialog.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;

namespace corv {

class CMidi;

class CMidi2ScoreDialog : public CDialog {
public:
    explicit CMidi2ScoreDialog(const CMidi& midi, QWidget* parent = nullptr);

    // The two grids in ticks of the model's division.
    std::int32_t GetNoteOnGrid() const { return m_choices.NoteOnGrid(); }
    std::int32_t GetDurationGrid() const { return m_choices.DurationGrid(); }
    // What OK hands to the conversion.
    TMidiToScoreOptions Options() const { return m_choices.Options(); }
    const CMidiToScoreChoices& Choices() const { return m_choices; }

    QCheckBox* NoneBox() const { return m_none; }
    QComboBox* NoteOnCombo() const { return m_noteOn; }
    QComboBox* DurationCombo() const { return m_duration; }
    QLabel* DurationLabel() const { return m_durationLabel; }
    QButtonGroup* LengthReadings() const { return m_readings; }
    QButtonGroup* Adjustments() const { return m_adjustments; }
    QCheckBox* TupletsBox() const { return m_tuplets; }
    QCheckBox* ByChannelBox() const { return m_byChannel; }
    QComboBox* MeasuresCombo() const { return m_measures; }
    QComboBox* VoicesCombo() const { return m_voices; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    void Show();

    CMidiToScoreChoices m_choices;
    QCheckBox* m_none;
    QComboBox* m_noteOn;
    QComboBox* m_duration;
    QLabel* m_noteOnLabel;
    QLabel* m_durationLabel;
    QButtonGroup* m_readings;
    QButtonGroup* m_adjustments;
    QCheckBox* m_tuplets;
    QCheckBox* m_byChannel;
    QComboBox* m_measures;
    QComboBox* m_voices;
    bool m_showing = false;
};

}  // namespace corv
