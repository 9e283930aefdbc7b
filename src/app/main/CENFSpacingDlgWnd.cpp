// The Staff Spacing window.

#include "app/main/CENFSpacingDlgWnd.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/main/CScrollListView.h"
#include "app/main/SetupDialogSupport.h"

namespace corv {

// Builds the widgets only; the values and rules stay in the plain dialog, which is held by
// reference and must outlive this window. The button and list handlers call the dialog first and
// then Sync to show the outcome.
CENFSpacingDlgWnd::CENFSpacingDlgWnd(CENFSpacingDlg& dialog, QWidget* parent)
    : CScoreDialog(parent),
      m_dialog(dialog),
      m_list(new CScrollListView(dialog.GetList())),
      m_copyTarget(new QComboBox) {
    setWindowTitle(QStringLiteral("Spacing"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("No.\tName\tAbbr.\tTop distance\tBottom distance\tLine distance")));
    layout->addWidget(m_list);
    // The in-place edits of the staff values lie over the list's cells.
    const std::pair<int, int> cellEdits[] = {{CENFSpacingDlg::kEditAbove, CENFSpacingDlg::kSpinAbove},
                                             {CENFSpacingDlg::kEditBelow, CENFSpacingDlg::kSpinBelow},
                                             {CENFSpacingDlg::kEditStaffSpace, CENFSpacingDlg::kSpinStaffSpace}};
    // These edits are children of the list, so their rectangles are in the list's coordinates.
    // They stay hidden until Sync places one over its cell.
    for (const auto& [id, spin] : cellEdits) {
        auto* edit = new QLineEdit(m_list);
        edit->setObjectName(QStringLiteral("edit%1").arg(id));
        edit->hide();
        m_edits[id] = edit;
    }
    auto* grid = new QGridLayout;
    const struct {
        int edit;
        int spin;
        const char* label;
    } lineEdits[] = {{CENFSpacingDlg::kEditSystemSpacing, CENFSpacingDlg::kSpinSystemSpacing, "System Spacing:"},
                     {CENFSpacingDlg::kEditTopOffset, CENFSpacingDlg::kSpinTopOffset, "System Top offset:"}};
    int row = 0;
    for (const auto& line : lineEdits) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("edit%1").arg(line.edit));
        m_edits[line.edit] = edit;
        grid->addWidget(new QLabel(QString::fromUtf8(line.label)), row, 0);
        grid->addWidget(edit, row, 1);
        auto* up = new QToolButton;
        up->setArrowType(Qt::UpArrow);
        auto* down = new QToolButton;
        down->setArrowType(Qt::DownArrow);
        // Copied to a local because the handlers outlive the loop and its table.
        const int spin = line.spin;
        connect(up, &QToolButton::clicked, this, [this, spin] { Spin(spin, 1); });
        connect(down, &QToolButton::clicked, this, [this, spin] { Spin(spin, -1); });
        grid->addWidget(up, row, 2);
        grid->addWidget(down, row, 3);
        ++row;
    }
    m_copyTarget->addItems({QStringLiteral("Next systems"), QStringLiteral("All systems")});
    auto* copy = new QPushButton(QStringLiteral("Copy"));
    grid->addWidget(new QLabel(QStringLiteral("Copy settings to:")), row, 0);
    grid->addWidget(m_copyTarget, row, 1);
    grid->addWidget(copy, row, 2, 1, 2);
    layout->addLayout(grid);
    auto* navigation = new QHBoxLayout;
    m_navigation = AddNavigationButtons(*navigation, [this](int id) {
        m_dialog.OnNavigationButton(id);
        Sync();
    });
    layout->addLayout(navigation);
    AddOkCancelButtons(*layout, *this);
    connect(copy, &QPushButton::clicked, this, [this] {
        m_dialog.SetCopyTarget(m_copyTarget->currentIndex());
        m_dialog.OnCopy();
        Sync();
    });
    // Runs after both groups of edits are in the map, so one loop connects them all.
    for (const auto& [id, edit] : m_edits) {
        const int control = id;
        connect(edit, &QLineEdit::textChanged, this, [this, control](const QString& text) {
            // Text written by Sync is not sent back to the dialog. No Sync follows typing, so the
            // text is not rewritten under the caret.
            if (!m_syncing)
                m_dialog.SetEditText(control, text.toStdString());
        });
    }
    m_list->onClick = [this](CPoint point) {
        m_dialog.OnListClick(point);
        Sync();
    };
}

void CENFSpacingDlgWnd::OnInitDialog() {
    m_dialog.OnInitDialog();
    // The constant serves as a combo box index, so it must agree with the order in which the
    // constructor adds the items.
    m_copyTarget->setCurrentIndex(CENFSpacingDlg::kCopyAllSystems);
    Sync();
}

// Returns null for an id that has no edit.
QLineEdit* CENFSpacingDlgWnd::Edit(int id) const {
    const auto found = m_edits.find(id);
    return found == m_edits.end() ? nullptr : found->second;
}

void CENFSpacingDlgWnd::Spin(int spinId, int delta) {
    m_dialog.OnSpinDelta(spinId, delta);
    Sync();
}

// Copies state one way, from the dialog to the widgets. m_syncing is set throughout the loop
// because setText emits textChanged.
void CENFSpacingDlgWnd::Sync() {
    m_syncing = true;
    for (const auto& [id, edit] : m_edits) {
        const QString text = QString::fromStdString(m_dialog.GetEditText(id));
        // Equal text is left alone, since setText would move the cursor to the end.
        if (edit->text() != text)
            edit->setText(text);
        // The two line-wide edits sit in the grid and stay visible; only the cell edits below are
        // shown and hidden.
        if (id == CENFSpacingDlg::kEditSystemSpacing || id == CENFSpacingDlg::kEditTopOffset)
            continue;
        const bool shown = m_dialog.IsEditShown(id);
        // The rectangle is read again on each Sync, so the edit follows the chosen cell.
        // GetCellEditorRect takes no id: one rectangle serves whichever cell edit is shown.
        if (shown) {
            const CRect& rect = m_dialog.GetCellEditorRect();
            edit->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
            edit->show();
            edit->setFocus();
        } else {
            edit->hide();
        }
    }
    m_syncing = false;
    ShowNavigationStates(m_dialog, m_navigation);
    m_list->update();
}

// OnOK may leave the dialog open. The window closes only once HasEnded is true; otherwise it stays
// up, with the fields refreshed by Sync.
void CENFSpacingDlgWnd::accept() {
    m_dialog.OnOK();
    Sync();
    if (m_dialog.HasEnded())
        QDialog::accept();
}

// Unlike accept, this closes without asking HasEnded.
void CENFSpacingDlgWnd::reject() {
    m_dialog.OnCancel();
    QDialog::reject();
}

}  // namespace corv
