/*
 * Runs four dialogs for staff properties and custom tablature, which work directly on objects
 * their caller passes in. In the staff dialog a control event normally copies the controls into
 * the values, applies a rule and redraws, with a refresh flag keeping the redraw from setting off
 * its own handlers. The tablature dialog opens from it on a copy of the tuning and opens the load
 * and save dialogs in turn, which share the two template files and hand back just a name. Nested
 * dialogs go through a run callback, where a result of 1 means accepted. Values can change before
 * OK, so callers must go by the result.
 */
#include "app/main/StaffPropertyDialogs.h"

#include "app/shell/CCheckedMessageBox.h"
#include "midi/NoteNames.h"
#include "properties/IPropertiesOwner.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>

#include <algorithm>

namespace corv {

namespace {

// Highest key number. The pitch lists run downwards from it, so key and list index convert into
// each other by subtracting from 127.
constexpr int kMaxKey = 127;
constexpr int kStrCaption = 57344;
constexpr int kStrHideStaffLosesData = 52037;
constexpr int kStrDontAskAgain = 30;

// Strips blanks, tabs and line ends from both ends and keeps those inside: "  Drop D " has first =
// 2 and last = 7, so 7 - 2 + 1 = 6 characters remain, "Drop D".
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    // Text that is empty or all white space has no first character to keep. Returning here
    // matters, since substr would throw if given npos as its start.
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Builds a new table from the program copy and the user copy on each call. Nothing is cached here,
// so a caller holding an older table has to replace it to see later changes to the files.
CTabTemplateTable LoadTable(const TTabTemplatePaths& paths) {
    CTabTemplateTable table;
    table.Load(paths.programCopy, paths.userCopy);
    return table;
}

}  // namespace

// Load template.

CCustTabLoadTemplateDlg::CCustTabLoadTemplateDlg(std::string& choice, TTabTemplatePaths paths, QWidget* parent)
    : CScoreDialog(parent), m_choice(choice), m_paths(std::move(paths)), m_list(new QComboBox) {
    setWindowTitle(QStringLiteral("Select template to load"));
    auto* layout = new QFormLayout(this);
    layout->addRow(m_list);
    AddOkCancelRow(*layout);
}

void CCustTabLoadTemplateDlg::OnInitDialog() {
    m_list->clear();
    // The table's keys come in byte order, which is the list's sorted order.
    const CTabTemplateTable table = LoadTable(m_paths);
    for (const auto& [key, entry] : table.Entries())
        m_list->addItem(QString::fromStdString(key));
    // The first entry is the default. It is set before UpdateData(false), so that a choice passed
    // in by the caller and found in the list replaces it.
    if (m_list->count() > 0)
        m_list->setCurrentIndex(0);
    UpdateData(false);
}

void CCustTabLoadTemplateDlg::DoDataExchange(CDataExchange& exchange) {
    // With no current entry, as when there are no templates, the choice is saved as an empty
    // string, which CCustTabDlg::OnLoad treats like a cancel. In the other direction, a choice
    // that isn't in the list leaves the selection alone.
    if (exchange.IsSaving())
        m_choice = m_list->currentIndex() >= 0 ? m_list->currentText().toStdString() : std::string();
    else if (const int index = m_list->findText(QString::fromStdString(m_choice)); index >= 0)
        m_list->setCurrentIndex(index);
}

// Save as template.

CCustTabSaveTemplateDlg::CCustTabSaveTemplateDlg(std::string& name, TTabTemplatePaths paths, QWidget* parent)
    : CScoreDialog(parent), m_name(name), m_paths(std::move(paths)), m_box(new QComboBox) {
    setWindowTitle(QStringLiteral("Save as template"));
    m_box->setEditable(true);
    // Pressing Enter on a typed name doesn't add it to the list; a template is stored only by
    // CCustTabDlg::OnSave, after this dialog is accepted.
    m_box->setInsertPolicy(QComboBox::NoInsert);
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("New template name:"), m_box);
    layout->addRow(
        new QLabel(QStringLiteral("NOTE: Loading a template will overwrite any existing template with the "
                                  "same name.")));
    AddOkCancelRow(*layout);
}

