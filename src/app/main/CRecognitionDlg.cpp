/*
 * Lets the user gather page images in order and choose recognition options. m_pages holds the
 * rows; the list widget is a copy of them that ShowRows rebuilds, while the selection lives in the
 * widget and is read back as row numbers. The button handlers change m_pages and then mostly go
 * through SelectRows, which refreshes list, preview and buttons together. Options travel from the
 * settings through m_options into the controls when the dialog opens, and back the same way on
 * both OK and Cancel. DoModal must run OnInitDialog before the event loop, because that is where
 * the options are loaded and the tabs created.
 */
#include "app/main/CRecognitionDlg.h"

#include "app/ui/CPreviewWnd.h"
#include "base/StringTable.h"
#include "properties/IPropertiesOwner.h"
#include "settings/FolderPaths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace corv {

namespace {

// Ids looked up with GetString: the first two caption the tabs, the other three are the messages
// AddImageFile shows for a file it could not add.
constexpr int kStrPreviewTab = 63030;
constexpr int kStrOptionsTab = 63031;
constexpr int kStrUnsupportedImage = 63041;
constexpr int kStrCompressedBitmap = 63057;
constexpr int kStrPdfConversionFailed = 63044;

// The length is passed along with the data, so the conversion does not depend on a terminating
// zero.
QString Text(int id) {
    return QString::fromUtf8(GetString(id).data(), static_cast<qsizetype>(GetString(id).size()));
}

// The box is created without a parent; adding it to the form layout of m_optionsPage gives it one.
QCheckBox* NewCheckBox(const char* caption) {
    return new QCheckBox(QString::fromUtf8(caption));
}

}  // namespace

// The widgets start without a parent and get their owner when the layouts are attached to this
// window. The tab bar stays empty here; OnInitDialog fills it.
CRecognitionDlg::CRecognitionDlg(IRecognitionDlgHost& host, QWidget* parent)
    : CDialog(parent),
      m_host(host),
      m_list(new QListWidget),
      m_preview(new CPreviewWnd),
      m_optionsPage(new QWidget),
      m_tabs(new QTabBar),
      m_add(new QPushButton(QStringLiteral("&Add Files to List..."))),
      m_remove(new QPushButton(QStringLiteral("&Remove Files from List"))),
      m_up(new QPushButton(QStringLiteral("Move &Up"))),
      m_down(new QPushButton(QStringLiteral("Move &Down"))),
      m_saveAs(new QPushButton(QStringLiteral("&Save As..."))),
      m_begin(new QPushButton(QStringLiteral("&Begin Recognition"))),
      m_tuplets(NewCheckBox("Tu&plets")),
      m_limitTriplets(NewCheckBox("Limit to Triplets")),
      m_pedals(NewCheckBox("&Pedals")),
      m_bowings(NewCheckBox("&Bowings")),
      m_heavyBeams(NewCheckBox("Heavy &beams")),
      m_hymnalFonts(NewCheckBox("&Hymnal Fonts")),
      m_ossias(NewCheckBox("Ossias")),
      m_joinVoices(new QComboBox),
      m_partLinking(new QComboBox),
      m_fretboard(new QComboBox) {
    setWindowTitle(QStringLiteral("Begin Recognition"));
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The position of an entry is the value kept in joinOffsetVoices, and likewise for partLinking
    // below, so reordering or inserting entries changes the meaning of stored settings.
    m_joinVoices->addItems({QStringLiteral("Never"), QStringLiteral("Within 1/8 of a notehead"),
                            QStringLiteral("Within 1/4 of a notehead"), QStringLiteral("Within 1/2 of a notehead"),
                            QStringLiteral("Within 3/4 of a notehead")});
    m_partLinking->addItems({QStringLiteral("Add new parts to top"), QStringLiteral("Add new parts to bottom")});
    // Filled in the order of kFretboardStringChoices, because DoDataExchange uses a position in
    // this box as an index into that array.
    for (int strings : kFretboardStringChoices)
        m_fretboard->addItem(QString::number(strings));

    auto* options = new QFormLayout(m_optionsPage);
    for (QCheckBox* box : {m_tuplets, m_limitTriplets, m_pedals, m_bowings, m_heavyBeams, m_hymnalFonts, m_ossias})
        options->addRow(box);
    options->addRow(QStringLiteral("Join Offset Voices"), m_joinVoices);
    options->addRow(QStringLiteral("Part Linking"), m_partLinking);
    options->addRow(QStringLiteral("Fretboard Strings"), m_fretboard);

    auto* listButtons = new QVBoxLayout;
    for (QPushButton* button : {m_add, m_remove, m_up, m_down, m_saveAs})
        listButtons->addWidget(button);
    listButtons->addStretch();
    auto* pages = new QHBoxLayout;
    pages->addWidget(m_list, 1);
    pages->addLayout(listButtons);
    auto* right = new QVBoxLayout;
    right->addWidget(m_tabs);
    right->addWidget(m_preview, 1);
    right->addWidget(m_optionsPage, 1);
    pages->addLayout(right, 1);
    auto* closing = new QHBoxLayout;
    closing->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    closing->addWidget(m_begin);
    closing->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pages, 1);
    layout->addLayout(closing);
    m_begin->setDefault(true);

    connect(m_add, &QPushButton::clicked, this, [this] { OnAddFiles(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemoveFiles(); });
    connect(m_up, &QPushButton::clicked, this, [this] { OnMoveUp(); });
    connect(m_down, &QPushButton::clicked, this, [this] { OnMoveDown(); });
    connect(m_saveAs, &QPushButton::clicked, this, [this] { OnSaveAs(); });
    connect(m_begin, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    // Limit to Triplets depends on this box, so each toggle goes through UpdateButtons to enable
    // or disable it.
    connect(m_tuplets, &QCheckBox::toggled, this, [this] { UpdateButtons(); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { PreviewRow(m_list->currentRow()); });
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int tab) { ShowOptionsPage(tab == kOptionsTab); });
}

