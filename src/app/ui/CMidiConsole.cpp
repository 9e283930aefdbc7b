/*
 * Runs the floating playback console for one document at a time. User input leaves either as a
 * document command through the services or through CPlaybackBridge, which looks up playback,
 * controller and devices afresh on each call. Changes come back as hints, from m_proxy or
 * NotifyPlaybackConsole, and OnHint reloads the parts they concern. The free functions at the end
 * reach the current console through g_console. Close detaches the document and clears g_console at
 * once, while the window itself is deleted later from the event loop, so handlers test Midi() for
 * null before they use the model.
 */
#include "app/ui/CMidiConsole.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CMidiConsoleViewProxy.h"
#include "app/shell/CommandIds.h"
#include "app/ui/CMCButton.h"
#include "app/ui/CMCScrollBar.h"
#include "app/ui/CTrPlDlg.h"
#include "midi/CMidi.h"
#include "playback/CMidiDeviceManager.h"
#include "playback/CMidiPlayController.h"
#include "playback/CMidiPlayback.h"
#include "playback/CTimerLibrary.h"
#include "properties/IPropertiesOwner.h"

namespace corv {

namespace {
// Set by the constructor and cleared by Close or the destructor, each time only if it still points
// to that console. A closed console waiting for its deletion therefore cannot unregister a newer
// one.
CMidiConsole* g_console = nullptr;

constexpr int kTechnologySynth = 2;
constexpr std::uint32_t kVolumeSupport = 0x1 | 0x2;
constexpr std::uint32_t kTranspositionCommand = 0x82;
constexpr int kLineBack = CMCScrollBar::kLineBack;
constexpr int kLineForward = CMCScrollBar::kLineForward;

QColor Shifted(QColor colour, int d) {
    const TRgbColour shifted = ShiftColor({colour.red(), colour.green(), colour.blue()}, d);
    return QColor(shifted.red, shifted.green, shifted.blue);
}

QLabel* Caption(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    return label;
}

}  // namespace

// Playback and the device manager as the console's rules see them.
class CMidiConsole::CPlaybackBridge : public IConsolePlayback {
public:
    explicit CPlaybackBridge(CMidiConsole& console) : m_console(console) {}

