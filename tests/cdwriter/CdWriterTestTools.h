#pragma once
// What the CD writer's tests share: outside tools run without a shell, sound files made by sox, a small MIDI
// file, and a user interface that answers from a script and records every message.

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cdwriter/CCVCDDlg.h"

namespace corv::cdwriter::test {

struct SToolRun {
    int exitCode = -1;
    std::string output;  // standard output and error
};
// Runs in `folder` when given.
SToolRun RunTool(const std::vector<std::string>& arguments, const std::filesystem::path& folder = {});

// A sine tone made by sox; `extra` goes before the output file (e.g. "-b", "16").
void MakeTone(const std::filesystem::path& file, double seconds, int rate, int channels,
              const std::vector<std::string>& extra = {});
// A Standard MIDI File of a few quarter notes.
void WriteSmallMidi(const std::filesystem::path& file);

class CScriptedUi : public ICdWriterUi {
public:
    void ErrorBox(const std::string& text) override { log.push_back("error: " + text); }
    void WarningBox(const std::string& text) override { log.push_back("warning: " + text); }
    bool QuestionBox(const std::string& text) override;
    SMessageAnswer MessageDialog(const std::string& text, bool question, bool withCheckBox) override;
    std::optional<std::string> AskWaveFileName(const std::string& suggested) override;
    std::vector<std::string> AskOpenFiles(const std::string& folder) override;
    std::optional<std::string> AskFolder(const std::string& title, const std::string& folder) override;
    void ShowProperties(const CCVCDTrackItem& item) override { log.push_back("properties: " + item.path); }
    std::optional<int> AskSpeed(int speed) override;
    bool PumpMessages() override { return quitRequested; }
    void Refresh() override {}

    // True when a logged message starts with `prefix`.
    bool Showed(const std::string& prefix) const;

    std::vector<std::string> log;
    std::deque<bool> yesNo;                            // default Yes
    std::deque<SMessageAnswer> dialogs;                // default Continue
    std::deque<std::optional<std::string>> waveNames;  // default the suggested name
    std::vector<std::string> openFiles;                // what the Open dialog answers
    std::optional<std::string> folder;                 // what the folder chooser answers
    std::optional<int> chosenSpeed;                    // what the speed dialog answers
    bool quitRequested = false;
    std::function<void(const std::string&)> onDialog;  // runs before a message dialog answers
};

}  // namespace corv::cdwriter::test
