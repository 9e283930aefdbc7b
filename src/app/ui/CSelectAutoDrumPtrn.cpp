/*
 * Edits a drum track list in place: styles found in the data folders are inserted from a chosen
 * measure, and the resulting ranges can be resized, swapped or deleted. A change goes to the
 * CDrumTrackList first; RefillRangeList then rebuilds the visible ranges, selects a row in both
 * the widget and the list, and has UpdateRangeControls derive the spins, edits and swap buttons
 * from that selection. m_initialised is off while code fills the widgets, so that their change
 * signals are not taken for the user's choices. OnInitDialog has to run before the handlers have
 * any effect on ranges or part.
 */
#include "app/ui/CSelectAutoDrumPtrn.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/ui/MidiEditorDialogs.h"
#include "doctables/CDrumData.h"
#include "doctables/CDrumTrackList.h"

namespace corv {

namespace {

QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr int kFromMeasureHighest = 999;

}  // namespace

CSelectAutoDrumPtrn::CSelectAutoDrumPtrn(CDrumTrackList& list, std::vector<std::string> partNames, int part,
                                         const CDataFolders& folders, QWidget* parent)
    : CDialog(parent), m_list(list), m_partNames(std::move(partNames)), m_part(part), m_folders(folders) {
    setWindowTitle(QStringLiteral("Automatic Drum Track"));
    auto* layout = new QVBoxLayout(this);
    m_styles = new QTreeWidget(this);
    m_styles->setRootIsDecorated(false);
    m_styles->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_styles);
    auto* insertRow = new QHBoxLayout;
    insertRow->addWidget(new QLabel(QStringLiteral("from measure no."), this));
    m_from = new QSpinBox(this);
    insertRow->addWidget(m_from);
    m_insert = new QPushButton(QStringLiteral("Insert"), this);
    m_insertSilents = new QPushButton(QStringLiteral("Insert Silents"), this);
    insertRow->addWidget(m_insert);
    insertRow->addWidget(m_insertSilents);
    layout->addLayout(insertRow);
    auto* rangeRow = new QHBoxLayout;
    m_ranges = new QListWidget(this);
    rangeRow->addWidget(m_ranges);
    auto* rangeControls = new QGridLayout;
    m_delete = new QPushButton(QStringLiteral("X"), this);
    rangeControls->addWidget(m_delete, 0, 0, 1, 3);
    rangeControls->addWidget(new QLabel(QStringLiteral("Begin:"), this), 1, 0);
    m_beginEdit = new QLineEdit(this);
    m_beginEdit->setReadOnly(true);
    rangeControls->addWidget(m_beginEdit, 1, 1);
    // The spins' up arrows count towards the lower measure numbers.
    m_beginSpin = MakeSpin(this, [this](bool up) {
        // The limits come from the last UpdateRangeControls. With begin 5 and limits 1 to 8, up
        // gives 4 and down gives 6. The max keeps the upper limit from falling below the lower
        // one, which std::clamp does not allow.
        if (m_controls.beginEnabled)
            OnBeginChanged(std::clamp(m_controls.begin + (up ? -1 : 1), m_controls.beginLowest,
                                      std::max(m_controls.beginLowest, m_controls.beginHighest)));
    });
    rangeControls->addWidget(m_beginSpin, 1, 2);
    rangeControls->addWidget(new QLabel(QStringLiteral("End:"), this), 2, 0);
    m_endEdit = new QLineEdit(this);
    m_endEdit->setReadOnly(true);
    rangeControls->addWidget(m_endEdit, 2, 1);
    // Works as the begin spin does, but on the end measure and its own limits.
    m_endSpin = MakeSpin(this, [this](bool up) {
        if (m_controls.endEnabled)
            OnEndChanged(std::clamp(m_controls.end + (up ? -1 : 1), m_controls.endLowest,
                                    std::max(m_controls.endLowest, m_controls.endHighest)));
    });
    rangeControls->addWidget(m_endSpin, 2, 2);
    m_swapPrevious = new QPushButton(QStringLiteral("Swap with prev."), this);
    m_swapNext = new QPushButton(QStringLiteral("Swap with next"), this);
    m_deleteAll = new QPushButton(QStringLiteral("Delete all"), this);
    rangeControls->addWidget(m_swapPrevious, 3, 0, 1, 3);
    rangeControls->addWidget(m_swapNext, 4, 0, 1, 3);
    rangeControls->addWidget(m_deleteAll, 5, 0, 1, 3);
    rangeRow->addLayout(rangeControls);
    layout->addLayout(rangeRow);
    auto* partRow = new QHBoxLayout;
    m_partLabel = new QLabel(QStringLiteral("Add automatic drum track to part"), this);
    m_partCombo = new QComboBox(this);
    partRow->addWidget(m_partLabel);
    partRow->addWidget(m_partCombo);
    layout->addLayout(partRow);
    auto* bottom = new QHBoxLayout;
    m_modify = new QPushButton(QStringLiteral("Modify"), this);
    m_newPattern = new QPushButton(QStringLiteral("New Pattern"), this);
    bottom->addWidget(m_modify);
    bottom->addWidget(m_newPattern);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });

    connect(m_styles->header(), &QHeaderView::sectionClicked, this, [this](int column) { SortStyleColumn(column); });
    connect(m_insert, &QPushButton::clicked, this, [this] { OnInsert(); });
    connect(m_insertSilents, &QPushButton::clicked, this, [this] { OnInsertSilents(); });
    connect(m_ranges, &QListWidget::currentRowChanged, this, [this](int row) {
        // clear and setCurrentRow also emit this signal; during a refill they must not select
        // entries in the list.
        if (m_initialised)
            OnRangeSelected(row);
    });
    connect(m_delete, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(m_deleteAll, &QPushButton::clicked, this, [this] { OnDeleteAll(); });
    connect(m_swapPrevious, &QPushButton::clicked, this, [this] { OnSwapPrevious(); });
    connect(m_swapNext, &QPushButton::clicked, this, [this] { OnSwapNext(); });
    connect(m_partCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Filling the combo emits this signal too, and without the test the first added item would
        // overwrite the part passed to the constructor. Index -1, which an empty combo reports,
        // becomes part 0.
        if (m_initialised)
            m_part = index >= 0 && index < static_cast<int>(m_partNames.size()) ? index : 0;
    });
}

