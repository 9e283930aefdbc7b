#pragma once
// The recording dialogs of the MIDI editor: the metronome and recording settings. Their rules live in
// MidiRecordingDialogValues; these windows show them.

#include <QObject>

#include <functional>
#include <string>

#include "app/shell/MidiRecordingDialogValues.h"
#include "app/ui/CDialog.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;

namespace corv {

class CMidi;
class CMidiDeviceManager;
class COperationRecorder;
class CNumberEditCheck;
class IPropertiesOwner;

class CMidiMetronomeDialog : public CDialog {
public:
    // The values come from `settings`; OK writes them back there. `devices` (may be null) gives the output
    // ports to choose from and which of their channels play drums.
    CMidiMetronomeDialog(IPropertiesOwner& settings, CMidiDeviceManager* devices, QWidget* parent = nullptr);
    const CMidiMetronomeValues& Values() const { return m_values; }

    QCheckBox* ClicksBox() const { return m_clicks; }
    QCheckBox* NoClicksBox() const { return m_noClicks; }
    QCheckBox* FirstClickBox() const { return m_firstOn; }
    QCheckBox* SecondClickBox() const { return m_secondOn; }
    QCheckBox* SynchroBox() const { return m_synchro; }
    QLineEdit* PreRollEdit() const { return m_preRoll; }
    QScrollBar* PreRollSpin() const { return m_preRollSpin; }
    QComboBox* FirstKeyCombo() const { return m_firstKey; }
    QComboBox* SecondKeyCombo() const { return m_secondKey; }
    QLineEdit* FirstVelocityEdit() const { return m_firstVelocity; }
    QLineEdit* SecondVelocityEdit() const { return m_secondVelocity; }
    QComboBox* ChannelCombo() const { return m_channel; }
    QComboBox* PortCombo() const { return m_port; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    void FillKeys();
    void Show();

    IPropertiesOwner& m_settings;
    CMidiDeviceManager* m_devices;
    CMidiMetronomeValues m_values;
    QCheckBox* m_clicks;
    QCheckBox* m_noClicks;
    QCheckBox* m_firstOn;
    QCheckBox* m_secondOn;
    QCheckBox* m_synchro;
    QLineEdit* m_preRoll;
    QScrollBar* m_preRollSpin;
    QComboBox* m_firstKey;
    QLineEdit* m_firstVelocity;
    QScrollBar* m_firstVelocitySpin;
    QComboBox* m_secondKey;
    QLineEdit* m_secondVelocity;
    QScrollBar* m_secondVelocitySpin;
    QComboBox* m_channel;
    QComboBox* m_port;
    CNumberEditCheck* m_preRollCheck = nullptr;
    CNumberEditCheck* m_firstVelocityCheck = nullptr;
    CNumberEditCheck* m_secondVelocityCheck = nullptr;
    bool m_showing = false;
};

// The tracks a recording goes into: in the two-track mode a second track and the split key can be chosen; in
// the single-track mode only the first list shows. "New track" adds a track named as typed after the target.
class CMidiNewTrackDialog : public CDialog {
public:
    // `recorder` takes the new track's edit; `changed` is called after a track was added (views to update).
    CMidiNewTrackDialog(CMidi& midi, bool twoTracks, COperationRecorder* recorder, std::function<void()> changed,
                        QWidget* parent = nullptr);
    const CMidiNewTrackValues& Values() const { return m_values; }

    QListWidget* TargetList() const { return m_targets; }
    QListWidget* SecondList() const { return m_seconds; }
    QCheckBox* SecondBox() const { return m_useSecond; }
    QComboBox* KeyCombo() const { return m_key; }
    QLineEdit* NameEdit() const { return m_name; }
    QPushButton* NewTrackButton() const { return m_newTrack; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    void FillLists();
    void Show();

    CMidiNewTrackValues m_values;
    COperationRecorder* m_recorder;
    std::function<void()> m_changed;
    QListWidget* m_targets;
    QListWidget* m_seconds;
    QCheckBox* m_useSecond;
    QComboBox* m_key;
    QLineEdit* m_name;
    QPushButton* m_newTrack;
    bool m_showing = false;
};

}  // namespace corv
