#pragma once
// The Transpose window: two tabs over the plain pages of editor/CTransposeDlg.h, "Type" (what to transpose and
// how, with a small staff showing the chosen clef or key) and "Limits" (which bars, staves and voice). Each
// control is named after its dialog id ("type1056", "limits1152" ...) so that a test script can fill it.

#include <array>

#include <QWidget>

#include "app/main/SmallEditingDialogs.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QScrollBar;
class QSpinBox;
class QTabWidget;

namespace corv {

class CTransposeCommand;
class CTransposeTypePage;

// The target clef or key signature on a small five-line staff.
class CThumbKey : public QWidget {
public:
    explicit CThumbKey(const CTransposeTypePage& page, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {90, 70}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const CTransposeTypePage& m_page;
};

class CTransposeSheet : public CScoreDialog {
public:
    explicit CTransposeSheet(CTransposeCommand& command, QWidget* parent = nullptr);
    void OnInitDialog() override;

    QTabWidget* Tabs() const { return m_tabs; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    void OnType(int type);
    void OnScroll(int position);
    void ShowKey();
    void UpdateEnabled();
    void ReadLimits();

    CTransposeCommand& m_command;
    QTabWidget* m_tabs;
    QButtonGroup* m_types;
    QScrollBar* m_scroll;
    QLabel* m_major;
    QLabel* m_minor;
    CThumbKey* m_thumb;
    QCheckBox* m_moveNotes;
    std::array<QRadioButton*, 3> m_directions{};  // closest, up, down
    QSpinBox* m_semitones;
    QCheckBox* m_enharmonic;
    QSpinBox* m_octaves;
    QCheckBox* m_adjustStems;
    QCheckBox* m_moveRests;
    QCheckBox* m_symbols;
    QCheckBox* m_ask;
    QComboBox* m_strategy;
    QButtonGroup* m_ranges;
    QSpinBox* m_from;
    QSpinBox* m_through;
    QComboBox* m_part;
    QComboBox* m_voice;
    bool m_filling = false;
};

}  // namespace corv