// Answers 1 for OK and 2 for anything else, where Qt's own code for a rejected dialog would be 0.
int CRecognitionDlg::DoModal() {
    OnInitDialog();
    return exec() == QDialog::Accepted ? 1 : 2;
}

// The options are loaded first because UpdateButtons reads the Tuplets box.
void CRecognitionDlg::OnInitDialog() {
    ExchangeOptions(false);
    UpdateButtons();
    // The dialog object can be run more than once; the tabs are added on the first run only.
    if (m_tabs->count() == 0) {
        m_tabs->addTab(Text(kStrPreviewTab));
        m_tabs->addTab(Text(kStrOptionsTab));
    }
    m_tabs->setCurrentIndex(kOptionsTab);
    // Called directly as well, since setCurrentIndex sends no signal when the options tab is
    // already the current one, as on a second run.
    ShowOptionsPage(true);
}

// Serves both directions: the exchange either writes the values into the controls or reads them
// back, and the code around it converts to the types the controls need.
void CRecognitionDlg::DoDataExchange(CDataExchange& exchange) {
    const std::pair<QCheckBox*, bool*> boxes[] = {
        {m_tuplets, &m_options.tuplets},       {m_limitTriplets, &m_options.limitToTriplets},
        {m_pedals, &m_options.pedals},         {m_bowings, &m_options.bowings},
        {m_heavyBeams, &m_options.heavyBeams}, {m_hymnalFonts, &m_options.hymnalFonts},
        {m_ossias, &m_options.ossias},
    };
    // Check works on an int, so each bool takes a detour through ticked. When loading, the copy
    // back leaves the option as it was.
    for (const auto& [box, option] : boxes) {
        int ticked = *option ? 1 : 0;
        exchange.Check(box, ticked);
        *option = ticked != 0;
    }
    exchange.Index(m_joinVoices, m_options.joinOffsetVoices);
    exchange.Index(m_partLinking, m_options.partLinking);
    // The fretboard box shows its number of strings; none is chosen while the setting holds no listed number.
    const auto choice =
        std::find(kFretboardStringChoices.begin(), kFretboardStringChoices.end(), m_options.fretboardStrings);
    int index = choice == kFretboardStringChoices.end()
                    ? -1
                    : static_cast<int>(std::distance(kFretboardStringChoices.begin(), choice));
    exchange.Index(m_fretboard, index);
    // The number of strings is written only when saving, so loading an unlisted number does not
    // alter m_options. Saving with nothing chosen, index -1, stores 0.
    if (exchange.IsSaving())
        m_options.fretboardStrings = index >= 0 ? kFretboardStringChoices[static_cast<std::size_t>(index)] : 0;
}

