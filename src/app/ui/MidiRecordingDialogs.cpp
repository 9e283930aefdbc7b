/*
 * Asks for the metronome settings and for the track or tracks to record into. In both dialogs a
 * control's signal changes m_values, and Show copies the values back to the controls, so choices
 * that affect each other appear at once. m_showing is set while the program itself fills or
 * selects, and the list handlers ignore signals during that time. The metronome settings are
 * written only when the dialog saves, while a new track is added as soon as its button is clicked.
 */
#include "app/ui/MidiRecordingDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/MidiEditorDialogs.h"
#include "base/StringTable.h"
#include "midi/NoteNames.h"
#include "playback/CMidiDeviceManager.h"
#include "playback/CMidiDeviceRecord.h"
#include "properties/IPropertiesOwner.h"

namespace corv {

namespace {

// Zero-based: this is the channel shown as 10, the percussion channel of General MIDI. It decides
// only when no device record is at hand.
constexpr int kDrumChannel = 9;
constexpr int kStrNewTrackName = 44187;  // "new track"

// The row is made without a parent; the form layout takes it over in addRow.
QHBoxLayout* EditWithSpin(QLineEdit* edit, QScrollBar* spin) {
    auto* row = new QHBoxLayout;
    row->addWidget(edit);
    row->addWidget(spin);
    return row;
}

}  // namespace

// `devices` may be null: then port A alone is offered and the drum channel is told by its number.
// `settings` is kept by reference until the dialog saves, so it must outlive the dialog.
CMidiMetronomeDialog::CMidiMetronomeDialog(IPropertiesOwner& settings, CMidiDeviceManager* devices, QWidget* parent)
    : CDialog(parent),
      m_settings(settings),
      m_devices(devices),
      m_values(settings),
      m_clicks(new QCheckBox(QStringLiteral("Play metronome ticks during &recording"), this)),
      m_noClicks(new QCheckBox(QStringLiteral("&No metronome ticks"), this)),
      m_firstOn(new QCheckBox(QStringLiteral("&First click"), this)),
      m_secondOn(new QCheckBox(QStringLiteral("&Other clicks"), this)),
      m_synchro(new QCheckBox(QStringLiteral("&Synchro start"), this)),
      m_preRoll(new QLineEdit(this)),
      m_preRollSpin(MakeSpin(this,
                             [this](bool up) {
                                 // The step changes the value only; Show then writes it to the
                                 // edit and makes it the check's accepted text.
                                 m_values.StepPreRoll(up);
                                 Show();
                             })),
      m_firstKey(new QComboBox(this)),
      m_firstVelocity(new QLineEdit(this)),
      m_firstVelocitySpin(MakeSpin(this,
                                   [this](bool up) {
                                       m_values.StepFirstVelocity(up);
                                       Show();
                                   })),
      m_secondKey(new QComboBox(this)),
      m_secondVelocity(new QLineEdit(this)),
      m_secondVelocitySpin(MakeSpin(this,
                                    [this](bool up) {
                                        m_values.StepSecondVelocity(up);
                                        Show();
                                    })),
      m_channel(new QComboBox(this)),
      m_port(new QComboBox(this)) {
    setWindowTitle(QStringLiteral("Metronome"));
    auto* layout = new QFormLayout(this);
    layout->addRow(m_clicks);
    layout->addRow(m_noClicks);
    layout->addRow(m_synchro);
    layout->addRow(QStringLiteral("&Pre-roll"), EditWithSpin(m_preRoll, m_preRollSpin));
    layout->addRow(m_firstOn);
    layout->addRow(QStringLiteral("Key"), m_firstKey);
    layout->addRow(QStringLiteral("Velocity"), EditWithSpin(m_firstVelocity, m_firstVelocitySpin));
    layout->addRow(m_secondOn);
    layout->addRow(QStringLiteral("Key"), m_secondKey);
    layout->addRow(QStringLiteral("Velocity"), EditWithSpin(m_secondVelocity, m_secondVelocitySpin));
    // The labels run from 1 to 16 while the row is the zero-based channel: the entry "10" is row
    // 9, which is what the values hold.
    for (int channel = 1; channel <= 16; ++channel)
        m_channel->addItem(QString::number(channel));
    layout->addRow(QStringLiteral("&Channel"), m_channel);
    // The enabled output ports by letter; the stored port, else the first.
    const std::uint32_t mask = m_devices ? m_devices->OutputMask() : 1u;
    const int ports = m_devices ? static_cast<int>(m_devices->OutputPorts().size()) : 1;
    // The mask has 32 bits, and shifting by 32 or more would be undefined. With three ports and
    // mask 5 the list holds A and C with data 0 and 2, so row and port number can differ, and the
    // port is always read from the item's data.
    for (int port = 0; port < ports && port < 32; ++port)
        if (mask & (1u << port))
            m_port->addItem(QString(QChar('A' + port)), port);
    // findData answers -1 when the stored port is absent or not enabled.
    const int stored = m_port->findData(m_values.Port());
    m_port->setCurrentIndex(stored >= 0 ? stored : 0);
    // The values take over the port really shown, since it may be the first entry instead of the
    // stored one. FillKeys later asks for this port. With an empty list the stored port is kept.
    if (m_port->count() > 0)
        m_values.SetPort(m_port->currentData().toInt());
    layout->addRow(QStringLiteral("&Port"), m_port);

    // `clicked` comes from the user only, not from setChecked in Show, so the check boxes need no
    // m_showing test.
    connect(m_clicks, &QCheckBox::clicked, this, [this](bool checked) {
        m_values.ClickClicksWhileRecording(checked);
        Show();
    });
    connect(m_noClicks, &QCheckBox::clicked, this, [this](bool checked) {
        m_values.ClickNoClicks(checked);
        Show();
    });
    connect(m_firstOn, &QCheckBox::clicked, this, [this](bool checked) { m_values.SetFirstClickOn(checked); });
    connect(m_secondOn, &QCheckBox::clicked, this, [this](bool checked) { m_values.SetSecondClickOn(checked); });
    connect(m_synchro, &QCheckBox::clicked, this, [this](bool checked) {
        m_values.ClickSynchroStart(checked);
        Show();
    });
    // currentIndexChanged also fires when the program changes the list, hence the m_showing test;
    // the index is -1 when a list is emptied. The inner lambda copies `combo` and `first`, because
    // keyChosen ends with the constructor while the connection lives on.
    auto keyChosen = [this](QComboBox* combo, bool first) {
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, first](int index) {
            if (m_showing || index < 0)
                return;
            const int key = combo->itemData(index).toInt();
            first ? m_values.SetFirstKey(key) : m_values.SetSecondKey(key);
        });
    };
    keyChosen(m_firstKey, true);
    keyChosen(m_secondKey, false);
    connect(m_channel, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_showing || index < 0)
            return;
        m_values.SetChannel(index);
        // The key names depend on whether the channel is a drum channel, so both key lists are
        // built again.
        FillKeys();
    });
    connect(m_port, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_showing || index < 0)
            return;
        m_values.SetPort(m_port->itemData(index).toInt());
        // The port's record decides which channels are drum channels, so a new port can change the
        // key names too.
        FillKeys();
    });
    // Makes the check of one number field. `leave` points to the member function that stores that
    // field's value, so the same two lambdas serve all three fields.
    auto number = [this](QLineEdit* edit, bool (CMidiMetronomeValues::*leave)(const std::string&)) {
        return new CNumberEditCheck(
            edit,
            [edit](const std::string& text) {
                // A disabled field takes any text, since only the program can change it then.
                return !edit->isEnabled() || CMidiMetronomeValues::IsAcceptableNumber(text);
            },
            [this, edit, leave](const std::string& text) -> std::optional<std::string> {
                // A false answer means there is nothing to write back, and the text stays as
                // typed.
                if (!(m_values.*leave)(text))
                    return std::nullopt;
                // Show has to run before the text is read: it puts the stored value into the edit,
                // and that text is what the check receives as its answer.
                Show();
                return edit->text().toStdString();
            });
    };
    // The checks must exist before the Show at the end, which gives each one its starting number
    // as the accepted text.
    m_preRollCheck = number(m_preRoll, &CMidiMetronomeValues::LeavePreRoll);
    m_firstVelocityCheck = number(m_firstVelocity, &CMidiMetronomeValues::LeaveFirstVelocity);
    m_secondVelocityCheck = number(m_secondVelocity, &CMidiMetronomeValues::LeaveSecondVelocity);
    AddOkCancelRow(*layout);
    FillKeys();
    Show();
}

