/*
 * Keeps what two dialogs have chosen within valid ranges. The metronome half loads a copy of the
 * settings, lets clicks, spins and typed text change that copy, and passes it back only through
 * Write. The new-track half holds track pointers taken from the model and selects by index into
 * that list, so the indexes have to be found again after a track is added. While no second track
 * is in use, its index follows the target.
 */
#include "app/shell/MidiRecordingDialogValues.h"

#include <algorithm>
#include <cctype>

#include "doctables/InstrumentNames.h"
#include "midi/CMidi.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiTrack.h"
#include "midi/NoteNames.h"
#include "properties/IPropertiesOwner.h"

namespace corv {

namespace {

constexpr int kMaxValue = 127;

// Turns digits into a number of at most 127 and leaves value untouched when the text is refused.
// The cap is applied after every digit, so a long text cannot overflow: 300 runs 3, 30, 127, and a
// further digit is capped again.
bool LeaveNumber(const std::string& text, int& value) {
    if (!CMidiMetronomeValues::IsAcceptableNumber(text))
        return false;
    long long number = 0;
    for (const char c : text)
        number = std::min<long long>(number * 10 + (c - '0'), kMaxValue);
    value = static_cast<int>(number);
    return true;
}

int Step(int value, bool up) {
    return std::clamp(value + (up ? 1 : -1), 0, kMaxValue);
}

}  // namespace

// Stored numbers are clamped on loading; the port has a lower bound but no upper one. The
// no-clicks box has no setting, so it starts clear even when clicks while recording are off.
CMidiMetronomeValues::CMidiMetronomeValues(const IPropertiesOwner& settings)
    : m_clicksWhileRecording(settings.GetSettingBool(kSettingClicksWhileRecording)),
      m_firstClickOn(settings.GetSettingBool(kSettingFirstClickOn)),
      m_secondClickOn(settings.GetSettingBool(kSettingSecondClickOn)),
      m_synchroStart(settings.GetSettingBool(kSettingSynchroStart)),
      m_preRoll(std::clamp<int>(settings.GetSettingInt(kSettingPreRoll), 0, kMaxValue)),
      m_firstKey(std::clamp<int>(settings.GetSettingInt(kSettingFirstKey), 0, kMaxValue)),
      m_secondKey(std::clamp<int>(settings.GetSettingInt(kSettingSecondKey), 0, kMaxValue)),
      m_firstVelocity(std::clamp<int>(settings.GetSettingInt(kSettingFirstVelocity), 0, kMaxValue)),
      m_secondVelocity(std::clamp<int>(settings.GetSettingInt(kSettingSecondVelocity), 0, kMaxValue)),
      m_channel(std::clamp<int>(settings.GetSettingInt(kSettingChannel), 0, 15)),
      m_port(std::max<int>(0, settings.GetSettingInt(kSettingPort))) {}

// Writes the stored pre-roll count, not the shown one, so a count loaded together with synchro
// start survives when neither was touched.
void CMidiMetronomeValues::Write(IPropertiesOwner& settings) const {
    settings.SetSettingBool(kSettingClicksWhileRecording, m_clicksWhileRecording);
    settings.SetSettingBool(kSettingFirstClickOn, m_firstClickOn);
    settings.SetSettingBool(kSettingSecondClickOn, m_secondClickOn);
    settings.SetSettingBool(kSettingSynchroStart, m_synchroStart);
    settings.SetSettingInt(kSettingPreRoll, m_preRoll);
    settings.SetSettingInt(kSettingFirstVelocity, m_firstVelocity);
    settings.SetSettingInt(kSettingSecondVelocity, m_secondVelocity);
    settings.SetSettingInt(kSettingFirstKey, m_firstKey);
    settings.SetSettingInt(kSettingSecondKey, m_secondKey);
    settings.SetSettingInt(kSettingChannel, m_channel);
    settings.SetSettingInt(kSettingPort, m_port);
}

// Checking one box clears the other, but unchecking leaves the other alone, so both can be clear
// at once.
void CMidiMetronomeValues::ClickClicksWhileRecording(bool checked) {
    m_clicksWhileRecording = checked;
    if (checked)
        m_noClicks = false;
}

void CMidiMetronomeValues::ClickNoClicks(bool checked) {
    m_noClicks = checked;
    if (checked)
        m_clicksWhileRecording = false;
}

void CMidiMetronomeValues::ClickSynchroStart(bool checked) {
    m_synchroStart = checked;
    if (checked)
        m_preRoll = 0;
}

void CMidiMetronomeValues::StepPreRoll(bool up) {
    // Stepping starts from the shown count. With 2 stored and synchro start set, up gives 1, not
    // 3, and clears synchro start; down gives 0, which keeps synchro start and replaces the stored
    // 2.
    m_preRoll = Step(ShownPreRoll(), up);
    if (m_preRoll != 0)
        m_synchroStart = false;
}

void CMidiMetronomeValues::StepFirstVelocity(bool up) {
    m_firstVelocity = Step(m_firstVelocity, up);
}

void CMidiMetronomeValues::StepSecondVelocity(bool up) {
    m_secondVelocity = Step(m_secondVelocity, up);
}

bool CMidiMetronomeValues::IsAcceptableNumber(const std::string& text) {
    // all_of is true for an empty text, hence the separate test. Taking each character as unsigned
    // char keeps isdigit within its defined range for bytes above 127.
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool CMidiMetronomeValues::LeavePreRoll(const std::string& text) {
    return LeaveNumber(text, m_preRoll);
}

bool CMidiMetronomeValues::LeaveFirstVelocity(const std::string& text) {
    return LeaveNumber(text, m_firstVelocity);
}

bool CMidiMetronomeValues::LeaveSecondVelocity(const std::string& text) {
    return LeaveNumber(text, m_secondVelocity);
}

void CMidiMetronomeValues::SetFirstKey(int key) {
    m_firstKey = std::clamp(key, 0, kMaxValue);
}

void CMidiMetronomeValues::SetSecondKey(int key) {
    m_secondKey = std::clamp(key, 0, kMaxValue);
}

void CMidiMetronomeValues::SetChannel(int channel) {
    m_channel = std::clamp(channel, 0, 15);
}

void CMidiMetronomeValues::SetPort(int port) {
    m_port = std::max(0, port);
}

std::vector<std::string> MetronomeKeyNames(bool drums) {
    std::vector<std::string> names;
    names.reserve(128);
    for (int key = 127; key >= 0; --key)
        names.push_back(drums ? GetInstrumentOrDrumName(key, kSchemeGeneralMidiDrums) : FormatNoteName(key));
    return names;
}

// New track.

CMidiNewTrackValues::CMidiNewTrackValues(CMidi& midi, bool twoTracks, std::string newTrackName)
    : m_midi(midi), m_twoTracks(twoTracks), m_name(std::move(newTrackName)) {
    Refill();
    const bool separated = midi.GetFileFormat() != 0;
    // If a separated model has conductor tracks only, nothing is picked and the target stays -1.
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        if (!separated || !m_tracks[i]->IsConductor()) {
            m_target = static_cast<int>(i);
            break;
        }
    }
    m_second = m_target;
}

// Rebuilds the list in model order. m_target and m_second are left as they are, so a caller that
// changed the tracks must set them again.
void CMidiNewTrackValues::Refill() {
    m_tracks.clear();
    for (CMidiTrack* track = m_midi.GetNextTrack(nullptr); track; track = m_midi.GetNextTrack(track))
        m_tracks.push_back(track);
}

std::vector<std::string> CMidiNewTrackValues::TrackCaptions() const {
    std::vector<std::string> captions;
    const bool several = m_midi.GetPartCount() > 1;
    for (const CMidiTrack* track : m_tracks)
        captions.push_back(track->GetCaption(!several));
    return captions;
}

void CMidiNewTrackValues::SelectTarget(int index) {
    m_target = index >= 0 && index < static_cast<int>(m_tracks.size()) ? index : -1;
    if (!m_useSecond)
        m_second = m_target;
}

void CMidiNewTrackValues::SelectSecond(int index) {
    m_second = index >= 0 && index < static_cast<int>(m_tracks.size()) ? index : -1;
}

// Has no effect in the single-track mode when turned on. Turning it off drops the separate choice,
// so turning it on again starts from the target.
void CMidiNewTrackValues::SetUseSecond(bool on) {
    m_useSecond = on && m_twoTracks;
    if (!m_useSecond)
        m_second = m_target;
}

void CMidiNewTrackValues::SetKey(int key) {
    m_key = std::clamp(key, 0, 127);
}

bool CMidiNewTrackValues::AddNewTrack(COperationRecorder* recorder) {
    CMidiTrack* reference = TargetTrack();
    if (!reference)
        reference = m_midi.GetPreviousTrack(nullptr);
    CMidiPart* part = reference ? reference->GetPart() : nullptr;
    if (!part)
        return false;
    // Taken as a pointer before the insertion, because indexes behind the new track shift. With A,
    // B, C, target A and second C, the list becomes A, new, B, C, and C moves from index 2 to 3.
    CMidiTrack* second = m_useSecond ? SecondTrack() : nullptr;
    CMidiTrack* added = AddMidiTrackWithUndo(recorder, *part, part->IndexOfTrack(reference) + 1, m_name);
    if (!added)
        return false;
    Refill();
    auto indexOf = [this](const CMidiTrack* track) {
        const auto found = std::find(m_tracks.begin(), m_tracks.end(), track);
        return found == m_tracks.end() ? -1 : static_cast<int>(found - m_tracks.begin());
    };
    // The list grew: the second track keeps its track, not its place.
    if (m_useSecond)
        m_second = indexOf(second);
    SelectTarget(indexOf(added));
    part->RequestRepaginate();
    return true;
}

CMidiTrack* CMidiNewTrackValues::TargetTrack() const {
    return m_target >= 0 && m_target < static_cast<int>(m_tracks.size()) ? m_tracks[static_cast<std::size_t>(m_target)]
                                                                         : nullptr;
}

// Null in the single-track mode, even with a target selected.
CMidiTrack* CMidiNewTrackValues::SecondTrack() const {
    if (!m_twoTracks)
        return nullptr;
    const int index = m_useSecond ? m_second : m_target;
    return index >= 0 && index < static_cast<int>(m_tracks.size()) ? m_tracks[static_cast<std::size_t>(index)]
                                                                   : nullptr;
}

}  // namespace corv
