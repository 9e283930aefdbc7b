#pragma once
// What the main window's playback commands reach: the playback window and the timer library, the device, VST,
// instrument and jukebox dialogs, the task window and the active score document's transport. The application
// implements it over what playback offers today; tests use a recording fake.

namespace corv {

class ITransport;

class IFramePlayback {
public:
    virtual ~IFramePlayback() = default;
    // Creates the playback window when it does not exist yet.
    virtual void EnsurePlaybackWindow() = 0;
    virtual void StopPlayingOrRecording() = 0;
    virtual bool IsTimerLibraryBound() const = 0;
    virtual void AllNotesOff() = 0;
    // Echo of recorded events: on as at start-up, or off through the playback window.
    virtual void ApplyEcho() = 0;
    virtual void SwitchEchoOff() = 0;
    // The MIDI device dialog; true when the devices changed.
    virtual bool RunMidiDeviceDialog() = 0;
    virtual void ReassignAllInstruments() = 0;
    // The VST set-up dialog over the play-through-VST flag (0 or 1), which it may change whatever it returns.
    virtual void RunVstSetupDialog(int& playThroughVst) = 0;
    virtual void RecalcAllScores() = 0;
    // The VST plug-in editor of the playback host, when the host plays through a plug-in.
    virtual bool HasPluginHost() const = 0;
    virtual bool IsPluginEditorOpen() const = 0;
    virtual void SetPluginEditorOpen(bool open) = 0;
    virtual void RunInstrumentSettings() = 0;
    virtual bool IsJukeboxOpen() const = 0;
    virtual void RaiseJukebox() = 0;
    // The jukebox playlist dialog; true for OK.
    virtual bool RunJukeboxDialog() = 0;
    virtual void ShowJukebox() = 0;
    virtual void RunTaskWindow() = 0;
    // The transport of the active view's score document; null when there is none.
    virtual ITransport* ActiveTransport() = 0;
};

}  // namespace corv
