/*
 * Shows a CDialogDocumentPageSetup in Qt widgets and hands the user's choices back to it as they
 * are made. A change of layout kind, paper or orientation goes to the model, and ShowLists then
 * reads the lists and selections afresh. Refilling raises the same signals as the user does, so
 * m_filling mutes the handlers meanwhile. DoModal fills the controls through DoDataExchange before
 * the window opens, and OK and Apply both save through Save and close the window with different
 * results.
 */
#include "app/main/CDocumentPageSetupDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/main/CPageTemplateSettingsDlg.h"
#include "app/shell/CDialogDocumentPageSetup.h"

namespace corv {
namespace {

using D = CDialogDocumentPageSetup;

constexpr const char* kCaption = "Document Page Setup";
// Both arrays are indexed by the model's slot number: 0 for the page alignment, 1 front, 2 left
// and 3 right. They must keep the same order as each other and as the model.
constexpr const char* kPageCaptions[4] = {"Page Alignment", "Front Page", "Left Page", "Right Page"};
constexpr const char* kPageNames[4] = {"centrePage", "frontPage", "leftPage", "rightPage"};

}  // namespace

// Creates and connects the controls but leaves the lists empty; their contents come from the model
// when DoModal calls UpdateData.
CDocumentPageSetupDlg::CDocumentPageSetupDlg(CDialogDocumentPageSetup& model, bool metricUnits, QWidget* parent)
    : CDialog(parent),
      m_model(model),
      m_metric(metricUnits),
      m_kind(new QComboBox),
      m_paper(new QComboBox),
      m_orientation(new QComboBox),
      m_libraryGroup(new QGroupBox),
      m_list(new QListWidget),
      m_add(new QPushButton(QStringLiteral("&Add..."))),
      m_edit(new QPushButton(QStringLiteral("&Edit..."))),
      m_remove(new QPushButton(QStringLiteral("&Remove"))),
      m_allParts(new QCheckBox(QStringLiteral("Set these settings in all score-parts."))) {
    setWindowTitle(QString::fromLatin1(kCaption));
    m_kind->setObjectName(QStringLiteral("layoutKind"));
    m_paper->setObjectName(QStringLiteral("paper"));
    m_orientation->setObjectName(QStringLiteral("orientation"));
    m_list->setObjectName(QStringLiteral("library"));
    m_add->setObjectName(QStringLiteral("add"));
    m_edit->setObjectName(QStringLiteral("edit"));
    m_remove->setObjectName(QStringLiteral("remove"));

    auto* outer = new QVBoxLayout(this);
    auto* documentGroup = new QGroupBox(QStringLiteral("Document Layout"));
    auto* documentForm = new QFormLayout(documentGroup);
    documentForm->addRow(m_kind);
    auto* typesGroup = new QGroupBox(QStringLiteral("Page Types"));
    auto* typesForm = new QFormLayout(typesGroup);
    typesForm->addRow(m_paper);
    auto* orientationGroup = new QGroupBox(QStringLiteral("Page Orientation"));
    auto* orientationForm = new QFormLayout(orientationGroup);
    orientationForm->addRow(m_orientation);
    auto* top = new QHBoxLayout;
    top->addWidget(documentGroup);
    top->addWidget(typesGroup);
    top->addWidget(orientationGroup);
    outer->addLayout(top);

    auto* libraryLayout = new QVBoxLayout(m_libraryGroup);
    libraryLayout->addWidget(m_list);
    auto* libraryButtons = new QHBoxLayout;
    libraryButtons->addWidget(m_add);
    libraryButtons->addWidget(m_edit);
    libraryButtons->addWidget(m_remove);
    libraryLayout->addLayout(libraryButtons);
    auto* pagesGroup = new QGroupBox(QStringLiteral("Page Layouts for Document"));
    auto* pagesForm = new QFormLayout(pagesGroup);
    // This is the order on screen, with the front page above the page alignment. The boxes are
    // still stored under their slot numbers, so the rest of the class can ignore the order of the
    // rows.
    for (int slot : {1, 0, 2, 3}) {
        auto* box = new QComboBox;
        box->setObjectName(QString::fromLatin1(kPageNames[slot]));
        auto* label = new QLabel(QString::fromLatin1(kPageCaptions[slot]));
        m_pages[static_cast<std::size_t>(slot)] = box;
        m_pageLabels[static_cast<std::size_t>(slot)] = label;
        pagesForm->addRow(label, box);
        // A slot's choice goes straight to the model without a rebuild of the lists. The m_filling
        // test matters here because clearing a box reports item -1, which would overwrite the
        // model's selection.
        connect(box, &QComboBox::currentIndexChanged, this, [this, slot](int item) {
            if (!m_filling)
                m_model.SelectSlotItem(slot, item);
        });
    }
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_libraryGroup);
    middle->addWidget(pagesGroup);
    outer->addLayout(middle);
    outer->addWidget(m_allParts);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel);
    outer->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDocumentPageSetupDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDocumentPageSetupDlg::reject);
    // The button box has no signal of its own for Apply, as it has for OK and Cancel, so the
    // button itself is connected.
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, &CDocumentPageSetupDlg::OnApply);

    connect(m_kind, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 means that nothing is selected; converted to an unsigned position it
        // would read far outside the list.
        if (m_filling || index < 0)
            return;
        m_model.SelectLayoutKind(m_model.LayoutKinds()[static_cast<std::size_t>(index)]);
        ShowLists();
    });
    connect(m_paper, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling || index < 0)
            return;
        // The box was filled from Papers in the same order, so the index leads back to the paper's
        // value. The layout kinds and orientations work the same way.
        m_model.SelectPaper(m_model.Papers()[static_cast<std::size_t>(index)]);
        ShowLists();
    });
    connect(m_orientation, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_filling || index < 0)
            return;
        m_model.SelectOrientation(m_model.Orientations()[static_cast<std::size_t>(index)]);
        ShowLists();
    });
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_filling)
            return;
        // Unlike the boxes above, the list also passes on row -1, so the model learns that nothing
        // is selected. Just the buttons are updated, because ShowLists would clear the list and
        // with it the row just chosen.
        m_model.SelectLibraryItem(row);
        UpdateButtons();
    });
    // Serves both Add and Edit. The settings window works on a copy of the layout, which is set
    // before InitDialog so that the window starts from it. The caller's layout is written only on
    // OK; any other ending returns false and leaves it as it was.
    const auto editor = [this](CPageTemplate& layout) {
        CPageTemplateSettings settings(m_metric);
        settings.Layout() = layout;
        settings.InitDialog();
        CPageTemplateSettingsDlg window(settings, this);
        if (window.DoModal() != 1)
            return false;
        layout = settings.Layout();
        return true;
    };
    connect(m_add, &QPushButton::clicked, this, [this, editor] {
        m_model.Add(editor);
        ShowLists();
    });
    connect(m_edit, &QPushButton::clicked, this, [this, editor] {
        m_model.Edit(editor);
        ShowLists();
    });
    connect(m_remove, &QPushButton::clicked, this, [this] {
        // The model supplies the question and this callback shows it, so the model needs no
        // window. Closing the box by any means but OK counts as a refusal.
        m_model.Remove([this](const std::string& question) {
            return QMessageBox::question(this, QString::fromLatin1(kCaption), QString::fromStdString(question),
                                         QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
        });
        ShowLists();
    });
}

