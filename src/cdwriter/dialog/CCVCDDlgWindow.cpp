// The CD writer's window over Qt Widgets.

#include "cdwriter/dialog/CCVCDDlgWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <filesystem>

#include "cdwriter/CdWriterTexts.h"
#include "cdwriter/dialog/CCVCDSmallDialogs.h"

namespace corv::cdwriter {

namespace {

// Builds the writer's window and ties its widgets to the session object that holds the state.
// Button clicks and combo choices first copy the check boxes into the session and then call its
// handler. Results come back through Refresh, which rewrites rows, labels and enabled states from
// the session. Two timers work without user input: one polls twice a second, the other steps a
// folder scan until the session reports its end. The session puts questions and messages to the
// user through the private ICdWriterUi overrides, which run modal dialogs.
QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A std::string matches this overload exactly. A bare character literal converts equally well to
// both parameter types, so Q("...") is ambiguous and does not compile; pass literals through
// QStringLiteral or a text lookup instead.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The label stays empty until Refresh writes the session's text into it. The parent widget owns
// it, so the pointers kept in the window's members are never deleted by hand.
QLabel* Value(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Names a control and files it under its id, where the dialog's logic finds it.
template <class TWidget>
TWidget* Control(std::map<int, QWidget*>& controls, int id, const char* name, TWidget* widget) {
    widget->setObjectName(QString::fromLatin1(name));
    // The map only borrows the widget, whose Qt parent owns it. Filing a second widget under the
    // same id replaces the first, which Refresh would then no longer enable or disable.
    controls[id] = widget;
    return widget;
}

}  // namespace

// The order of the steps matters: widgets come first, because the session may call Refresh as soon
// as m_session is set, then the session, then the combo rows that are read from it, and last the
// timers, whose handlers use m_session unchecked.
CCVCDDlgWindow::CCVCDDlgWindow(QWidget* parent, CCVCDApp& app, std::unique_ptr<IBurnBackEnd> backEnd,
                               const char* const* paths, TExportMidi exportMidi, const std::string& rendererFile,
                               const std::string& soundFont)
    : QDialog(parent) {
    setObjectName(QStringLiteral("CCVCDDlgWindow"));
    setWindowTitle(Q(CdText(kTxtCaption)));
    // The strings are copied because they are used only after the constructor has returned, when
    // the caller's array may be gone. A null array and an array that starts with a null entry both
    // leave m_paths empty.
    for (; paths != nullptr && *paths != nullptr; ++paths)
        m_paths.emplace_back(*paths);

    m_list = new CMyListCtrl(this);
    m_subfolders =
        Control(m_controls, kIdWithSubfolders, "withSubfolders", new QCheckBox(Q(UiText("with subfolders")), this));
    m_subfolders->setChecked(true);
    auto* files = new QGroupBox(Q(UiText("Selected files")), this);
    auto* fileButtons = new QGridLayout(files);
    fileButtons->addWidget(Button(kIdProperties, Q(UiText("Properties")), "properties"), 0, 0);
    fileButtons->addWidget(Button(kIdMoveUp, Q(UiText("Move UP")), "moveUp"), 0, 1);
    fileButtons->addWidget(Button(kIdMoveDown, Q(UiText("Move DOWN")), "moveDown"), 1, 0);
    fileButtons->addWidget(Button(kIdRemove, Q(UiText("Remove")), "remove"), 1, 1);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(Button(kIdAddFiles, Q(UiText("Add files")), "addFiles"));
    listButtons->addWidget(Button(kIdAddFolder, Q(UiText("Add folder")), "addFolder"));
    listButtons->addWidget(m_subfolders);
    listButtons->addWidget(Button(kIdRemoveAll, Q(UiText("Remove all")), "removeAll"));
    listButtons->addWidget(Button(kIdSortByPath, Q(UiText("Sort by path")), "sortByPath"));

    auto* driveBox = new QGroupBox(Q(UiText("Disc drive")), this);
    auto* driveForm = new QGridLayout(driveBox);
    m_drive = Control(m_controls, kIdDrive, "drive", new QComboBox(driveBox));
    m_method = Control(m_controls, kIdMethod, "method", new QComboBox(driveBox));
    m_driveType = Value(driveBox, "driveType");
    m_readSpeed = Value(driveBox, "readSpeed");
    m_bufferSize = Value(driveBox, "bufferSize");
    m_speed = Value(driveBox, "speed");
    m_testOnly = Control(m_controls, kIdTestOnly, "testOnly", new QCheckBox(Q(UiText("Only test burn")), driveBox));
    m_burnProof =
        Control(m_controls, kIdBurnProof, "burnProof", new QCheckBox(Q(UiText("Burn proof status")), driveBox));
    // Row, column, row span, column span: the drive combo and the drive type below it take both
    // columns, while the rows further down pair a caption with a value.
    driveForm->addWidget(m_drive, 0, 0, 1, 2);
    driveForm->addWidget(m_driveType, 1, 0, 1, 2);
    driveForm->addWidget(new QLabel(Q(UiText("Read max spead:")), driveBox), 2, 0);
    driveForm->addWidget(m_readSpeed, 2, 1);
    driveForm->addWidget(new QLabel(Q(UiText("Buffer size:")), driveBox), 3, 0);
    driveForm->addWidget(m_bufferSize, 3, 1);
    driveForm->addWidget(new QLabel(Q(UiText("Burn method")), driveBox), 4, 0);
    driveForm->addWidget(m_method, 4, 1);
    driveForm->addWidget(m_testOnly, 5, 0);
    driveForm->addWidget(m_burnProof, 5, 1);
    driveForm->addWidget(Button(kIdSpeedSelect, Q(UiText("Speed select")), "speedSelect"), 6, 0);
    driveForm->addWidget(m_speed, 6, 1);

    auto* discBox = new QGroupBox(Q(UiText("Disc total")), this);
    auto* discForm = new QGridLayout(discBox);
    m_discType = Value(discBox, "discType");
    m_discStatus = Value(discBox, "discStatus");
    m_usedSpace = Value(discBox, "usedSpace");
    m_estimated = Value(discBox, "estimatedSpace");
    m_quickErase = Control(m_controls, kIdQuickErase, "quickErase", new QCheckBox(Q(UiText("Quick erase")), discBox));
    m_quickErase->setChecked(true);
    const std::pair<const char*, QLabel*> discRows[] = {{"Type:", m_discType},
                                                        {"Status:", m_discStatus},
                                                        {"Used space:", m_usedSpace},
                                                        {"Estimated space:", m_estimated}};
    // The four captions take rows 0 to 3. Refresh and Eject then share row 4, where the increment
    // after Eject moves on, and Erase and its check box share row 5. A further entry in discRows
    // shifts the buttons down by itself.
    int row = 0;
    for (const auto& [label, value] : discRows) {
        discForm->addWidget(new QLabel(Q(UiText(label)), discBox), row, 0);
        discForm->addWidget(value, row++, 1);
    }
    discForm->addWidget(Button(kIdRefresh, Q(UiText("Refresh")), "refresh"), row, 0);
    discForm->addWidget(Button(kIdEject, Q(UiText("Eject")), "eject"), row++, 1);
    discForm->addWidget(Button(kIdErase, Q(UiText("Erase")), "erase"), row, 0);
    discForm->addWidget(m_quickErase, row, 1);

    auto* statusBox = new QGroupBox(Q(UiText("Status")), this);
    auto* statusRow = new QHBoxLayout(statusBox);
    m_status = Value(statusBox, "statusLine");
    m_progress = new QProgressBar(statusBox);
    // The same scale as the session's percent, so Refresh can hand the value over without
    // converting it.
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_percent = Value(statusBox, "percent");
    statusRow->addWidget(m_status, 2);
    statusRow->addWidget(m_progress, 2);
    statusRow->addWidget(m_percent);
    statusRow->addWidget(Button(kIdBreak, Q(UiText("Break")), "break"));

    auto* burnRow = new QHBoxLayout;
    burnRow->addWidget(Button(kIdBurnNewTrack, Q(UiText("Burn new track")), "burnNewTrack"));
    burnRow->addWidget(Button(kIdBurnFinalize, Q(UiText("Burn last track and Finalize CD")), "burnFinalize"));
    burnRow->addStretch();
    burnRow->addWidget(Button(kIdClose, Q(UiText("Close")), "close"));

    auto* right = new QVBoxLayout;
    right->addWidget(driveBox);
    right->addWidget(discBox);
    auto* left = new QVBoxLayout;
    left->addWidget(m_list, 1);
    left->addLayout(listButtons);
    left->addWidget(files);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 3);
    top->addLayout(right, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(statusBox);
    layout->addLayout(burnRow);
    resize(820, 520);

    // FillRows clears and reselects rows, which raises this signal too. Without the m_filling
    // check, ReadSelection would copy a half-built selection over the one the session holds. The
    // selection is read before UpdateControls so that the latter works from the new one.
    connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (m_filling)
            return;
        ReadSelection();
        m_session->UpdateControls();
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnProperties(); });
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so Refresh
    // can set the current row without calling OnDriveChanged again. The method combo below relies
    // on the same difference.
    connect(m_drive, &QComboBox::activated, this, [this](int index) {
        ReadControls();
        m_session->OnDriveChanged(index);
    });
    connect(m_method, &QComboBox::activated, this, [this](int index) {
        ReadControls();
        m_session->OnBurnMethodChanged(index);
    });

