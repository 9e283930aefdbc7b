// The Part Linking window.

#include "app/main/CRelinkDlgWnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/main/CScrollListView.h"
#include "app/main/SetupDialogSupport.h"

namespace corv {

// The window keeps no linking state of its own: input is passed to m_dialog, and Sync then shows
// what m_dialog made of it.
CRelinkDlgWnd::CRelinkDlgWnd(CRelinkDlg& dialog, QWidget* parent)
    : CScoreDialog(parent),
      m_dialog(dialog),
      m_list(new CScrollListView(dialog.GetList())),
      m_merge(new QCheckBox(QStringLiteral("Merge with"))),
      m_applyTo(new QComboBox) {
    setWindowTitle(QStringLiteral("Re-link parts"));
    auto* layout = new QVBoxLayout(this);
    auto* rows = new QHBoxLayout;
    auto* boxes = new QVBoxLayout;
    // Without spacing, and with the row height set in Sync, the boxes can line up with the rows of
    // the list beside them.
    boxes->setSpacing(0);
    for (int j = 0; j < CRelinkDlg::kBoxCount; ++j) {
        auto* box = new QCheckBox;
        box->setObjectName(QStringLiteral("box%1").arg(CRelinkDlg::kFirstBox + j));
        connect(box, &QCheckBox::toggled, this, [this, j](bool checked) {
            // Sync ticks boxes from code, which also sends toggled. The flag keeps such a change
            // from being passed to m_dialog as a click.
            if (m_syncing)
                return;
            m_dialog.OnLinkBox(j, checked);
            Sync();
        });
        boxes->addWidget(box);
        m_boxes[static_cast<std::size_t>(j)] = box;
    }
    boxes->addStretch();
    rows->addLayout(boxes);
    rows->addWidget(m_list, 1);
    layout->addLayout(rows);
    auto* options = new QHBoxLayout;
    m_applyTo->addItems({QStringLiteral("System"), QStringLiteral("System +")});
    auto* applyToLabel = new QLabel(QStringLiteral("A&pply To"));
    applyToLabel->setBuddy(m_applyTo);  // shows the mnemonic as an underlined letter and focuses the list
    options->addWidget(applyToLabel);
    options->addWidget(m_applyTo);
    options->addWidget(m_merge);
    auto* apply = new QPushButton(QStringLiteral("App&ly"));
    options->addWidget(apply);
    layout->addLayout(options);
    auto* navigation = new QHBoxLayout;
    // Both options are handed over before OnButton, so the dialog has their current values when it
    // handles the button.
    m_navigation = AddNavigationButtons(*navigation, [this](int id) {
        m_dialog.SetMergeWith(m_merge->isChecked());
        m_dialog.SetApplyTo(m_applyTo->currentIndex());
        m_dialog.OnButton(id);
        Sync();
    });
    layout->addLayout(navigation);
    AddOkCancelButtons(*layout, *this);
    connect(apply, &QPushButton::clicked, this, [this] {
        m_dialog.SetApplyTo(m_applyTo->currentIndex());
        m_dialog.OnButton(CDIZPrevNextDialog::kApply);
        Sync();
    });
    // Scrolling brings other staves beside the boxes, so their visibility and ticks are read
    // again.
    m_list->onScroll = [this](int) {
        m_dialog.OnListScroll();
        Sync();
    };
}

// m_dialog is initialised first, because Sync reads its boxes and row height.
void CRelinkDlgWnd::OnInitDialog() {
    m_dialog.OnInitDialog();
    m_applyTo->setCurrentIndex(CRelinkDlg::kApplySystem);
    Sync();
}

// Has to run after each call that may change m_dialog.
void CRelinkDlgWnd::Sync() {
    m_syncing = true;
    for (int j = 0; j < CRelinkDlg::kBoxCount; ++j) {
        QCheckBox* box = m_boxes[static_cast<std::size_t>(j)];
        box->setVisible(m_dialog.IsBoxVisible(j));
        box->setChecked(m_dialog.GetBoxState(j) != 0);
        box->setFixedHeight(m_dialog.GetList().MeasureItem());
    }
    m_syncing = false;
    ShowNavigationStates(m_dialog, m_navigation);
    m_list->update();
}

// OnOK may leave the dialog unfinished; the window closes only once HasEnded says so.
void CRelinkDlgWnd::accept() {
    m_dialog.SetApplyTo(m_applyTo->currentIndex());
    m_dialog.OnOK();
    if (m_dialog.HasEnded())
        QDialog::accept();
}

// Unlike OK, Cancel closes the window without asking HasEnded.
void CRelinkDlgWnd::reject() {
    m_dialog.OnCancel();
    QDialog::reject();
}

}  // namespace corv
