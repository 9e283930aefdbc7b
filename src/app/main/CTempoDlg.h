#pragma once
// The Tempo dialog: a beat unit (eighth, quarter, dotted quarter or half) and 30 to 200 of them to a minute,
// with a slider in tens and a preview of the mark as it is printed. Edit > Default Tempo, the new-score set-up
// and a tempo mark's Properties show it; its rules are CTempoValues' (editor/SymbolPropertyValues.h).

#include "app/main/SmallEditingDialogs.h"
#include "editor/SymbolPropertyValues.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QSlider;
class QSpinBox;

namespace corv {

// The preview: the beat unit's note, its dots and " = N" drawn with the music font.
class CTempoCtrl : public QWidget {
public:
    explicit CTempoCtrl(QWidget* parent = nullptr);
    void SetTempo(int beatUnit, int dots, int beatsPerMinute);
    int BeatsPerMinute() const { return m_beatsPerMinute; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_beatUnit = 4;
    int m_dots = 0;
    int m_beatsPerMinute = 120;
};

class CTempoDlg : public CScoreDialog {
public:
    explicit CTempoDlg(CTempoValues& values, QWidget* parent = nullptr);
    void OnInitDialog() override;
    // OK: the base note's unit and dots, and the typed value held to 30..200; the dialog stays open when it was
    // never set up.
    void OnOK();
    void accept() override { OnOK(); }
    // Between the base-note list and the values: with `store` the selected row's unit and dots become the values',
    // otherwise the row of the values' unit and dots is selected ("quarter" when none matches, the values staying).
    // False before the dialog is set up.
    bool SyncBaseNote(bool store);
    QComboBox* BaseNoteBox() const { return m_baseNote; }
    QLineEdit* TempoEdit() const { return m_edit; }
    QSlider* Slider() const { return m_slider; }
    CTempoCtrl* Preview() const { return m_preview; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    void UpdatePreview();
    void ShowValues();

    CTempoValues& m_values;
    CTempoCtrl* m_preview;
    QComboBox* m_baseNote;
    QLineEdit* m_edit;
    QSpinBox* m_spin;
    QSlider* m_slider;
    bool m_initialised = false;
    bool m_showing = false;
};

}  // namespace corv
