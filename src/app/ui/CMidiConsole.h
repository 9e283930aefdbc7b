#pragma once
// The playback console: one modeless tool window for the whole program through which the user plays one
// document's MIDI model (Rewind, Play, Stop and the Record lamp), sets the general volume of the selected output
// ports or of one, the general transposition, the tempo (a pure MIDI document; a score offers Default Tempo) and the
// play position, and, in its track pane, how every instrument sounds. It follows its document through a hint
// listener, and playback tells it of positions through RefreshPlaybackConsole. Closing the console of a pure MIDI
// document by its button offers the conversion to a score; closing the document closes the console.

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "app/shell/PlaybackConsoleLogic.h"
#include "app/ui/CMCComboBox.h"

class QLabel;
class QPushButton;
class QCheckBox;

namespace corv {

class CCorvanelle4Doc;
class CLScroll;
class CMCButton;
class CMCScrollBar;
class CMidi;
class CMidiDeviceManager;
class CMidiDeviceRecord;
class CMidiConsoleViewProxy;
class CMidiPlayback;
class CTrPlDlg;
class IPropertiesOwner;

class CMidiConsole : public QWidget, public IDropDownHost {
public:
    static constexpr std::int32_t kSettingLeft = 1280;
    static constexpr std::int32_t kSettingTop = 1281;
    static constexpr int kCmdPlaybackConsole = 32872;

    struct TServices {
        std::function<CMidiPlayback*()> playback;
        // Runs a command of the document the console shows (Play/Pause, Stop, Default Tempo, the conversion).
        std::function<void(CCorvanelle4Doc& document, int command)> documentCommand;
        IPropertiesOwner* settings = nullptr;
        // The instrument settings dialog over copies of the output ports (true for OK); without it the console
        // offers no "Set Instrument ..." button.
        std::function<bool(std::vector<CMidiDeviceRecord>& ports)> instrumentSettings;
    };

    CMidiConsole(CCorvanelle4Doc* document, TServices services);
    ~CMidiConsole() override;

    // The one console, null when there is none.
    static CMidiConsole* Instance();
    // The document's Playback Console command: opens the console for it, moves it to it, or closes it when it
    // already shows it.
    static CMidiConsole* Toggle(CCorvanelle4Doc& document, const TServices& services);

    CCorvanelle4Doc* Document() const { return m_document; }
    CMidi* Midi() const;
    void SetMidi(CCorvanelle4Doc* document);
    // Closes by the Close button (or Escape, or the command): a pure MIDI document is offered the conversion.
    void OnCloseButton();
    // Closes without offering the conversion (the console moves to another document or the devices changed).
    void CloseQuietly();
    void OnHint(int hint);
    void RefreshAll();
    // A playback report: the position follows unless the user holds its thumb.
    void RefreshPosition();
    void ClearLock();
    // Default: playback stops, the model's instruments take new ports and channels, the outputs are put back as
    // the model has them (tempo, pan, volume, programs), and playback goes on when it played.
    void OnDefault();
    // "Set Instrument ...": the device manager's instrument settings, then everything shown anew.
    void OnSetInstrument();
    bool IsFollowingActiveDocument() const { return m_follow; }
    void OnDropDownHiding(bool hiding) override { m_follow = !hiding; }

    CTrPlDlg* TrackPane() const { return m_pane; }
    CMCButton* PlayButton() const { return m_play; }
    CMCButton* StopButton() const { return m_stop; }
    CMCButton* RecordButton() const { return m_record; }
    CMCComboBox* PortCombo() const { return m_portCombo; }
    CMCComboBox* TranspositionCombo() const { return m_transposition; }
    CMCScrollBar* VolumeBar() const { return m_volume; }
    CMCScrollBar* TempoBar() const { return m_tempo; }
    CLScroll* PositionBar() const { return m_position; }
    QLabel* PositionText() const { return m_positionText; }
    QLabel* VolumeText() const { return m_volumeText; }
    QLabel* TempoText() const { return m_tempoText; }
    QPushButton* DefaultTempoButton() const { return m_defaultTempo; }
    QPushButton* DefaultButton() const { return m_default; }
    QPushButton* SetInstrumentButton() const { return m_setInstrument; }
    CConsolePositionFollower& PositionFollower() { return m_follower; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The console has no caption: its body drags it.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    class CPlaybackBridge;

    void Build();
    void UpdateTransport();
    void UpdateVolumeDisplay();
    void LoadTempo();
    void ShowPosition(std::int32_t tick, bool moveThumb);
    void OnVolume(int code, int position);
    void OnTempo(int code, int position);
    void OnPosition(int code, int position);
    void RebuildPane();
    void Close(bool offerConversion);
    // The window's place into settings 1280 and 1281.
    void StorePosition();
    CMidiDeviceManager* Devices() const;
    void Command(int command);

    CCorvanelle4Doc* m_document = nullptr;
    TServices m_services;
    std::unique_ptr<CMidiConsoleViewProxy> m_proxy;
    std::unique_ptr<CPlaybackBridge> m_bridge;
    CConsolePositionFollower m_follower;
    CTrPlDlg* m_pane = nullptr;
    QWidget* m_header = nullptr;
    CMCButton* m_rewind = nullptr;
    CMCButton* m_play = nullptr;
    CMCButton* m_stop = nullptr;
    CMCButton* m_record = nullptr;
    CMCComboBox* m_portCombo = nullptr;
    CMCComboBox* m_transposition = nullptr;
    CMCScrollBar* m_volume = nullptr;
    CMCScrollBar* m_tempo = nullptr;
    CLScroll* m_position = nullptr;
    QLabel* m_positionText = nullptr;
    QLabel* m_volumeText = nullptr;
    QLabel* m_tempoText = nullptr;
    QPushButton* m_defaultTempo = nullptr;
    QPushButton* m_default = nullptr;
    QPushButton* m_setInstrument = nullptr;
    QCheckBox* m_lock = nullptr;
    double m_volumePercent = 100.0;
    double m_tempoBpm = 120.0;
    bool m_initialised = false;
    bool m_offerConversion = true;
    bool m_follow = true;
    bool m_closing = false;
    QPoint m_grab;
};

// Hands a hint to the console; 0 when there is none.
int NotifyPlaybackConsole(const void* source, int hint, const void* object);
// Playback's position report for the model: the console moves its position when it shows that model.
void RefreshPlaybackConsole(const CMidi* midi);
void ClearConsoleLock();
// Fills a device combo with the mask's output ports: label kind 0 the number, 1 a letter, 2 the name; with
// `allDevices` and more than one port first "All devices" (data -1). Selects entry 0.
void FillMidiDeviceCombo(const CMidiDeviceManager* devices, std::uint32_t mask, CMCComboBox& combo, int labelKind,
                         bool allDevices);
// Opens the console for the document (or moves it there); the entry point of the document's Playback Console.
CMidiConsole* ShowPlaybackConsole(CCorvanelle4Doc& document, const CMidiConsole::TServices& services);

}  // namespace corv