// Builds both key lists for the current port and channel and selects the stored keys. Show leaves
// these lists alone, so a change of port or channel has to call this method.
void CMidiMetronomeDialog::FillKeys() {
    CMidiDeviceRecord* port = m_devices ? m_devices->Port(m_values.Port()) : nullptr;
    const bool drums = port ? port->IsDrumChannel(m_values.Channel()) : m_values.Channel() == kDrumChannel;
    const std::vector<std::string> names = MetronomeKeyNames(drums);
    // Adding the first item to an empty combo selects it; without the flag the handler would then
    // store key 127 over the user's key. The flag is no counter: it is cleared at the end, so this
    // method must not run inside Show.
    m_showing = true;
    for (QComboBox* combo : {m_firstKey, m_secondKey}) {
        combo->clear();
        // The names are taken to run from key 127 downwards, so row i stands for key 127 - i: row
        // 67 is key 60.
        for (std::size_t i = 0; i < names.size(); ++i)
            combo->addItem(QString::fromStdString(names[i]), 127 - static_cast<int>(i));
    }
    // The same mapping backwards: key 60 selects row 67.
    m_firstKey->setCurrentIndex(127 - m_values.FirstKey());
    m_secondKey->setCurrentIndex(127 - m_values.SecondKey());
    m_showing = false;
}