// Translates the window's code into the model's results: Accepted becomes kResultOk, kResultApply
// passes through, and anything else, such as closing the window, becomes kResultCancel.
int CDocumentPageSetupDlg::DoModal() {
    UpdateData(false);
    const int code = exec();
    return code == QDialog::Accepted ? D::kResultOk : code == D::kResultApply ? D::kResultApply : D::kResultCancel;
}

// Runs in both directions, but saving has just the check box to fetch: the other choices reached
// the model when they were made.
void CDocumentPageSetupDlg::DoDataExchange(CDataExchange& exchange) {
    int allParts = m_model.AllParts() ? 1 : 0;
    exchange.Check(m_allParts, allParts);
    if (exchange.IsSaving()) {
        m_model.AllParts() = allParts != 0;
        return;
    }
    m_allParts->setVisible(m_model.ShowsAllPartsBox());
    // The layout kinds are filled in here and not in ShowLists, which only moves the selection
    // among them. The flag keeps the first added kind from being taken as the user's choice.
    m_filling = true;
    m_kind->clear();
    for (std::int32_t kind : m_model.LayoutKinds())
        m_kind->addItem(QString::fromStdString(D::LayoutKindText(kind)));
    m_filling = false;
    ShowLists();
}

// Needed after any change that can alter what the lists offer. It ends by lowering m_filling, so a
// caller that still needs the flag must raise it again.
void CDocumentPageSetupDlg::ShowLists() {
    m_filling = true;
    const auto& kinds = m_model.LayoutKinds();
    // The distance from the start is the item's index: a kind found third gives 2. A kind not in
    // the list gives the list's size, one past the last item, and the box then shows no selection.
    m_kind->setCurrentIndex(
        static_cast<int>(std::find(kinds.begin(), kinds.end(), m_model.LayoutKind()) - kinds.begin()));
    m_paper->clear();
    // Kept in a local so that the loop, the search and its end all use one and the same list, even
    // if Papers builds a new one at each call.
    const std::vector<std::int32_t> papers = m_model.Papers();
    for (std::int32_t paper : papers)
        m_paper->addItem(QString::fromStdString(D::PaperText(paper)));
    m_paper->setCurrentIndex(
        static_cast<int>(std::find(papers.begin(), papers.end(), m_model.Paper()) - papers.begin()));
    m_orientation->clear();
    const std::vector<std::int32_t> orientations = m_model.Orientations();
    for (std::int32_t orientation : orientations)
        m_orientation->addItem(QString::fromStdString(D::OrientationText(orientation)));
    m_orientation->setCurrentIndex(static_cast<int>(
        std::find(orientations.begin(), orientations.end(), m_model.Orientation()) - orientations.begin()));
    // A list with nothing to offer is greyed out rather than left open and empty.
    m_paper->setEnabled(!papers.empty());
    m_orientation->setEnabled(!orientations.empty());

    m_libraryGroup->setTitle(QString::fromStdString(m_model.LibraryCaption()));
    m_libraryGroup->setEnabled(m_model.LibraryEnabled());
    m_list->clear();
    for (const std::string& item : m_model.Items())
        m_list->addItem(QString::fromStdString(item));
    // Each slot offers the same items as the library list and differs just in its selection. Slots
    // that are not shown are filled as well, and the label is hidden with its box so that no
    // caption is left alone.
    for (int slot = 0; slot < 4; ++slot) {
        QComboBox* box = m_pages[static_cast<std::size_t>(slot)];
        box->clear();
        for (const std::string& item : m_model.Items())
            box->addItem(QString::fromStdString(item));
        box->setCurrentIndex(m_model.SlotSelection(slot));
        box->setVisible(m_model.SlotShown(slot));
        m_pageLabels[static_cast<std::size_t>(slot)]->setVisible(m_model.SlotShown(slot));
    }
    m_filling = false;
    UpdateButtons();
}

