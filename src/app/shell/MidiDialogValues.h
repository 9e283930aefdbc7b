#pragma once
// The values and rules of the MIDI editor's dialogs, without windows: the play range, selection by time range
// and tracks, one system's time signature, key and tempo, the track dialog's buttons, and the velocity and
// duration percentages; and the typing check and scroll-bar steps that their number edits share. The dialogs
// (MidiEditorDialogs) show these and hand every keystroke and click to them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corv {

class CMidi;
class CMidiSystem;
class CMidiTrack;

// A paired scroll bar's request, as the dialogs receive it.
enum class EScrollStep { LineUp, LineDown, PageUp, PageDown, Top, Bottom, Thumb };
// The new value: one line is 1, one page 10, Top and Bottom the range ends, Thumb the thumb position; always
// inside min..max.
int ScrollStepValue(EScrollStep step, int value, int min, int max, int thumb = 0);

// The typing check of the tempo and percentage edits: digits only, and not a text of zeros only. The empty
// text passes while typing.
bool IsAcceptableCountText(const std::string& text);
// Leaving such an edit: a text starting with a digit gives its number (0 becomes 1); anything else nothing.
std::optional<int> CommitCountText(const std::string& text);

// Set Play Range: measures 1-based.
struct TMidiPlayRange {
    int minimum = 1;
    int maximum = 1;
    int from = 1;
    int to = 1;
    bool loop = false;

    static TMidiPlayRange FromModel(const CMidi& midi);
    // OK is refused unless minimum <= from <= maximum and from <= to <= maximum.
    bool IsValid() const;
    // Stores the range (whole piece when it is 1 .. the measure count) and the loop flag; false when invalid.
    bool Apply(CMidi& midi) const;
};

// Selection by time range and tracks.
class CMidiSelectionValues {
public:
    // The tracks of every part in order, none selected; the range 0 .. the model's length; from and to -1.
    // `snapStep` is the snap step of the view that opened the dialog.
    CMidiSelectionValues(CMidi& midi, std::int32_t snapStep);

    std::int32_t From() const { return m_from; }
    std::int32_t To() const { return m_to; }
    std::int32_t RangeMin() const { return m_min; }
    std::int32_t RangeMax() const { return m_max; }
    bool WholeRange() const { return m_whole; }
    bool AllTracks() const { return m_allTracks; }
    bool AllChannels() const { return m_allChannels; }
    const std::vector<CMidiTrack*>& Tracks() const { return m_tracks; }
    const std::vector<bool>& TrackSelected() const { return m_selected; }
    const std::vector<bool>& ChannelSelected() const { return m_channels; }
    std::string FormatPosition(std::int32_t tick) const;

    // Typing: false when the text does not parse (the edit takes it back); otherwise the tick is stored.
    bool TypeFrom(const std::string& text);
    bool TypeTo(const std::string& text);
    // Leaving an edit: a parsing text is snapped, clamped and stored; the other end follows when they cross.
    void LeaveFrom(const std::string& text);
    void LeaveTo(const std::string& text);
    // The paired scroll bars: up adds, down takes one snap step (never below 0), snapped with the old value as
    // the alternative.
    void StepFrom(bool up);
    void StepTo(bool up);
    void ClickWholeRange(bool checked);
    void SetTrackSelected(int index, bool selected);
    void ClickAllTracks(bool checked);
    void ClickAllChannels(bool checked);
    void SetChannelSelected(int index, bool selected);
    // OK: clears every selection of the model and selects the chosen tracks in the range with the channel mask.
    void Apply();

private:
    std::int32_t Snap(std::int32_t tick, std::int32_t alternative) const;
    std::int32_t Clamp(std::int32_t tick) const;
    void AfterRangeChange();
    void AfterTracksChange();
    std::int32_t Parse(const std::string& text) const;

    CMidi& m_midi;
    std::int32_t m_step;
    std::int32_t m_from = -1;
    std::int32_t m_to = -1;
    std::int32_t m_min = 0;
    std::int32_t m_max = 0;
    bool m_whole = false;
    bool m_allTracks = false;
    bool m_allChannels = true;
    std::vector<CMidiTrack*> m_tracks;
    std::vector<bool> m_selected;
    std::vector<bool> m_channels;
};

// One system's settings: list indexes as the combos hold them.
struct TMidiSystemValues {
    int numeratorIndex = 3;    // "%u" for 1 .. 32
    int denominatorIndex = 2;  // 1, 2, 4 .. 64
    int keyIndex = 7;          // 0 seven flats .. 14 seven sharps
    int mode = 0;              // 0 major, 1 minor
    int tempo = 120;           // beats per minute
    int tempoMin = 20;
    int tempoMax = 300;

    static TMidiSystemValues FromSystem(const CMidiSystem& system);
    int Numerator() const { return numeratorIndex + 1; }
    int Denominator() const { return 1 << denominatorIndex; }
    int Key() const { return keyIndex - 7; }
    // Leaving the tempo edit: false when the text is taken back; a number is stored (at least 1) and the
    // scroll range widened to hold it.
    bool LeaveTempo(const std::string& text);
};

// The track dialog's buttons: new track only while the model has a separate conductor track, the piano-roll
// request not on the conductor track.
struct TMidiTrackButtons {
    bool newTrack = false;
    bool pianoRoll = false;
    bool eventList = true;
};
TMidiTrackButtons MidiTrackDialogButtons(const CMidiTrack& track);

// Velocity and duration percentages, 100 each, the scroll bars 0 .. 200 (widened to hold a typed value).
struct TMidiVelocityDurationValues {
    int velocityPercent = 100;
    int durationPercent = 100;
    int velocityMax = 200;
    int durationMax = 200;
    bool LeaveVelocity(const std::string& text);
    bool LeaveDuration(const std::string& text);
    // Scroll bars: 0 is stored as 1.
    void ScrollVelocity(EScrollStep step, int thumb = 0);
    void ScrollDuration(EScrollStep step, int thumb = 0);
    bool ChangesAnything() const { return velocityPercent != 100 || durationPercent != 100; }
};

}  // namespace corv