void CSelectAutoDrumPtrn::OnInitDialog() {
    // Stays off until the last line, covering the combo and range list filled below.
    m_initialised = false;
    m_modify->hide();
    m_newPattern->hide();
    m_styles->setColumnCount(4);
    m_styles->setHeaderLabels(
        {QStringLiteral("Drum pattern"), QStringLiteral("Style"), QStringLiteral("Beats"), QStringLiteral("Measures")});
    m_styles->setColumnWidth(0, 130);
    m_styles->setColumnWidth(1, 100);
    m_styles->setColumnWidth(2, 50);
    m_styles->setColumnWidth(3, 58);
    ListStyleFiles();
    FillStyleList();
    m_from->setRange(1, kFromMeasureHighest);
    m_from->setValue(1);
    // The list is normalised before it is shown, so the rows match the entries that later calls
    // address by index.
    m_list.Normalise(true);
    RefillRangeList();
    m_partCombo->clear();
    for (const std::string& label : DrumTrackPartLabels(m_partNames))
        m_partCombo->addItem(Q(label));
    // A part number outside the names falls back to the first part, before it is used as the
    // combo's index.
    if (m_part < 0 || m_part >= static_cast<int>(m_partNames.size()))
        m_part = 0;
    m_partCombo->setCurrentIndex(m_part);
    // With fewer than two parts there is nothing to choose, so the combo and its label are hidden
    // and m_part stays as set above.
    const bool showParts = m_partNames.size() >= 2;
    m_partCombo->setVisible(showParts);
    m_partLabel->setVisible(showParts);
    m_initialised = true;
}

void CSelectAutoDrumPtrn::ListStyleFiles() {
    m_rows = ListDrumStyleFiles(m_folders);
}

void CSelectAutoDrumPtrn::FillStyleList() {
    // The sorted rows are stored back in m_rows, because SortStyleColumn later reorders that
    // vector and not the tree's items.
    m_rows = SortedDrumStyleRows(std::move(m_rows));
    m_styles->clear();
    for (const TDrumStyleRow& row : m_rows) {
        QStringList texts;
        for (const std::string& text : DrumStyleColumnTexts(row))
            texts << Q(text);
        auto* item = new QTreeWidgetItem(texts);
        for (int column = 1; column < 4; ++column)
            item->setTextAlignment(column, Qt::AlignHCenter);
        m_styles->addTopLevelItem(item);
    }
}

int CSelectAutoDrumPtrn::CompareStyleColumns(const TDrumStyleRow& a, const TDrumStyleRow& b, int column) {
    return CompareDrumStyleColumns(a, b, column);
}

void CSelectAutoDrumPtrn::SortStyleColumn(int column) {
    // The stable sort keeps the earlier order among equal rows: sorting by beats and then by style
    // leaves each style's patterns in order of beats.
    std::stable_sort(m_rows.begin(), m_rows.end(), [column](const TDrumStyleRow& a, const TDrumStyleRow& b) {
        return CompareStyleColumns(a, b, column) < 0;
    });
    // The tree is rebuilt from the sorted rows, which drops its current item; OnInsert does
    // nothing until a pattern is selected again.
    m_styles->clear();
    for (const TDrumStyleRow& row : m_rows) {
        QStringList texts;
        for (const std::string& text : DrumStyleColumnTexts(row))
            texts << Q(text);
        m_styles->addTopLevelItem(new QTreeWidgetItem(texts));
    }
}

