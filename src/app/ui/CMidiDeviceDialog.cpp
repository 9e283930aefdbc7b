/*
 * Shows the devices a reader callback delivers as two selection lists and turns the selected rows
 * back into bit masks. Device names and masks come from the callback into m_devices, and from
 * there into the lists; while the user clicks, only the lists change. Each change of the output
 * selection runs through the selection rule, which may alter it. OK reads both lists back into the
 * masks and stores the matching names.
 */
#include "app/ui/CMidiDeviceDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include "playback/MidiDeviceSelection.h"

namespace corv {

namespace {
QListWidget* MakeList(QWidget* parent) {
    auto* list = new QListWidget(parent);
    // A click chooses one device, Ctrl+click adds or takes away one: so the user can leave the internal
    // synthesizer, which the output rule keeps selected when it is the only one or one of several.
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    return list;
}

// Row i stands for bit i of the mask, so a mask of 5 selects rows 0 and 2. Names from kMaxListed
// on get no row, and therefore no bit when MaskOf reads the list back.
void FillList(QListWidget& list, const std::vector<std::string>& names, std::uint32_t mask) {
    list.clear();
    for (std::size_t i = 0; i < names.size() && i < MidiDeviceSelection::kMaxListed; ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(names[i]), &list);
        item->setData(Qt::UserRole, static_cast<int>(i));
        item->setSelected((mask & (1u << i)) != 0);
    }
}

// Takes the bit from the number kept in the item, not from the row: items 0 and 2 selected give 1
// | 4 = 5. An empty list gives 0.
std::uint32_t MaskOf(const QListWidget& list) {
    std::uint32_t mask = 0;
    for (int row = 0; row < list.count(); ++row) {
        if (list.item(row)->isSelected())
            mask |= 1u << list.item(row)->data(Qt::UserRole).toInt();
    }
    return mask;
}
}  // namespace

CMidiDeviceDialog::CMidiDeviceDialog(ISettingsStore& store, TReadDevices readDevices, QWidget* parent)
    : QDialog(parent), m_store(store), m_read(std::move(readDevices)) {
    setWindowTitle(QStringLiteral("Midi devices"));
    auto* layout = new QGridLayout(this);
    m_inputList = MakeList(this);
    m_outputList = MakeList(this);
    layout->addWidget(new QLabel(QStringLiteral("&Input:"), this), 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("&Output:"), this), 0, 1);
    layout->addWidget(m_inputList, 1, 0);
    layout->addWidget(m_outputList, 1, 1);
    auto* refresh = new QPushButton(QStringLiteral("Refresh Midi Devices"), this);
    layout->addWidget(refresh, 2, 0);
    m_modWheel = new QCheckBox(QStringLiteral("Use Mod Wheel Controller for Velocity"), this);
    layout->addWidget(m_modWheel, 3, 0, 1, 2);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons, 4, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { reject(); });
    connect(refresh, &QPushButton::clicked, this, [this] { Refresh(); });
    connect(m_outputList, &QListWidget::itemSelectionChanged, this, [this] { OnOutputSelectionChanged(); });
    // Comes last because it fills the lists created above. The selection handler is already
    // connected by then, which is why Fill has to hold it off.
    Refresh();
}

void CMidiDeviceDialog::SetModWheelForVelocity(bool on) {
    m_modWheel->setChecked(on);
}

bool CMidiDeviceDialog::IsModWheelForVelocity() const {
    return m_modWheel->isChecked();
}

// Selections not yet confirmed by OK are lost, since the lists are refilled from the masks in
// m_devices. Without a reader the known devices are simply shown again.
void CMidiDeviceDialog::Refresh() {
    if (m_read)
        m_devices = m_read();
    Fill();
}

void CMidiDeviceDialog::Fill() {
    // Selecting items emits itemSelectionChanged, so without this flag the rule would run on a
    // half-filled list.
    m_filling = true;
    FillList(*m_inputList, m_devices.inputs, m_devices.inputMask);
    FillList(*m_outputList, m_devices.outputs, m_devices.outputMask);
    m_filling = false;
}

void CMidiDeviceDialog::OnOutputSelectionChanged() {
    if (m_filling || m_outputList->count() == 0)
        return;
    std::vector<bool> selected;
    for (int row = 0; row < m_outputList->count(); ++row)
        selected.push_back(m_outputList->item(row)->isSelected());
    // The rule edits the vector in place; this copy shows whether it changed anything.
    const std::vector<bool> chosen = selected;
    ApplyOutputSelectionRule(selected);
    if (selected == chosen)
        return;
    // Keeps the corrections below from calling this handler again for each row.
    const QSignalBlocker quiet(m_outputList);
    for (int row = 0; row < m_outputList->count(); ++row)
        m_outputList->item(row)->setSelected(selected[static_cast<std::size_t>(row)]);
}

void CMidiDeviceDialog::accept() {
    m_devices.inputMask = MaskOf(*m_inputList);
    // With nothing selected the first output is taken, so the output mask is 0 only when the list
    // is empty. This must happen before the mask is read.
    if (m_outputList->selectedItems().isEmpty() && m_outputList->count() > 0) {
        const QSignalBlocker quiet(m_outputList);
        m_outputList->item(0)->setSelected(true);
    }
    m_devices.outputMask = MaskOf(*m_outputList);
    StoreMidiDeviceSelection(m_store, SelectionNames(m_devices.inputMask, m_devices.inputs),
                             SelectionNames(m_devices.outputMask, m_devices.outputs));
    QDialog::accept();
}

}  // namespace corv