    // The start-up notice shows while the burner looks for its drives.
    CCVCDInitializingDlg initializing(this);
    // Shown with show() rather than exec(), so the constructor carries on with the slow part while
    // the notice is up.
    initializing.show();
    // Needs no session: the column layout comes from a static function of CCVCDDlg.
    SetListColumns();
    // ICdWriterUi is a private base, so this conversion is possible inside the class but not for
    // outside callers. While the CCVCDDlg constructor runs, m_session is still null, and a Refresh
    // call made from there returns at once.
    m_session = std::make_unique<CCVCDDlg>(app, static_cast<ICdWriterUi&>(*this), std::move(backEnd));
    m_session->SetHost(std::move(exportMidi));
    m_session->OnInitDialog();
    // Rows are added in the order of BurnMethods(), so a row number in the combo means the same as
    // the session's BurnMethodIndex().
    for (const SBurnMethod& entry : m_session->BurnMethods())
        m_method->addItem(Q(entry.text), entry.method);
    initializing.hide();
    m_session->BindRenderer(rendererFile, soundFont);
    // Has to follow the filling of the method combo: a row set while it was still empty would have
    // had no effect.
    Refresh();

    m_poll = new QTimer(this);
    connect(m_poll, &QTimer::timeout, this, [this] { OnTimer(); });
    m_poll->start(500);
    // Created but not started; OnAddFolder starts it, and its own handler stops it once
    // OnScanTimer returns false.
    m_scan = new QTimer(this);
    connect(m_scan, &QTimer::timeout, this, [this] {
        if (!m_session->OnScanTimer())
            m_scan->stop();
    });
    // Adding the files waits for the event loop, so the constructor finishes first. With this as
    // the context object, the call is dropped if the window is destroyed before the 100 ms are
    // over.
    if (!m_paths.empty())
        QTimer::singleShot(100, this, [this] {
            m_session->AddFiles(m_paths);
            m_paths.clear();
        });
}

