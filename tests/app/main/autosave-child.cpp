// autosave-child: a score document edited the way the program edits it, keeping its recovery copy in the given
// autosave folder with the program's default autosave preferences, for the test that kills it with SIGKILL.
//
//   autosave-child <score.diz> <autosave folder> <settings.ini> <dump file> <edits> [every-edit]
//
// Makes <edits> edits (RecoveryEdits.h), writes the model dump after edit 60 to <dump file>, prints the number of
// edits made on a line of its own and waits to be killed. With "every-edit" the copy is written after every
// edit, the edits never stop, and "ready" is printed after the first one.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/main/RecoveryEdits.h"
#include "app/shell/CCheckedMessageBox.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/IDocumentHost.h"
#include "model/CScore.h"
#include "properties/AppPropertyDeclarations.h"
#include "properties/CIniSettingsStore.h"
#include "properties/IPropertiesOwner.h"

using namespace corv;

namespace {

class CNoAnswers : public ICheckedMessageBoxView {
public:
    int Exec(const CCheckedMessageBox&, int&) override { return 0; }
};

class CChildHost : public IDocumentHost {
public:
    CChildHost(const std::string& settings, std::string autosave)
        : m_store(settings), m_app(&m_store), m_autosave(std::move(autosave)) {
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
    CIniSettingsStore m_store;
    IPropertiesOwner m_app;
    CNoAnswers m_view;
    std::string m_autosave;
    std::uint32_t m_flags = 0;
};

class CNoOtherFormats : public IDocumentInterchange {
public:
    bool ReadMidi(CCorvanelle4Doc&, const std::string&, std::string&, std::uint32_t&) override { return false; }
    bool WriteMidi(CCorvanelle4Doc&, const std::string&, int, bool) override { return false; }
    bool ImportMusicXml(CScore&, const std::string&, CProgressTask&, std::string&) override { return false; }
    bool ImportNiff(CScore&, const std::string&) override { return false; }
    int ExportNiff(CScore&, const std::string&) override { return 1; }
};

constexpr int kDumpAfterEdit = 60;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr,
                     "usage: autosave-child <score.diz> <autosave folder> <settings.ini> <dump> <edits> "
                     "[every-edit]\n");
        return 2;
    }
    const bool everyEdit = argc > 6 && std::string(argv[6]) == "every-edit";
    const int edits = std::atoi(argv[5]);
    CChildHost host(argv[3], argv[2]);
    if (everyEdit) {
        host.AppProperties().SetPrefInt(0x70, 1);  // by edits
        host.AppProperties().SetPrefInt(0x76, 1);  // every one
    }
    CNoOtherFormats interchange;
    CCorvanelle4Doc document(host, interchange);
    if (!document.OnOpenDocument(argv[1]) || document.GetScore() == nullptr) {
        std::fprintf(stderr, "autosave-child: cannot open %s\n", argv[1]);
        return 1;
    }
    CScore& score = *document.GetScore();
    for (int n = 1; everyEdit || n <= edits; ++n) {
        if (!test::MakeRecoveryEdit(score, *document.GetOperationRecorder(), n)) {
            std::fprintf(stderr, "autosave-child: edit %d refused\n", n);
            return 1;
        }
        if (n == kDumpAfterEdit)
            std::ofstream(argv[4]) << test::DumpRecoveryModel(score);
        if (everyEdit && n == 1) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
    }
    std::printf("%d\n", edits);
    std::fflush(stdout);
    for (;;)
        ::pause();  // until the test kills it
}
