#pragma once
// What the playback console decides without a window: which of its parts a document hint refreshes, the general
// volume shown for the port combo's entry and the volume a percentage gives the ports, the counter that lets the
// position follow playback again only after the user let go of the thumb, the tempo of a tempo event in beats per
// minute, and the rows' labels, order and controller steps. Playback and the device manager are reached through
// IConsolePlayback, which the window layer implements over the real ones and tests over fakes.

#include <cstdint>
#include <string>
#include <vector>

namespace corv {

class CMidi;

struct TConsoleItemRange {
    int first = 0;
    int last = 0;
    bool operator==(const TConsoleItemRange&) const = default;
};

// What one update hint does to the console: each refresh below runs over every row, in order.
struct TConsoleHintAction {
    bool lockFromModel = false;  // the Lock box takes the model's fixed-channel flag
    bool refreshAll = false;     // the rows are built again
    bool transport = false;      // transport looks, position and tempo
    bool tempo = false;          // the tempo is read again
    std::vector<TConsoleItemRange> rows;
    bool DoesSomething() const { return lockFromModel || refreshAll || transport || tempo || !rows.empty(); }
};
TConsoleHintAction ConsoleHintAction(int hint);

// Adds d to each of red, green and blue, each kept in 0..255.
struct TRgbColour {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const TRgbColour&) const = default;
};
TRgbColour ShiftColor(TRgbColour colour, int d);

// Playback and devices as the console uses them.
class IConsolePlayback {
public:
    virtual ~IConsolePlayback() = default;
    // The selected output ports, in port order (port 0 the internal synthesizer).
    virtual std::vector<int> SelectedOutputPorts() const = 0;
    // The port record's master volumes.
    virtual void SetPortRecordVolumes(int port, std::uint32_t left, std::uint32_t right) = 0;
    // A synthesizer that can set its volume is sent the record's volumes.
    virtual bool IsSynthWithVolume(int port) const = 0;
    virtual void SendPortVolume(int port) = 0;
    virtual void SendWord(std::uint32_t word) = 0;
    // The play controller of the shown model, when it has one: its tempo (microseconds per quarter) and tick.
    virtual bool HasController() const = 0;
    virtual std::int64_t ControllerTempo() const = 0;
    virtual std::int32_t CurrentTick() const = 0;
    virtual void SetTempo(int beatsPerMinute) = 0;
    virtual void SetPlayPosition(std::int32_t tick) = 0;
};

// The general volume of the console: the port combo's entry is "All devices" (kAllDevices) or a port number.
class CConsoleVolume {
public:
    static constexpr int kAllDevices = -1;
    static constexpr std::uint32_t kFull = 0xFFFF;

    // The shown percentage: with "All devices" the largest side of every selected port, with one port the larger of
    // its two sides; the ports' records take their volumes from the model on the way.
    static double ShownPercent(const CMidi& model, IConsolePlayback& playback, int entry);
    // Both sides of the entry's ports get p * 0xFFFF / 100 in the model and the records; synthesizers with volume
    // are sent theirs, and one chosen port also gets the word 0x85 with its percentage.
    static void Apply(CMidi& model, IConsolePlayback& playback, int entry, int percent);
};

// The position text follows playback unless the user holds the thumb; after the thumb is let go the next two
// playback reports are skipped, so the thumb does not jump back before the new position took effect.
class CConsolePositionFollower {
public:
    void SetTracking(bool tracking) { m_tracking = tracking; }
    bool IsTracking() const { return m_tracking; }
    // A playback report: true when the thumb and text are to move.
    bool OnPlaybackReport();
    int SkipCount() const { return m_skip; }

private:
    bool m_tracking = false;
    int m_skip = 0;
};

// 60 000 000 / microseconds per quarter; 0 when not positive.
double TempoBeatsPerMinute(std::int64_t microsecondsPerQuarter);
// The tempo the console shows: the controller's when there is one, else the model's tempo at the start.
double ConsoleTempo(const CMidi& model, const IConsolePlayback& playback);
// "%d:%d" of the 1-based measure and beat of the tick.
std::string ConsolePositionText(const CMidi& model, std::int32_t tick);

// A row's track label: the track's index in its part, or "part:track" (part from 1) when there are three parts or
// more.
std::string TrackRowLabel(int partCount, int partIndex, int trackIndex);
// A console scroll bar's value stepped by a scroll code (0/1 line ±1, 2/3 page ±10, 4/5 the thumb's place, 6 the
// minimum, 7 the maximum), kept between the two.
int StepScrollValue(int value, int code, int thumb, int minimum, int maximum);
// A volume or pan value stepped by a scroll code, kept in 0..127.
int StepControllerValue(int value, int code, int thumb);

// The order of a track's rows: instruments linked to a staff first, those of one staff by voice, of different
// staves by part order, then staff position; unlinked ones by port, then channel.
struct TRowOrderKey {
    bool linked = false;
    int partOrder = 0;
    int staffPosition = 0;
    int voice = 0;
    int port = 0;
    int channel = 0;
};
bool RowComesBefore(const TRowOrderKey& a, const TRowOrderKey& b);

}  // namespace corv