// When storing, UpdateData must come first: it brings the controls into m_options, which is then
// written to the settings. Loading runs the other way round.
void CRecognitionDlg::ExchangeOptions(bool store) {
    if (store) {
        UpdateData(true);
        StoreRecognitionOptions(m_host.RecognitionSettings(), m_options);
        return;
    }
    m_options = LoadRecognitionOptions(m_host.RecognitionSettings());
    UpdateData(false);
}

// Rebuilds the list whether or not the file was accepted, but leaves the buttons alone; OnAddFiles
// updates them once after its last file. The path serves as the caption of a failure message.
int CRecognitionDlg::AddImageFile(const std::string& path) {
    EPageFileFailure failure = EPageFileFailure::None;
    const int added = m_pages.AddImageFile(path, failure);
    switch (failure) {
        case EPageFileFailure::None:
            break;
        case EPageFileFailure::CompressedBitmap:
            m_host.ShowMessage(std::string(GetString(kStrCompressedBitmap)), path, EMessageIcon::Exclamation);
            break;
        case EPageFileFailure::Unsupported:
            m_host.ShowMessage(std::string(GetString(kStrUnsupportedImage)), path, EMessageIcon::Exclamation);
            break;
        case EPageFileFailure::PdfConversion:
            m_host.ShowMessage(std::string(GetString(kStrPdfConversionFailed)), path, EMessageIcon::Exclamation);
            break;
    }
    // The selection is read before ShowRows clears the widget, so the rows selected so far are
    // selected again.
    ShowRows(SelectedRows());
    return added;
}

// Rebuilds the widget from m_pages and selects the given rows. Signals are blocked meanwhile, so
// OnSelectionChanged does not run for the half-built list; a caller that needs the preview and
// buttons updated must do that itself, as SelectRows does.
void CRecognitionDlg::ShowRows(const std::vector<int>& selection) {
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    int widest = 0;
    const QFontMetrics metrics(m_list->font());
    for (const auto& row : m_pages.Rows()) {
        const QString label = QString::fromStdString(row.label);
        m_list->addItem(label);
        widest = std::max(widest, metrics.horizontalAdvance(label));
    }
    // The list asks for its widest label plus 24 pixels but at most 400: a label of 200 gives 224,
    // one of 390 gives 400, and an empty list 24.
    m_list->setMinimumWidth(std::min(widest + 24, 400));
    // item() returns null for a row that does not exist, so row numbers beyond the end are
    // skipped.
    for (int row : selection)
        if (QListWidgetItem* item = m_list->item(row))
            item->setSelected(true);
    // NoUpdate moves the current row without touching the selection; the plain call would reduce a
    // multiple selection to this one row.
    if (!selection.empty())
        m_list->setCurrentRow(selection.front(), QItemSelectionModel::NoUpdate);
}

std::vector<std::string> CRecognitionDlg::RowLabels() const {
    std::vector<std::string> labels;
    for (int row = 0; row < m_list->count(); ++row)
        labels.push_back(m_list->item(row)->text().toStdString());
    return labels;
}

// Scanning from the top gives the row numbers in ascending order, whatever order the user clicked
// them in.
std::vector<int> CRecognitionDlg::SelectedRows() const {
    std::vector<int> rows;
    for (int row = 0; row < m_list->count(); ++row)
        if (m_list->item(row)->isSelected())
            rows.push_back(row);
    return rows;
}

// ShowRows works silently, so the selection handler is called by hand afterwards, when the widget
// already holds the new selection.
void CRecognitionDlg::SelectRows(const std::vector<int>& rows) {
    ShowRows(rows);
    OnSelectionChanged();
}

