#pragma once
// The Document Page Setup window over the values and rules of app/shell/CDialogDocumentPageSetup.h: layout
// kind, paper and orientation, the layouts of the pages, and the page-layout library with Add, Edit and Remove
// (which open the page layout editor). DoModal answers 1 (OK), 2 (Cancel) or 20900 (Apply).

#include <array>

#include "app/ui/CDialog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace corv {

class CDialogDocumentPageSetup;

class CDocumentPageSetupDlg : public CDialog {
public:
    CDocumentPageSetupDlg(CDialogDocumentPageSetup& model, bool metricUnits, QWidget* parent = nullptr);

    int DoModal() override;
    void accept() override;

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    void ShowLists();
    void UpdateButtons();
    void OnApply();
    bool Save(bool (CDialogDocumentPageSetup::*close)(std::string*));

    CDialogDocumentPageSetup& m_model;
    bool m_metric;
    bool m_filling = false;
    QComboBox* m_kind;
    QComboBox* m_paper;
    QComboBox* m_orientation;
    std::array<QComboBox*, 4> m_pages{};  // by slot: centre, front, left, right
    std::array<QLabel*, 4> m_pageLabels{};
    QGroupBox* m_libraryGroup;
    QListWidget* m_list;
    QPushButton* m_add;
    QPushButton* m_edit;
    QPushButton* m_remove;
    QCheckBox* m_allParts;
};

}  // namespace corv