// OnDestroy is called in the destructor's body, while the session, the widgets and this class's
// ICdWriterUi overrides still exist. Later, during member destruction, a call back into the window
// would no longer be possible.
CCVCDDlgWindow::~CCVCDDlgWindow() {
    m_session->OnDestroy();
}

// The widths are computed from the list's viewport as it is at this moment. Column 1 is in stretch
// mode, so the header sizes that one itself to fill the room the other columns leave.
void CCVCDDlgWindow::SetListColumns() {
    const std::vector<SListColumn> columns = CCVCDDlg::InitListColumns(m_list->viewport()->width());
    QStringList titles;
    for (const SListColumn& column : columns)
        titles.push_back(Q(column.title));
    m_list->setHeaderLabels(titles);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        const SListColumn& column = columns[static_cast<std::size_t>(i)];
        m_list->setColumnWidth(i, column.width);
        m_list->headerItem()->setTextAlignment(
            i, (column.rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
}

// Creates a push button, files it under its id and connects it to the one switch that serves the
// buttons made here. A new button needs a case there; without one its click still reads the check
// boxes but does nothing more.
QAbstractButton* CCVCDDlgWindow::Button(int id, const QString& text, const char* name) {
    auto* button = Control(m_controls, id, name, new QPushButton(text, this));
    // Push buttons in a QDialog are auto-default unless told otherwise, so pressing Enter in
    // another control could click one, such as a burn button.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, id] {
        // Must come before the dispatch: handlers see the check boxes through the session's
        // fields, not through the widgets.
        ReadControls();
        CCVCDDlg& session = *m_session;
        switch (id) {
            case kIdAddFiles:
                OnAddFiles();
                break;
            case kIdAddFolder:
                OnAddFolder();
                break;
            case kIdProperties:
                OnProperties();
                break;
            case kIdMoveUp:
                session.OnMoveUp();
                break;
            case kIdMoveDown:
                session.OnMoveDown();
                break;
            case kIdRemove:
                session.OnRemove();
                break;
            case kIdRemoveAll:
                session.OnRemoveAll();
                break;
            case kIdSortByPath:
                session.OnSortByPath();
                break;
            case kIdSpeedSelect:
                OnSpeed();
                break;
            case kIdRefresh:
                session.OnRefresh();
                break;
            case kIdEject:
                session.OnEject();
                break;
            case kIdErase:
                session.OnErase();
                break;
            case kIdBurnNewTrack:
                session.OnBurnNewTrack();
                break;
            case kIdBurnFinalize:
                session.OnBurnAndFinalize();
                break;
            case kIdBreak:
                session.OnBreak();
                break;
            case kIdClose:
                // Goes through the override below, so the button obeys the same idle check as
                // Escape.
                reject();
                break;
            default:
                break;
        }
    });
    return button;
}

