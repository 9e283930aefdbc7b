/*
 * Checks how the main frame's commands reach tool bars, settings, palettes and playback, without a
 * real playback engine. A recording playback object logs most requests as text and answers queries
 * from plain flags that a test sets beforehand. The fixture wires it to a real frame and command
 * object; Run executes a command and returns its calls in order, while State asks for the enabled
 * and checked state of its user interface entry.
 */
#include "app/main/CMainFrameCommands.h"

#include "app/main/CMainFrame.h"
#include "app/main/IFramePlayback.h"
#include "app/shell/CPaletteManager.h"
#include "app/shell/CommandIds.h"
#include "app/ui/CCVMiniConsole.h"
#include "properties/IPropertiesOwner.h"

#include <gtest/gtest.h>

#include <QToolBar>

#include <string>
#include <vector>

namespace corv {
namespace {

// The playback side as a log of what the commands asked of it.
class CRecordingPlayback : public IFramePlayback, public ITransport {
public:
    void EnsurePlaybackWindow() override { Log("ensure window"); }
    void StopPlayingOrRecording() override { Log("stop"); }
    bool IsTimerLibraryBound() const override { return bound; }
    void AllNotesOff() override { Log("all notes off"); }
    void ApplyEcho() override { Log("echo on"); }
    void SwitchEchoOff() override { Log("echo off"); }
    bool RunMidiDeviceDialog() override {
        Log("device dialog");
        return devicesChanged;
    }
    void ReassignAllInstruments() override { Log("reassign"); }
    // The log keeps the flag as it came in, and the reference is then overwritten as a user's
    // choice would be. A test can thus check both what the command passed and what it stored
    // afterwards.
    void RunVstSetupDialog(int& playThroughVst) override {
        Log("vst dialog " + std::to_string(playThroughVst));
        playThroughVst = vstFlagAfterDialog;
    }
    void RecalcAllScores() override { Log("recalc"); }
    bool HasPluginHost() const override { return pluginHost; }
    bool IsPluginEditorOpen() const override { return editorOpen; }
    // Not logged: tests read the editor's state from the flag or from the command's check mark.
    void SetPluginEditorOpen(bool open) override { editorOpen = open; }
    void RunInstrumentSettings() override { Log("instruments"); }
    bool IsJukeboxOpen() const override { return jukeboxOpen; }
    void RaiseJukebox() override { Log("raise jukebox"); }
    bool RunJukeboxDialog() override {
        Log("jukebox dialog");
        return jukeboxOk;
    }
    // Setting the flag here lets a second jukebox command find the window open.
    void ShowJukebox() override {
        Log("show jukebox");
        jukeboxOpen = true;
    }
    void RunTaskWindow() override { Log("task window"); }
    // The same object serves as transport, so its calls land in the one log; "transport stop"
    // keeps them apart from the "stop" of StopPlayingOrRecording. Null stands for no active score.
    ITransport* ActiveTransport() override { return scoreActive ? this : nullptr; }
    void Rewind() override { Log("rewind"); }
    void Stop() override { Log("transport stop"); }
    void PlayPause() override { Log("play/pause"); }
    void Record() override { Log("record"); }
    bool CanRecord() const override { return canRecord; }

    void Log(const std::string& line) { log.push_back(line); }
    std::vector<std::string> log;
    bool bound = false;
    bool devicesChanged = false;
    int vstFlagAfterDialog = 0;
    bool pluginHost = false;
    bool editorOpen = false;
    bool jukeboxOpen = false;
    bool jukeboxOk = true;
    bool scoreActive = false;
    bool canRecord = false;
};

class CMainFrameCommandsTest : public testing::Test {
protected:
    // The router gets an empty target list, and the commands are called directly by the tests. The
    // last argument of each AddBool is the starting value the tests rely on: echo and metronome
    // begin on, the others off.
    CMainFrameCommandsTest()
        : router([] { return std::vector<ICommandTarget*>{}; }),
          frame(router),
          commands(frame, frame.MiniConsole(), palettes, application, playback, [] { return false; }) {
        application.NewPreferenceSet(false);
        application.AddBool(kPrefRecyclePalettes, false, false);
        application.NewSettingsSet(false);
        application.AddBool(kSettingEchoToOutputs, false, true);
        application.AddBool(kSettingPlayThroughVst, false, false);
        application.AddBool(kSettingExternalTimer, false, false);
        application.AddBool(kSettingMetronome, false, true);
        application.AddBool(kSettingSynchroStart, false, false);
    }
    // Clearing the log first limits the result to this one command. OnCommand must report the
    // command as handled even if it ends up doing nothing.
    std::vector<std::string> Run(int command) {
        playback.log.clear();
        EXPECT_TRUE(commands.OnCommand(command)) << command;
        return playback.log;
    }
    // Starts from a fresh state object, so nothing carries over from an earlier query.
    CCmdUI State(int command) {
        CCmdUI state(command);
        EXPECT_TRUE(commands.OnUpdateCommand(state));
        return state;
    }

