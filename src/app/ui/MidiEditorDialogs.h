#pragma once
// The MIDI editor's dialogs: Set MIDI Play Range, selection by time range and tracks, one system's time
// signature, key and tempo, the track dialog, and velocity and duration percentages. Their rules live in
// MidiDialogValues; these windows show them. Their number edits share CNumberEditCheck: wrong typing is taken
// back with a beep and the text selected, focus selects all, and the paired scroll bar steps by 1 and 10.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QObject>

#include "app/shell/MidiDialogValues.h"
#include "app/ui/CComboBox.h"
#include "app/ui/CDialog.h"
#include "app/ui/CEdit.h"
#include "app/ui/CListBox.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QButtonGroup;
class QScrollBar;

namespace corv {

class CMidi;
class CMidiPart;
class CMidiSystem;
class CMidiTrack;

// The typing check of one edit: `acceptable` judges the whole text after each keystroke; a refused text is
// replaced by the last accepted one, a beep sounds and the text is selected. Focus selects all; leaving calls
// `leave`, whose answer (when any) is written back.
class CNumberEditCheck : public QObject {
public:
    CNumberEditCheck(QLineEdit* edit, std::function<bool(const std::string&)> acceptable,
                     std::function<std::optional<std::string>(const std::string&)> leave = {});
    // The text changes from outside (a scroll bar): it becomes the accepted one.
    void SetText(const std::string& text);
    int Beeps() const { return m_beeps; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Edited(const QString& text);

    QLineEdit* m_edit;
    std::function<bool(const std::string&)> m_acceptable;
    std::function<std::optional<std::string>(const std::string&)> m_leave;
    QString m_accepted;
    int m_beeps = 0;
};

// A scroll bar paired with a number: line steps 1, page steps 10, clamped to its range.
QScrollBar* MakePairedScrollBar(int minimum, int maximum, int value, QWidget* parent);
// A vertical scroll bar used as a spin: its arrows report up (the upper arrow) or down, the thumb stays put.
QScrollBar* MakeSpin(QWidget* parent, std::function<void(bool up)> step);
// The tempo edit's check, which leaves the edit by the rules of `values`, with the scroll bar beside the edit:
// both keep the tempo of `values` and show it.
CNumberEditCheck* MakeTempoCheck(QLineEdit* edit, QScrollBar* bar, TMidiSystemValues& values);
// A key signature's name in the key lists: "No accidentals", "1 flat", "3 sharps".
std::string KeySignatureName(int accidentals);
// A system's time signature and key as rows of a form: beats, beat unit, key, then major and minor side by side.
void AddTimeAndKeyRows(QFormLayout& layout, QComboBox* numerator, QComboBox* denominator, QComboBox* key,
                       QRadioButton* major, QRadioButton* minor);

class CMidiPlayRangeDialog : public CDialog {
public:
    CMidiPlayRangeDialog(const TMidiPlayRange& range, QWidget* parent = nullptr);
    const TMidiPlayRange& Range() const { return m_range; }
    CEdit* FromEdit() const { return m_fromEdit; }
    CEdit* ToEdit() const { return m_toEdit; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    TMidiPlayRange m_range;
    CEdit* m_fromEdit;
    CEdit* m_toEdit;
    QCheckBox* m_loop;
};

class CMidiSelectionDialog : public CDialog {
public:
    CMidiSelectionDialog(CMidi& midi, std::int32_t snapStep, bool voices, QWidget* parent = nullptr);
    CMidiSelectionValues& Values() { return m_values; }
    CEdit* FromEdit() const { return m_fromEdit; }
    QScrollBar* FromBar() const { return m_fromBar; }
    QCheckBox* WholeRangeBox() const { return m_whole; }
    CListBox* TrackList() const { return m_tracks; }
    const CNumberEditCheck& FromCheck() const { return *m_fromCheck; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    void Show();

    CMidiSelectionValues m_values;
    CEdit* m_fromEdit;
    CEdit* m_toEdit;
    QScrollBar* m_fromBar;
    QScrollBar* m_toBar;
    CListBox* m_tracks;
    QCheckBox* m_whole;
    QCheckBox* m_allTracks;
    QCheckBox* m_allChannels;
    CListBox* m_channels;
    CNumberEditCheck* m_fromCheck;
    CNumberEditCheck* m_toCheck;
    bool m_showing = false;
};

class CMidiSystemDialog : public CDialog {
public:
    CMidiSystemDialog(const TMidiSystemValues& values, QWidget* parent = nullptr);
    const TMidiSystemValues& Values() const { return m_values; }
    CComboBox* NumeratorCombo() const { return m_numerator; }
    CComboBox* DenominatorCombo() const { return m_denominator; }
    CComboBox* KeyCombo() const { return m_key; }
    CEdit* TempoEdit() const { return m_tempoEdit; }
    QScrollBar* TempoBar() const { return m_tempoBar; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    TMidiSystemValues m_values;
    CComboBox* m_numerator;
    CComboBox* m_denominator;
    CComboBox* m_key;
    QRadioButton* m_major;
    QRadioButton* m_minor;
    CEdit* m_tempoEdit;
    QScrollBar* m_tempoBar;
    CNumberEditCheck* m_tempoCheck;
};

class CMidiTrackDialog : public CDialog {
public:
    CMidiTrackDialog(CMidiTrack& track, QWidget* parent = nullptr);
    const std::string& Name() const { return m_name; }
    bool NewTrackRequested() const { return m_newTrack; }
    QPushButton* NewTrackButton() const { return m_newTrackButton; }
    QPushButton* PianoRollButton() const { return m_pianoRoll; }
    CEdit* NameEdit() const { return m_nameEdit; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    std::string m_name;
    bool m_newTrack = false;
    CEdit* m_nameEdit;
    QPushButton* m_newTrackButton;
    QPushButton* m_pianoRoll;
};

class CMidiVelocityDurationDialog : public CDialog {
public:
    explicit CMidiVelocityDurationDialog(QWidget* parent = nullptr);
    const TMidiVelocityDurationValues& Values() const { return m_values; }
    CEdit* VelocityEdit() const { return m_velocityEdit; }
    CEdit* DurationEdit() const { return m_durationEdit; }
    QScrollBar* VelocityBar() const { return m_velocityBar; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    TMidiVelocityDurationValues m_values;
    CEdit* m_velocityEdit;
    CEdit* m_durationEdit;
    QScrollBar* m_velocityBar;
    QScrollBar* m_durationBar;
    CNumberEditCheck* m_velocityCheck;
    CNumberEditCheck* m_durationCheck;
};

// Paste Special: repeat count, position, mode, and the track the content goes to. The spins are vertical scroll
// bars whose arrows step the value.
class CMidiPasteDialog : public CDialog {
public:
    // `snapStep`: the opening MIDI view's snap step, 0 when no MIDI view opens it.
    CMidiPasteDialog(const CMidiPart& part, std::int32_t position, int track, std::int32_t snapStep,
                     QWidget* parent = nullptr);
    CMidiPasteValues& Values() { return m_values; }
    // Takes the track choice (option and track) away, or gives it back.
    void SetTrackChoice(bool available);
    CEdit* CountEdit() const { return m_countEdit; }
    CEdit* PositionEdit() const { return m_positionEdit; }
    QScrollBar* CountSpin() const { return m_countSpin; }
    QScrollBar* PositionSpin() const { return m_positionSpin; }
    QButtonGroup* Modes() const { return m_modes; }
    QButtonGroup* Options() const { return m_options; }
    CComboBox* TrackCombo() const { return m_track; }
    const CNumberEditCheck& PositionCheck() const { return *m_positionCheck; }
    const CNumberEditCheck& CountCheck() const { return *m_countCheck; }

protected:
    void DoDataExchange(CDataExchange& exchange) override;

private:
    void ShowCount();
    void ShowPosition();

    CMidiPasteValues m_values;
    CEdit* m_countEdit;
    QScrollBar* m_countSpin;
    CEdit* m_positionEdit;
    QScrollBar* m_positionSpin;
    QButtonGroup* m_modes;
    QButtonGroup* m_options;
    CComboBox* m_track;
    CNumberEditCheck* m_countCheck;
    CNumberEditCheck* m_positionCheck;
};

}  // namespace corv