// Called after a rebuild and also when just the library row changes, since Edit and Remove share
// one condition that the model answers.
void CDocumentPageSetupDlg::UpdateButtons() {
    m_add->setEnabled(m_model.CanAdd());
    m_edit->setEnabled(m_model.CanEditOrRemove());
    m_remove->setEnabled(m_model.CanEditOrRemove());
}

// OK and Apply differ only in the model method they pass in. UpdateData comes first because the
// check box is not in the model until then, and the closing method would otherwise work with its
// old value.
bool CDocumentPageSetupDlg::Save(bool (CDialogDocumentPageSetup::*close)(std::string*)) {
    UpdateData(true);
    std::string error;
    const bool saved = (m_model.*close)(&error);
    if (!saved)
        QMessageBox::warning(this, QString::fromLatin1(kCaption),
                             QStringLiteral("The page layouts could not be saved; the previous ones are kept.\n") +
                                 QString::fromStdString(error));
    // Asked whether or not the save succeeded, so the user can see two messages in a row: one for
    // the failed save and one for the file kept aside.
    if (!m_model.KeptAside().empty())
        QMessageBox::information(this, QString::fromLatin1(kCaption),
                                 QStringLiteral("The page-layout file could not be read and was kept as\n") +
                                     QString::fromStdString(m_model.KeptAside().string()));
    return saved;
}

void CDocumentPageSetupDlg::accept() {
    // The page settings are taken even when the library could not be saved; the user was told.
    Save(&CDialogDocumentPageSetup::OnOk);
    QDialog::accept();
}

// Apply closes the window too. Its own code passes through DoModal unchanged, so the caller can
// tell it from OK.
void CDocumentPageSetupDlg::OnApply() {
    Save(&CDialogDocumentPageSetup::OnApply);
    done(D::kResultApply);
}

}  // namespace corv
