// The System Manager window.

#include "app/main/CDIZSystemDlgWnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/main/CScrollListView.h"
#include "app/main/SetupDialogSupport.h"

namespace corv {

// Puts Qt widgets over a plain CDIZSystemDlg, which holds all the state, and keeps the two in
// step. A user's action goes to the matching handler of the dialog, after TakeEditorValue where an
// open cell editor's value would otherwise be lost, and Sync then sets the widgets from the
// dialog. Sync's own setters raise the same signals as the user does, so m_syncing mutes the
// handlers meanwhile. OK and Cancel pass through accept and reject, which ask the dialog whether
// it has ended before the window may close.
CDIZSystemDlgWnd::CDIZSystemDlgWnd(CDIZSystemDlg& dialog, QWidget* parent)
    : CScoreDialog(parent),
      m_dialog(dialog),
      m_list(new CScrollListView(dialog.GetList())),
      m_controlling(new QComboBox),
      m_applyTo(new QComboBox),
      m_nameEditor(new QComboBox(m_list)),
      m_abbreviationEditor(new QLineEdit(m_list)),
      m_voiceEditor(new QComboBox(m_list)) {
    setWindowTitle(QStringLiteral("System Manager"));
    // The three cell editors are children of m_list, so their geometry is in the list's
    // coordinates. m_list must therefore stay declared before them in the class, as members are
    // initialised in that order. They remain hidden until Sync finds one of them open.
    m_nameEditor->setEditable(true);
    m_nameEditor->setObjectName(QStringLiteral("nameEditor"));
    m_abbreviationEditor->setMaxLength(15);
    m_abbreviationEditor->setObjectName(QStringLiteral("abbreviationEditor"));
    m_voiceEditor->setObjectName(QStringLiteral("voiceEditor"));
    m_nameEditor->hide();
    m_abbreviationEditor->hide();
    m_voiceEditor->hide();
    auto* layout = new QVBoxLayout(this);
    auto* rows = new QHBoxLayout;
    auto* boxes = new QVBoxLayout;
    // With no gap between the boxes, and with Sync giving each the height of a list row, box k
    // stays level with the k-th visible row.
    boxes->setSpacing(0);
    for (int k = 0; k < CDIZSystemDlg::kStaffBoxCount; ++k) {
        auto* box = new QCheckBox;
        box->setObjectName(QStringLiteral("box%1").arg(CDIZSystemDlg::kFirstStaffBox + k));
        // toggled is raised by setChecked as well as by the user. Without the m_syncing test, Sync
        // would feed its own values back into the dialog and call itself again.
        connect(box, &QCheckBox::toggled, this, [this, k](bool checked) {
            if (m_syncing)
                return;
            // The typed value has to be taken before the handler runs, because the Sync that
            // follows refills an open editor from the dialog's text.
            TakeEditorValue();
            m_dialog.OnStaffBox(k, checked);
            Sync();
        });
        boxes->addWidget(box);
        m_staffBoxes[static_cast<std::size_t>(k)] = box;
    }
    boxes->addStretch();
    rows->addLayout(boxes);
    rows->addWidget(m_list, 1);
    layout->addLayout(rows);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Visibility")), 0, 0);
    for (int v = 0; v < 4; ++v) {
        // The caption counts from 1 and the dialog from 0: the box marked 2 calls OnVoiceBox with
        // 1.
        auto* box = new QCheckBox(QString::number(v + 1));
        connect(box, &QCheckBox::toggled, this, [this, v](bool checked) {
            if (m_syncing)
                return;
            TakeEditorValue();
            m_dialog.OnVoiceBox(v, checked);
            Sync();
        });
        grid->addWidget(box, 0, v + 1);
        m_voiceBoxes[static_cast<std::size_t>(v)] = box;
    }
    const char* const applyCaptions[] = {"Visibility", "Part names", "Voices"};
    for (int i = 0; i < 3; ++i) {
        auto* box = new QCheckBox(QString::fromUtf8(applyCaptions[i]));
        // The three apply ids are consecutive and in the order of the captions, so "Part names" is
        // kVisibilityBox + 1. A new caption in the middle would shift the ids after it.
        const int id = CDIZSystemDlg::kVisibilityBox + i;
        box->setObjectName(QStringLiteral("box%1").arg(id));
        connect(box, &QCheckBox::toggled, this, [this, id](bool checked) {
            if (m_syncing)
                return;
            TakeEditorValue();
            m_dialog.OnApplyBox(id, checked);
            Sync();
        });
        grid->addWidget(box, 1, i + 1);
        m_applyBoxes[static_cast<std::size_t>(i)] = box;
    }
    // The position of an item is its meaning: the index goes to the dialog as it is and comes back
    // from GetControlling and GetApplyTo, so the items must keep this order.
    m_controlling->addItems({QStringLiteral("Active"), QStringLiteral("Super")});
    m_applyTo->addItems({QStringLiteral("System"), QStringLiteral("System +"), QStringLiteral("Score \\ Part"),
                         QStringLiteral("Super System"), QStringLiteral("All")});
    // A label's mnemonic shows as an underlined letter, and focuses its list, only with the list as its buddy.
    auto* controllingLabel = new QLabel(QStringLiteral("Controlling &System"));
    controllingLabel->setBuddy(m_controlling);
    auto* applyToLabel = new QLabel(QStringLiteral("A&pply To"));
    applyToLabel->setBuddy(m_applyTo);
    grid->addWidget(controllingLabel, 2, 0);
    grid->addWidget(m_controlling, 2, 1, 1, 2);
    grid->addWidget(applyToLabel, 2, 3);
    grid->addWidget(m_applyTo, 2, 4);
    layout->addLayout(grid);
    // Connected after the lists are filled, since adding the first item moves the current index
    // from -1 to 0 and would otherwise reach the dialog before OnInitDialog has run.
    connect(m_controlling, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_syncing)
            return;
        m_dialog.OnControllingChanged(index);
        Sync();
    });
    connect(m_applyTo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_syncing)
            return;
        m_dialog.OnApplyToChanged(index);
        Sync();
    });

    auto* actions = new QHBoxLayout;
    // The id of each entry picks the case in the click handler below and is also the key under
    // which Sync enables or disables the button.
    const struct {
        int id;
        const char* caption;
    } buttons[] = {{CDIZSystemDlg::kInsertAbove, "Insert &Above"},
                   {CDIZSystemDlg::kInsertBelow, "Insert &Below"},
                   {CDIZSystemDlg::kRemove, "&Remove"},
                   {CDIZPrevNextDialog::kApply, "App&ly"},
                   {CDIZSystemDlg::kApplyToNew, "Apply to &New"},
                   {CDIZSystemDlg::kOpenTemplates, "Open Instrument Templates"},
                   {CDIZPrevNextDialog::kIdOk, "&OK"},
                   {CDIZPrevNextDialog::kIdCancel, "&Cancel"}};
    for (const auto& button : buttons) {
        auto* widget = new QPushButton(QString::fromUtf8(button.caption));
        widget->setObjectName(QStringLiteral("button%1").arg(button.id));
        actions->addWidget(widget);
        m_buttons[button.id] = widget;
        const int id = button.id;
        connect(widget, &QPushButton::clicked, this, [this, id] {
            // OK and Cancel are left out: accept takes the editor's value itself, and Cancel must
            // not store a value the user is giving up.
            if (id != CDIZPrevNextDialog::kIdOk && id != CDIZPrevNextDialog::kIdCancel)
                TakeEditorValue();
            switch (id) {
                case CDIZSystemDlg::kInsertAbove:
                    m_dialog.OnInsert(false);
                    break;
                case CDIZSystemDlg::kInsertBelow:
                    m_dialog.OnInsert(true);
                    break;
                case CDIZSystemDlg::kRemove:
                    m_dialog.OnRemove();
                    break;
                case CDIZPrevNextDialog::kApply:
                    m_dialog.OnButtonApply();
                    break;
                case CDIZSystemDlg::kOpenTemplates:
                    m_dialog.OnOpenTemplates();
                    break;
                case CDIZSystemDlg::kApplyToNew:
                    m_dialog.OnApplyToNew();
                    // The base class is called directly because accept would run OnOK as well. The
                    // caller learns of this ending from the dialog's GetResult, and Sync is
                    // skipped as the window is closing.
                    QDialog::done(CDIZSystemDlg::kResultApplyToNew);
                    return;
                case CDIZPrevNextDialog::kIdOk:
                    accept();
                    return;
                // Cancel is the one button of the table without a case of its own, so it arrives
                // here.
                default:
                    reject();
                    return;
            }
            Sync();
        });
    }
    layout->addLayout(actions);
    auto* navigation = new QHBoxLayout;
    m_navigation = AddNavigationButtons(*navigation, [this](int id) {
        TakeEditorValue();
        m_dialog.OnNavigationButton(id);
        Sync();
    });
    layout->addLayout(navigation);
    // "Add New Part...", the name list's first item, adds a template and names the row with it.
    connect(m_nameEditor, &QComboBox::activated, this, [this](int index) {
        // activated comes from the user's choice and not from setCurrentIndex. Items after the
        // first need no action here, because TakeEditorValue later reads them as the editor's
        // text. For the first item the text is the command's own caption, so it is not taken as a
        // name.
        if (m_syncing || index != 0)
            return;
        m_dialog.OnNameItemChosen(index);
        Sync();
    });
    m_list->onClick = [this](CPoint point) {
        // A click can move editing to another cell, so the value goes to the dialog while the old
        // cell's editor is still the open one.
        TakeEditorValue();
        m_dialog.OnListClick(point);
        Sync();
    };
    m_list->onScroll = [this](int) {
        m_dialog.OnListScroll();
        Sync();
    };
}

