// The program around a document for command-line test tools: no windows, default preferences read from an INI
// file, messages to standard error, every dialog answered "no", and recovery copies in the folder given (none
// when empty).
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "app/shell/CCheckedMessageBox.h"
#include "app/shell/IDocumentHost.h"
#include "properties/AppPropertyDeclarations.h"
#include "properties/CIniSettingsStore.h"
#include "properties/IPropertiesOwner.h"

namespace corv::test {

class CWindowlessDocumentHost : public IDocumentHost {
public:
    explicit CWindowlessDocumentHost(const std::string& settings, std::string autosaveFolder = {})
        : m_store(settings), m_app(&m_store), m_autosave(std::move(autosaveFolder)) {
        TAppDeclarationInputs inputs;
        DeclarePreferencesPages(m_app, inputs);
        DeclareAppProperties(m_app, inputs);
    }
    std::uint32_t& RequestFlags() override { return m_flags; }
    IPropertiesOwner& AppProperties() override { return m_app; }
    void AddToRecentFiles(const std::string&) override {}
    void ShowMessage(const std::string& text, const std::string&, EMessageIcon) override {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
    ICheckedMessageBoxView& CheckedMessageBoxView() override { return m_view; }
    IProgressDisplay* ProgressDisplay() override { return nullptr; }
    bool RunNewDocumentDialog(NewScoreSettings&) override { return false; }
    bool RunTempoDialog(int&, bool&, int&) override { return false; }
    std::optional<std::string> RunSaveFileDialog(const std::string&, bool, int&) override { return std::nullopt; }
    bool BuildScore(CScore&, const NewScoreSettings&) override { return false; }
    bool RunRecognition(CCorvanelle4Doc&) override { return false; }
    bool ConvertMidiToScore(CCorvanelle4Doc&) override { return false; }
    std::string AutosaveFolder() override { return m_autosave; }
    void ScoreDocumentActive() override {}

private:
    class CNoAnswers : public ICheckedMessageBoxView {
    public:
        int Exec(const CCheckedMessageBox&, int&) override { return 0; }
    };

    CIniSettingsStore m_store;
    IPropertiesOwner m_app;
    CNoAnswers m_view;
    std::string m_autosave;
    std::uint32_t m_flags = 0;
};

// The exchange formats a test does not read: every reader and writer answers that it failed.
class CNoOtherFormats : public IDocumentInterchange {
public:
    bool ReadMidi(CCorvanelle4Doc&, const std::string&, std::string&, std::uint32_t&) override { return false; }
    bool WriteMidi(CCorvanelle4Doc&, const std::string&, int, bool) override { return false; }
    bool ImportMusicXml(CScore&, const std::string&, CProgressTask&, std::string&) override { return false; }
    bool ImportNiff(CScore&, const std::string&) override { return false; }
    int ExportNiff(CScore&, const std::string&) override { return 1; }
};

}  // namespace corv::test
