/*
 * Runs the dialog that assigns naming schemes and drum channels to the banks of each MIDI port.
 * The constructor copies the ports' sound sets into m_values, and OnInitDialog must fill the lists
 * before Show can select entries in them. Port, bank and "All" changes go into m_values first,
 * then Show redraws the widgets from it. Schemes and channel buttons are read back in OnOK, which
 * also writes the port records, so cancelling leaves those untouched. Custom names go a separate
 * way: saving, loading and editing act on the shared names object at once, without waiting for OK.
 */
#include "app/ui/CInstrumentSettingsDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/ui/CInstrumentSettingsDialogCustom.h"
#include "app/ui/MidiEditorDialogs.h"
#include "doctables/CCustomInstrumentNames.h"
#include "doctables/InstrumentNames.h"
#include "playback/CMidiDeviceRecord.h"

namespace corv {

namespace {

// Passes the length explicitly, so the text is converted as UTF-8 up to its real size rather than
// to a first null byte.
QString Q(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Adds one list per port even when the port has no sound sets, so index p here and in the port
// vector mean the same port. OnOK depends on this when it writes the banks back.
std::vector<TPortBanks> BanksOf(const std::vector<CMidiDeviceRecord>& ports) {
    std::vector<TPortBanks> banks;
    for (const CMidiDeviceRecord& port : ports) {
        TPortBanks list;
        // The cast is there to call SoundSets() on a const element; the loop only reads the sets.
        for (const TSoundSet& set : const_cast<CMidiDeviceRecord&>(port).SoundSets())
            list.push_back({static_cast<int>(set.first), static_cast<int>(set.second), set.drumMask});
        banks.push_back(std::move(list));
    }
    return banks;
}

}  // namespace

// Keeps a reference to the caller's ports, which must therefore outlive the dialog. The widgets
// are only built and connected here; their lists stay empty until OnInitDialog.
CInstrumentSettingsDialog::CInstrumentSettingsDialog(std::vector<CMidiDeviceRecord>& ports,
                                                     TInstrumentSettingsServices services, QWidget* parent)
    : CDialog(parent), m_ports(ports), m_services(std::move(services)), m_values(BanksOf(ports)) {
    setWindowTitle(QStringLiteral("INSTRUMENT SETTINGS"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("MIDI Port:"), this), 0, 0);
    m_port = new QComboBox(this);
    top->addWidget(m_port, 0, 1, 1, 3);
    m_bankLabel = new QLabel(QStringLiteral("Bank:"), this);
    top->addWidget(m_bankLabel, 1, 0);
    m_bankEdit = new QLineEdit(this);
    m_bankEdit->setMaxLength(5);
    top->addWidget(m_bankEdit, 1, 1);
    m_bankSpin = MakeSpin(this, [this](bool up) {
        m_values.StepBank(up);
        Show();
    });
    top->addWidget(m_bankSpin, 1, 2);
    m_allBanks = new QCheckBox(QStringLiteral("All"), this);
    top->addWidget(m_allBanks, 1, 3);
    top->addWidget(new QLabel(QStringLiteral("Instrument:"), this), 2, 0);
    m_scheme = new QComboBox(this);
    top->addWidget(m_scheme, 2, 1, 1, 3);
    top->addWidget(new QLabel(QStringLiteral("Drum Kit:"), this), 3, 0);
    m_drumScheme = new QComboBox(this);
    top->addWidget(m_drumScheme, 3, 1, 1, 3);
    layout->addLayout(top);

    auto* channels = new QGroupBox(QStringLiteral("Channels (instruments / drums)"), this);
    auto* grid = new QGridLayout(channels);
    for (int c = 0; c < CInstrumentSettingsValues::kChannelCount; ++c) {
        // Each channel needs its own group: all the radio buttons share one parent, and without
        // groups Qt would let only one of them in the whole box be checked.
        auto* group = new QButtonGroup(channels);
        const int row = c % 8;
        // Eight channels per column block, each block three grid columns wide. Channel 10 (c = 9)
        // lands in row 1 with its label in column 3 and its buttons in columns 4 and 5.
        const int column = (c / 8) * 3;
        grid->addWidget(new QLabel(QString::number(c + 1), channels), row, column);
        for (int kind = 0; kind < 2; ++kind) {
            auto* button = new QRadioButton(kind == 0 ? QStringLiteral("Instr.") : QStringLiteral("Drums"), channels);
            group->addButton(button);
            grid->addWidget(button, row, column + 1 + kind);
            m_channels[static_cast<std::size_t>(c)][static_cast<std::size_t>(kind)] = button;
        }
    }
    layout->addWidget(channels);

    auto* custom = new QGroupBox(QStringLiteral("Custom Instrument Names"), this);
    auto* customRow = new QHBoxLayout(custom);
    m_save = new QPushButton(QStringLiteral("&Save"), custom);
    m_load = new QPushButton(QStringLiteral("&Load"), custom);
    m_edit = new QPushButton(QStringLiteral("&Edit"), custom);
    customRow->addWidget(m_save);
    customRow->addWidget(m_load);
    customRow->addWidget(m_edit);
    layout->addWidget(custom);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });

