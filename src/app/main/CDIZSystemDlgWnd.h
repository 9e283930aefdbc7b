#pragma once
// The System Manager window over its plain dialog (editor/CDIZSystemDlg.h): the staff list with a check box
// beside each visible row, the voice keep boxes, the apply boxes, the two scope lists, the in-place editors of
// names, abbreviations and voice instruments, the staff buttons and the navigation buttons.

#include <array>
#include <map>

#include "app/main/SmallEditingDialogs.h"
#include "editor/CDIZSystemDlg.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace corv {

class CScrollListView;

class CDIZSystemDlgWnd : public CScoreDialog {
public:
    CDIZSystemDlgWnd(CDIZSystemDlg& dialog, QWidget* parent = nullptr);
    void OnInitDialog() override;
    void accept() override;
    void reject() override;
    QCheckBox* StaffBox(int index) const { return m_staffBoxes[static_cast<std::size_t>(index)]; }
    QCheckBox* ApplyBox(int id) const;
    QComboBox* ApplyTo() const { return m_applyTo; }
    QComboBox* Controlling() const { return m_controlling; }
    CScrollListView* List() const { return m_list; }
    QComboBox* NameEditor() const { return m_nameEditor; }

protected:
    void DoDataExchange(CDataExchange&) override {}

private:
    void Sync();
    // The open editor's text or selection goes to the dialog before it commits.
    void TakeEditorValue();

    CDIZSystemDlg& m_dialog;
    CScrollListView* m_list;
    std::array<QCheckBox*, CDIZSystemDlg::kStaffBoxCount> m_staffBoxes{};
    std::array<QCheckBox*, 4> m_voiceBoxes{};
    std::array<QCheckBox*, 3> m_applyBoxes{};
    QComboBox* m_controlling;
    QComboBox* m_applyTo;
    QComboBox* m_nameEditor;
    QLineEdit* m_abbreviationEditor;
    QComboBox* m_voiceEditor;
    std::map<int, QPushButton*> m_buttons;
    std::array<QPushButton*, 6> m_navigation{};
    bool m_syncing = false;
};

}  // namespace corv
