#pragma once
// What a document's playback, recording and MIDI-view commands reach outside the document: the one playback
// window of the program (made on first use) with its play controllers and recorders, the jukebox, the MIDI
// dialogs that choose tracks, views and play ranges, the MIDI windows, and the consoles that show the play state.
// The application implements it over its playback object and windows; tests give doubles.

#include <cstdint>
#include <vector>

namespace corv {

class CCorvanelle4Doc;
class CMidi;
class CMidiMeasure;
class CMidiPart;
class CMidiTrack;
class IDocumentView;
class IMidiPlayWindow;
struct TMidiPlayRange;

// What the new-track dialog answered: the record channel, the first track and, for a split recording, the
// second (null without one).
struct TNewTrackChoice {
    int recordChannel = 0;
    CMidiTrack* first = nullptr;
    CMidiTrack* second = nullptr;
    // The lowest key of the second track in a split recording.
    int splitKey = 60;
};

// A recording to start: its kind (0 MIDI, 1 the computer keyboard's drum kit, 2 step time), the tracks it records
// into (one, or two for a split), and the record channel.
struct TRecordRequest {
    int kind = 0;
    std::vector<CMidiTrack*> tracks;
    int recordChannel = 0;
};

class IDocumentPlayback {
public:
    virtual ~IDocumentPlayback() = default;

    // The jukebox plays a list: the documents' transport waits.
    virtual bool IsJukeboxPlaying() const = 0;
    // The playback window exists (it is made here when missing) and is ready to play; CanRecord: it can also
    // record.
    virtual bool IsPlaybackReady() = 0;
    virtual bool CanRecord() = 0;
    // Neither playing nor recording.
    virtual bool IsIdle() const = 0;
    virtual bool IsPlaying(const CMidi& model) const = 0;
    virtual bool IsRecording(const CMidi& model) const = 0;
    // The playback window the models play through (made here when missing); null when it is not ready.
    virtual IMidiPlayWindow* PlayWindow() = 0;
    // The application's active view is a MIDI view.
    virtual bool IsMidiViewActive() const { return false; }
    // Moves the model's play controller to the score tick.
    virtual void MoveToPosition(CMidi& /*model*/, std::int32_t /*tick*/) {}
    // Starts recording into the document's model; false when it could not start.
    virtual bool StartRecording(CCorvanelle4Doc& document, const TRecordRequest& request) = 0;
    // The measures the model's last recording wrote into, each once, in the order first written.
    virtual std::vector<CMidiMeasure*> RecordedMeasures(CMidi& model) = 0;

    // The new-track dialog: `recordMode` offers the record channel and the split. False when cancelled.
    virtual bool RunNewTrackDialog(CCorvanelle4Doc& document, bool recordMode, TNewTrackChoice& choice) = 0;
    // The play-range dialog over `range`; false when cancelled.
    virtual bool RunPlayRangeDialog(TMidiPlayRange& range) = 0;
    // The new-view dialog preset to `kind`: the chosen kind and track; false when cancelled.
    virtual bool RunNewViewDialog(CCorvanelle4Doc& /*document*/, int& /*kind*/, CMidiTrack*& /*track*/) {
        return false;
    }
    // Opens a MIDI window of the kind (0 piano roll, 1 event list, 2 overview, 3 karaoke) on the part or track;
    // its view, or null when none could be made.
    virtual IDocumentView* OpenMidiView(CCorvanelle4Doc& document, int kind, CMidiPart* part, CMidiTrack* track) = 0;
    // The snap grid of a per-track view (ticks); 0 for any other view.
    virtual std::int32_t ViewSnapGrid(IDocumentView* /*view*/) { return 0; }
    // Brings the view's window to the top.
    virtual void BringToTop(IDocumentView* /*view*/) {}
    // Two record views share the main window's client area: the second on the upper half, the first below.
    virtual void ShareClientArea(IDocumentView* /*first*/, IDocumentView* /*second*/) {}
    // The play state of the document changed (hint 13): the mini console and the playback console are told.
    virtual void NotifyPlayState(CCorvanelle4Doc& /*document*/, int /*hint*/) {}
    // The playback console: whether it shows this model, and opening, attaching or closing it.
    virtual bool IsConsoleShowing(const CMidi& /*model*/) const { return false; }
    virtual void TogglePlaybackConsole(CCorvanelle4Doc& /*document*/) {}
    // The metronome and recording settings dialog; false when cancelled.
    virtual bool RunMetronomeDialog() { return false; }
    // Whether playback goes out through the software-instrument player, whose instruments keep their channels.
    virtual bool IsSoftwarePlayerOutput() const { return false; }
    // The program-wide shuttle switch of the MIDI views, and a command sent to the main window as its menu sends
    // it (the shuttle's toggle among them).
    virtual bool IsShuttleOn() const { return false; }
    virtual void SendToMainWindow(int /*command*/) {}
};

}  // namespace corv