    // The first callback tests the text, the second takes it over. Text that is no bank number
    // leaves m_values alone, and Show then puts the current bank back into the field. While the
    // bank controls are off or "All" is set, nothing is taken over and no replacement text is
    // returned.
    m_bankCheck = new CNumberEditCheck(
        m_bankEdit, [](const std::string& text) { return CInstrumentSettingsValues::IsBankText(text); },
        [this](const std::string& text) -> std::optional<std::string> {
            if (!m_values.BankControlsEnabled() || m_values.AllBanks())
                return std::nullopt;
            if (CInstrumentSettingsValues::IsBankText(text))
                m_values.SetBank(CInstrumentSettingsValues::BankOfText(text));
            Show();
            return std::to_string(m_values.Bank());
        });
    // activated fires only on the user's choice, so setCurrentIndex in OnInitDialog does not run
    // this handler. The port number comes from the item data, as it need not equal the list
    // position.
    connect(m_port, &QComboBox::activated, this, [this](int index) {
        m_values.ChoosePort(m_port->itemData(index).toInt());
        Show();
    });
    // clicked, unlike toggled, is not emitted by setChecked. Show calls setChecked on this box, so
    // toggled would lead back into Show.
    connect(m_allBanks, &QCheckBox::clicked, this, [this](bool checked) {
        m_values.SetAllBanks(checked);
        Show();
    });
    connect(m_save, &QPushButton::clicked, this, [this] { OnSaveCustomNames(); });
    connect(m_load, &QPushButton::clicked, this, [this] { OnLoadCustomNames(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { OnEditCustomNames(); });
}

// Index 0 of the pair is the instrument button, index 1 the drum button. A channel outside the
// array throws through at().
QRadioButton* CInstrumentSettingsDialog::ChannelButton(int channel, bool drums) const {
    return m_channels.at(static_cast<std::size_t>(channel)).at(drums ? 1 : 0);
}

void CInstrumentSettingsDialog::OnInitDialog() {
    m_port->clear();
    for (const auto& [label, data] : m_values.PortItems())
        m_port->addItem(Q(label), data);
    // When the stored port is not in the list, the first entry is selected and also made the port
    // in m_values, so that the list and the values agree.
    const int index = m_port->findData(m_values.Port());
    m_port->setCurrentIndex(index >= 0 ? index : 0);
    if (index < 0 && m_port->count() > 0)
        m_values.ChoosePort(m_port->itemData(0).toInt());
    m_scheme->clear();
    // Show and OnOK use the list position itself as the scheme number, so the items must stay in
    // this order and start at scheme 0.
    for (int scheme = kSchemeGeneralMidi; scheme <= kSchemeCustomInstruments; ++scheme)
        m_scheme->addItem(Q(GetNamingSchemeName(scheme)));
    m_drumScheme->clear();
    // Drum schemes do not start at position 0: position i stands for kSchemeNoDrums + i, and Show
    // and OnOK convert with that offset.
    for (int scheme = kSchemeNoDrums; scheme <= kSchemeCustomDrums; ++scheme)
        m_drumScheme->addItem(Q(GetNamingSchemeName(scheme)));
    Show();
}

// Overwrites the scheme lists and channel buttons with the bank held in m_values. Choices made
// there but not yet stored by OnOK are replaced whenever the port, the bank or "All" changes.
void CInstrumentSettingsDialog::Show() {
    m_showing = true;
    const bool enabled = m_values.BankControlsEnabled();
    m_allBanks->setEnabled(enabled);
    m_bankLabel->setEnabled(enabled);
    m_allBanks->setChecked(m_values.AllBanks());
    m_bankEdit->setEnabled(!m_values.AllBanks());
    m_bankSpin->setEnabled(!m_values.AllBanks());
    const std::string bankText = m_values.AllBanks() ? std::string() : std::to_string(m_values.Bank());
    // Set only when different, because setText moves the cursor to the end and emits a change
    // signal even during typing.
    if (m_bankEdit->text() != Q(bankText))
        m_bankEdit->setText(Q(bankText));
    m_bankCheck->SetText(bankText);
    const TInstrumentBank& shown = m_values.Shown();
    m_scheme->setCurrentIndex(shown.scheme);
    m_drumScheme->setCurrentIndex(shown.drumScheme - kSchemeNoDrums);
    // Bit c set means channel c + 1 plays drums: with drumChannels 0x0200 only channel 10 gets its
    // drum button checked. Checking one button clears its partner through the group.
    for (int c = 0; c < CInstrumentSettingsValues::kChannelCount; ++c)
        ChannelButton(c, (shown.drumChannels >> c) & 1u)->setChecked(true);
    m_showing = false;
}

// Stores the widgets into m_values, then rewrites the sound sets of the ports from it. The typed
// bank has to be set first, so that Store works with that bank selected.
void CInstrumentSettingsDialog::OnOK() {
    // A bank typed but not yet left counts as entered.
    if (m_values.BankControlsEnabled() && !m_values.AllBanks() &&
        CInstrumentSettingsValues::IsBankText(m_bankEdit->text().toStdString()))
        m_values.SetBank(CInstrumentSettingsValues::BankOfText(m_bankEdit->text().toStdString()));
    TInstrumentBank values;
    // The loop below only sets bits, so the mask has to start empty. Channel 10 on drums adds 1 <<
    // 9, which is 0x0200.
    values.drumChannels = 0;
    for (int c = 0; c < CInstrumentSettingsValues::kChannelCount; ++c)
        if (!ChannelButton(c, false)->isChecked())
            values.drumChannels = static_cast<std::uint16_t>(values.drumChannels | (1u << c));
    // currentIndex is -1 when nothing is selected; max turns that into the first entry.
    values.scheme = std::max(0, m_scheme->currentIndex());
    values.drumScheme = std::max(0, m_drumScheme->currentIndex()) + kSchemeNoDrums;
    m_values.Store(values);
    const std::vector<TPortBanks>& banks = m_values.Ports();
    // Every port is rewritten, not just the one on display, since the user may have moved between
    // ports. Both sizes bound the loop, and each set list is replaced as a whole.
    for (std::size_t p = 0; p < m_ports.size() && p < banks.size(); ++p) {
        std::vector<TSoundSet>& sets = m_ports[p].SoundSets();
        sets.clear();
        for (const TInstrumentBank& bank : banks[p])
            sets.push_back({static_cast<std::uint32_t>(bank.scheme), static_cast<std::uint32_t>(bank.drumScheme),
                            bank.drumChannels});
    }
    QDialog::accept();
}

// Returns nothing when the user cancels. A chooseFile service takes the place of the Qt dialogs,
// and its answer is passed on unchanged, with no extension added.
std::optional<std::string> CInstrumentSettingsDialog::ChooseFile(bool save) {
    const std::string proposed =
        ProposedCustomNamesPath(m_services.customNamesFolder, m_services.rememberedFile).string();
    if (m_services.chooseFile)
        return m_services.chooseFile(save, proposed);
    const QString filter = QString::fromUtf8(kCustomNamesFilter);
    const QString path = save ? QFileDialog::getSaveFileName(this, QString(), Q(proposed), filter)
                              : QFileDialog::getOpenFileName(this, QString(), Q(proposed), filter);
    if (path.isEmpty())
        return std::nullopt;
    std::string chosen = path.toStdString();
    // Only a name without any extension is completed: "names" gets kCustomNamesExtension,
    // "names.txt" stays as typed.
    if (save && std::filesystem::path(chosen).extension().empty())
        chosen += kCustomNamesExtension;
    return chosen;
}

void CInstrumentSettingsDialog::ShowError(const std::string& text) {
    if (m_services.showError)
        m_services.showError(text);
    else
        QMessageBox::warning(this, windowTitle(), Q(text));
}

// The path is remembered only after a successful save, so a failed one does not change what
// ChooseFile proposes next.
void CInstrumentSettingsDialog::OnSaveCustomNames() {
    if (m_services.customNames == nullptr)
        return;
    const std::optional<std::string> path = ChooseFile(true);
    if (!path)
        return;
    // The file holds the custom names, whichever schemes the lists show.
    if (!m_services.customNames->SaveCustomInstrumentNames(kSchemeCustomInstruments, kSchemeCustomDrums, *path)) {
        ShowError(CustomNamesSaveError(*path));
        return;
    }
    if (m_services.rememberFile)
        m_services.rememberFile(*path);
    // Updates the dialog's own copy of the services, so the next ChooseFile call proposes this
    // file even when no rememberFile callback is set.
    m_services.rememberedFile = *path;
}

void CInstrumentSettingsDialog::OnLoadCustomNames() {
    if (m_services.customNames == nullptr)
        return;
    const std::optional<std::string> path = ChooseFile(false);
    if (!path)
        return;
    if (!m_services.customNames->LoadCustomInstrumentNames(*path)) {
        ShowError(CustomNamesLoadError(*path));
    } else {
        if (m_services.rememberFile)
            m_services.rememberFile(*path);
        m_services.rememberedFile = *path;
    }
    // Changes only the two lists on screen; the schemes reach m_values when OnOK reads them.
    m_scheme->setCurrentIndex(kSchemeCustomInstruments);
    m_drumScheme->setCurrentIndex(kSchemeCustomDrums - kSchemeNoDrums);
}

// The nested dialog works on the shared names object by reference and lives only for this call, so
// runCustom must not keep the reference it gets. With that service set, exec is not called; either
// way OnInitDialog runs first.
void CInstrumentSettingsDialog::OnEditCustomNames() {
    if (m_services.customNames == nullptr)
        return;
    CInstrumentSettingsDialogCustom dialog(*m_services.customNames, this);
    if (m_services.runCustom) {
        dialog.OnInitDialog();
        m_services.runCustom(dialog);
        return;
    }
    dialog.OnInitDialog();
    dialog.exec();
}

}  // namespace corv
