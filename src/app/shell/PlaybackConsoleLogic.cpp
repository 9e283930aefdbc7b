/*
 * Works out what the console shows and sends, leaving windows and devices to its callers. A
 * document hint becomes a set of refreshes, volume and tempo are read from the model or the play
 * controller, and row labels, row order and scroll steps are computed from plain values. The
 * volume class has no state of its own: the model holds the volumes and copies go to the port
 * records. Only the position follower remembers anything between calls.
 */
#include "app/shell/PlaybackConsoleLogic.h"

#include <algorithm>
#include <cstdio>

#include "midi/CMidi.h"
#include "midi/CMidiTempo.h"

namespace corv {

TConsoleHintAction ConsoleHintAction(int hint) {
    TConsoleHintAction action;
    switch (hint) {
        case 0:
            action.lockFromModel = true;
            action.rows = {{0, 15}};
            break;
        case 5:
        case 6:
        case 8:
        case 9:
        case 19:
            action.refreshAll = true;
            break;
        case 13:
            action.transport = true;
            // Hint 13 covers at once the rows that hints 15, 16, 17 and 18 refresh separately.
            action.rows = {{11, 15}, {5, 8}};
            break;
        case 14:
            action.tempo = true;
            break;
        case 15:
            action.rows = {{11, 12}};
            break;
        case 16:
            action.rows = {{13, 14}};
            break;
        case 17:
            action.rows = {{15, 15}};
            break;
        case 18:
            action.rows = {{5, 8}};
            break;
        default:
            // 1 to 4, 7, 10 to 12 change nothing the console shows; hints above 19 are not the console's.
            break;
    }
    return action;
}

TRgbColour ShiftColor(TRgbColour colour, int d) {
    // Each channel stops at its own limit, so 250 shifted by 20 gives 255 and does not wrap.
    auto shift = [d](int value) { return std::clamp(value + d, 0, 255); };
    return {shift(colour.red), shift(colour.green), shift(colour.blue)};
}

// Showing the volume also writes the port records, so this is not a pure query. Without ports the
// result is 0.
double CConsoleVolume::ShownPercent(const CMidi& model, IConsolePlayback& playback, int entry) {
    std::uint32_t loudest = 0;
    const std::vector<int> ports = entry == kAllDevices ? playback.SelectedOutputPorts() : std::vector<int>{entry};
    for (int port : ports) {
        const std::uint32_t left = model.GetPortVolumeLeft(port);
        const std::uint32_t right = model.GetPortVolumeRight(port);
        playback.SetPortRecordVolumes(port, left, right);
        loudest = std::max({loudest, left, right});
    }
    return static_cast<double>(loudest) * 100.0 / kFull;
}

void CConsoleVolume::Apply(CMidi& model, IConsolePlayback& playback, int entry, int percent) {
    percent = std::clamp(percent, 0, 100);
    // The division drops the fraction: 50 gives 32767, which ShownPercent reads back as slightly
    // under 50.
    const std::uint32_t value = static_cast<std::uint32_t>(percent) * kFull / 100;
    const std::vector<int> ports = entry == kAllDevices ? playback.SelectedOutputPorts() : std::vector<int>{entry};
    for (int port : ports) {
        model.SetPortVolumeLeft(value, port);
        model.SetPortVolumeRight(value, port);
        // The record must be set before SendPortVolume, which sends the volumes held there.
        playback.SetPortRecordVolumes(port, value, value);
        if (playback.IsSynthWithVolume(port))
            playback.SendPortVolume(port);
    }
    if (entry != kAllDevices) {
        // The port's low seven bits sit above bit 16 and the percentage at the bottom: port 2 at
        // 50 percent gives 0x85020032.
        playback.SendWord(0x85u << 24 | (static_cast<std::uint32_t>(entry) & 0x7Fu) << 16 |
                          static_cast<std::uint32_t>(percent));
    }
}

bool CConsolePositionFollower::OnPlaybackReport() {
    if (m_tracking) {
        // Every report during the drag sets the count to 2 again, so the third report after
        // release is the first to return true.
        m_skip = 2;
        return false;
    }
    if (m_skip > 0) {
        --m_skip;
        return false;
    }
    return true;
}

double TempoBeatsPerMinute(std::int64_t microsecondsPerQuarter) {
    // 500000 microseconds give 120 beats per minute. The test also keeps a zero tempo from
    // dividing.
    return microsecondsPerQuarter > 0 ? 60000000.0 / static_cast<double>(microsecondsPerQuarter) : 0.0;
}

double ConsoleTempo(const CMidi& model, const IConsolePlayback& playback) {
    // A controller takes precedence even when its tempo is not positive, and the result is then 0.
    if (playback.HasController())
        return TempoBeatsPerMinute(playback.ControllerTempo());
    const CMidiTempo* tempo = model.GetDefaultTempo();
    if (tempo == nullptr)
        tempo = model.FindTempoAt(1);
    return TempoBeatsPerMinute(tempo ? tempo->GetTempo() : CMidiTempo::kDefaultMicroseconds);
}

std::string ConsolePositionText(const CMidi& model, std::int32_t tick) {
    std::int32_t measure = 0;
    std::int32_t beat = 0;
    // A negative tick counts as 0. The model's numbers start at 0, hence the + 1 in the text.
    model.TickToMeasureBeat(std::max(tick, 0), measure, beat);
    char text[32];
    std::snprintf(text, sizeof text, "%d:%d", measure + 1, beat + 1);
    return text;
}

std::string TrackRowLabel(int partCount, int partIndex, int trackIndex) {
    char text[32];
    if (partCount > 2)
        std::snprintf(text, sizeof text, "%d:%d", partIndex + 1, trackIndex);
    else
        std::snprintf(text, sizeof text, "%d", trackIndex);
    return text;
}

int StepScrollValue(int value, int code, int thumb, int minimum, int maximum) {
    switch (code) {
        case 0:
            value -= 1;
            break;
        case 1:
            value += 1;
            break;
        case 2:
            value -= 10;
            break;
        case 3:
            value += 10;
            break;
        case 4:
        case 5:
            value = thumb;
            break;
        case 6:
            value = minimum;
            break;
        case 7:
            value = maximum;
            break;
        default:
            break;
    }
    // The clamp runs for every code, so a page step from 5 with minimum 0 ends at 0, and an
    // unknown code still brings the value into range. The minimum must not exceed the maximum.
    return std::clamp(value, minimum, maximum);
}

int StepControllerValue(int value, int code, int thumb) {
    return StepScrollValue(value, code, thumb, 0, 127);
}

// Equal keys give false both ways, as a sort requires. Port and channel are ignored between two
// linked rows.
bool RowComesBefore(const TRowOrderKey& a, const TRowOrderKey& b) {
    if (a.linked != b.linked)
        return a.linked;
    if (a.linked) {
        if (a.partOrder != b.partOrder)
            return a.partOrder < b.partOrder;
        if (a.staffPosition != b.staffPosition)
            return a.staffPosition < b.staffPosition;
        return a.voice < b.voice;
    }
    if (a.port != b.port)
        return a.port < b.port;
    return a.channel < b.channel;
}

}  // namespace corv