// Maps a control id to its position among the three boxes: kVisibilityBox + 2 gives the "Voices"
// box, while kVisibilityBox + 3 or an id below the first gives null.
QCheckBox* CDIZSystemDlgWnd::ApplyBox(int id) const {
    const int index = id - CDIZSystemDlg::kVisibilityBox;
    return index >= 0 && index < 3 ? m_applyBoxes[static_cast<std::size_t>(index)] : nullptr;
}

// The dialog has to be initialised first, because Sync reads everything it shows from it.
void CDIZSystemDlgWnd::OnInitDialog() {
    m_dialog.OnInitDialog();
    Sync();
}

// Reads just the editor the dialog reports as open, since the hidden ones may still hold text from
// an earlier cell. Names and abbreviations are passed as text, a voice as its index in the list.
// With no editor open nothing happens.
void CDIZSystemDlgWnd::TakeEditorValue() {
    switch (m_dialog.GetOpenCellEditor()) {
        case CDIZSystemDlg::kNameEditor:
            m_dialog.SetEditorText(m_nameEditor->currentText().toStdString());
            break;
        case CDIZSystemDlg::kAbbreviationEditor:
            m_dialog.SetEditorText(m_abbreviationEditor->text().toStdString());
            break;
        case CDIZSystemDlg::kVoiceEditor:
            m_dialog.SetEditorSelection(m_voiceEditor->currentIndex());
            break;
        default:
            break;
    }
}

