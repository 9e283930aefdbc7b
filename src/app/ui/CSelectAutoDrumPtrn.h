#pragma once
// "Automatic Drum Track": which drum style plays from which measure on, edited on a working copy of a score's
// drum track list, and which part receives the drum track. The styles come from the "Style" folders of the
// user's and the program's data; the rules live in DrumTrackDialogValues.

#include <string>
#include <vector>

#include "app/shell/DrumTrackDialogValues.h"
#include "app/ui/CDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;
class QSpinBox;
class QTreeWidget;

namespace corv {

class CDataFolders;
class CDrumTrackList;

class CSelectAutoDrumPtrn : public CDialog {
public:
    // `list` is the working copy the caller reads back after OK; `partNames` names the score's parts (empty for a
    // part without name) and `part` is the index of the part chosen first.
    CSelectAutoDrumPtrn(CDrumTrackList& list, std::vector<std::string> partNames, int part, const CDataFolders& folders,
                        QWidget* parent = nullptr);

    void OnInitDialog();
    // The styles on disk, and the list built from them.
    void ListStyleFiles();
    void FillStyleList();
    // The column sort of the style list.
    static int CompareStyleColumns(const TDrumStyleRow& a, const TDrumStyleRow& b, int column);
    void SortStyleColumn(int column);
    // Rewrites the range list, selecting the remembered row moved by `offset`.
    void RefillRangeList(int offset = 0);
    void UpdateRangeControls();
    void SelectEntryStartingAt(int measure);

    void OnInsert();
    void OnInsertSilents();
    void OnRangeSelected(int row);
    void OnDelete();
    void OnDeleteAll();
    void OnSwapPrevious();
    void OnSwapNext();
    void OnBeginChanged(int begin);
    void OnEndChanged(int end);

    int ChosenPart() const { return m_part; }
    const std::vector<TDrumStyleRow>& StyleRows() const { return m_rows; }
    const TDrumRangeControls& RangeControls() const { return m_controls; }
    QTreeWidget* StyleList() const { return m_styles; }
    QSpinBox* FromMeasure() const { return m_from; }
    QListWidget* RangeList() const { return m_ranges; }
    QLineEdit* BeginEdit() const { return m_beginEdit; }
    QLineEdit* EndEdit() const { return m_endEdit; }
    QScrollBar* BeginSpin() const { return m_beginSpin; }
    QScrollBar* EndSpin() const { return m_endSpin; }
    QPushButton* SwapPreviousButton() const { return m_swapPrevious; }
    QPushButton* SwapNextButton() const { return m_swapNext; }
    QComboBox* PartCombo() const { return m_partCombo; }
    QLabel* PartLabel() const { return m_partLabel; }

protected:
    void DoDataExchange(CDataExchange& /*exchange*/) override {}

private:
    void Insert(const std::string& name);

    CDrumTrackList& m_list;
    std::vector<std::string> m_partNames;
    int m_part;
    const CDataFolders& m_folders;
    std::vector<TDrumStyleRow> m_rows;
    TDrumRangeControls m_controls;
    bool m_initialised = false;
    QTreeWidget* m_styles;
    QSpinBox* m_from;
    QPushButton* m_insert;
    QPushButton* m_insertSilents;
    QListWidget* m_ranges;
    QPushButton* m_delete;
    QLineEdit* m_beginEdit;
    QLineEdit* m_endEdit;
    QScrollBar* m_beginSpin;
    QScrollBar* m_endSpin;
    QPushButton* m_swapPrevious;
    QPushButton* m_swapNext;
    QPushButton* m_deleteAll;
    QLabel* m_partLabel;
    QComboBox* m_partCombo;
    QPushButton* m_modify;
    QPushButton* m_newPattern;
};

}  // namespace corv
