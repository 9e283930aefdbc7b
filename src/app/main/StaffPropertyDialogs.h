#pragma once
// The staff properties dialog and its custom tablature dialogs, thin widgets over the values of
// editor/StaffPropValues.h (the rules) and editor/CTabTemplateTable.h (the template files). The staff dialog
// opens "Custom TAB Setup..." and, when the program offers one, the percussion map through the runner it is
// given, so that a test script can answer them as the user would.

#include "app/main/SmallEditingDialogs.h"
#include "editor/CTabTemplateTable.h"
#include "editor/StaffPropValues.h"

#include <array>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimer;

namespace corv {

class ICheckedMessageBoxView;
class IPropertiesOwner;

// Where the tablature templates live: the shipped copy in the program folder and the user's copy.
struct TTabTemplatePaths {
    std::string programCopy;
    std::string userCopy;
};

// Picks a template to load; `choice` receives its display name.
class CCustTabLoadTemplateDlg : public CScoreDialog {
public:
    CCustTabLoadTemplateDlg(std::string& choice, TTabTemplatePaths paths, QWidget* parent = nullptr);
    void OnInitDialog() override;
    QComboBox* List() const { return m_list; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    std::string& m_choice;
    TTabTemplatePaths m_paths;
    QComboBox* m_list;
};

// Names the current tuning to save; OK closes only with a name that is not blank.
class CCustTabSaveTemplateDlg : public CScoreDialog {
public:
    CCustTabSaveTemplateDlg(std::string& name, TTabTemplatePaths paths, QWidget* parent = nullptr);
    void OnInitDialog() override;
    void accept() override;
    QComboBox* NameBox() const { return m_box; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    std::string& m_name;
    TTabTemplatePaths m_paths;
    QComboBox* m_box;
};

// The strings of a custom tablature: their count (1 to 20) and the open key of each, with the name of the
// template that matches them. The name follows a list change only once the lists have rested 200 ms.
class CCustTabDlg : public CScoreDialog {
public:
    static constexpr int kLabelDelayMs = 200;

    CCustTabDlg(TTabTuning& tuning, TTabTemplatePaths paths, std::function<int(CDialog&)> run,
                QWidget* parent = nullptr);
    void OnInitDialog() override;
    void accept() override;
    void reject() override;

    QComboBox* StringList(int string) const { return m_lists[static_cast<std::size_t>(string - 1)]; }
    QLabel* StringLabel(int string) const { return m_labels[static_cast<std::size_t>(string - 1)]; }
    QSpinBox* CountSpin() const { return m_count; }
    QLabel* TemplateLabel() const { return m_template; }
    QPushButton* LoadButton() const { return m_load; }
    QPushButton* SaveButton() const { return m_save; }
    QTimer* LabelTimer() const { return m_timer; }
    // What the timer does when it fires.
    void OnLabelTimer();

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    void ShowRows();
    void MatchName();
    void OnCountChanged();
    void OnLoad();
    void OnSave();

    TTabTuning& m_tuning;
    TTabTemplatePaths m_paths;
    std::function<int(CDialog&)> m_run;
    CTabTemplateTable m_table;
    std::array<QComboBox*, TTabTuning::kMaxStrings> m_lists{};
    std::array<QLabel*, TTabTuning::kMaxStrings> m_labels{};
    QSpinBox* m_count;
    QLabel* m_template;
    QPushButton* m_load;
    QPushButton* m_save;
    QTimer* m_timer;
    bool m_initialised = false;
    bool m_refreshing = false;
};

// What the staff dialog needs of the program around it.
struct TStaffPropServices {
    // Runs a sub-dialog modally: 1 for OK, 2 for Cancel.
    std::function<int(CDialog&)> run;
    TTabTemplatePaths templates;
    // The application's preferences (whether to ask before hiding a staff) and the message box that asks.
    IPropertiesOwner* settings = nullptr;
    ICheckedMessageBoxView* boxes = nullptr;
    // The percussion map editor: edits the maps for a staff of that many lines; true for OK. Null when the
    // program offers none.
    std::function<bool(TDrumKeyMaps& maps, int lines)> drumSet;
};

class CStaffPropDlg : public CScoreDialog {
public:
    // Application preference: ask before a staff property change loses notation.
    static constexpr int kPrefNotifyDataLoss = 0x427;

    CStaffPropDlg(TStaffPropValues& values, TStaffPropServices services, QWidget* parent = nullptr);
    void OnInitDialog() override;
    void accept() override;

    QLabel* PartName() const { return m_partName; }
    QComboBox* ApplyToList() const { return m_applyTo; }
    QCheckBox* VisibilityBox() const { return m_visibility; }
    QRadioButton* HideButton() const { return m_hide; }
    QRadioButton* ShowButton() const { return m_show; }
    QCheckBox* LineSpacingBox() const { return m_lineSpacing; }
    QCheckBox* SetMeasuresBox() const { return m_setMeasures; }
    QLineEdit* MeasuresEdit() const { return m_measures; }
    QSpinBox* MeasuresSpin() const { return m_measuresSpin; }
    QCheckBox* ApplyTypeBox() const { return m_applyType; }
    QComboBox* TypeList() const { return m_type; }
    QCheckBox* ConvertFingeringsBox() const { return m_fingerings; }
    QPushButton* PercussionMapButton() const { return m_percussion; }
    QPushButton* CustomTabButton() const { return m_customTab; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    // Reads the controls into the values; the measures per line are not checked here, only by OK.
    void ReadControls();
    void Refresh();
    void OnTypeChanged();
    void OnPercussionMap();
    void OnCustomTab();

    TStaffPropValues& m_values;
    TStaffPropServices m_services;
    QLabel* m_partName;
    QComboBox* m_applyTo;
    QCheckBox* m_visibility;
    QRadioButton* m_hide;
    QRadioButton* m_show;
    QCheckBox* m_lineSpacing;
    QCheckBox* m_setMeasures;
    QLineEdit* m_measures;
    QSpinBox* m_measuresSpin;
    QCheckBox* m_applyType;
    QComboBox* m_type;
    QCheckBox* m_fingerings;
    QPushButton* m_percussion;
    QPushButton* m_customTab;
    bool m_refreshing = false;
};

}  // namespace corv