    // Asked for on every use and not stored, so a playback that appears or goes later is noticed.
    // Null when the service is unset.
    CMidiPlayback* Playback() const {
        return m_console.m_services.playback ? m_console.m_services.playback() : nullptr;
    }
    // Null unless playback is attached to this console's model. The setters below then do nothing
    // and the getters answer 0.
    CMidiPlayController* Controller() const {
        CMidiPlayback* playback = Playback();
        CMidi* midi = m_console.Midi();
        // Only the controller attached to playback: asking for one would make it.
        return playback && midi && playback->GetAttachedModel() == midi ? playback->Controller() : nullptr;
    }
    std::vector<int> SelectedOutputPorts() const override {
        std::vector<int> ports;
        const CMidiDeviceManager* devices = m_console.Devices();
        if (devices == nullptr)
            return {0};
        // The limit of 32 keeps the shift within the width of the mask. With three ports and mask
        // 5 (binary 101) the result is ports 0 and 2.
        for (int port = 0; port < static_cast<int>(devices->OutputPorts().size()) && port < 32; ++port)
            if (devices->OutputMask() & (1u << port))
                ports.push_back(port);
        return ports;
    }
    // Stores the pair in the port's record; asking the record to send it is left to
    // SendPortVolume.
    void SetPortRecordVolumes(int port, std::uint32_t left, std::uint32_t right) override {
        if (CMidiDeviceManager* devices = m_console.Devices())
            if (CMidiDeviceRecord* record = devices->Port(port))
                record->SetVolumes(left, right);
    }
    // Either of the two support bits is enough. A port without a record answers false.
    bool IsSynthWithVolume(int port) const override {
        CMidiDeviceManager* devices = m_console.Devices();
        const CMidiDeviceRecord* record = devices ? devices->Port(port) : nullptr;
        return record && record->Caps().technology >= kTechnologySynth && (record->Caps().support & kVolumeSupport);
    }
    void SendPortVolume(int port) override {
        CMidiDeviceManager* devices = m_console.Devices();
        CMidiPlayback* playback = Playback();
        if (devices && playback)
            if (const CMidiDeviceRecord* record = devices->Port(port))
                record->SendVolume(playback->Library());
    }
    void SendWord(std::uint32_t word) override {
        if (CMidiPlayback* playback = Playback())
            playback->SendMidiWord(word);
    }
    bool HasController() const override { return Controller() != nullptr; }
    std::int64_t ControllerTempo() const override {
        const CMidiPlayController* controller = Controller();
        return controller ? controller->Tempo() : 0;
    }
    std::int32_t CurrentTick() const override {
        const CMidiPlayController* controller = Controller();
        return controller ? controller->CurrentTick() : 0;
    }
    void SetTempo(int beatsPerMinute) override {
        if (CMidiPlayController* controller = Controller())
            controller->SetTempo(beatsPerMinute);
    }
    void SetPlayPosition(std::int32_t tick) override {
        if (CMidiPlayController* controller = Controller())
            controller->SetPlayPosition(tick);
    }

private:
    CMidiConsole& m_console;
};

// The bridge and the proxy must exist before SetMidi, which attaches the proxy and reads devices
// and tempo through the bridge. m_initialised stays false until the window has been placed, so
// that moveEvent does not write this first position back to the settings.
CMidiConsole::CMidiConsole(CCorvanelle4Doc* document, TServices services)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint), m_services(std::move(services)) {
    g_console = this;
    // Close arranges the deletion itself with deleteLater, so Qt must not delete the window as
    // well.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("PLAYBACK CONSOLE"));
    m_bridge = std::make_unique<CPlaybackBridge>(*this);
    m_proxy =
        std::make_unique<CMidiConsoleViewProxy>([this](CCorvanelle4Doc*, int hint, const void*) { OnHint(hint); });
    m_proxy->SetClosingCallback([this] {
        // The document goes with its model: the console closes rather than keep it.
        m_document = nullptr;
        CloseQuietly();
    });
    Build();
    SetMidi(document);
    int left = 100;
    int top = 100;
    if (m_services.settings) {
        const int storedLeft = m_services.settings->GetSettingInt(kSettingLeft);
        const int storedTop = m_services.settings->GetSettingInt(kSettingTop);
        // A pair of zeros counts as nothing stored, and a negative coordinate is not used. So (0,
        // 40) is restored, while (0, 0) and (-5, 40) give the default (100, 100).
        if (storedLeft >= 0 && storedTop >= 0 && (storedLeft != 0 || storedTop != 0)) {
            left = storedLeft;
            top = storedTop;
        }
    }
    move(left, top);
    m_initialised = true;
    RefreshTrackStrips(nullptr, CTrackStrip::kVolume, CTrackStrip::kVolumeText);
}

// The proxy's callbacks capture this console, so it goes first, while the other members still
// exist.
CMidiConsole::~CMidiConsole() {
    if (g_console == this)
        g_console = nullptr;
    m_proxy.reset();
}

CMidiConsole* CMidiConsole::Instance() {
    return g_console;
}

CMidi* CMidiConsole::Midi() const {
    return m_document ? m_document->GetMidi() : nullptr;
}

CMidiDeviceManager* CMidiConsole::Devices() const {
    CMidiPlayback* playback = m_bridge->Playback();
    return playback ? playback->DeviceManager() : nullptr;
}

void CMidiConsole::Command(int command) {
    if (m_document && m_services.documentCommand)
        m_services.documentCommand(*m_document, command);
}