void CMidiMetronomeDialog::Show() {
    m_showing = true;
    m_clicks->setChecked(m_values.ClicksWhileRecording());
    m_noClicks->setChecked(m_values.NoClicks());
    m_firstOn->setChecked(m_values.FirstClickOn());
    m_secondOn->setChecked(m_values.SecondClickOn());
    m_synchro->setChecked(m_values.SynchroStart());
    const std::pair<QLineEdit*, int> numbers[] = {{m_preRoll, m_values.ShownPreRoll()},
                                                  {m_firstVelocity, m_values.FirstVelocity()},
                                                  {m_secondVelocity, m_values.SecondVelocity()}};
    // In the same order as `numbers`, because the loop pairs the two arrays by index.
    CNumberEditCheck* checks[] = {m_preRollCheck, m_firstVelocityCheck, m_secondVelocityCheck};
    for (std::size_t i = 0; i < std::size(numbers); ++i) {
        const std::string text = std::to_string(numbers[i].second);
        numbers[i].first->setText(QString::fromStdString(text));
        // The check has to learn the new number, or a later refused keystroke would bring back an
        // older one. The null test covers a check that has not been made yet.
        if (checks[i])
            checks[i]->SetText(text);
    }
    // Done while m_showing is set, so the channel's handler neither stores the value again nor
    // rebuilds the key lists.
    m_channel->setCurrentIndex(m_values.Channel());
    m_showing = false;
}

void CMidiMetronomeDialog::DoDataExchange(CDataExchange& exchange) {
    if (!exchange.IsSaving()) {
        Show();
        return;
    }
    // Texts typed and not yet left count as left; the keys and the port come from the chosen entries.
    m_values.LeavePreRoll(m_preRoll->text().toStdString());
    m_values.LeaveFirstVelocity(m_firstVelocity->text().toStdString());
    m_values.LeaveSecondVelocity(m_secondVelocity->text().toStdString());
    // A list without a selection leaves the value already held; the port list, for one, is empty
    // when no output port is enabled.
    if (m_firstKey->currentIndex() >= 0)
        m_values.SetFirstKey(m_firstKey->currentData().toInt());
    if (m_secondKey->currentIndex() >= 0)
        m_values.SetSecondKey(m_secondKey->currentData().toInt());
    if (m_port->currentIndex() >= 0)
        m_values.SetPort(m_port->currentData().toInt());
    // Up to here the changes lived in m_values only; this is where they reach the settings.
    m_values.Write(m_settings);
}

// New track.