void CSelectAutoDrumPtrn::RefillRangeList(int offset) {
    // The old value is put back at the end instead of true, so the refill made inside OnInitDialog
    // does not turn the handlers on too early.
    const bool initialised = m_initialised;
    m_initialised = false;
    // Has to be read before clear, which resets the current row. With no current row, -1, the
    // first row is taken.
    int row = std::max(m_ranges->currentRow(), 0);
    m_ranges->clear();
    for (const CDrumData& entry : m_list.Entries())
        m_ranges->addItem(Q(entry.GetRangeText()));
    // Keeps the selection near its old place: row 2 with offset 1 becomes 3 among five entries,
    // and row 4 becomes 3 when only four are left. An empty list gives 0, which the test below
    // keeps from being used.
    row = std::clamp(row + offset, 0, std::max(m_ranges->count() - 1, 0));
    if (m_ranges->count() > 0) {
        m_ranges->setCurrentRow(row);
        // The row signal is muted here, so the list's own selection has to be set by hand.
        m_list.Select(row);
    } else {
        m_list.Select(-1);
    }
    m_initialised = initialised;
    // Comes after the selection, from which the controls are derived.
    UpdateRangeControls();
}

void CSelectAutoDrumPtrn::UpdateRangeControls() {
    // The result is kept, since the spin handlers step from these values; a change to the list or
    // its selection without this call would leave them working from old limits.
    m_controls = DrumRangeControlsOf(m_list);
    m_beginSpin->setEnabled(m_controls.beginEnabled);
    // The edit is hidden when its bound cannot be changed, as its text is not refreshed in that
    // case and would show an old number.
    m_beginEdit->setVisible(m_controls.beginEnabled);
    m_endSpin->setEnabled(m_controls.endEnabled);
    m_endEdit->setVisible(m_controls.endEnabled);
    if (m_controls.beginEnabled)
        m_beginEdit->setText(QString::number(m_controls.begin));
    if (m_controls.endEnabled)
        m_endEdit->setText(QString::number(m_controls.end));
    m_swapPrevious->setEnabled(m_controls.swapPreviousEnabled);
    m_swapNext->setEnabled(m_controls.swapNextEnabled);
}

void CSelectAutoDrumPtrn::SelectEntryStartingAt(int measure) {
    // When an entry is found the list has already selected it, and only the widget's row has to
    // follow, with its signal muted. When none is found the selection stays and just the controls
    // are refreshed.
    if (SelectDrumEntryStartingAt(m_list, measure)) {
        const bool initialised = m_initialised;
        m_initialised = false;
        m_ranges->setCurrentRow(m_list.GetSelection());
        m_initialised = initialised;
    }
    UpdateRangeControls();
}

void CSelectAutoDrumPtrn::Insert(const std::string& name) {
    // The spin counts measures from 1 and InsertFrom takes them from 0: measure 5 is passed as 4.
    const int from = std::max(m_from->value(), 1);
    m_list.InsertFrom(name, from - 1);
    RefillRangeList();
}

void CSelectAutoDrumPtrn::OnInsert() {
    QTreeWidgetItem* item = m_styles->currentItem();
    // A tree can have a current item that is not selected, and that does not count as a chosen
    // pattern.
    if (item == nullptr || !item->isSelected())
        return;
    Insert(item->text(0).toStdString());
}

void CSelectAutoDrumPtrn::OnInsertSilents() {
    // Silent measures are inserted as an entry with an empty pattern name.
    Insert({});
}

void CSelectAutoDrumPtrn::OnRangeSelected(int row) {
    m_list.Select(row);
    UpdateRangeControls();
}

void CSelectAutoDrumPtrn::OnDelete() {
    m_list.DeleteSelection();
    // The refill keeps the row number, so the entry after the deleted one becomes selected, or the
    // new last one if the deleted entry was at the end.
    RefillRangeList();
}

void CSelectAutoDrumPtrn::OnDeleteAll() {
    m_list.Clear();
    RefillRangeList();
}

void CSelectAutoDrumPtrn::OnSwapPrevious() {
    // The offset moves the selection up with the swapped entry; when the list refuses the swap,
    // nothing is redrawn.
    if (m_list.SwapWithPrevious())
        RefillRangeList(-1);
}

void CSelectAutoDrumPtrn::OnSwapNext() {
    // The offset of 1 follows the entry down, so pressing the button repeatedly carries the same
    // entry along.
    if (m_list.SwapWithNext())
        RefillRangeList(1);
}

void CSelectAutoDrumPtrn::OnBeginChanged(int begin) {
    if (!m_initialised)
        return;
    ChangeDrumEntryBegin(m_list, begin);
    // Read after the change but before the refill, which selects by the widget's old row and would
    // overwrite the list's choice. The entry is then found again by its first measure, provided
    // the index still lies within the list.
    const int selected = m_list.GetSelection();
    RefillRangeList();
    if (selected >= 0 && selected < m_list.GetCount())
        SelectEntryStartingAt(m_list.GetAt(selected).GetFirstMeasure());
}

void CSelectAutoDrumPtrn::OnEndChanged(int end) {
    if (!m_initialised)
        return;
    // Follows the same order as OnBeginChanged: change the list, note its selection, refill, then
    // select that entry again by its first measure.
    ChangeDrumEntryEnd(m_list, end);
    const int selected = m_list.GetSelection();
    RefillRangeList();
    if (selected >= 0 && selected < m_list.GetCount())
        SelectEntryStartingAt(m_list.GetAt(selected).GetFirstMeasure());
}

}  // namespace corv