// Creates the controls once and connects them; their values come later from RefreshAll. The
// handlers look up the model when they run, so the same controls serve another document after
// SetMidi.
void CMidiConsole::Build() {
    const QColor face = palette().button().color();
    // Window and WindowText are shaded, but the Button role keeps its colour, and paintEvent draws
    // the border with it.
    QPalette shaded = palette();
    shaded.setColor(QPalette::Window, Shifted(face, -60));
    shaded.setColor(QPalette::WindowText, Shifted(palette().buttonText().color(), 75));
    setPalette(shaded);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(6);

    // Transport and position.
    auto* top = new QHBoxLayout;
    auto makeButton = [this](int normal, int pushed, int n1, int p1, int n2, int p2) {
        auto* button = new CMCButton(this);
        button->SetBitmaps(normal, pushed, n1, p1, n2, p2);
        button->SetMaskedDrawing(false);
        // The size comes from the images, so SetBitmaps has to run first.
        button->setFixedSize(button->GetBitmapSize());
        return button;
    };
    m_rewind = makeButton(661, 660, 0, 0, 0, 0);
    m_rewind->SetHoverBitmaps(663);
    m_play = makeButton(653, 652, 655, 652, 652, 652);
    m_play->SetHoverBitmaps(655);
    m_stop = makeButton(666, 666, 665, 664, 0, 0);
    m_stop->SetHoverBitmaps(0, 667);
    m_record = makeButton(657, 656, 656, 656, 0, 0);
    m_record->SetHoverBitmaps(659);
    m_record->SetDisabledBitmaps(658);
    // The button is disabled and has no click connection, but UpdateTransport still sets its look,
    // so it works as an indicator.
    m_record->setEnabled(false);
    for (CMCButton* button : {m_rewind, m_play, m_stop, m_record})
        top->addWidget(button);
    connect(m_rewind, &QAbstractButton::clicked, this, [this] { Command(kCmdTransportToBeginning); });
    connect(m_play, &QAbstractButton::clicked, this, [this] { Command(kCmdPlaybackPlayPause); });
    connect(m_stop, &QAbstractButton::clicked, this, [this] { Command(kCmdPlaybackStop); });
    top->addSpacing(12);
    m_positionText = new QLabel(QStringLiteral("1:1"), this);
    m_positionText->setMinimumWidth(48);
    top->addWidget(m_positionText);
    m_position = new CLScroll(Qt::Horizontal, this);
    m_position->setFixedSize(260, 12);
    // Travel from 3 to 257 in a bar 260 wide leaves 3 pixels at either end; the bars 120 wide use
    // 3 to 117 for the same margin.
    m_position->SetBitmaps(ConsoleImages::kBarTrack, ConsoleImages::kBarThumb, 3, 0, 257, 12,
                           ConsoleImages::kBarTrackMask, ConsoleImages::kBarThumbMask);
    m_position->SetBackground(face);
    m_position->SetScrollHandler([this](int code, int position) { OnPosition(code, position); });
    top->addWidget(m_position);
    top->addStretch();
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, [this] { OnCloseButton(); });
    top->addWidget(close);
    layout->addLayout(top);

    // Volume, transposition, tempo, lock.
    auto* middle = new QHBoxLayout;
    middle->addWidget(Caption("Volume", this));
    m_portCombo = new CMCComboBox(this, 21131);
    m_portCombo->setFixedSize(90, 16);
    m_portCombo->SetNotify([this](int code) {
        if (code == CMCComboBox::kSelEndOk)
            UpdateVolumeDisplay();
    });
    middle->addWidget(m_portCombo);
    m_volume = new CMCScrollBar(Qt::Horizontal, this);
    m_volume->setFixedSize(120, 12);
    m_volume->SetBitmaps(ConsoleImages::kBarTrack, ConsoleImages::kBarThumb, 3, 0, 117, 12,
                         ConsoleImages::kBarTrackMask, ConsoleImages::kBarThumbMask);
    m_volume->SetBackground(face);
    m_volume->SetScrollHandler([this](int code, int position) { OnVolume(code, position); });
    middle->addWidget(m_volume);
    m_volumeText = new QLabel(QStringLiteral("100%"), this);
    m_volumeText->setMinimumWidth(40);
    middle->addWidget(m_volumeText);
    middle->addSpacing(10);
    middle->addWidget(Caption("Transp.", this));
    m_transposition = new CMCComboBox(this, 21129);
    m_transposition->setFixedSize(46, 16);
    // Values run downwards, so the index of a value is 24 minus the value: 5 is at index 19.
    // RefreshAll relies on this order when it selects the model's transposition.
    for (int value = 24; value >= -24; --value)
        m_transposition->SetItemData(m_transposition->AddString(QString::number(value)), value);
    m_transposition->SetNotify([this](int code) {
        CMidi* midi = Midi();
        if (code != CMCComboBox::kSelEndOk || midi == nullptr)
            return;
        const int value = static_cast<int>(m_transposition->GetItemData(m_transposition->GetCurSel()));
        midi->SetTransposition(value);
        // The command fills the top 8 bits, 0xFFF the middle 12 and the value the low 12. The mask
        // cuts a negative value to 12 bits; otherwise its sign bits would overwrite the fields
        // above. For -3 the low part is 0xFFD and the whole word 0x82FFFFFD.
        m_bridge->SendWord(kTranspositionCommand << 24 | 0xFFFu << 12 | (static_cast<std::uint32_t>(value) & 0xFFFu));
    });
    middle->addWidget(m_transposition);
    middle->addSpacing(10);
    middle->addWidget(Caption("Tempo", this));
    m_tempo = new CMCScrollBar(Qt::Horizontal, this);
    m_tempo->setFixedSize(120, 12);
    m_tempo->SetBitmaps(ConsoleImages::kBarTrack, ConsoleImages::kBarThumb, 3, 0, 117, 12, ConsoleImages::kBarTrackMask,
                        ConsoleImages::kBarThumbMask);
    m_tempo->SetBackground(face);
    // The same limits, 20 and 300, are passed to StepScrollValue in OnTempo; change both together.
    m_tempo->SetScrollRange(20, 300);
    m_tempo->SetScrollHandler([this](int code, int position) { OnTempo(code, position); });
    middle->addWidget(m_tempo);
    m_tempoText = new QLabel(QStringLiteral("120"), this);
    m_tempoText->setMinimumWidth(30);
    middle->addWidget(m_tempoText);
    m_defaultTempo = new QPushButton(QStringLiteral("Default Tempo"), this);
    connect(m_defaultTempo, &QPushButton::clicked, this, [this] { Command(kCmdDefaultTempo); });
    middle->addWidget(m_defaultTempo);
    m_lock = new QCheckBox(QStringLiteral("Lock"), this);
    connect(m_lock, &QCheckBox::clicked, this, [this](bool checked) {
        if (CMidi* midi = Midi()) {
            midi->SetFixedChannels(checked);
            RefreshTrackStrips(nullptr, CTrackStrip::kLock, CTrackStrip::kLock);
        }
    });
    middle->addWidget(m_lock);
    m_default = new QPushButton(QStringLiteral("Default"), this);
    connect(m_default, &QPushButton::clicked, this, [this] { OnDefault(); });
    middle->addWidget(m_default);
    m_setInstrument = new QPushButton(QStringLiteral("Set Instrument ..."), this);
    connect(m_setInstrument, &QPushButton::clicked, this, [this] { OnSetInstrument(); });
    // Without the service there is nothing for OnSetInstrument to hand to the device manager, so
    // the button is hidden.
    m_setInstrument->setVisible(static_cast<bool>(m_services.instrumentSettings));
    middle->addWidget(m_setInstrument);
    middle->addStretch();
    layout->addLayout(middle);

    // The row headers over their columns.
    m_header = new QWidget(this);
    m_header->setFixedHeight(18);
    const auto& columns = CTrPlDlg::Columns();
    const std::pair<int, const char*> headers[] = {
        {CTrackStrip::kLabel, "Track"},
        {CTrackStrip::kVoiceBox, "Voice"},
        {CTrackStrip::kNameEdit, "Name"},
        {CTrackStrip::kChannel, "Chan"},
        {CTrackStrip::kPort, "Port"},
        {CTrackStrip::kLock, "Lock"},
        {CTrackStrip::kProgram, "Instrument"},
        {CTrackStrip::kMute, "Mute"},
        {CTrackStrip::kSolo, "Solo"},
        {CTrackStrip::kVolume, "Volume"},
        {CTrackStrip::kPan, "Pan"},
        {CTrackStrip::kTransposition, "Transp."},
    };
    for (const auto& [item, text] : headers) {
        auto* label = new QLabel(QString::fromUtf8(text), m_header);
        const auto& column = columns[static_cast<std::size_t>(item)];
        // The position comes from the column table of the track pane. A column narrower than 40
        // pixels still gets a caption 40 wide.
        label->setGeometry(column.x, 0, std::max(column.width, 40), 18);
    }
    layout->addWidget(m_header);
}

