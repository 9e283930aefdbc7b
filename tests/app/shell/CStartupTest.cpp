/*
 * Runs the start-up sequence against services that only write down what was asked of them, then
 * compares the list with the expected order. A fixed run of steps comes first, followed by a tail
 * that depends on the start command, the start count and the scanner, autosave and task window
 * answers. A failure in registering templates, creating the main window or opening the file ends
 * the sequence at that step and makes RunStartup return false.
 */
#include "app/shell/CStartup.h"

#include "app/shell/CommandIds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corv {
namespace {

// Records every start-up step by name; answers are set per test.
class CRecordingServices : public IStartupServices {
public:
    void InitFramework() override { Log("framework"); }
    void FindProgramFolder() override { Log("program folder"); }
    void ShowSplash() override { Log("splash"); }
    void OpenSettings() override { Log("settings"); }
    bool CheckMusicFont() override {
        Log("music font");
        // A missing music font does not stop start-up: this answer is false in every test, and the
        // later steps are still expected.
        return false;
    }
    void LoadRecentFiles(int count) override { Log("recent files " + std::to_string(count)); }
    void DetectPdfPrinters() override { Log("pdf printers"); }
    void DeclarePreferencesAndSettings() override { Log("declarations"); }
    void InstallSampleFiles() override { Log("samples"); }
    void CreateUserDataFolder() override { Log("user data folder"); }
    void LoadCursorLibrary() override { Log("cursors"); }
    bool RegisterTemplates() override {
        // The steps that can fail log themselves before answering, so a failed one is the last
        // entry in the list.
        Log("templates");
        return templatesOk;
    }
    bool CreateMainWindow() override {
        Log("main window");
        return mainWindowOk;
    }
    void CreatePlayback() override { Log("playback"); }
    void LoadCustomInstrumentNames() override { Log("custom names"); }
    void OpenMidiDevices() override { Log("midi devices"); }
    void ApplyEchoSetting() override { Log("echo"); }
    void PostCommand(int commandId) override { Log("post " + std::to_string(commandId)); }
    bool OpenDocumentFile(const std::string& path) override {
        Log("open " + path);
        return openOk;
    }
    void ShowMainWindow() override { Log("show"); }
    // The plain queries (start count, scanner, autosave, task window) log nothing, so the expected
    // lists hold actions and not the order in which these answers are read.
    std::int32_t ReadStartCount() override { return startCount; }
    void WriteStartCount(std::int32_t count) override { Log("count " + std::to_string(count)); }
    void ShowCongratulation(const std::string& text) override { Log("congratulation " + text); }
    void ShowAboutBox() override { Log("about"); }
    bool IsScannerInstalled() override { return scanner; }
    void SetRequestFlag(std::uint32_t flag) override { Log("flag " + std::to_string(flag)); }
    void LookupNotationProgram() override { Log("notation program"); }
    bool HasAutosaveFiles() override { return autosave; }
    void PostRecoverAutosave() override { Log("recover"); }
    bool ShowTaskWindowOnStart() override { return taskWindow; }

    void Log(std::string step) { steps.push_back(std::move(step)); }

    std::vector<std::string> steps;
    bool templatesOk = true;
    bool mainWindowOk = true;
    bool openOk = true;
    // An ordinary start: the count becomes 6, which brings neither the about box nor the
    // congratulation.
    std::int32_t startCount = 5;
    bool scanner = false;
    bool autosave = false;
    bool taskWindow = false;
};

// These steps run whatever the start command is. Templates are registered before the main window
// is created, and playback and MIDI come after it.
const std::vector<std::string> kStepsBeforeCommandLine = {
    "framework",    "program folder", "splash",       "settings",         "music font", "recent files 4",
    "pdf printers", "declarations",   "samples",      "user data folder", "cursors",    "templates",
    "main window",  "playback",       "custom names", "midi devices",     "echo"};

// Puts a test's own tail after the common steps, so each test spells out only what its settings
// change.
std::vector<std::string> Expected(std::vector<std::string> tail) {
    std::vector<std::string> all = kStepsBeforeCommandLine;
    all.insert(all.end(), tail.begin(), tail.end());
    return all;
}

TEST(CStartupTest, StepsRunInOrderForAFile) {
    CRecordingServices services;
    services.scanner = true;
    services.taskWindow = true;
    EXPECT_TRUE(RunStartup(services, {EStartCommand::OpenFile, "/tmp/a.diz"}));
    // The file is opened before the window is shown. Flag 4096 appears because a scanner is
    // installed, and the task window command is posted last.
    EXPECT_EQ(services.steps, Expected({"open /tmp/a.diz", "show", "count 6", "flag 4096", "notation program",
                                        "post " + std::to_string(kCmdShowTaskWindow)}));
}

TEST(CStartupTest, SwitchesPostTheirCommandAndSkipTheTaskWindow) {
    for (const auto& [kind, command] :
         {std::pair{EStartCommand::Recognize, kCmdRecognize}, std::pair{EStartCommand::Scan, kCmdScan}}) {
        CRecordingServices services;
        services.taskWindow = true;
        EXPECT_TRUE(RunStartup(services, {kind, ""}));
        // The command is posted before the window is shown. The task window is switched on here,
        // yet its command must not appear, since the start already has a task.
        EXPECT_EQ(services.steps, Expected({"post " + std::to_string(command), "show", "count 6", "notation program"}));
    }
}

TEST(CStartupTest, EmptyLineOpensNothingAndAutosaveComesFirst) {
    CRecordingServices services;
    services.autosave = true;
    services.taskWindow = true;
    EXPECT_TRUE(RunStartup(services, {}));
    // With both autosave files and the task window setting present, only the recovery is posted.
    EXPECT_EQ(services.steps, Expected({"show", "count 6", "notation program", "recover"}));
}

TEST(CStartupTest, StartCountZeroAndNineHundredNinetyNine) {
    CRecordingServices first;
    // The stored count is raised before it is judged: 0 is written back as 1 and brings the about
    // box.
    first.startCount = 0;
    RunStartup(first, {});
    EXPECT_EQ(Expected({"show", "count 1", "about", "notation program"}), first.steps);

    CRecordingServices thousandth;
    // 999 becomes 1000, which brings the congratulation and then the about box as well.
    thousandth.startCount = 999;
    RunStartup(thousandth, {});
    EXPECT_EQ(Expected({"show", "count 1000", "congratulation 1000!\nCongratulations!", "about", "notation program"}),
              thousandth.steps);
}

TEST(CStartupTest, FailuresEndStartUp) {
    CRecordingServices secondCopy;
    secondCopy.mainWindowOk = false;
    EXPECT_FALSE(RunStartup(secondCopy, {EStartCommand::OpenFile, "x.diz"}));
    // A file was given, but the sequence ends at the main window, so neither playback nor the file
    // is reached.
    EXPECT_EQ(secondCopy.steps.back(), "main window");

    CRecordingServices noTemplates;
    noTemplates.templatesOk = false;
    EXPECT_FALSE(RunStartup(noTemplates, {}));
    // Templates come before the main window, so no window is created after this failure.
    EXPECT_EQ(noTemplates.steps.back(), "templates");

    CRecordingServices badFile;
    badFile.openOk = false;
    EXPECT_FALSE(RunStartup(badFile, {EStartCommand::OpenFile, "bad.diz"}));
    // Ending here means the window is never shown and the raised start count is not written.
    EXPECT_EQ(badFile.steps.back(), "open bad.diz");
}

}  // namespace
}  // namespace corv
