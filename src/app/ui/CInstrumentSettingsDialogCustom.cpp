/*
 * Lets the user change two lists of names on a working copy, m_values, so that m_names changes
 * only when OnOK applies the copy. OnInitDialog has to run before the dialog is of use, since it
 * makes the copy fresh and fills the tabs and rows. One line editor serves all rows: StartEdit
 * lays it over a row and EndEdit puts it away, with m_editing, m_editRow and m_tab telling where
 * its text belongs. Whatever rebuilds the list or closes the dialog deals with an open edit first
 * or is disabled meanwhile.
 */
#include "app/ui/CInstrumentSettingsDialogCustom.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "doctables/CCustomInstrumentNames.h"

namespace corv {

namespace {

// Passes the length along, so the conversion from UTF-8 does not look for a terminator.
QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CInstrumentSettingsDialogCustom::CInstrumentSettingsDialogCustom(CCustomInstrumentNames& names, QWidget* parent)
    : CDialog(parent), m_names(names), m_values(names) {
    setWindowTitle(QStringLiteral("Custom Instrument Names"));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabBar(this);
    layout->addWidget(m_tabs);
    m_list = new QListWidget(this);
    m_list->setMinimumHeight(240);
    layout->addWidget(m_list);
    // A child of the viewport, because visualItemRect answers in viewport coordinates and
    // StartEdit uses them unchanged as the editor's geometry.
    m_editor = new QLineEdit(m_list->viewport());
    m_editor->hide();
    auto* row = new QHBoxLayout;
    m_edit = new QPushButton(QStringLiteral("&Edit"), this);
    m_clear = new QPushButton(QStringLiteral("&Clear"), this);
    m_clearAll = new QPushButton(QStringLiteral("Clear &All"), this);
    row->addWidget(m_edit);
    row->addWidget(m_clear);
    row->addWidget(m_clearAll);
    layout->addLayout(row);
    auto* take = new QHBoxLayout;
    m_take = new QPushButton(QStringLiteral("&Take names from:"), this);
    m_scheme = new QComboBox(this);
    take->addWidget(m_take);
    take->addWidget(m_scheme);
    layout->addLayout(take);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });

    // ShowTab and OnInitDialog set m_tab before they move the tab bar, so the signal they cause
    // finds tab equal to m_tab and does not fill the list a second time.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) {
        if (tab >= 0 && tab != m_tab)
            ShowTab(tab);
    });
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { StartEdit(m_list->row(item)); });
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { StartEdit(m_list->row(item)); });
    connect(m_edit, &QPushButton::clicked, this, [this] { StartEdit(m_list->currentRow()); });
    connect(m_clear, &QPushButton::clicked, this, [this] {
        const int current = m_list->currentRow();
        if (current < 0)
            return;
        // Only this row's text is renewed, which spares the rebuild in Fill.
        m_values.Clear(m_tab, current);
        m_list->item(current)->setText(Q(m_values.RowText(m_tab, current)));
    });
    connect(m_clearAll, &QPushButton::clicked, this, [this] {
        m_values.ClearAll(m_tab);
        Fill();
    });
    connect(m_take, &QPushButton::clicked, this, [this] {
        // The combo box position itself is the scheme number, so the entries must stay in the
        // order of SchemeNames.
        m_values.TakeNamesFrom(m_tab, m_scheme->currentIndex(), m_names);
        Fill();
    });
    m_list->installEventFilter(this);
    m_editor->installEventFilter(this);
}

void CInstrumentSettingsDialogCustom::OnInitDialog() {
    m_values = CCustomNamesValues(m_names);
    // Tabs are added once, even if the dialog is initialised again. Their positions are used as
    // tab numbers, so their order has to match kInstrumentTab and kDrumTab.
    if (m_tabs->count() == 0) {
        m_tabs->addTab(QStringLiteral("Instruments"));
        m_tabs->addTab(QStringLiteral("Drums"));
    }
    m_tab = CCustomNamesValues::kInstrumentTab;
    m_tabs->setCurrentIndex(m_tab);
    Fill();
}

void CInstrumentSettingsDialogCustom::ShowTab(int tab) {
    // Must come before m_tab changes: EndEdit stores under m_tab, and the name would otherwise
    // land in the other list.
    if (m_editing)
        EndEdit(true);
    m_tab = tab == CCustomNamesValues::kDrumTab ? tab : CCustomNamesValues::kInstrumentTab;
    if (m_tabs->currentIndex() != m_tab)
        m_tabs->setCurrentIndex(m_tab);
    Fill();
}