// Switches the console to another document or, with null, to none. m_document must be set first
// because Midi() reads it, and instrument changes are applied before RefreshAll builds the track
// rows.
void CMidiConsole::SetMidi(CCorvanelle4Doc* document) {
    m_document = document;
    if (CMidi* midi = Midi())
        midi->ApplyInstrumentChanges();
    m_proxy->Attach(document);
    RefreshAll();
}

// Reloads every control from the model. m_initialised is lowered so that window moves during the
// rebuild are not stored, then put back to its earlier value instead of true, since the
// constructor's first call has to leave it false.
void CMidiConsole::RefreshAll() {
    const bool wasInitialised = m_initialised;
    m_initialised = false;
    CMidi* midi = Midi();
    UpdateTransport();
    if (midi) {
        // Turns the value into an index of the descending list: 3 gives 21, and 30 is first held
        // at 24 and gives 0.
        m_transposition->SetCurSel(24 - std::clamp(midi->GetTransposition(), -24, 24));
        // An end before the start is raised to the start, so the range is empty and not reversed.
        m_position->SetScrollRange(midi->GetPlayRangeStartTime(),
                                   std::max(midi->GetPlayRangeStartTime(), midi->GetPlayRangeEndTime()));
        const std::int32_t tick = m_bridge->HasController() ? m_bridge->CurrentTick() : midi->GetPlayRangeStartTime();
        ShowPosition(tick, true);
    }
    LoadTempo();
    m_volume->SetScrollRange(0, 100);
    CMidiDeviceManager* devices = Devices();
    // Without a device manager the mask 1 leaves a single entry for port 0. The combo must be
    // filled before UpdateVolumeDisplay, which reads its selection.
    FillMidiDeviceCombo(devices, devices ? devices->OutputMask() : 1u, *m_portCombo, 1, true);
    UpdateVolumeDisplay();
    // A document with a score shows the Default Tempo button and the lock in place of the tempo
    // bar.
    const bool score = m_document && m_document->GetScore() != nullptr;
    m_tempo->setVisible(!score);
    m_defaultTempo->setVisible(score);
    m_lock->setVisible(score);
    m_lock->setChecked(midi && midi->IsFixedChannels());
    RebuildPane();
    m_initialised = wasInitialised;
}