void CCustTabSaveTemplateDlg::OnInitDialog() {
    m_box->clear();
    const CTabTemplateTable table = LoadTable(m_paths);
    for (const auto& [key, entry] : table.Entries())
        m_box->addItem(QString::fromStdString(key));
    // Must follow the filling: adding the first item to an empty combo box makes it current and
    // puts its text in the edit, which this call replaces with m_name.
    UpdateData(false);
}

void CCustTabSaveTemplateDlg::DoDataExchange(CDataExchange& exchange) {
    if (exchange.IsSaving())
        m_name = Trimmed(m_box->currentText().toStdString());
    else
        m_box->setEditText(QString::fromStdString(m_name));
}

// The name is saved first, because the test below needs the trimmed text in m_name. A name of
// blanks alone trims to nothing and the dialog stays open.
void CCustTabSaveTemplateDlg::accept() {
    UpdateData(true);
    if (m_name.empty())
        return;
    QDialog::accept();
}

// Custom tablature.

CCustTabDlg::CCustTabDlg(TTabTuning& tuning, TTabTemplatePaths paths, std::function<int(CDialog&)> run, QWidget* parent)
    : CScoreDialog(parent),
      m_tuning(tuning),
      m_paths(std::move(paths)),
      m_run(std::move(run)),
      m_count(new QSpinBox),
      m_template(new QLabel),
      m_load(new QPushButton(QStringLiteral("Load template"))),
      m_save(new QPushButton(QStringLiteral("Save as template"))),
      m_timer(new QTimer(this)) {
    setWindowTitle(QStringLiteral("Custom tabulature"));
    // Each start() of a running timer begins the delay again, so stepping quickly through several
    // pitches leads to one template lookup, after the last change.
    m_timer->setSingleShot(true);
    m_timer->setInterval(kLabelDelayMs);
    connect(m_timer, &QTimer::timeout, this, [this] { OnLabelTimer(); });
    auto* layout = new QFormLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Number of Strings")));
    m_count->setRange(1, TTabTuning::kMaxStrings);
    top->addWidget(m_count);
    top->addWidget(m_template, 1);
    layout->addRow(top);
    auto* grid = new QGridLayout;
    for (int i = 0; i < TTabTuning::kMaxStrings; ++i) {
        auto* label = new QLabel(QString::number(i + 1));
        auto* list = new QComboBox;
        m_labels[static_cast<std::size_t>(i)] = label;
        m_lists[static_cast<std::size_t>(i)] = list;
        // Rows run down in blocks of ten, each block taking one column for labels and one for
        // lists. Index 12, labelled 13, would go to row 12 % 10 = 2, with its label in column 2
        // and its list in column 3.
        grid->addWidget(label, i % 10, (i / 10) * 2);
        grid->addWidget(list, i % 10, (i / 10) * 2 + 1);
        // Filling the lists or showing a tuning also changes their index; m_refreshing keeps those
        // changes from starting the timer, so it runs only for a change made outside a refresh.
        connect(list, &QComboBox::currentIndexChanged, this, [this] {
            if (!m_refreshing)
                m_timer->start();
        });
    }
    layout->addRow(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_load);
    buttons->addWidget(m_save);
    layout->addRow(buttons);
    AddOkCancelRow(*layout);
    connect(m_count, &QSpinBox::valueChanged, this, [this] { OnCountChanged(); });
    connect(m_load, &QPushButton::clicked, this, [this] { OnLoad(); });
    connect(m_save, &QPushButton::clicked, this, [this] { OnSave(); });
}

