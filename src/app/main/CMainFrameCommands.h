#pragma once
// The commands the main window handles itself: showing and hiding its tool boxes and the palette bars, resetting
// their placement, the mini console's transport, and the playback set-up (echo, MIDI devices, panic, VST set-up
// and editor, instrument settings, jukebox) and the task window. The main window's link of the command chain; the
// application owns it and puts it between the document and the application.

#include <functional>

#include "app/ui/CCommandRouter.h"

namespace corv {

class CCVMiniConsole;
class CMainFrame;
class CPaletteManager;
class IFramePlayback;
class IPropertiesOwner;

// Settings the playback commands keep.
constexpr std::int32_t kSettingEchoToOutputs = 0x595;
constexpr std::int32_t kSettingPlayThroughVst = 0x721;
constexpr std::int32_t kSettingExternalTimer = 0x596;
constexpr std::int32_t kSettingMetronome = 0x597;
constexpr std::int32_t kSettingSynchroStart = 0x5a0;

class CMainFrameCommands : public CCommandMap {
public:
    // The main window's left edge sits this far into the work area after View > Palettes > Reset.
    static constexpr int kResetLeftInset = 54;

    // `scoreDocumentOpen` answers whether a score document is open (Reset then places the palettes too).
    CMainFrameCommands(CMainFrame& frame, CCVMiniConsole* console, CPaletteManager& palettes,
                       IPropertiesOwner& application, IFramePlayback& playback,
                       std::function<bool()> scoreDocumentOpen);

private:
    void AddViewCommands();
    void AddPaletteCommands();
    void AddTransportCommands();
    void AddPlaybackCommands();
    void ResetPalettes();

    CMainFrame& m_frame;
    CCVMiniConsole* m_console;
    CPaletteManager& m_palettes;
    IPropertiesOwner& m_application;
    IFramePlayback& m_playback;
    std::function<bool()> m_scoreDocumentOpen;
};

}  // namespace corv