// Deletes the old rows before looking for a model, so a console without one keeps no pane that
// refers to the former model. The services given to the new pane ask the console again at each
// call.
void CMidiConsole::RebuildPane() {
    delete m_pane;
    m_pane = nullptr;
    CMidi* midi = Midi();
    if (midi == nullptr)
        return;
    TTrackRowServices services;
    services.devices = [this] { return Devices(); };
    services.isPlaying = [this] { return Midi() != nullptr && Midi()->IsPlaying(); };
    services.updateViews = [this] {
        if (m_document)
            m_document->UpdateAllViews(m_proxy.get(), 0, nullptr);
    };
    m_pane = new CTrPlDlg(*midi, services, this);
    static_cast<QVBoxLayout*>(layout())->addWidget(m_pane);
    const int width = CTrPlDlg::Columns().back().x + CTrPlDlg::Columns().back().width + 30;
    m_pane->setMinimumWidth(width);
    // The height follows the rows up to 400 pixels: rows of 150 give 154, rows of 600 give 400.
    m_pane->setFixedHeight(std::min(m_pane->RowsHeight() + 4, 400));
    m_pane->show();
    m_play->setFocus();
    adjustSize();
}

// Playing takes precedence over ready for the play button, while either gives the stop button look
// 1. The pane is told of a recording only when the model is playing too; the record button's look
// does not depend on that.
void CMidiConsole::UpdateTransport() {
    CMidi* midi = Midi();
    const bool playing = midi != nullptr && midi->IsPlaying();
    const bool ready = midi != nullptr && midi->CanStartPlayback();
    const bool recording = midi != nullptr && (midi->IsRecording() || midi->HasRecordTrackView());
    m_play->SetLook(playing ? 2 : ready ? 1 : 0);
    m_stop->SetLook(playing || ready ? 1 : 0);
    m_record->SetLook(recording ? 1 : 0);
    if (m_pane)
        m_pane->SetRecordingState(playing && recording);
}

