#pragma once
// The Part Linking window over its plain dialog (editor/CRelinkDlg.h): the part's staves with a check box beside
// each visible row, "Apply To", "Merge with", Apply and the navigation buttons.

#include <array>

#include "app/main/SmallEditingDialogs.h"
#include "editor/CRelinkDlg.h"

class QCheckBox;
class QComboBox;
class QPushButton;

namespace corv {

class CScrollListView;

class CRelinkDlgWnd : public CScoreDialog {
public:
    CRelinkDlgWnd(CRelinkDlg& dialog, QWidget* parent = nullptr);
    void OnInitDialog() override;
    void accept() override;
    void reject() override;
    QCheckBox* Box(int index) const { return m_boxes[static_cast<std::size_t>(index)]; }
    QCheckBox* MergeWith() const { return m_merge; }
    QComboBox* ApplyTo() const { return m_applyTo; }

protected:
    void DoDataExchange(CDataExchange&) override {}

private:
    void Sync();

    CRelinkDlg& m_dialog;
    CScrollListView* m_list;
    std::array<QCheckBox*, CRelinkDlg::kBoxCount> m_boxes{};
    QCheckBox* m_merge;
    QComboBox* m_applyTo;
    std::array<QPushButton*, 6> m_navigation{};
    bool m_syncing = false;
};

}  // namespace corv
