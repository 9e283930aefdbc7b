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
class CMidiPart;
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

// Paste Special: how often and where the MIDI clipboard's content goes in one part, and how. The position is a
// tick, shown and typed as the part formats times (a tick number, or measure:beat:tick counted from 1); the
// mode is 0 merge with what is there, 1 replace what lies in the range, 2 insert (what follows moves later),
// 3 merge onto new tracks after the part's last; the option sends the clipboard's tracks to the chosen track and
// the ones after it (0) or all onto the chosen track (1).
class CMidiPasteValues {
public:
    static constexpr int kMaxCount = 100;
    static constexpr int kModeMerge = 0;
    static constexpr int kModeReplace = 1;
    static constexpr int kModeInsert = 2;
    static constexpr int kModeNewTracks = 3;

    // `snapStep` is the snap step of the MIDI view that opens the dialog (typed and stepped positions are
    // snapped to it, the initial position kept when nearer); 0 when no MIDI view opens it: nothing is snapped
    // and the spin steps a quarter.
    CMidiPasteValues(const CMidiPart& part, std::int32_t position, int track, std::int32_t snapStep);

    int Count() const { return m_count; }
    std::int32_t Position() const { return m_position; }
    int Mode() const { return m_mode; }
    int Option() const { return m_option; }
    int Track() const { return m_track; }
    bool TrackChoice() const { return m_trackChoice; }
    // The tracks of the part by caption, slot 0 first.
    const std::vector<std::string>& TrackCaptions() const { return m_captions; }
    std::string PositionText() const { return FormatPosition(m_position); }
    std::string FormatPosition(std::int32_t tick) const;

    // The count: digits only with a digit other than 0 (the empty text is refused too); leaving stores it,
    // at most kMaxCount.
    static bool IsAcceptableCount(const std::string& text);
    bool LeaveCount(const std::string& text);
    // The count's spin: 1 up or down within 1 .. kMaxCount.
    void StepCount(bool up);
    // Typing: false when the text does not parse (the edit takes it back); otherwise it is the position.
    bool TypePosition(const std::string& text);
    // Leaving: a parsing text is snapped and stored; false when it does not parse.
    bool LeavePosition(const std::string& text);
    // The position's spin: one snap step (a quarter without a MIDI view) later or earlier, never below 0.
    void StepPosition(bool up);
    void SetMode(int mode);
    void SetOption(int option);
    void SetTrack(int track);
    // The view may take the track choice away (then the option and track are not the user's).
    void SetTrackChoice(bool available) { m_trackChoice = available; }

private:
    std::int32_t Snap(std::int32_t tick) const;

    const CMidiPart& m_part;
    std::int32_t m_initial;
    std::int32_t m_position;
    std::int32_t m_snapStep;
    int m_count = 1;
    int m_mode = kModeReplace;
    int m_option = 0;
    int m_track;
    bool m_trackChoice = true;
    std::vector<std::string> m_captions;
};

}  // namespace corv