// Fills the pitch lists before the tuning is shown, since DoDataExchange selects entries by index
// and needs all 128 in place. m_initialised is set last, so OnCountChanged does nothing until the
// rows and the template name are ready.
void CCustTabDlg::OnInitDialog() {
    m_refreshing = true;
    for (QComboBox* list : m_lists) {
        list->clear();
        // Index = 127 - key.
        for (int key = kMaxKey; key >= 0; --key)
            list->addItem(QString::fromStdString(FormatNoteName(key)));
    }
    m_refreshing = false;
    m_table = LoadTable(m_paths);
    ShowRows();
    MatchName();
    m_initialised = true;
}

// Carries every row in both directions, including hidden ones. Going from 6 strings to 4 and back
// to 6 therefore brings back the pitches of strings 5 and 6.
void CCustTabDlg::DoDataExchange(CDataExchange& exchange) {
    if (exchange.IsSaving()) {
        m_tuning.count = m_count->value();
        // Key 60 sits at index 127 - 60 = 67 and is read back as 127 - 67 = 60. A list without a
        // selection has index -1, which gives 128 and is clamped to 127.
        for (std::size_t i = 0; i < m_lists.size(); ++i)
            m_tuning.pitches[i] = std::clamp(kMaxKey - m_lists[i]->currentIndex(), 0, kMaxKey);
        return;
    }
    m_refreshing = true;
    m_count->setValue(std::clamp(m_tuning.count, 1, TTabTuning::kMaxStrings));
    for (std::size_t i = 0; i < m_lists.size(); ++i)
        m_lists[i]->setCurrentIndex(kMaxKey - std::clamp(m_tuning.pitches[i], 0, kMaxKey));
    m_refreshing = false;
}

// Shows as many rows as m_tuning has strings, then loads the controls from it. Edits still waiting
// in the controls would be overwritten, so OnCountChanged and OnLoad call UpdateData(true)
// beforehand.
void CCustTabDlg::ShowRows() {
    const int count = std::clamp(m_tuning.count, 1, TTabTuning::kMaxStrings);
    for (int i = 0; i < TTabTuning::kMaxStrings; ++i) {
        m_lists[static_cast<std::size_t>(i)]->setVisible(i < count);
        m_labels[static_cast<std::size_t>(i)]->setVisible(i < count);
    }
    UpdateData(false);
}

// Looks up m_tuning, not the controls, so a handler reacting to an edit has to save the controls
// first.
void CCustTabDlg::MatchName() {
    m_template->setText(QString::fromStdString(m_table.Match(m_tuning.Used(), m_tuning.count)));
}

void CCustTabDlg::OnCountChanged() {
    if (!m_initialised || m_refreshing)
        return;
    UpdateData(true);
    ShowRows();
    MatchName();
}

void CCustTabDlg::OnLabelTimer() {
    m_timer->stop();
    UpdateData(true);
    MatchName();
}

// Replaces the tuning with a stored template. Without a run callback, on cancel, or if the name is
// no longer in the files, the tuning stays as it was.
void CCustTabDlg::OnLoad() {
    std::string choice;
    CCustTabLoadTemplateDlg dialog(choice, m_paths, this);
    if (!m_run || m_run(dialog) != 1 || choice.empty())
        return;
    // The load dialog read the files again: the choice is looked up in what they hold now.
    m_table = LoadTable(m_paths);
    const CTabTemplateTable::TTemplate* chosen = m_table.Find(choice);
    if (chosen == nullptr)
        return;
    // Saves the current edits before the template goes in; done afterwards, it would put the old
    // pitches back over the new ones. Loading 4 strings over a tuning of 6 replaces the first four
    // pitches and leaves the other two stored but hidden.
    UpdateData(true);
    m_tuning.count = std::clamp(chosen->count, 1, TTabTuning::kMaxStrings);
    // Bounded by the template's own pitch list as well as its count, so an entry with fewer
    // pitches than strings isn't read past its end.
    for (int i = 0; i < m_tuning.count && i < static_cast<int>(chosen->pitches.size()); ++i)
        m_tuning.pitches[static_cast<std::size_t>(i)] = chosen->pitches[static_cast<std::size_t>(i)];
    ShowRows();
    MatchName();
}