void CCVCDDlgWindow::ReadControls() {
    m_session->addSubfolders = m_subfolders->isChecked();
    m_session->testOnly = m_testOnly->isChecked();
    m_session->burnProof = m_burnProof->isChecked();
    m_session->quickErase = m_quickErase->isChecked();
}

// Matches widget rows to session tracks by position. The loop ends at the shorter of the two
// lists, so a track count that has changed since the last FillRows cannot lead to an index outside
// either one.
void CCVCDDlgWindow::ReadSelection() {
    CCVCDTrackList& list = m_session->List();
    for (int row = 0; row < list.Count() && row < m_list->topLevelItemCount(); ++row)
        list.Select(row, m_list->topLevelItem(row)->isSelected());
}

// Rebuilds the rows from the session instead of patching them. The session's selection is the
// lasting one: clear() deletes the items and their selection, and the loop restores it from
// IsSelected.
void CCVCDDlgWindow::FillRows() {
    const CCVCDTrackList& list = m_session->List();
    // Tells the selection handler to ignore the signals raised until the flag is reset at the end.
    // An early return added in between would leave the handler dead.
    m_filling = true;
    m_list->clear();
    for (int row = 0; row < list.Count(); ++row) {
        const CCVCDTrackItem& item = list.Item(row);
        auto* line = new QTreeWidgetItem({QString::number(row + 1), Q(item.GetFileName()), Q(item.DurationText())});
        line->setTextAlignment(0, Qt::AlignRight | Qt::AlignVCenter);
        line->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        m_list->addTopLevelItem(line);
        // Works only once the item belongs to the tree, hence after addTopLevelItem.
        line->setSelected(list.IsSelected(row));
    }
    // Scrolls to the end only when tracks were added: going from 3 rows to 5 shows row index 4,
    // while 5 to 5 or 5 to 4 does not scroll. Since m_shownRows starts at -1, an empty first fill
    // passes the first test, and the second keeps it from asking for item -1.
    if (list.Count() > m_shownRows && list.Count() > 0)
        m_list->scrollToItem(m_list->topLevelItem(list.Count() - 1));
    m_shownRows = list.Count();
    m_filling = false;
}