void CRecognitionDlg::UpdateButtons() {
    const TRecognitionButtons buttons = m_pages.Buttons(SelectedRows());
    m_remove->setEnabled(buttons.remove);
    m_up->setEnabled(buttons.moveUp);
    m_down->setEnabled(buttons.moveDown);
    m_saveAs->setEnabled(buttons.saveAs);
    m_begin->setEnabled(buttons.begin);
    // Disabling the box does not clear its tick, so the choice is still there when Tuplets is
    // ticked again.
    m_limitTriplets->setEnabled(m_tuplets->isChecked());
}

// Only files that gave at least one row enter the recent files. The folder of the first chosen
// path is remembered even if that file failed; after Cancel the list is empty and the setting
// stays as it was.
void CRecognitionDlg::OnAddFiles() {
    const std::vector<std::string> paths =
        m_host.AskImageFiles(m_host.RecognitionSettings().GetSettingString(kSettingLastImageFolder));
    for (const std::string& path : paths)
        if (AddImageFile(path) > 0)
            m_host.AddToRecentFiles(path);
    UpdateButtons();
    if (!paths.empty())
        m_host.RecognitionSettings().SetSettingString(kSettingLastImageFolder, GetFolderOfPath(paths.front(), false));
}

// Remove answers the row to select next, or a negative number when there is none, which leaves the
// list without a selection.
void CRecognitionDlg::OnRemoveFiles() {
    const int next = m_pages.Remove(SelectedRows());
    SelectRows(next >= 0 ? std::vector<int>{next} : std::vector<int>{});
}

// MoveUp answers the row numbers to select afterwards, and passing them to SelectRows rebuilds the
// list in its new order. OnMoveDown works the same way.
void CRecognitionDlg::OnMoveUp() {
    SelectRows(m_pages.MoveUp(SelectedRows()));
}

void CRecognitionDlg::OnMoveDown() {
    SelectRows(m_pages.MoveDown(SelectedRows()));
}

void CRecognitionDlg::OnSaveAs() {
    // Group 4 is the filter offered first. The host may change the number, and only 1 selects the
    // uncompressed format.
    int filter = 2;
    const std::optional<std::string> chosen = m_host.AskPagesSaveName(filter);
    if (!chosen)
        return;
    std::string saved;
    std::string error;
    if (!m_pages.SaveAs(*chosen, filter == 1 ? kPageSaveUncompressed : kPageSaveGroup4, saved, error)) {
        m_host.ShowMessage(error, *chosen, EMessageIcon::Exclamation);
        return;
    }
    // The path SaveAs reported is recorded, not the one typed. The list is then rebuilt from
    // m_pages with nothing selected.
    m_host.AddToRecentFiles(saved);
    SelectRows({});
}

// The preview is filled when its page comes up, because selection changes made under the options
// tab only clear it.
void CRecognitionDlg::ShowOptionsPage(bool options) {
    m_optionsPage->setVisible(options);
    m_preview->setVisible(!options);
    if (!options)
        PreviewRow(m_list->currentRow());
}

// A row outside the list, such as the -1 of a list with no current row, clears the preview.
void CRecognitionDlg::PreviewRow(int row) {
    if (row < 0 || row >= m_pages.Count()) {
        m_preview->SetImage({}, 0);
        return;
    }
    const CRecogItem& item = m_pages.Rows()[static_cast<std::size_t>(row)].item;
    m_preview->SetImage(item.path, item.page);
}

// An image is shown only with the preview tab in front and exactly one row selected; several rows
// or none give an empty preview.
void CRecognitionDlg::OnSelectionChanged() {
    const std::vector<int> selected = SelectedRows();
    if (m_tabs->currentIndex() == kPreviewTab && selected.size() == 1)
        PreviewRow(selected.front());
    else
        m_preview->SetImage({}, 0);
    UpdateButtons();
}

// Without a result list the pages go nowhere, but the options are still stored.
void CRecognitionDlg::accept() {
    if (m_result != nullptr)
        m_pages.FillResult(*m_result);
    UpdateButtons();
    ExchangeOptions(true);
    QDialog::accept();
}

// Cancel keeps the option changes too; only the caller's result list is left untouched.
void CRecognitionDlg::reject() {
    ExchangeOptions(true);
    QDialog::reject();
}

}  // namespace corv
