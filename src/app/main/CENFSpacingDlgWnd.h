#pragma once
// The Staff Spacing window over its plain dialog (editor/CENFSpacingDlg.h): the list of the line's staves, the
// in-place edits of a staff's three values with their spin arrows, the line's system spacing and top offset,
// Copy, and the navigation buttons. Every edit typed goes to the dialog at once, which applies it.

#include <array>
#include <map>

#include "app/main/SmallEditingDialogs.h"
#include "editor/CENFSpacingDlg.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace corv {

class CScrollListView;

class CENFSpacingDlgWnd : public CScoreDialog {
public:
    CENFSpacingDlgWnd(CENFSpacingDlg& dialog, QWidget* parent = nullptr);
    void OnInitDialog() override;
    void accept() override;
    void reject() override;
    // The edit of a control id (1152 .. 1156).
    QLineEdit* Edit(int id) const;
    void Spin(int spinId, int delta);

protected:
    void DoDataExchange(CDataExchange&) override {}

private:
    void Sync();

    CENFSpacingDlg& m_dialog;
    CScrollListView* m_list;
    std::map<int, QLineEdit*> m_edits;
    QComboBox* m_copyTarget;
    std::array<QPushButton*, 6> m_navigation{};
    bool m_syncing = false;
};

}  // namespace corv
