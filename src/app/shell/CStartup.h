#pragma once
// The program's start-up, step by step in its fixed order. The application implements IStartupServices over the
// real windows and files; tests give a double that records the calls. Returns false where start-up ends the
// program (a template or the main window could not be made, a second copy handed its command line over, or the
// file named on the command line could not be opened).

#include <cstdint>

#include "app/shell/CommandLine.h"

namespace corv {

class IStartupServices {
public:
    virtual ~IStartupServices() = default;
    virtual void InitFramework() = 0;
    virtual void FindProgramFolder() = 0;
    virtual void ShowSplash() = 0;
    virtual void OpenSettings() = 0;
    // True when the current music font is installed; start-up goes on either way (the service warns).
    virtual bool CheckMusicFont() = 0;
    virtual void LoadRecentFiles(int count) = 0;
    virtual void DetectPdfPrinters() = 0;
    virtual void DeclarePreferencesAndSettings() = 0;
    virtual void InstallSampleFiles() = 0;
    virtual void CreateUserDataFolder() = 0;
    virtual void LoadCursorLibrary() = 0;
    virtual bool RegisterTemplates() = 0;
    // False when the window could not be made, or when another running copy took the command line.
    virtual bool CreateMainWindow() = 0;
    virtual void CreatePlayback() = 0;
    virtual void LoadCustomInstrumentNames() = 0;
    virtual void OpenMidiDevices() = 0;
    virtual void ApplyEchoSetting() = 0;
    virtual void PostCommand(int commandId) = 0;
    // False when the file could not be opened.
    virtual bool OpenDocumentFile(const std::string& path) = 0;
    virtual void ShowMainWindow() = 0;  // closes the splash, shows the window, accepts dropped files
    virtual std::int32_t ReadStartCount() = 0;
    virtual void WriteStartCount(std::int32_t count) = 0;
    virtual void ShowCongratulation(const std::string& text) = 0;
    virtual void ShowAboutBox() = 0;  // self-closing
    virtual bool IsScannerInstalled() = 0;
    virtual void SetRequestFlag(std::uint32_t flag) = 0;
    virtual void LookupNotationProgram() = 0;
    virtual bool HasAutosaveFiles() = 0;
    virtual void PostRecoverAutosave() = 0;
    virtual bool ShowTaskWindowOnStart() = 0;
};

bool RunStartup(IStartupServices& services, const TStartCommand& command);

}  // namespace corv