    // Members are constructed in this order. The frame needs the router, and commands must stay
    // last because its constructor is given the frame, palettes, application and playback.
    CCommandRouter router;
    CMainFrame frame;
    CPaletteManager palettes;
    IPropertiesOwner application;
    CRecordingPlayback playback;
    CMainFrameCommands commands;
};

using TLog = std::vector<std::string>;

TEST_F(CMainFrameCommandsTest, ViewCommandsToggleAndCheckTheirToolBoxes) {
    const std::pair<int, int> rows[] = {
        {kCmdViewNavigator, CMainFrame::kTaskToolBox},   {kCmdViewImageToolBar, CMainFrame::kImageToolBox},
        {kCmdViewMainToolBar, CMainFrame::kMainToolBox}, {kCmdViewScoreToolBar, CMainFrame::kScoreToolBox},
        {kCmdViewMiniConsole, CMainFrame::kMiniConsole},
    };
    for (const auto& [command, id] : rows) {
        SCOPED_TRACE(command);
        QToolBar* bar = frame.ToolBox(id);
        // Hiding the bar first gives each row the same start, whatever the frame shows by default.
        bar->hide();
        EXPECT_EQ(State(command).Check(), 0);
        Run(command);
        // The test does not show the frame, so isVisible would be false even for a switched-on
        // bar. isVisibleTo tells whether the bar would appear along with the frame.
        EXPECT_TRUE(bar->isVisibleTo(&frame));
        EXPECT_EQ(State(command).Check(), 1);
        Run(command);
        EXPECT_FALSE(bar->isVisibleTo(&frame));
    }
}

TEST_F(CMainFrameCommandsTest, PlaybackCommands) {
    EXPECT_EQ(Run(kCmdMidiPanic), (TLog{"ensure window", "stop"})) << "no timer library: nothing else";
    playback.bound = true;
    EXPECT_EQ(Run(kCmdMidiPanic), (TLog{"ensure window", "stop", "all notes off"}));

    // Instruments are reassigned only if the device dialog reports a change; the window and the
    // stop come first in either case.
    EXPECT_EQ(Run(kCmdMidiDevices), (TLog{"ensure window", "stop", "device dialog"}));
    playback.devicesChanged = true;
    EXPECT_EQ(Run(kCmdMidiDevices), (TLog{"ensure window", "stop", "device dialog", "reassign"}));

    // Cancelled or not, the setting takes the flag the dialog held.
    playback.vstFlagAfterDialog = 1;
    // The first dialog receives 0 and leaves 1, which is stored, so the second receives 1 and
    // leaves 0. Scores are recalculated both times.
    EXPECT_EQ(Run(kCmdVstPlaybackSetup), (TLog{"vst dialog 0", "recalc"}));
    EXPECT_TRUE(application.GetSettingBool(kSettingPlayThroughVst));
    playback.vstFlagAfterDialog = 0;
    EXPECT_EQ(Run(kCmdVstPlaybackSetup), (TLog{"vst dialog 1", "recalc"}));
    EXPECT_FALSE(application.GetSettingBool(kSettingPlayThroughVst));

    // Echo starts on, so the first run switches it off and the second on again.
    EXPECT_EQ(Run(kCmdEchoToOutputs), (TLog{"ensure window", "echo off"}));
    EXPECT_FALSE(application.GetSettingBool(kSettingEchoToOutputs));
    EXPECT_EQ(State(kCmdEchoToOutputs).Check(), 0);
    EXPECT_EQ(Run(kCmdEchoToOutputs), (TLog{"ensure window", "echo on"}));
    EXPECT_EQ(State(kCmdEchoToOutputs).Check(), 1);

    EXPECT_EQ(Run(kCmdJukebox), (TLog{"jukebox dialog", "show jukebox"}));
    EXPECT_EQ(Run(kCmdJukebox), (TLog{"raise jukebox"})) << "no second playlist dialog";

    // Without a plugin host the editor entry is disabled. With one, the command toggles the
    // editor: the first run opens it, the second closes it.
    EXPECT_FALSE(State(kCmdVstEditor).IsEnabled());
    playback.pluginHost = true;
    Run(kCmdVstEditor);
    EXPECT_EQ(State(kCmdVstEditor).Check(), 1);
    Run(kCmdVstEditor);
    EXPECT_FALSE(playback.editorOpen);

    EXPECT_EQ(Run(kCmdInstrumentSettings), TLog{"instruments"});
    EXPECT_EQ(Run(kCmdShowTaskWindow), TLog{"task window"});
}

TEST_F(CMainFrameCommandsTest, TransportGoesToTheActiveScoreDocument) {
    EXPECT_FALSE(State(kCmdTransportPlayPause).IsEnabled()) << "no active score view";
    // Without an active transport the command still counts as handled, but no call is made.
    EXPECT_TRUE(Run(kCmdTransportPlayPause).empty());
    playback.scoreActive = true;
    EXPECT_TRUE(State(kCmdTransportPlayPause).IsEnabled());
    EXPECT_FALSE(State(kCmdTransportRecord).IsEnabled());
    playback.canRecord = true;
    EXPECT_TRUE(State(kCmdTransportRecord).IsEnabled());
    // Disabling the console greys out the transport entries' state, yet the commands themselves
    // still reach the transport, as the next four runs show.
    frame.MiniConsole()->EnableConsole(false);
    EXPECT_FALSE(State(kCmdTransportStop).IsEnabled());
    EXPECT_EQ(Run(kCmdTransportToBeginning), TLog{"rewind"});
    EXPECT_EQ(Run(kCmdTransportStop), TLog{"transport stop"});
    EXPECT_EQ(Run(kCmdTransportPlayPause), TLog{"play/pause"});
    EXPECT_EQ(Run(kCmdTransportRecord), TLog{"record"});
}

TEST_F(CMainFrameCommandsTest, RecycleTogglesItsPreferenceAndClearsTheSlot) {
    // Any nonzero slot will do here; it has to be 0 after the command.
    palettes.SetRecycleSlot(0x4005);
    Run(kCmdPalettesRecycle);
    EXPECT_TRUE(application.GetPrefBool(kPrefRecyclePalettes));
    EXPECT_EQ(State(kCmdPalettesRecycle).Check(), 1);
    EXPECT_EQ(palettes.RecycleSlot(), 0);
}

TEST_F(CMainFrameCommandsTest, RecordingSwitchesToggleTheirSettings) {
    // The initial values must agree with the defaults declared in the fixture's constructor.
    const struct {
        int command;
        std::int32_t setting;
        bool initially;
    } switches[] = {{kCmdExternalTimer, kSettingExternalTimer, false},
                    {kCmdSynchroStart, kSettingSynchroStart, false},
                    {kCmdMetronome, kSettingMetronome, true}};
    // Two runs per switch prove a toggle in both directions; a command that merely set a value
    // would fail on one of them.
    for (const auto& s : switches) {
        SCOPED_TRACE(s.command);
        EXPECT_EQ(State(s.command).Check(), s.initially ? 1 : 0);
        Run(s.command);
        EXPECT_EQ(application.GetSettingBool(s.setting), !s.initially);
        EXPECT_EQ(State(s.command).Check(), s.initially ? 0 : 1);
        Run(s.command);
        EXPECT_EQ(application.GetSettingBool(s.setting), s.initially);
    }
}

}  // namespace
}  // namespace corv