// Rebuilds the whole window from the dialog, whatever has changed. The m_syncing flag is raised
// before the first setter and lowered after the last one, so a new widget with a connected signal
// must be set between the two.
void CDIZSystemDlgWnd::Sync() {
    m_syncing = true;
    for (int k = 0; k < CDIZSystemDlg::kStaffBoxCount; ++k) {
        QCheckBox* box = m_staffBoxes[static_cast<std::size_t>(k)];
        box->setVisible(m_dialog.IsStaffBoxVisible(k));
        box->setEnabled(m_dialog.IsControlEnabled(CDIZSystemDlg::kFirstStaffBox + k));
        box->setChecked(m_dialog.IsBoxChecked(CDIZSystemDlg::kFirstStaffBox + k));
        box->setFixedHeight(m_dialog.GetList().MeasureItem());
    }
    for (int v = 0; v < 4; ++v) {
        QCheckBox* box = m_voiceBoxes[static_cast<std::size_t>(v)];
        box->setEnabled(m_dialog.IsControlEnabled(CDIZSystemDlg::kFirstVoiceBox + v));
        box->setChecked(m_dialog.IsBoxChecked(CDIZSystemDlg::kFirstVoiceBox + v));
    }
    for (int i = 0; i < 3; ++i) {
        QCheckBox* box = m_applyBoxes[static_cast<std::size_t>(i)];
        box->setEnabled(m_dialog.IsControlEnabled(CDIZSystemDlg::kVisibilityBox + i));
        box->setChecked(m_dialog.IsBoxChecked(CDIZSystemDlg::kVisibilityBox + i));
    }
    m_controlling->setCurrentIndex(m_dialog.GetControlling());
    m_applyTo->setCurrentIndex(m_dialog.GetApplyTo());
    // Cancel stays enabled whatever the dialog says, so the window can be left in any state.
    for (const auto& [id, button] : m_buttons)
        button->setEnabled(id == CDIZPrevNextDialog::kIdCancel || m_dialog.IsControlEnabled(id));
    const int editor = m_dialog.GetOpenCellEditor();
    const CRect& rect = m_dialog.GetCellEditorRect();
    const QRect area(rect.left, rect.top, rect.Width(), rect.Height());
    // Each editor is compared with the one open id, so at most one is visible, and an id of none
    // hides all three.
    m_nameEditor->setVisible(editor == CDIZSystemDlg::kNameEditor);
    m_abbreviationEditor->setVisible(editor == CDIZSystemDlg::kAbbreviationEditor);
    m_voiceEditor->setVisible(editor == CDIZSystemDlg::kVoiceEditor);
    if (editor == CDIZSystemDlg::kNameEditor) {
        m_nameEditor->clear();
        for (const std::string& item : m_dialog.GetEditorItems())
            m_nameEditor->addItem(QString::fromStdString(item));
        // The text is set after the items because adding the first item to an empty combo box
        // selects it and overwrites the edit field.
        m_nameEditor->setEditText(QString::fromStdString(m_dialog.GetEditorText()));
        m_nameEditor->setGeometry(area);
        m_nameEditor->setFocus();
    } else if (editor == CDIZSystemDlg::kAbbreviationEditor) {
        m_abbreviationEditor->setText(QString::fromStdString(m_dialog.GetEditorText()));
        m_abbreviationEditor->setGeometry(area);
        // With the whole text selected, typing replaces the old abbreviation.
        m_abbreviationEditor->selectAll();
        m_abbreviationEditor->setFocus();
    } else if (editor == CDIZSystemDlg::kVoiceEditor) {
        m_voiceEditor->clear();
        for (const std::string& item : m_dialog.GetEditorItems())
            m_voiceEditor->addItem(QString::fromStdString(item));
        // The index can be set only once the items exist; on an empty list it would select
        // nothing.
        m_voiceEditor->setCurrentIndex(m_dialog.GetEditorSelection());
        m_voiceEditor->setGeometry(area);
        m_voiceEditor->setFocus();
    }
    m_syncing = false;
    ShowNavigationStates(m_dialog, m_navigation);
    // No setter above touches the list view, so it is asked to repaint from the dialog's list.
    m_list->update();
}

// The window closes only if OnOK has ended the dialog; otherwise it stays open and Sync shows the
// state OnOK left. The Apply to New result is tested first so that it keeps its own code and is
// not reported as a plain OK.
void CDIZSystemDlgWnd::accept() {
    TakeEditorValue();
    m_dialog.OnOK();
    Sync();
    if (m_dialog.GetResult() == CDIZSystemDlg::kResultApplyToNew)
        QDialog::done(CDIZSystemDlg::kResultApplyToNew);
    else if (m_dialog.HasEnded())
        QDialog::accept();
}

// The Cancel button, the Escape key and the window's close box all arrive here.
void CDIZSystemDlgWnd::reject() {
    // A dialog already ended (Apply to New) keeps its result.
    if (m_dialog.HasEnded()) {
        QDialog::reject();
        return;
    }
    // Read before OnCancel, which may close the editor; asked afterwards, the answer could no
    // longer tell whether this cancel was meant for the editor or the window.
    const bool editing = m_dialog.GetOpenCellEditor() != 0;
    m_dialog.OnCancel();
    Sync();
    // Escape with an editor open closes only the editor.
    if (!editing)
        QDialog::reject();
}

}  // namespace corv