// Works out the volume for the entry chosen in the port combo; no selection counts as all devices.
// m_volumePercent keeps the unrounded value, while bar and text show it rounded: 54.6 appears as
// 55.
void CMidiConsole::UpdateVolumeDisplay() {
    CMidi* midi = Midi();
    if (midi == nullptr)
        return;
    const int entry = m_portCombo->GetCurSel() >= 0
                          ? static_cast<int>(m_portCombo->GetItemData(m_portCombo->GetCurSel()))
                          : CConsoleVolume::kAllDevices;
    m_volumePercent = CConsoleVolume::ShownPercent(*midi, *m_bridge, entry);
    const int shown = static_cast<int>(std::lround(m_volumePercent));
    m_volume->SetScrollPos(shown);
    m_volumeText->setText(QString::asprintf("%d%%", shown));
}

// The new percentage is worked out from the rounded value shown, within 0 to 100. After it is
// applied the display is read back from the model and the bridge, so it shows the volume in effect
// and not merely the one asked for.
void CMidiConsole::OnVolume(int code, int position) {
    CMidi* midi = Midi();
    if (midi == nullptr)
        return;
    const int percent = StepScrollValue(static_cast<int>(std::lround(m_volumePercent)), code, position, 0, 100);
    const int entry = m_portCombo->GetCurSel() >= 0
                          ? static_cast<int>(m_portCombo->GetItemData(m_portCombo->GetCurSel()))
                          : CConsoleVolume::kAllDevices;
    CConsoleVolume::Apply(*midi, *m_bridge, entry, percent);
    UpdateVolumeDisplay();
}

void CMidiConsole::LoadTempo() {
    CMidi* midi = Midi();
    if (midi == nullptr)
        return;
    m_tempoBpm = ConsoleTempo(*midi, *m_bridge);
    const int shown = static_cast<int>(std::lround(m_tempoBpm));
    m_tempo->SetScrollPos(shown);
    // The width of three pads a shorter number with a space, so 96 takes as many characters as
    // 120.
    m_tempoText->setText(QString::asprintf("%3d", shown));
}

// m_tempoBpm is updated at once and is the start of the next step. Without a controller attached
// to playback the bridge ignores the tempo, and only the display changes.
void CMidiConsole::OnTempo(int code, int position) {
    if (Midi() == nullptr)
        return;
    const int bpm = StepScrollValue(static_cast<int>(std::lround(m_tempoBpm)), code, position, 20, 300);
    m_tempoBpm = bpm;
    m_tempo->SetScrollPos(bpm);
    m_bridge->SetTempo(bpm);
    m_tempoText->setText(QString::asprintf("%3d", bpm));
}

// Updates the text and, if asked, the thumb. A negative tick puts the thumb at 0, but the text is
// made from the tick as given.
void CMidiConsole::ShowPosition(std::int32_t tick, bool moveThumb) {
    CMidi* midi = Midi();
    if (midi == nullptr)
        return;
    if (moveThumb)
        m_position->SetScrollPos(std::max(tick, 0));
    m_positionText->setText(QString::fromStdString(ConsolePositionText(*midi, tick)));
}

void CMidiConsole::OnPosition(int code, int position) {
    CMidi* midi = Midi();
    if (midi == nullptr)
        return;
    // While the thumb is dragged only the text follows. Playback gets no new position until the
    // release arrives as kThumbPosition.
    if (code == CMCScrollBar::kThumbTrack) {
        m_follower.SetTracking(true);
        ShowPosition(position, false);
        return;
    }
    // A step is one division of the model, and at least 1 so that a zero division still moves.
    // With 480 ticks, a step back from 1000 gives 520; the result is held within the bar's range.
    const int quarter = std::max(1, midi->GetDivision());
    const int step = code == kLineBack ? -quarter : code == kLineForward ? quarter : 0;
    const int tick =
        code == CMCScrollBar::kThumbPosition
            ? position
            : std::clamp(m_position->GetScrollPos() + step, m_position->GetScrollMin(), m_position->GetScrollMax());
    ShowPosition(tick, true);
    m_bridge->SetPlayPosition(tick);
    // Tracking ends last, once playback has been given the new position; RefreshPosition consults
    // the same follower before it moves the thumb.
    if (code == CMCScrollBar::kThumbPosition)
        m_follower.SetTracking(false);
}

void CMidiConsole::RefreshPosition() {
    if (!m_follower.OnPlaybackReport())
        return;
    ShowPosition(std::max(m_bridge->CurrentTick(), 0), true);
}