void CCVCDDlgWindow::Refresh() {
    // The session may call this through ICdWriterUi while it is still being constructed, before
    // m_session is assigned.
    if (!m_session)
        return;
    CCVCDDlg& s = *m_session;
    FillRows();
    // The rows are replaced only when the number of drives differs, so the repeated refreshes
    // normally leave them alone. The current row is set afterwards because clear() resets it.
    if (m_drive->count() != static_cast<int>(s.DriveRows().size())) {
        m_drive->clear();
        for (const std::string& drive : s.DriveRows())
            m_drive->addItem(Q(drive));
    }
    m_drive->setCurrentIndex(s.DriveIndex());
    m_method->setCurrentIndex(s.BurnMethodIndex());
    // Points at the session's own strings, which is fine as the table lives no longer than this
    // call. A new text field needs just one more pair here.
    const std::pair<QLabel*, const std::string*> texts[] = {
        {m_driveType, &s.driveType},      {m_readSpeed, &s.readSpeed},   {m_bufferSize, &s.bufferSize},
        {m_discType, &s.discType},        {m_discStatus, &s.discStatus}, {m_usedSpace, &s.usedSpace},
        {m_estimated, &s.estimatedSpace}, {m_status, &s.statusLine},     {m_speed, &s.speedText}};
    for (const auto& [label, text] : texts)
        label->setText(Q(*text));
    // A negative percent means there is none to show: -1 gives an empty label and a bar at 0,
    // whereas 42 gives "42%" and a bar at 42.
    m_percent->setText(s.percent >= 0 ? QStringLiteral("%1%").arg(s.percent) : QString());
    m_progress->setValue(std::max(s.percent, 0));
    m_testOnly->setChecked(s.testOnly);
    m_burnProof->setChecked(s.burnProof);
    // The session alone decides which controls are usable, by id. The track list is not in
    // m_controls, so its state is set separately below.
    for (const auto& [id, widget] : m_controls)
        widget->setEnabled(s.IsEnabled(id));
    m_list->setEnabled(s.State() == kStateIdle);
    m_list->viewport()->update();
}

// The Close button and QDialog's handling of the window's close event end up here as well as
// Escape. When the base call is skipped, the dialog stays visible and the close event is ignored.
void CCVCDDlgWindow::reject() {
    // Escape closes the window only when Close could: never while a folder is scanned, a disc burnt or erased.
    if (m_session->State() == kStateIdle)
        QDialog::reject();
}

void CCVCDDlgWindow::OnTimer() {
    m_session->OnTimer();
}

void CCVCDDlgWindow::OnAddFiles() {
    m_session->OnAddFiles();
}

void CCVCDDlgWindow::OnAddFolder() {
    // The session returns true when there is a folder to scan. The scan then proceeds in steps 20
    // ms apart, which leaves the event loop running in between.
    if (m_session->OnAddFolder())
        m_scan->start(20);
}