void CCustTabDlg::OnSave() {
    UpdateData(true);
    std::string name;
    CCustTabSaveTemplateDlg dialog(name, m_paths, this);
    if (!m_run || m_run(dialog) != 1 || name.empty())
        return;
    // The new entry goes into a separate table read just now, so entries saved to the files since
    // this dialog opened are kept, and m_table doesn't gain a template that may fail to be
    // written.
    CTabTemplateTable fresh = LoadTable(m_paths);
    fresh.Store(name, m_tuning.Used(), m_tuning.count);
    // A user copy that cannot be written leaves the templates as they were; the dialog goes on.
    fresh.WriteUserCopy(m_paths.userCopy);
    m_table = LoadTable(m_paths);
    MatchName();
}

// Turns the handlers off before closing. The timer has to be stopped as well, because OnLabelTimer
// doesn't test m_initialised. If the base class doesn't accept, the dialog is still open and the
// count handler is turned on again.
void CCustTabDlg::accept() {
    m_initialised = false;
    m_timer->stop();
    CScoreDialog::accept();
    if (result() != QDialog::Accepted)
        m_initialised = true;
}

void CCustTabDlg::reject() {
    m_initialised = false;
    m_timer->stop();
    CScoreDialog::reject();
}

// Staff properties.

CStaffPropDlg::CStaffPropDlg(TStaffPropValues& values, TStaffPropServices services, QWidget* parent)
    : CScoreDialog(parent),
      m_values(values),
      m_services(std::move(services)),
      m_partName(new QLabel),
      m_applyTo(new QComboBox),
      m_visibility(new QCheckBox(QStringLiteral("Visibility"))),
      m_hide(new QRadioButton(QStringLiteral("Hide Staff"))),
      m_show(new QRadioButton(QStringLiteral("Show Staff"))),
      m_lineSpacing(new QCheckBox(QStringLiteral("Apply current line spacing"))),
      m_setMeasures(new QCheckBox(QStringLiteral("Set number of measures"))),
      m_measures(new QLineEdit),
      m_measuresSpin(new QSpinBox),
      m_applyType(new QCheckBox(QStringLiteral("Apply staff type"))),
      m_type(new QComboBox),
      m_fingerings(new QCheckBox(QStringLiteral("Convert fingerings"))),
      m_percussion(new QPushButton(QStringLiteral("Percussion Map..."))),
      m_customTab(new QPushButton(QStringLiteral("Custom TAB Setup..."))) {
    setWindowTitle(QStringLiteral("Staff properties"));
    m_applyTo->addItems({QStringLiteral("All parts in all systems"), QStringLiteral("Entire part"),
                         QStringLiteral("System+"), QStringLiteral("Current staffline or system")});
    // The position of a row in kStaffTypes is also its list index and the typeIndex stored in the
    // values, so the list must keep the table's order.
    for (const TStaffTypeRow& row : kStaffTypes)
        m_type->addItem(QString::fromUtf8(row.item));
    auto* radios = new QButtonGroup(this);
    radios->addButton(m_hide);
    radios->addButton(m_show);
    // The edit takes any number, so that OK can refuse one outside 1..20; the arrows keep to the range.
    m_measures->setValidator(new QIntValidator(0, 999, m_measures));
    m_measures->setMaximumWidth(50);
    m_measuresSpin->setRange(TStaffPropValues::kMinMeasures, TStaffPropValues::kMaxMeasures);
    m_measuresSpin->setMaximumWidth(50);

    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("Part name:"), m_partName);
    layout->addRow(QStringLiteral("Apply to:"), m_applyTo);
    auto* visibility = new QHBoxLayout;
    visibility->addWidget(m_visibility);
    visibility->addWidget(m_hide);
    visibility->addWidget(m_show);
    layout->addRow(visibility);
    layout->addRow(m_lineSpacing);
    auto* measures = new QHBoxLayout;
    measures->addWidget(m_setMeasures);
    measures->addWidget(m_measures);
    measures->addWidget(m_measuresSpin);
    layout->addRow(measures);
    layout->addRow(m_applyType);
    layout->addRow(m_type);
    layout->addRow(m_fingerings);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_percussion);
    buttons->addWidget(m_customTab);
    layout->addRow(buttons);
    AddOkCancelRow(*layout);

    // Shared by the controls whose click can alter what others may show: the controls are read,
    // the rules adjust the values, and Refresh displays the outcome. Reading first keeps Refresh
    // from undoing the click.
    const auto clicked = [this] {
        if (m_refreshing)
            return;
        ReadControls();
        m_values.ApplyRules();
        Refresh();
    };
    connect(m_visibility, &QCheckBox::clicked, this, clicked);
    connect(m_lineSpacing, &QCheckBox::clicked, this, clicked);
    connect(m_setMeasures, &QCheckBox::clicked, this, clicked);
    connect(m_hide, &QRadioButton::clicked, this, clicked);
    connect(m_show, &QRadioButton::clicked, this, clicked);
    connect(m_applyTo, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_refreshing)
            return;
        ReadControls();
        m_values.ChooseApplyTo(index);
        Refresh();
    });
    connect(m_applyType, &QCheckBox::clicked, this, [this] { OnTypeChanged(); });
    connect(m_type, &QComboBox::currentIndexChanged, this, [this] { OnTypeChanged(); });
    // The arrows write their number into the edit, and it is the edit's text that DoDataExchange
    // reads on OK.
    connect(m_measuresSpin, &QSpinBox::valueChanged, this, [this](int value) {
        if (!m_refreshing)
            m_measures->setText(QString::number(value));
    });
    connect(m_percussion, &QPushButton::clicked, this, [this] { OnPercussionMap(); });
    connect(m_customTab, &QPushButton::clicked, this, [this] { OnCustomTab(); });
}

