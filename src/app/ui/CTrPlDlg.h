#pragma once
// The lower half of the playback console: one row per instrument of every track of the shown MIDI model, each with
// its track label, voice or channel box, name, channel, port, channel lock, instrument, mute, solo, volume, pan and
// transposition. Rows of one track share a band of colour. The console builds the pane again whenever the model's
// structure changes and asks the rows to refresh single items (0..15) when the model reports a change.

#include <QScrollArea>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;

namespace corv {

class CChanBox;
class CMCCheckBox;
class CMCComboBox;
class CMCScrollBar;
class CMidi;
class CMidiDeviceManager;
class CMidiInstrument;
class CMidiTrack;
class COperationRecorder;
class CScore;
class CStaff;

// What the rows need from outside: the device manager (may be null), whether the model plays, and the views'
// update after a change.
struct TTrackRowServices {
    std::function<CMidiDeviceManager*()> devices;
    std::function<bool()> isPlaying;
    std::function<void()> updateViews;
};

class CTrackStrip {
public:
    static constexpr int kItems = 16;
    enum EItem {
        kLabel,
        kVoiceBox,
        kHiddenName,
        kNameEdit,
        kPartName,
        kChannel,
        kPort,
        kLock,
        kProgram,
        kMute,
        kSolo,
        kVolume,
        kVolumeText,
        kPan,
        kPanText,
        kTransposition
    };
    struct TColumn {
        int x = 0;
        int width = 0;
    };

    CTrackStrip(CMidi& midi, CMidiTrack& track, CMidiInstrument& instrument, const TTrackRowServices& services);
    ~CTrackStrip();
    CTrackStrip(const CTrackStrip&) = delete;
    CTrackStrip& operator=(const CTrackStrip&) = delete;

    // Makes the row's controls in `parent` at `top`, `height` tall.
    void Create(QWidget* parent, int top, int height, const std::array<TColumn, kItems>& columns);
    void Refresh(int first, int last);
    void OnItemAction(int item, int code, int position);
    void EnableTransposition();
    // The staff voice the row plays (score-linked rows), -1 for a track's port and channel.
    void SetVoiceIndex(int voice) { m_voiceIndex = voice; }
    int VoiceIndex() const { return m_voiceIndex; }

    CMidiTrack& Track() const { return m_track; }
    CMidiInstrument& Instrument() const { return m_instrument; }
    QLabel* Label() const { return m_label; }
    CChanBox* VoiceBox() const { return m_box; }
    QLineEdit* NameEdit() const { return m_name; }
    CMCComboBox* PartName() const { return m_partName; }
    CMCComboBox* Channel() const { return m_channel; }
    CMCComboBox* Program() const { return m_program; }
    CMCCheckBox* Mute() const { return m_mute; }
    CMCCheckBox* Solo() const { return m_solo; }
    CMCScrollBar* Volume() const { return m_volume; }
    CMCScrollBar* Pan() const { return m_pan; }
    CMCComboBox* Transposition() const { return m_transposition; }
    // All rows that exist, in the order they were made.
    static const std::vector<CTrackStrip*>& AllStrips();

private:
    // The staff whose voice the row plays, for a score-linked row.
    CStaff* LinkedStaff() const;
    void FillPrograms();
    void OnController(int item, int code, int position);

    CMidi& m_midi;
    CMidiTrack& m_track;
    CMidiInstrument& m_instrument;
    TTrackRowServices m_services;
    bool m_percussionShown = false;
    QLabel* m_label = nullptr;
    CChanBox* m_box = nullptr;
    QLineEdit* m_name = nullptr;
    CMCComboBox* m_partName = nullptr;
    std::string m_hiddenName;
    CMCComboBox* m_channel = nullptr;
    CMCComboBox* m_port = nullptr;
    CMCCheckBox* m_lock = nullptr;
    CMCComboBox* m_program = nullptr;
    CMCCheckBox* m_mute = nullptr;
    CMCCheckBox* m_solo = nullptr;
    CMCScrollBar* m_volume = nullptr;
    QLabel* m_volumeText = nullptr;
    CMCScrollBar* m_pan = nullptr;
    QLabel* m_panText = nullptr;
    CMCComboBox* m_transposition = nullptr;
    int m_voiceIndex = -1;
};

// The part names a score-linked row offers: every staff's name once (empty ones left out), then the names of the
// score's instrument templates in table order.
std::vector<std::string> PartNameChoices(const CScore& score);
// Gives the track's staff a part name as one undoable step "Change staff name": a template's name (any case) gives
// the staff that template and its program in all four voices (spelled as the template has it); another staff's name
// gives each voice that staff's program and transposition of the same voice; the track takes the name in every
// case. False, with nothing done, without a staff or a recorder.
bool ApplyPartName(COperationRecorder* recorder, CMidiTrack& track, const std::string& typed);

// Refreshes items first..last of every row whose instrument shares the output of `instrument` (every row for null).
void RefreshTrackStrips(const CMidiInstrument* instrument, int first, int last);
// The same for the rows of one track.
void RefreshTrackStripsOfTrack(const CMidiTrack* track, const CMidiInstrument* instrument, int first, int last);

class CTrPlDlg : public QScrollArea {
public:
    static constexpr int kRowHeight = 22;

    CTrPlDlg(CMidi& midi, const TTrackRowServices& services, QWidget* parent = nullptr);
    ~CTrPlDlg() override;

    const std::vector<std::unique_ptr<CTrackStrip>>& Strips() const { return m_strips; }
    // The x offset and width of each item's column (the console puts its headers over them).
    static const std::array<CTrackStrip::TColumn, CTrackStrip::kItems>& Columns();
    int RowsHeight() const;
    // Whether the model plays while recording shows; false enables every row's transposition again.
    void SetRecordingState(bool recording);

private:
    void OnInitDialog();

    CMidi& m_midi;
    TTrackRowServices m_services;
    QWidget* m_rows;
    std::vector<std::unique_ptr<CTrackStrip>> m_strips;
    bool m_recording = false;
};

}  // namespace corv