void CCVCDDlgWindow::OnProperties() {
    m_session->OnProperties();
}

void CCVCDDlgWindow::OnSpeed() {
    m_session->OnSpeed();
}

// Cancelling returns an empty vector, so callers need no separate check for it.
std::vector<std::string> CCVCDDlgWindow::AskOpenFiles(const std::string& folder) {
    QFileDialog dialog(this, QString(), Q(folder), Q(CdText(kTxtOpenFilter)));
    dialog.setObjectName(QStringLiteral("addFilesDialog"));
    // Asks for Qt's own dialog instead of the platform's. Qt wants this set before other
    // properties are changed and before the dialog is shown; the two dialogs further down keep the
    // same order.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    std::vector<std::string> paths;
    if (dialog.exec() == QDialog::Accepted)
        for (const QString& file : dialog.selectedFiles())
            paths.push_back(file.toStdString());
    return paths;
}

std::optional<std::string> CCVCDDlgWindow::AskFolder(const std::string& title, const std::string& folder) {
    QFileDialog dialog(this, Q(title), Q(folder));
    dialog.setObjectName(QStringLiteral("addFolderDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // Being accepted does not by itself prove a selection, and front() on an empty list is
    // undefined, so both cases return nullopt.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

void CCVCDDlgWindow::ShowProperties(const CCVCDTrackItem& item) {
    CCVCDPropertiesDlg::Run(this, item);
}

std::optional<int> CCVCDDlgWindow::AskSpeed(int speed) {
    // The dialog gets the speed search as a callback and so knows nothing of the session.
    // Capturing this is fine because the dialog lives on the stack and is gone before the function
    // returns.
    CCVCDSpeedDlg dialog(this, speed, [this](const std::function<void(int)>& progress) {
        return m_session->FindOptimalSpeeds(progress);
    });
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.Speed();
}

// Lets long work in the session keep the window responsive. Pending events include timer ticks and
// clicks, so OnTimer and button handlers can run inside this call, and the session must be in a
// consistent state when it makes it. True means the application is closing down.
bool CCVCDDlgWindow::PumpMessages() {
    QCoreApplication::processEvents();
    return QCoreApplication::closingDown();
}

void CCVCDDlgWindow::ErrorBox(const std::string& text) {
    QMessageBox::critical(this, Q(CdText(kTxtCaption)), Q(text));
}

void CCVCDDlgWindow::WarningBox(const std::string& text) {
    QMessageBox::warning(this, Q(CdText(kTxtCaption)), Q(text));
}

// Closing the box with Escape counts as No, so anything but an explicit Yes returns false.
bool CCVCDDlgWindow::QuestionBox(const std::string& text) {
    return QMessageBox::question(this, Q(CdText(kTxtCaption)), Q(text), QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

SMessageAnswer CCVCDDlgWindow::MessageDialog(const std::string& text, bool question, bool withCheckBox) {
    CCVCDMsgDlg dialog(this, Q(text), question, withCheckBox);
    // OK on a plain notice and Continue on a question both accept the dialog, so both count as
    // continued; Cancel and Escape do not.
    const bool continued = dialog.exec() == QDialog::Accepted;
    return {continued, dialog.DontShowAgain()};
}

std::optional<std::string> CCVCDDlgWindow::AskWaveFileName(const std::string& suggested) {
    // Splits the suggestion into start folder and file name: "/music/song.wav" opens the dialog in
    // "/music" with "song.wav" filled in.
    const std::filesystem::path path(suggested);
    QFileDialog dialog(this, QString(), Q(path.parent_path().string()), Q(CdText(kTxtWaveFilter)));
    dialog.setObjectName(QStringLiteral("waveFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The writer asks itself before it replaces a file, and only once the new one is complete.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added when the typed name has no suffix: "song" becomes "song.wav".
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    dialog.selectFile(Q(path.filename().string()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

}  // namespace corv::cdwriter