// Records whether the staff was tablature when the dialog opened. This has to happen here, because
// ReadControls later overwrites typeIndex with the chosen type.
void CStaffPropDlg::OnInitDialog() {
    m_values.wasTablature = IsTablatureRow(m_values.typeIndex);
    m_values.ApplyRules();
    Refresh();
}

void CStaffPropDlg::DoDataExchange(CDataExchange& exchange) {
    if (!exchange.IsSaving()) {
        Refresh();
        return;
    }
    ReadControls();
    bool ok = false;
    const int measures = m_measures->text().toInt(&ok);
    // An empty edit makes toInt report failure, and a number such as 25 is outside the range.
    // Either way the focus returns to the edit and the exchange fails, which makes accept() stop
    // with the dialog open.
    if (!ok || measures < TStaffPropValues::kMinMeasures || measures > TStaffPropValues::kMaxMeasures) {
        m_measures->setFocus();
        exchange.Fail();
        return;
    }
    m_values.measuresPerLine = measures;
}

void CStaffPropDlg::ReadControls() {
    m_values.applyTo = m_applyTo->currentIndex();
    m_values.visibility = m_visibility->isChecked() ? 1 : 0;
    m_values.showHide = m_hide->isChecked() ? TStaffPropValues::kHide : TStaffPropValues::kShow;
    m_values.applyLineSpacing = m_lineSpacing->isChecked() ? 1 : 0;
    m_values.setMeasures = m_setMeasures->isChecked() ? 1 : 0;
    m_values.applyStaffType = m_applyType->isChecked() ? 1 : 0;
    // An empty selection has index -1; it is stored as row 0 so that typeIndex never becomes
    // negative here.
    m_values.typeIndex = std::max(0, m_type->currentIndex());
    m_values.convertFingerings = m_fingerings->isChecked() ? 1 : 0;
}

