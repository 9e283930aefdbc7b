/*
 * Declares one dialog class per kind of symbol property, each holding a reference to a value
 * struct that belongs to the caller. DoDataExchange is the override in which a dialog ties its
 * controls to that struct, so the struct must outlive the dialog. The inline accessors hand out
 * the controls themselves, which lets other code read or press them without going through the
 * values. CPropertyDialogs sits above the dialogs: it takes the same structs by reference, keeps
 * the runner and the settings for all of them, and holds what has to last longer than one dialog,
 * such as the expression language.
 */
#pragma once
// The property dialogs of the Properties-mode click: thin widgets over the plain values of
// editor/SymbolPropertyValues.h, which hold the rules; the score editor fills them and applies what OK returns.
// CPropertyDialogs is the window layer's IPropertyDialogs: it makes the dialog for each request and runs it
// through the application's runner (modal, or answered by a test script).

#include "app/main/SmallEditingDialogs.h"
#include "app/main/StaffPropertyDialogs.h"
#include "editor/IPropertyDialogs.h"

#include <array>
#include <functional>
#include <string>

// The classes below hold these widgets by pointer only, so a declaration is enough here; a source
// that calls into a widget has to include its Qt header.
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabBar;

namespace corv {

// The constructor gets the settings owner, but the class keeps no member for it, so whatever needs
// the settings later must be set up in the constructor.
class CArpeggioPropDlg : public CScoreDialog {
public:
    CArpeggioPropDlg(TArpeggioPropValues& values, IPropertiesOwner& settings, QWidget* parent = nullptr);
    QSlider* Slider() const { return m_slider; }
    QPushButton* BackToDefaultButton() const { return m_back; }
    QPushButton* ResetButton() const { return m_reset; }
    QCheckBox* ApplyToAllBox() const { return m_all; }
    QCheckBox* FutureFilesBox() const { return m_future; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    // A reference, not a copy: changes made through it land directly in the caller's object, and
    // the dialog cannot be pointed at other values once it is built.
    TArpeggioPropValues& m_values;
    // The widget pointers have no default values, so the constructor must set each of them before
    // an accessor or DoDataExchange uses it.
    QSlider* m_slider;
    QCheckBox* m_all;
    QCheckBox* m_future;
    QPushButton* m_back;
    QPushButton* m_reset;
};

class CBarlinePropertiesDlg : public CScoreDialog {
public:
    explicit CBarlinePropertiesDlg(TBarlinePropValues& values, QWidget* parent = nullptr);
    void OnInitDialog() override;
    QComboBox* PlaybackList() const { return m_playback; }
    QComboBox* PageLayoutList() const { return m_pageLayout; }
    QComboBox* RepeatList() const { return m_repeat; }
    QCheckBox* InvisibleBox() const { return m_invisible; }
    QCheckBox* SplitBox() const { return m_split; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    TBarlinePropValues& m_values;
    QComboBox* m_playback;
    QComboBox* m_pageLayout;
    QCheckBox* m_invisible;
    QCheckBox* m_split;
    QLabel* m_repeatLabel;
    QComboBox* m_repeat;
};

class CKeySignaturePropertiesDlg : public CScoreDialog {
public:
    explicit CKeySignaturePropertiesDlg(TKeySignaturePropValues& values, QWidget* parent = nullptr);
    QComboBox* SignatureList() const { return m_list; }
    QCheckBox* HideCourtesyBox() const { return m_hide; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    TKeySignaturePropValues& m_values;
    QComboBox* m_list;
    QCheckBox* m_hide;
};

class CTimeSignaturePropertiesDlg : public CScoreDialog {
public:
    explicit CTimeSignaturePropertiesDlg(TTimeSignaturePropValues& values, QWidget* parent = nullptr);
    QComboBox* SignatureBox() const { return m_box; }
    QCheckBox* HideCourtesyBox() const { return m_hide; }
    // OK arrives here before the dialog closes. The dialog stays open unless the override goes on
    // to the base version, so any check of the entry belongs ahead of that call.
    void accept() override;

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    TTimeSignaturePropValues& m_values;
    QComboBox* m_box;
    QCheckBox* m_hide;
};

class CTrillPropDlg : public CScoreDialog {
public:
    CTrillPropDlg(TTrillPropValues& values, IPropertiesOwner& settings, QWidget* parent = nullptr);
    QSlider* Slider() const { return m_slider; }
    // Valid for 0 to 4, the five entries of m_examples. The index is not checked, and a negative
    // one turns into a huge unsigned number through the cast.
    QLabel* Example(int index) const { return m_examples[static_cast<std::size_t>(index)]; }
    QPushButton* BackToDefaultButton() const { return m_back; }
    QPushButton* ResetButton() const { return m_reset; }
    QCheckBox* FutureFilesBox() const { return m_future; }
    QCheckBox* ApplyToAllBox() const { return m_all; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    void ShowExamples();

    TTrillPropValues& m_values;
    QSlider* m_slider;
    QLineEdit* m_level;
    // The braces make all five pointers null until the constructor fills them.
    std::array<QLabel*, 5> m_examples{};
    QCheckBox* m_future;
    QCheckBox* m_all;
    QPushButton* m_back;
    QPushButton* m_reset;
};

// The two scope lists have no accessor, unlike the spin boxes and check boxes, so they are reached
// only from inside the class or by a search of the child widgets.
class CTupletPropertiesDlg : public CScoreDialog {
public:
    explicit CTupletPropertiesDlg(TTupletPropValues& values, QWidget* parent = nullptr);
    QSpinBox* DivisionSpin() const { return m_division; }
    QSpinBox* ValueSpin() const { return m_value; }
    QCheckBox* HideNumberBox() const { return m_hideNumber; }
    QCheckBox* HideSymbolBox() const { return m_hideSymbol; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    TTupletPropValues& m_values;
    QSpinBox* m_division;
    QSpinBox* m_value;
    QCheckBox* m_hideNumber;
    QCheckBox* m_hideSymbol;
    QComboBox* m_numberScope;
    QComboBox* m_visibilityScope;
};

// The value dialog of hairpins, slurs, crescendo words, tempo-change spans, dynamic marks and tempo words.
class CDynaChunkPropDlg : public CScoreDialog {
public:
    explicit CDynaChunkPropDlg(CDynaChunkPropValues& values, QWidget* parent = nullptr);
    void OnInitDialog() override;
    // Sliders count from 1, not 0: index 1 gives the first slider and every other number the
    // second, so Slider(0) answers m_slider2 and not an error.
    QSlider* Slider(int index) const { return index == 1 ? m_slider1 : m_slider2; }
    // Follows the same numbering as Slider, so that one index gives a slider and the text box that
    // belongs to it.
    QLineEdit* SliderText(int index) const { return index == 1 ? m_text1 : m_text2; }
    QCheckBox* NoneBox() const { return m_none; }
    QCheckBox* ApplyToAllBox() const { return m_all; }
    QCheckBox* FutureFilesBox() const { return m_future; }
    QLineEdit* CustomTextEdit() const { return m_custom; }
    QPushButton* BackToDefaultButton() const { return m_back; }
    QPushButton* ResetButton() const { return m_reset; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    // The argument tells which of the two sliders moved, so one method can serve both.
    void SliderMoved(int slider);
    void EnableSlider2();

    CDynaChunkPropValues& m_values;
    QLabel* m_label1;
    QLabel* m_label2;
    QSlider* m_slider1;
    QSlider* m_slider2;
    QLineEdit* m_text1;
    QLineEdit* m_text2;
    QCheckBox* m_none;
    QCheckBox* m_all;
    QCheckBox* m_future;
    QLabel* m_customLabel;
    QLineEdit* m_custom;
    QPushButton* m_back;
    QPushButton* m_reset;
    bool m_moving = false;
};

// A note's or a rest's properties: note value, dots, head type, half-beam direction, ornament accidentals and a
// tab per articulation.
class CStemPropDlg : public CScoreDialog {
public:
    CStemPropDlg(TStemPropValues& values, IPropertiesOwner& settings, QWidget* parent = nullptr);
    void OnInitDialog() override;
    // Overridden so that the dialog can act on OK before it closes; the base version must still be
    // reached, or OK would leave the window open.
    void accept() override;
    QComboBox* NoteValueList() const { return m_noteValue; }
    QComboBox* DotsList() const { return m_dots; }
    QComboBox* HeadTypeList() const { return m_headType; }
    QComboBox* HalfBeamList() const { return m_halfBeam; }
    QComboBox* UpperList() const { return m_upper; }
    QComboBox* LowerList() const { return m_lower; }
    QLabel* OrnamentCaption() const { return m_ornamentCaption; }
    QTabBar* Tabs() const { return m_tabs; }
    QSlider* Slider() const { return m_slider; }
    QLineEdit* ValueEdit() const { return m_value; }
    QCheckBox* DontUseBox() const { return m_dontUse; }
    QCheckBox* ApplyToAllBox() const { return m_all; }
    QCheckBox* FutureFilesBox() const { return m_future; }
    QPushButton* ResetButton() const { return m_reset; }
    QPushButton* BackToDefaultButton() const { return m_back; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    void SaveTab();
    void ShowTab(int index);
    void EnableTabControls();

    TStemPropValues& m_values;
    // Kept as a member here, unlike in the arpeggio and trill dialogs, so the methods can reach
    // the settings after construction. The owner must therefore live as long as the dialog.
    IPropertiesOwner& m_settings;
    QComboBox* m_noteValue;
    QComboBox* m_dots;
    QLabel* m_halfBeamLabel;
    QComboBox* m_halfBeam;
    QLabel* m_headLabel;
    QComboBox* m_headType;
    QCheckBox* m_similar;
    QCheckBox* m_selected;
    QLabel* m_ornamentCaption;
    QLabel* m_upperLabel;
    QComboBox* m_upper;
    QLabel* m_lowerLabel;
    QComboBox* m_lower;
    // A QTabBar draws only the tabs and has no pages. The single set of controls below it is
    // shared by all tabs and shows one articulation at a time, so its contents must be stored
    // before another tab's values replace them.
    QTabBar* m_tabs;
    QLabel* m_description;
    QSlider* m_slider;
    QLineEdit* m_value;
    QCheckBox* m_dontUse;
    QCheckBox* m_all;
    QCheckBox* m_future;
    QPushButton* m_reset;
    QPushButton* m_back;
    // Minus one stands for no tab, as tab indexes start at 0. It keeps the time before the first
    // tab is shown apart from tab 0.
    int m_shownTab = -1;
    bool m_showing = false;
};

// The expression's text, typed or picked from the dictionary of one language, with the meaning of the text.
class CExpressionDlg : public CScoreDialog {
public:
    // `dictionaryPath` is read when the dialog opens; a missing file leaves the list empty.
    CExpressionDlg(TExpressionValues& values, std::string dictionaryPath, QWidget* parent = nullptr);
    void OnInitDialog() override;
    QComboBox* TextBox() const { return m_text; }
    QLabel* Definition() const { return m_definition; }
    // Valid for 0 to 3, the four entries of m_languages; the index is not checked.
    QRadioButton* LanguageButton(int language) const { return m_languages[static_cast<std::size_t>(language)]; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    void FillList();
    void UpdateDefinition();

    TExpressionValues& m_values;
    // The dialog's own copy of the path, so the caller's string need not last until the file is
    // read.
    std::string m_path;
    // Held by value, so the dictionary's contents go away with the dialog and are not shared
    // between two openings.
    CExpressionDictionary m_dictionary;
    QComboBox* m_text;
    QLabel* m_definition;
    std::array<QRadioButton*, 4> m_languages{};
    bool m_filling = false;
};

// One object serves many dialogs in turn. Each request takes its values by non-const reference, so
// the result comes back in the caller's object, while the bool carries the answer separately.
class CPropertyDialogs : public IPropertyDialogs {
public:
    // `run` shows a dialog modally and answers 1 for OK, 2 for Cancel.
    CPropertyDialogs(IPropertiesOwner& settings, std::function<int(CDialog&)> run, std::string dictionaryPath);
    IPropertiesOwner& Settings() override { return m_settings; }
    bool Arpeggio(TArpeggioPropValues& values) override;
    bool Barline(TBarlinePropValues& values) override;
    bool KeySignature(TKeySignaturePropValues& values) override;
    bool TimeSignature(TTimeSignaturePropValues& values) override;
    bool Trill(TTrillPropValues& values) override;
    bool Tuplet(TTupletPropValues& values) override;
    bool ValueDialog(CDynaChunkPropValues& values) override;
    bool StemDialog(TStemPropValues& values) override;
    bool Tempo(CTempoValues& values) override;
    bool Expression(TExpressionValues& values) override;
    // The one request that passes a bare number instead of a value struct; the new number comes
    // back through the same reference.
    bool MultiRest(int& bars) override;
    bool StaffDialog(TStaffPropValues& values) override;
    // The template files, the message box and the percussion map editor of the staff dialog; its sub-dialogs
    // and the preferences go through this object's runner and settings.
    void SetStaffServices(TStaffPropServices services) { m_staff = std::move(services); }

private:
    // Not owned: the settings must outlive this object, because Settings() hands out the same
    // reference to callers.
    IPropertiesOwner& m_settings;
    // Must hold a callable before a dialog is requested; calling an empty std::function throws
    // std::bad_function_call.
    std::function<int(CDialog&)> m_run;
    std::string m_dictionaryPath;
    // The expression list's language stays from one dialog to the next.
    int m_expressionLanguage = CExpressionDictionary::kItalian;
    // Default-made until SetStaffServices is called, so that call belongs before the first staff
    // dialog. A second call replaces the whole set rather than merging with it.
    TStaffPropServices m_staff;
};

}  // namespace corv