CMidiNewTrackDialog::CMidiNewTrackDialog(CMidi& midi, bool twoTracks, COperationRecorder* recorder,
                                         std::function<void()> changed, QWidget* parent)
    : CDialog(parent),
      m_values(midi, twoTracks, std::string(GetString(kStrNewTrackName))),
      m_recorder(recorder),
      m_changed(std::move(changed)),
      m_targets(new QListWidget(this)),
      m_seconds(new QListWidget(this)),
      m_useSecond(new QCheckBox(QStringLiteral("&Second track"), this)),
      m_key(new QComboBox(this)),
      m_name(new QLineEdit(QString::fromStdString(m_values.NewTrackName()), this)),
      m_newTrack(new QPushButton(QStringLiteral("&New track"), this)) {
    setWindowTitle(QStringLiteral("Record into"));
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("&Track"), m_targets);
    layout->addRow(m_useSecond);
    layout->addRow(QStringLiteral("Keys from"), m_key);
    layout->addRow(QStringLiteral("Second track"), m_seconds);
    auto* newRow = new QHBoxLayout;
    newRow->addWidget(m_name);
    newRow->addWidget(m_newTrack);
    layout->addRow(newRow);
    // Highest key first, so a key's row is 127 minus the key; Show relies on this.
    for (int key = 127; key >= 0; --key)
        m_key->addItem(QString::fromStdString(FormatNoteName(key)), key);
    // The single-track mode shows the first list only.
    for (QWidget* control :
         {static_cast<QWidget*>(m_useSecond), static_cast<QWidget*>(m_key), static_cast<QWidget*>(m_seconds)}) {
        control->setVisible(twoTracks);
        // addRow made the caption as a separate widget, which would stay visible on its own. The
        // check box has a row without a caption, so the answer for it is null.
        if (QWidget* label = layout->labelForField(control))
            label->setVisible(twoTracks);
    }
    connect(m_targets, &QListWidget::currentRowChanged, this, [this](int row) {
        if (m_showing)
            return;
        m_values.SelectTarget(row);
        // Reading everything back also shows any effect that the new target has on the second
        // track.
        Show();
    });
    connect(m_seconds, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_showing)
            m_values.SelectSecond(row);
    });
    connect(m_useSecond, &QCheckBox::clicked, this, [this](bool checked) {
        m_values.SetUseSecond(checked);
        Show();
    });
    connect(m_key, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_showing && index >= 0)
            m_values.SetKey(m_key->itemData(index).toInt());
    });
    connect(m_newTrack, &QPushButton::clicked, this, [this] {
        // The typed name must be stored first, because AddNewTrack is given only the recorder and
        // takes the name from the values.
        m_values.SetNewTrackName(m_name->text().toStdString());
        // On failure the lists stay as they are and `m_changed` is not called.
        if (!m_values.AddNewTrack(m_recorder))
            return;
        // The lists are filled before Show, which selects by row and needs the new track's row to
        // exist. `m_changed` comes last, when the dialog already matches the values, and may be
        // empty.
        FillLists();
        Show();
        if (m_changed)
            m_changed();
    });
    AddOkCancelRow(*layout);
    FillLists();
    Show();
}

// Both lists get the same captions in the same order, so a row means the same track in either.
// Clearing loses the selection, so callers run Show afterwards.
void CMidiNewTrackDialog::FillLists() {
    // Clearing and filling can move the current row; the flag keeps such moves from being stored
    // as the user's choice.
    m_showing = true;
    m_targets->clear();
    m_seconds->clear();
    for (const std::string& caption : m_values.TrackCaptions()) {
        m_targets->addItem(QString::fromStdString(caption));
        m_seconds->addItem(QString::fromStdString(caption));
    }
    m_showing = false;
}

void CMidiNewTrackDialog::Show() {
    m_showing = true;
    m_targets->setCurrentRow(m_values.Target());
    m_seconds->setCurrentRow(m_values.Second());
    m_useSecond->setChecked(m_values.UseSecond());
    // The second list and the dividing key can be used only while the second track is switched on.
    m_seconds->setEnabled(m_values.UseSecond());
    m_key->setEnabled(m_values.UseSecond());
    // Key 60 is in row 67, as the constructor filled the list from 127 down.
    m_key->setCurrentIndex(127 - m_values.Key());
    m_showing = false;
}

void CMidiNewTrackDialog::DoDataExchange(CDataExchange& exchange) {
    // Saving needs no work here, since the handlers put each choice into m_values as it was made.
    // A name typed without a click on the New track button is not stored.
    if (!exchange.IsSaving())
        Show();
}

}  // namespace corv