// ConsoleHintAction turns the hint into a list of parts to reload. A full refresh covers the rest
// and returns early; otherwise transport, tempo and row ranges are handled one by one.
void CMidiConsole::OnHint(int hint) {
    const TConsoleHintAction action = ConsoleHintAction(hint);
    if (!action.DoesSomething() || Midi() == nullptr)
        return;
    // setChecked does not emit clicked, so showing the model's lock does not write it back to the
    // model.
    if (action.lockFromModel)
        m_lock->setChecked(Midi()->IsFixedChannels());
    if (action.refreshAll) {
        RefreshAll();
        return;
    }
    if (action.transport) {
        UpdateTransport();
        RefreshPosition();
        LoadTempo();
    }
    if (action.tempo)
        LoadTempo();
    for (const TConsoleItemRange& range : action.rows)
        RefreshTrackStrips(nullptr, range.first, range.last);
}

// Works in a fixed order: stop, reallocate the channels, reset the controller's output, reload the
// tempo, and only then resume. Resuming earlier would play while the channels are still being
// changed.
void CMidiConsole::OnDefault() {
    CMidi* midi = Midi();
    if (midi == nullptr)
        return;
    StorePosition();
    // Read before the stop, which can end the playing state. The command sent later is a
    // play/pause toggle, so it must go out only if the piece was playing.
    const bool wasPlaying = midi->IsPlaying();
    midi->StopIfOwnPlayback();
    if (CMidiDeviceManager* devices = Devices())
        devices->ReallocateChannels(*midi);
    // The model's own controller, when it has one: the console makes none.
    if (auto* controller = dynamic_cast<CMidiPlayController*>(midi->GetPlayControl()))
        controller->ResetOutputState();
    LoadTempo();
    if (wasPlaying)
        Command(kCmdPlaybackPlayPause);
    m_lock->setChecked(midi->IsFixedChannels());
    RefreshTrackStrips(nullptr, CTrackStrip::kLabel, CTrackStrip::kTransposition);
}

void CMidiConsole::OnSetInstrument() {
    CMidiDeviceManager* devices = Devices();
    if (devices == nullptr || Midi() == nullptr)
        return;
    devices->EditInstrumentSettings(m_services.instrumentSettings);
    // Edited settings can concern more than one control, so everything is loaded again and the
    // rows are rebuilt.
    RefreshAll();
}

// Model and box are set separately, because setChecked does not run the click handler that would
// otherwise update the model.
void CMidiConsole::ClearLock() {
    if (CMidi* midi = Midi()) {
        midi->SetFixedChannels(false);
        m_lock->setChecked(false);
    }
}

// The Close button, Escape, the window system's close and Toggle all come through here, so each
// can lead to the conversion offer.
void CMidiConsole::OnCloseButton() {
    Close(m_offerConversion);
}

void CMidiConsole::CloseQuietly() {
    Close(false);
}

// m_closing lets a second call return at once, for example if detaching or the final command leads
// back here. The document is kept in a local, since the member is cleared before the offer is
// made. The window is deleted with deleteLater because the call may come from one of its own
// buttons.
void CMidiConsole::Close(bool offerConversion) {
    if (m_closing)
        return;
    m_closing = true;
    StorePosition();
    CCorvanelle4Doc* document = m_document;
    m_proxy->Attach(nullptr);
    m_document = nullptr;
    // Cleared before the document command runs, so a console requested during that command is a
    // new one and not this closing one.
    if (g_console == this)
        g_console = nullptr;
    hide();
    // The pane refers to the model, which may be gone by the time the window itself is deleted, so
    // it is deleted now.
    delete m_pane;
    m_pane = nullptr;
    deleteLater();
    // A pure MIDI document is offered its conversion to a score.
    if (offerConversion && document && document->GetMidi() && document->GetScore() == nullptr &&
        m_services.documentCommand)
        m_services.documentCommand(*document, kCmdConvertMidiToScore);
}

void CMidiConsole::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        OnCloseButton();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CMidiConsole::StorePosition() {
    if (m_services.settings) {
        m_services.settings->SetSettingInt(kSettingLeft, pos().x());
        m_services.settings->SetSettingInt(kSettingTop, pos().y());
    }
}

// Moves before the constructor has finished or during RefreshAll are not the user's and are not
// stored.
void CMidiConsole::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (m_initialised)
        StorePosition();
}

