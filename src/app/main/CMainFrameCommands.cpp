/*
 * Fills the main window's command map at construction: commands are registered through On with a
 * handler and, where there is a state to show, an update function that sets enabling and check
 * mark. The handlers keep no state of their own; they ask the tool bars, palettes, settings and
 * playback interface at the moment they run, so a check mark follows changes made elsewhere. Tool
 * boxes are reached through the frame, palettes through the palette manager, settings through the
 * application object and sound through IFramePlayback.
 */
#include "app/main/CMainFrameCommands.h"

#include "app/main/CMainFrame.h"
#include "app/main/IFramePlayback.h"
#include "app/shell/CPaletteManager.h"
#include "app/shell/CommandIds.h"
#include "app/ui/CCVMiniConsole.h"
#include "app/ui/WorkArea.h"
#include "properties/IPropertiesOwner.h"

#include <QToolBar>

namespace corv {

// The handlers use these references long after construction, so the frame, palettes, application
// and playback must outlive this object. The console may be null and scoreDocumentOpen may be
// empty; both are tested before use.
CMainFrameCommands::CMainFrameCommands(CMainFrame& frame, CCVMiniConsole* console, CPaletteManager& palettes,
                                       IPropertiesOwner& application, IFramePlayback& playback,
                                       std::function<bool()> scoreDocumentOpen)
    : m_frame(frame),
      m_console(console),
      m_palettes(palettes),
      m_application(application),
      m_playback(playback),
      m_scoreDocumentOpen(std::move(scoreDocumentOpen)) {
    AddViewCommands();
    AddPaletteCommands();
    AddTransportCommands();
    AddPlaybackCommands();
}

void CMainFrameCommands::AddViewCommands() {
    const std::pair<int, int> bars[] = {
        {kCmdViewNavigator, CMainFrame::kTaskToolBox},   {kCmdViewImageToolBar, CMainFrame::kImageToolBox},
        {kCmdViewMainToolBar, CMainFrame::kMainToolBox}, {kCmdViewScoreToolBar, CMainFrame::kScoreToolBox},
        {kCmdViewMiniConsole, CMainFrame::kMiniConsole},
    };
    // The id is copied into each lambda because the handlers run after this loop has ended; `id =
    // id` is there since C++17 does not let a lambda capture a structured binding by name.
    for (const auto& [command, id] : bars) {
        On(
            command,
            [this, id = id] {
                // isVisibleTo tells whether the bar would show if the frame did, so a hidden frame
                // does not make a shown bar count as hidden.
                if (QToolBar* bar = m_frame.ToolBox(id))
                    bar->setVisible(!bar->isVisibleTo(&m_frame));
            },
            [this, id = id](CCmdUI& state) {
                const QToolBar* bar = m_frame.ToolBox(id);
                state.Enable(bar != nullptr);
                state.SetCheck(bar != nullptr && bar->isVisibleTo(&m_frame) ? 1 : 0);
            });
    }
    // Palette commands have consecutive ids: bar 2 is registered as kCmdViewFirstPalette + 2.
    for (int bar = 0; bar < kPaletteBarCount; ++bar) {
        On(
            kCmdViewFirstPalette + bar, [this, bar] { m_palettes.ShowPalette(kFirstPaletteBar + bar, 0); },
            [this, bar](CCmdUI& state) {
                state.Enable(true);
                state.SetCheck(m_palettes.IsBarVisible(bar) ? 1 : 0);
            });
    }
}

void CMainFrameCommands::ResetPalettes() {
    m_palettes.SetRecycleSlot(0);
    // The window leaves the maximised or minimised state first, because the position set below is
    // meant for the normal window.
    m_frame.showNormal();
    const TScreenRect area = GetWorkArea();
    // With a work area starting at x = 0 the window lands at x = 54, level with the top of the
    // area.
    m_frame.move(area.left + kResetLeftInset, area.top);
    // An empty query counts as no open score: the window still moves, but the palettes keep their
    // placement.
    if (m_scoreDocumentOpen && m_scoreDocumentOpen()) {
        m_palettes.ResetPlacements();
        m_palettes.CloseAllSubPalettes();
        m_palettes.ApplyPlacements(false);
    }
}

void CMainFrameCommands::AddPaletteCommands() {
    On(kCmdPalettesShowAll, [this] {
        m_palettes.SetRecycleSlot(0);
        m_palettes.ShowAllPalettes(true);
    });
    On(kCmdPalettesHideAll, [this] {
        m_palettes.SetRecycleSlot(0);
        m_palettes.ShowAllPalettes(false);
    });
    On(
        kCmdPalettesRecycle,
        [this] {
            m_palettes.SetRecycleSlot(0);
            m_application.SetPrefBool(kPrefRecyclePalettes, !m_application.GetPrefBool(kPrefRecyclePalettes));
        },
        [this](CCmdUI& state) {
            state.Enable(true);
            state.SetCheck(m_application.GetPrefBool(kPrefRecyclePalettes) ? 1 : 0);
        });
    On(kCmdPalettesReset, [this] { ResetPalettes(); });
    // Runs the whole palette reset, window move included, before putting the tool boxes back.
    On(kCmdResetToolsAndPalettes, [this] {
        ResetPalettes();
        m_frame.ResetBarLayout();
    });
}

void CMainFrameCommands::AddTransportCommands() {
    // Relies on the transport ids being consecutive; an id inserted between the first and the last
    // would be registered here too. The active transport is asked for on each call, so a command
    // acts on the one current at that time.
    for (int command = kCmdTransportToBeginning; command <= kCmdTransportRecord; ++command) {
        On(
            command, [this, command] { CCVMiniConsole::OnTransportCommand(command, m_playback.ActiveTransport()); },
            [this](CCmdUI& state) {
                // Without a console the state is left untouched; the command itself still runs,
                // because OnTransportCommand is static.
                if (m_console != nullptr)
                    m_console->UpdateTransportCommandUI(state, m_playback.ActiveTransport());
            });
    }
    // The slider's release: its words went to the timer library while it moved.
    On(kCmdTempoSlider, [] {});
}

void CMainFrameCommands::AddPlaybackCommands() {
    On(
        kCmdEchoToOutputs,
        [this] {
            // `echo` is the new value: a setting that was off gives true, is stored as on and ends
            // in ApplyEcho.
            const bool echo = !m_application.GetSettingBool(kSettingEchoToOutputs);
            m_application.SetSettingBool(kSettingEchoToOutputs, echo);
            m_playback.EnsurePlaybackWindow();
            if (echo)
                m_playback.ApplyEcho();
            else
                m_playback.SwitchEchoOff();
        },
        [this](CCmdUI& state) {
            state.Enable(true);
            state.SetCheck(m_application.GetSettingBool(kSettingEchoToOutputs) ? 1 : 0);
        });
    On(kCmdMidiDevices, [this] {
        m_playback.EnsurePlaybackWindow();
        // Playing or recording stops before the dialog opens, even if the user then cancels it.
        m_playback.StopPlayingOrRecording();
        if (m_playback.RunMidiDeviceDialog())
            m_playback.ReassignAllInstruments();
    });
    On(kCmdMidiPanic, [this] {
        m_playback.EnsurePlaybackWindow();
        m_playback.StopPlayingOrRecording();
        // Stopping happens in any case; AllNotesOff is called only while the timer library is
        // bound.
        if (m_playback.IsTimerLibraryBound())
            m_playback.AllNotesOff();
    });
    On(kCmdVstPlaybackSetup, [this] {
        int playThroughVst = m_application.GetSettingBool(kSettingPlayThroughVst) ? 1 : 0;
        // Whatever the dialog ends with, the setting takes the flag it holds.
        m_playback.RunVstSetupDialog(playThroughVst);
        // Only the value 1 stores true. The scores are recalculated even when the flag has not
        // changed.
        m_application.SetSettingBool(kSettingPlayThroughVst, playThroughVst == 1);
        m_playback.RecalcAllScores();
    });
    On(
        kCmdVstEditor,
        [this] {
            if (m_playback.HasPluginHost())
                m_playback.SetPluginEditorOpen(!m_playback.IsPluginEditorOpen());
        },
        [this](CCmdUI& state) {
            state.Enable(m_playback.HasPluginHost());
            // The editor's state is asked for only when there is a host; without one the command
            // is disabled and unchecked.
            state.SetCheck(m_playback.HasPluginHost() && m_playback.IsPluginEditorOpen() ? 1 : 0);
        });
    On(kCmdInstrumentSettings, [this] { m_playback.RunInstrumentSettings(); });
    // An open jukebox is raised without running its dialog again; otherwise it is shown only when
    // the dialog returns true.
    On(kCmdJukebox, [this] {
        if (m_playback.IsJukeboxOpen())
            m_playback.RaiseJukebox();
        else if (m_playback.RunJukeboxDialog())
            m_playback.ShowJukebox();
    });
    On(kCmdShowTaskWindow, [this] { m_playback.RunTaskWindow(); });
    // Recording switches: each command inverts its setting and shows it checked while it is on.
    for (const auto& [command, setting] :
         {std::pair{kCmdExternalTimer, kSettingExternalTimer}, std::pair{kCmdSynchroStart, kSettingSynchroStart},
          std::pair{kCmdMetronome, kSettingMetronome}}) {
        On(
            command, [this, id = setting] { m_application.SetSettingBool(id, !m_application.GetSettingBool(id)); },
            [this, id = setting](CCmdUI& state) {
                state.Enable(true);
                state.SetCheck(m_application.GetSettingBool(id) ? 1 : 0);
            });
    }
}

}  // namespace corv
