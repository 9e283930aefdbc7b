#pragma once
// The values and rules of the recording dialogs without windows: the metronome and recording settings, read
// from the program's settings when the dialog opens and written back on OK, and the new-track dialog's
// targets. The dialogs show these and hand every click to them.

#include <cstdint>
#include <string>
#include <vector>

namespace corv {

class CMidi;
class CMidiTrack;
class COperationRecorder;
class IPropertiesOwner;

class CMidiMetronomeValues {
public:
    // The settings, as the playback sends them to the timer when a recording starts.
    static constexpr std::int32_t kSettingClicksWhileRecording = 1431;
    static constexpr std::int32_t kSettingFirstClickOn = 1432;
    static constexpr std::int32_t kSettingSecondClickOn = 1433;
    static constexpr std::int32_t kSettingFirstKey = 1434;
    static constexpr std::int32_t kSettingSecondKey = 1435;
    static constexpr std::int32_t kSettingFirstVelocity = 1436;
    static constexpr std::int32_t kSettingSecondVelocity = 1437;
    static constexpr std::int32_t kSettingPort = 1438;
    static constexpr std::int32_t kSettingChannel = 1439;
    static constexpr std::int32_t kSettingSynchroStart = 1440;
    static constexpr std::int32_t kSettingPreRoll = 1441;

    explicit CMidiMetronomeValues(const IPropertiesOwner& settings);
    // OK: the eleven settings.
    void Write(IPropertiesOwner& settings) const;

    bool ClicksWhileRecording() const { return m_clicksWhileRecording; }
    // The box beside it, not stored: at most one of the two is set.
    bool NoClicks() const { return m_noClicks; }
    bool FirstClickOn() const { return m_firstClickOn; }
    bool SecondClickOn() const { return m_secondClickOn; }
    bool SynchroStart() const { return m_synchroStart; }
    // The pre-roll count as stored; shown as 0 while synchro start is set.
    int PreRoll() const { return m_preRoll; }
    int ShownPreRoll() const { return m_synchroStart ? 0 : m_preRoll; }
    int FirstKey() const { return m_firstKey; }
    int SecondKey() const { return m_secondKey; }
    int FirstVelocity() const { return m_firstVelocity; }
    int SecondVelocity() const { return m_secondVelocity; }
    int Channel() const { return m_channel; }
    int Port() const { return m_port; }

    void ClickClicksWhileRecording(bool checked);
    void ClickNoClicks(bool checked);
    void SetFirstClickOn(bool on) { m_firstClickOn = on; }
    void SetSecondClickOn(bool on) { m_secondClickOn = on; }
    // Set: the pre-roll count becomes 0.
    void ClickSynchroStart(bool checked);
    // The pre-roll's spin within 0..127; a count other than 0 clears synchro start.
    void StepPreRoll(bool up);
    void StepFirstVelocity(bool up);
    void StepSecondVelocity(bool up);
    // The three number edits take digits only, the empty text refused too.
    static bool IsAcceptableNumber(const std::string& text);
    // Leaving an edit: a text of digits is its value (at most 127); false for anything else.
    bool LeavePreRoll(const std::string& text);
    bool LeaveFirstVelocity(const std::string& text);
    bool LeaveSecondVelocity(const std::string& text);
    void SetFirstKey(int key);
    void SetSecondKey(int key);
    void SetChannel(int channel);
    void SetPort(int port);

private:
    bool m_clicksWhileRecording = true;
    bool m_noClicks = false;
    bool m_firstClickOn = true;
    bool m_secondClickOn = true;
    bool m_synchroStart = false;
    int m_preRoll = 2;
    int m_firstKey = 42;
    int m_secondKey = 42;
    int m_firstVelocity = 120;
    int m_secondVelocity = 90;
    int m_channel = 9;
    int m_port = 0;
};

// The 128 entries of a click-key list, key 127 first (entry i is key 127 - i): drum names of the General MIDI
// drum set when the click's channel plays drums on its port, else note names.
std::vector<std::string> MetronomeKeyNames(bool drums);

// The new-track dialog: the track a recording goes into and, for a split recording, the second track with the
// key where the keyboard splits; a new track can be made on the spot. In the single-track mode (the virtual
// drum kit) only the first list is offered.
class CMidiNewTrackValues {
public:
    static constexpr int kDefaultKey = 60;

    // The model's tracks in order; the target is the first track, past the conductor tracks once the model's
    // tracks are separated (not a format-0 model), and the second follows it. `newTrackName` is the default
    // name of a track made here.
    CMidiNewTrackValues(CMidi& midi, bool twoTracks, std::string newTrackName);

    bool TwoTracks() const { return m_twoTracks; }
    const std::vector<CMidiTrack*>& Tracks() const { return m_tracks; }
    std::vector<std::string> TrackCaptions() const;
    // List indexes, -1 for none.
    int Target() const { return m_target; }
    int Second() const { return m_second; }
    bool UseSecond() const { return m_useSecond; }
    int Key() const { return m_key; }
    const std::string& NewTrackName() const { return m_name; }

    // Selecting in the first list (-1: nothing selected); without the second track it follows.
    void SelectTarget(int index);
    void SelectSecond(int index);
    // The second-track box: with it clear the second track follows the target.
    void SetUseSecond(bool on);
    void SetKey(int key);
    void SetNewTrackName(std::string name) { m_name = std::move(name); }
    // The new-track button: a track named as typed goes into the target's part right after it (after the
    // model's last track when there is no target) as one undoable edit, and becomes the target. False when the
    // model has no track or the edit was refused.
    bool AddNewTrack(COperationRecorder* recorder);

    // OK: the target, and the second track only with the box checked (else the target again, used once by
    // the caller); null for none.
    CMidiTrack* TargetTrack() const;
    CMidiTrack* SecondTrack() const;

private:
    void Refill();

    CMidi& m_midi;
    bool m_twoTracks;
    std::vector<CMidiTrack*> m_tracks;
    int m_target = -1;
    int m_second = -1;
    bool m_useSecond = false;
    int m_key = kDefaultKey;
    std::string m_name;
};

}  // namespace corv