// Shows m_values in all controls. The flag is needed because setCurrentIndex and setValue emit
// change signals: without it, setting the "Apply to" list would run its handler and read check
// boxes not yet updated back into m_values.
void CStaffPropDlg::Refresh() {
    m_refreshing = true;
    m_partName->setText(QString::fromStdString(m_values.partName));
    m_applyTo->setCurrentIndex(m_values.applyTo);
    m_visibility->setChecked(m_values.visibility != 0);
    m_hide->setChecked(m_values.showHide == TStaffPropValues::kHide);
    m_show->setChecked(m_values.showHide != TStaffPropValues::kHide);
    m_lineSpacing->setChecked(m_values.applyLineSpacing != 0);
    m_setMeasures->setChecked(m_values.setMeasures != 0);
    m_measures->setText(QString::number(m_values.measuresPerLine));
    // The edit shows the stored number as it is, while the arrows need one in range. A stored 25
    // appears as 25 in the edit and 20 in the spin box; m_refreshing stops that 20 from being
    // copied into the edit.
    m_measuresSpin->setValue(
        std::clamp(m_values.measuresPerLine, TStaffPropValues::kMinMeasures, TStaffPropValues::kMaxMeasures));
    m_applyType->setChecked(m_values.applyStaffType != 0);
    m_type->setCurrentIndex(m_values.typeIndex);
    m_fingerings->setChecked(m_values.convertFingerings != 0);
    // Worked out from the values just shown, so a handler must apply its rule before calling
    // Refresh, or the enabled states would lag one step behind.
    const TStaffPropValues::TEnables enables = m_values.Enables();
    m_lineSpacing->setEnabled(enables.lineSpacing);
    m_hide->setEnabled(enables.hide);
    m_show->setEnabled(enables.show);
    m_measures->setEnabled(enables.measures);
    m_measuresSpin->setEnabled(enables.measures);
    m_type->setEnabled(enables.typeList);
    m_fingerings->setEnabled(enables.convertFingerings);
    m_percussion->setEnabled(enables.percussionMap);
    m_customTab->setEnabled(enables.customTab);
    m_refreshing = false;
}

void CStaffPropDlg::OnTypeChanged() {
    if (m_refreshing)
        return;
    ReadControls();
    m_values.TypeChanged();
    Refresh();
}

void CStaffPropDlg::OnPercussionMap() {
    if (!IsPercussionRow(m_values.typeIndex) || !m_services.drumSet)
        return;
    // The drum set dialog gets a copy, so cancelling leaves the stored maps untouched. Accepting
    // marks them as changed without comparing old and new.
    TDrumKeyMaps maps = m_values.drumMaps;
    if (!m_services.drumSet(maps, m_values.PercussionMapLines()))
        return;
    m_values.drumMaps = maps;
    m_values.drumMapChanged = true;
}

void CStaffPropDlg::OnCustomTab() {
    if (m_values.typeIndex != kStaffTypeCustomTab || !m_services.run)
        return;
    // CCustTabDlg writes to its tuning while it is open, on a changed string count for example.
    // Working on a copy lets a cancel drop those edits.
    TTabTuning tuning = m_values.tuning;
    CCustTabDlg dialog(tuning, m_services.templates, m_services.run, this);
    if (m_services.run(dialog) == 1)
        m_values.tuning = tuning;
}

// Saves and checks the controls first, since the question about hiding depends on the values they
// hold. Answering No returns to the open dialog.
void CStaffPropDlg::accept() {
    if (!UpdateData(true))
        return;
    IPropertiesOwner* settings = m_services.settings;
    // Without a settings object the preference counts as off.
    const bool notify = settings != nullptr && settings->GetPrefBool(kPrefNotifyDataLoss);
    if (m_values.AsksBeforeHiding(notify) && m_services.boxes != nullptr) {
        int check = 0;
        const int answer = CheckedMessageBoxType(*m_services.boxes, kStrCaption, kStrHideStaffLosesData,
                                                 kStrDontAskAgain, 4 | kMbIconQuestion, &check);
        // Stored before the answer is looked at, so ticking the box takes effect even when the
        // user answers No.
        if (check != 0)
            settings->SetPrefBool(kPrefNotifyDataLoss, false);
        if (answer == kIdNo)
            return;
    }
    QDialog::accept();
}

}  // namespace corv
