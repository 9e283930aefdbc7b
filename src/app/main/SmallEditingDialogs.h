#pragma once
// The small score-wide dialogs: Add empty pages, Repeats, Header, Go To, Format Score and Unify Score. Each shows
// the values of its plain class (app/shell/SmallDialogValues.h) through data exchange and calls that class's
// rules from its handlers; the commands that open them apply what they return.

#include "app/shell/SmallDialogValues.h"
#include "app/ui/CDialog.h"

#include <array>
#include <cstdint>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QDoubleSpinBox;
class QFontDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;

namespace corv {

// A dialog that prepares its controls in OnInitDialog before it runs, so that a test script can fill and accept
// it without showing it.
class CScoreDialog : public CDialog {
public:
    explicit CScoreDialog(QWidget* parent = nullptr) : CDialog(parent) {}
    int DoModal() override;
    virtual void OnInitDialog() { UpdateData(false); }
};

class CAddEmptyPagesDlg : public CScoreDialog {
public:
    explicit CAddEmptyPagesDlg(TAddEmptyPagesValues& values, QWidget* parent = nullptr);
    void OnInitDialog() override;
    QSpinBox* LinesSpin() const { return m_lines; }
    QSpinBox* BarsSpin() const { return m_bars; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    TAddEmptyPagesValues& m_values;
    QSpinBox* m_lines;
    QSpinBox* m_bars;
};

class CAltEndRepDlg : public CScoreDialog {
public:
    explicit CAltEndRepDlg(std::uint32_t& endings, QWidget* parent = nullptr);
    QCheckBox* EndingBox(int ending) const { return m_boxes[static_cast<std::size_t>(ending - 1)]; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    std::uint32_t& m_endings;
    std::array<QCheckBox*, kEndingCount> m_boxes{};
};

// The font chooser of the Header dialog's "Set Font..." buttons: the fonts the screen can scale, with their
// effects (underline, strike-out) and the text's colour. On OK both the font and the colour are taken.
class CTextFontDlg : public QDialog {
public:
    CTextFontDlg(const tagETextStyle& style, QWidget* parent = nullptr);
    QFontDialog* FontChooser() const { return m_fonts; }
    QPushButton* ColourButton() const { return m_colourButton; }
    void SetColour(std::uint32_t colour);  // 0x00BBGGRR
    // The style handed in with the chosen font and colour; its name and the fields no font dialog shows stay.
    tagETextStyle ChosenStyle() const;

private:
    void ShowColour();

    tagETextStyle m_style;
    QFontDialog* m_fonts;
    QPushButton* m_colourButton;
    std::uint32_t m_colour;
};

class CFirstPageDlg : public CScoreDialog {
public:
    explicit CFirstPageDlg(CFirstPageValues& values, QWidget* parent = nullptr);
    QLineEdit* Edit(CFirstPageValues::EField field) const { return m_edits[field]; }
    QCheckBox* ShowBox(CFirstPageValues::EField field) const { return m_boxes[field]; }
    // "Set Font..." of the title (2012) or of the composer (2016); null for the part name, which has none.
    QPushButton* FontButton(CFirstPageValues::EField field) const { return m_fontButtons[field]; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    void ChooseFont(tagETextStyle& style);

    CFirstPageValues& m_values;
    std::array<QLineEdit*, 3> m_edits{};
    std::array<QCheckBox*, 3> m_boxes{};
    std::array<QPushButton*, 3> m_fontButtons{};
};

class CGotoDlg : public CScoreDialog {
public:
    explicit CGotoDlg(CGotoValues& values, QWidget* parent = nullptr);
    void OnInitDialog() override;
    void accept() override;
    QRadioButton* KindRadio(int kind) const { return m_radios[static_cast<std::size_t>(kind)]; }
    QSpinBox* NumberEdit() const { return m_number; }
    QCheckBox* NewViewBox() const { return m_newView; }
    QLabel* RangeLabel() const { return m_range; }

protected:
    void DoDataExchange(CDataExchange&) override {}

private:
    void OnKindChanged(int kind);
    void ShowKind(int kind, int value);

    CGotoValues& m_values;
    int m_kind = CGotoValues::kPage;
    std::array<QRadioButton*, 3> m_radios{};
    QButtonGroup* m_kinds;
    QLabel* m_range;
    QSpinBox* m_number;
    QCheckBox* m_newView;
};

class CFormatScoreDlg : public CScoreDialog {
public:
    explicit CFormatScoreDlg(CFormatScoreValues& values, QWidget* parent = nullptr);
    void OnInitDialog() override;
    void UpdateEnables();
    QCheckBox* SetMeasuresBox() const { return m_setMeasures; }
    QCheckBox* SpacingBox() const { return m_setupSpacing; }
    QDoubleSpinBox* OverStaffEdit() const { return m_lengths[1]; }
    QSpinBox* ScaleEdit() const { return m_scale; }
    QPushButton* FindOptimalButton() const { return m_findOptimal; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    CFormatScoreValues& m_values;
    QCheckBox* m_setMeasures;
    QSpinBox* m_bars;
    QCheckBox* m_punctuation;
    QCheckBox* m_setupIndents;
    QCheckBox* m_setupSpacing;
    QCheckBox* m_scaleScore;
    std::array<QDoubleSpinBox*, 4> m_lengths{};  // first indent, over, below, between
    std::array<QLabel*, 4> m_units{};
    QSpinBox* m_scale;
    QPushButton* m_findOptimal;
};

class CUnifyScoreDlg : public CScoreDialog {
public:
    explicit CUnifyScoreDlg(CUnifyScoreValues& values, QWidget* parent = nullptr);
    void OnInitDialog() override;
    void UpdateEnables();
    QCheckBox* KeySignaturesBox() const { return m_keys; }
    QRadioButton* KeyBasisRadio(int basis) const { return m_keyBasis[static_cast<std::size_t>(basis)]; }
    QRadioButton* SpacingBasisRadio(int basis) const { return m_spacingBasis[static_cast<std::size_t>(basis)]; }
    QCheckBox* ParseBox() const { return m_parse; }
    QCheckBox* Box(int index) const;

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    CUnifyScoreValues& m_values;
    QCheckBox* m_keys;
    QCheckBox* m_times;
    QCheckBox* m_clefs;
    QCheckBox* m_spacing;
    QCheckBox* m_doNotLaunch;
    std::array<QRadioButton*, 2> m_keyBasis{};
    std::array<QRadioButton*, 2> m_spacingBasis{};
    QCheckBox* m_parse;
};

}  // namespace corv