// Rebuilds the rows and the scheme list for m_tab. Selection, scroll position and scheme are
// carried over by index, so row 40 stays selected when the tab changes.
void CInstrumentSettingsDialogCustom::Fill() {
    const int current = m_list->currentRow();
    const int top = m_list->count() > 0 ? m_list->row(m_list->itemAt(0, 0)) : 0;
    m_list->clear();
    for (int i = 0; i < CCustomNamesValues::kRows; ++i)
        m_list->addItem(Q(m_values.RowText(m_tab, i)));
    if (current >= 0)
        m_list->setCurrentRow(current);
    // Comes after the row is selected, since selecting can scroll the list by itself.
    if (top > 0)
        m_list->scrollToItem(m_list->item(top), QAbstractItemView::PositionAtTop);
    const int scheme = m_scheme->currentIndex();
    m_scheme->clear();
    for (const std::string& name : CCustomNamesValues::SchemeNames(m_tab))
        m_scheme->addItem(Q(name));
    m_scheme->setCurrentIndex(scheme >= 0 ? scheme : 0);
    UpdateButtons();
}

// While a name is edited, everything that could change or replace the rows from this dialog is
// switched off.
void CInstrumentSettingsDialogCustom::UpdateButtons() {
    const bool selected = m_list->currentRow() >= 0;
    m_edit->setEnabled(selected && !m_editing);
    m_clear->setEnabled(selected && !m_editing);
    m_clearAll->setEnabled(!m_editing);
    m_take->setEnabled(!m_editing);
    m_scheme->setEnabled(!m_editing);
    m_tabs->setEnabled(!m_editing);
}

void CInstrumentSettingsDialogCustom::StartEdit(int row) {
    if (m_editing)
        EndEdit(true);
    // A row of -1 arrives here when no row is current; an open edit has been stored by then, and
    // no new one starts.
    if (row < 0 || row >= m_list->count())
        return;
    // Selecting can scroll the row into view, so its rectangle is read only afterwards.
    m_list->setCurrentRow(row);
    const QRect rect = m_list->visualItemRect(m_list->item(row));
    const int height = m_editor->sizeHint().height();
    // The editor keeps its own height and is centred on the row: a centre at y 50 and a height of
    // 22 give a top of 39.
    m_editor->setGeometry(rect.left(), rect.center().y() - height / 2, rect.width(), height);
    // Starts from Name, not from the RowText that the list shows, because EndEdit hands this text
    // back to SetName.
    m_editor->setText(Q(m_values.Name(m_tab, row)));
    m_editor->selectAll();
    m_editor->show();
    m_editor->setFocus();
    m_list->setEnabled(false);
    m_editRow = row;
    m_editing = true;
    UpdateButtons();
}

void CInstrumentSettingsDialogCustom::EndEdit(bool store) {
    if (!m_editing)
        return;
    // Cleared before the widgets change, so a nested call returns at once and UpdateButtons sees
    // the edit as over.
    m_editing = false;
    if (store) {
        m_values.SetName(m_tab, m_editRow, m_editor->text().toStdString());
        // Read back from m_values, so the row shows what was really kept.
        m_list->item(m_editRow)->setText(Q(m_values.RowText(m_tab, m_editRow)));
    }
    m_editor->hide();
    m_list->setEnabled(true);
    m_list->setFocus();
    UpdateButtons();
}

bool CInstrumentSettingsDialogCustom::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == m_editor && m_editing) {
            if (key == Qt::Key_Up || key == Qt::Key_Down) {
                const int row = m_editRow + (key == Qt::Key_Up ? -1 : 1);
                EndEdit(true);
                // At the ends the same row opens again: Up in row 0 gives -1, which is clamped to
                // 0.
                StartEdit(std::clamp(row, 0, CCustomNamesValues::kRows - 1));
                return true;
            }
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                EndEdit(true);
                // The key is swallowed. Passed on, it could reach the dialog with m_editing
                // already false and close it.
                return true;
            }
            if (key == Qt::Key_Escape) {
                EndEdit(false);
                return true;
            }
        } else if (watched == m_list && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            StartEdit(m_list->currentRow());
            return true;
        }
    }
    return CDialog::eventFilter(watched, event);
}

void CInstrumentSettingsDialogCustom::OnOK() {
    if (m_editing) {
        EndEdit(true);
        return;
    }
    m_values.Apply(m_names);
    // The base class is named on purpose: this class's accept() calls OnOK and would recurse
    // without end.
    QDialog::accept();
}

// The first Cancel or Escape during an edit drops only that edit; the next one closes the dialog
// and leaves m_names as it was.
void CInstrumentSettingsDialogCustom::reject() {
    if (m_editing) {
        EndEdit(false);
        return;
    }
    QDialog::reject();
}

}  // namespace corv