// The event is refused because Close hides the window and schedules its deletion itself.
void CMidiConsole::closeEvent(QCloseEvent* event) {
    event->ignore();
    OnCloseButton();
}

void CMidiConsole::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().button().color());
    // A one-pixel pen covers one pixel more than the rectangle's size, so it is reduced by one to
    // keep the right and bottom edges inside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// The window has no title bar, so it is dragged by its surface. m_grab is the pointer's distance
// from the window corner: a press at (130, 115) on a window at (100, 100) gives (30, 15), and
// moving to (200, 150) places the window at (170, 135).
void CMidiConsole::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_grab = event->globalPosition().toPoint() - pos();
    QWidget::mousePressEvent(event);
}

void CMidiConsole::mouseMoveEvent(QMouseEvent* event) {
    // A move event reports the held buttons in buttons(); its button() is empty.
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - m_grab);
    QWidget::mouseMoveEvent(event);
}

// For the document already shown this closes the console and returns null. For another document
// the existing console is switched over, and with none open a new one is made.
CMidiConsole* CMidiConsole::Toggle(CCorvanelle4Doc& document, const TServices& services) {
    CMidiConsole* console = Instance();
    if (console && console->Document() == &document) {
        console->OnCloseButton();
        return nullptr;
    }
    return ShowPlaybackConsole(document, services);
}

// Returns the number of consoles told, 0 or 1; the first and last arguments are not used.
int NotifyPlaybackConsole(const void*, int hint, const void*) {
    CMidiConsole* console = CMidiConsole::Instance();
    if (console == nullptr)
        return 0;
    console->OnHint(hint);
    return 1;
}

// The model is compared so that progress of another document's playback does not move this
// console's thumb.
void RefreshPlaybackConsole(const CMidi* midi) {
    CMidiConsole* console = CMidiConsole::Instance();
    if (console && midi && console->Midi() == midi)
        console->RefreshPosition();
}

void ClearConsoleLock() {
    if (CMidiConsole* console = CMidiConsole::Instance())
        console->ClearLock();
}

// Fills the combo with the ports set in the mask. The port number is stored as item data, because
// the index shifts with gaps in the mask and with the "All devices" entry; readers must use the
// data.
void FillMidiDeviceCombo(const CMidiDeviceManager* devices, std::uint32_t mask, CMCComboBox& combo, int labelKind,
                         bool allDevices) {
    combo.ResetContent();
    int bits = 0;
    // Each round clears the lowest set bit, so the loop runs once per selected port: mask 11
    // (binary 1011) gives 3. The joint entry, with data -1, is added only for more than one bit.
    for (std::uint32_t rest = mask; rest != 0; rest &= rest - 1)
        ++bits;
    if (allDevices && bits > 1)
        combo.SetItemData(combo.AddString(QStringLiteral("All devices")), -1);
    const int ports = devices ? static_cast<int>(devices->OutputPorts().size()) : 1;
    for (int port = 0; port < ports && port < 32; ++port) {
        if (!(mask & (1u << port)))
            continue;
        QString label;
        if (labelKind == 0) {
            label = QString::number(port);
        } else if (labelKind == 1) {
            // Port 0 is A, port 2 is C.
            label = QString(QChar('A' + port));
        } else if (devices) {
            const TMidiOutCaps& caps = devices->OutputPorts()[static_cast<std::size_t>(port)].Caps();
            // strnlen stops at the end of the array, so a name that fills it without a terminating
            // zero is not read past its end.
            label = QString::fromUtf8(caps.name, static_cast<int>(strnlen(caps.name, sizeof caps.name)));
        }
        combo.SetItemData(combo.AddString(label), port);
    }
    // Selects "All devices" if that entry was added, otherwise the first selected port.
    combo.SetCurSel(0);
}

// The services are used only when a new console is made; an existing one keeps those it was
// created with. The caller does not own the result, since the console deletes itself through
// Close.
CMidiConsole* ShowPlaybackConsole(CCorvanelle4Doc& document, const CMidiConsole::TServices& services) {
    CMidiConsole* console = CMidiConsole::Instance();
    if (console == nullptr) {
        console = new CMidiConsole(&document, services);
    } else if (console->Document() != &document) {
        console->SetMidi(&document);
    }
    console->show();
    console->raise();
    return console;
}

}  // namespace corv
