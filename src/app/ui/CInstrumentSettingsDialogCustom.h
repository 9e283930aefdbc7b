#pragma once
// "Custom Instrument Names": edits the user's own names of the 128 programs (tab "Instruments") and the 128 drum
// keys (tab "Drums") on working copies, with a name editor placed over the chosen row; OK hands them to the
// program's custom names, Cancel leaves those alone.

#include "app/shell/InstrumentSettingsValues.h"
#include "app/ui/CDialog.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabBar;

namespace corv {

class CCustomInstrumentNames;

class CInstrumentSettingsDialogCustom : public CDialog {
public:
    explicit CInstrumentSettingsDialogCustom(CCustomInstrumentNames& names, QWidget* parent = nullptr);

    // Copies the program's names into the working lists and shows the Instruments tab.
    void OnInitDialog();
    // While a name is edited OK ends the edit, storing it; otherwise the lists become the program's names.
    void OnOK();
    void accept() override { OnOK(); }
    void reject() override;

    // The name editor over row `row` of the current tab; an open edit is ended (stored) first.
    void StartEdit(int row);
    // Ends the edit: with `store` the text becomes the row's name.
    void EndEdit(bool store);
    bool IsEditing() const { return m_editing; }
    void ShowTab(int tab);
    int Tab() const { return m_tab; }

    const CCustomNamesValues& Values() const { return m_values; }
    QTabBar* Tabs() const { return m_tabs; }
    QListWidget* List() const { return m_list; }
    QLineEdit* Editor() const { return m_editor; }
    QPushButton* EditButton() const { return m_edit; }
    QPushButton* ClearButton() const { return m_clear; }
    QPushButton* ClearAllButton() const { return m_clearAll; }
    QPushButton* TakeButton() const { return m_take; }
    QComboBox* SchemeCombo() const { return m_scheme; }

protected:
    void DoDataExchange(CDataExchange& /*exchange*/) override {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill();
    void UpdateButtons();

    CCustomInstrumentNames& m_names;
    CCustomNamesValues m_values;
    int m_tab = CCustomNamesValues::kInstrumentTab;
    int m_editRow = -1;
    bool m_editing = false;
    QTabBar* m_tabs;
    QListWidget* m_list;
    QLineEdit* m_editor;
    QPushButton* m_edit;
    QPushButton* m_clear;
    QPushButton* m_clearAll;
    QPushButton* m_take;
    QComboBox* m_scheme;
};

}  // namespace corv
