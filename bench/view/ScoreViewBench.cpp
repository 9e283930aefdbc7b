// Repainting a score pane: a dense recognised page (the corpus's dense page, recognised by the recognize tool and
// opened as the program opens a document) shown at 100 % and 200 % in a 1200 x 900 pane, one full paint of the
// pane per iteration: the off-screen page, then the editor's overlays over it.

#include <benchmark/benchmark.h>

#include "app/shell/CCheckedMessageBox.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/IDocumentHost.h"
#include "app/shell/ZoomArithmetic.h"
#include "model/CScore.h"
#include "properties/AppPropertyDeclarations.h"
#include "properties/CIniSettingsStore.h"
#include "properties/IPropertiesOwner.h"
#include "view/CCorvanelle4View.h"

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace corv {
namespace {

namespace fs = std::filesystem;

// Returns 1 and clears the check value without showing anything, so a message box cannot hold up
// the benchmark.
class CSilentBoxes : public ICheckedMessageBoxView {
public:
    int Exec(const CCheckedMessageBox&, int& check) override {
        check = 0;
        return 1;
    }
};

// What opening a document asks of the program, answered without windows.
class CBenchHost : public IDocumentHost, public IDocumentInterchange {
public:
    // The store is declared before the properties owner, so it is already built when its address
    // is taken here and is destroyed after it.
    explicit CBenchHost(const fs::path& folder) : m_store(folder / "settings.ini"), m_app(&m_store) {
        TAppDeclarationInputs inputs;
        DeclarePreferencesPages(m_app, inputs);
        DeclareAppProperties(m_app, inputs);
    }
    std::uint32_t& RequestFlags() override { return m_flags; }
    IPropertiesOwner& AppProperties() override { return m_app; }
    void AddToRecentFiles(const std::string&) override {}
    void ShowMessage(const std::string&, const std::string&, EMessageIcon) override {}
    ICheckedMessageBoxView& CheckedMessageBoxView() override { return m_boxes; }
    IProgressDisplay* ProgressDisplay() override { return nullptr; }
    bool RunNewDocumentDialog(NewScoreSettings&) override { return false; }
    bool RunTempoDialog(int&, bool&, int&) override { return false; }
    std::optional<std::string> RunSaveFileDialog(const std::string&, bool, int&) override { return std::nullopt; }
    bool BuildScore(CScore&, const NewScoreSettings&) override { return false; }
    bool RunRecognition(CCorvanelle4Doc&) override { return false; }
    bool ConvertMidiToScore(CCorvanelle4Doc&) override { return false; }
    void ScoreDocumentActive() override {}
    bool ReadMidi(CCorvanelle4Doc&, const std::string&, std::string&, std::uint32_t&) override { return false; }
    bool WriteMidi(CCorvanelle4Doc&, const std::string&, int, bool) override { return false; }
    bool ImportMusicXml(CScore&, const std::string&, CProgressTask&, std::string&) override { return false; }
    bool ImportNiff(CScore&, const std::string&) override { return false; }
    int ExportNiff(CScore&, const std::string&) override { return 1; }

private:
    CIniSettingsStore m_store;
    IPropertiesOwner m_app;
    CSilentBoxes m_boxes;
    std::uint32_t m_flags = 0;
};

// The order of the members matters: they are destroyed from the last to the first, so the view
// goes before the document it was built on, the document before its host, and the QApplication,
// which widgets must not outlive, goes last.
struct TPane {
    std::unique_ptr<QApplication> qt;
    std::unique_ptr<CBenchHost> host;
    std::unique_ptr<CCorvanelle4Doc> document;
    std::unique_ptr<CCorvanelle4View> view;
};

// The dense page recognised and opened once for all runs.
TPane& Pane() {
    // The initialiser runs on the first call only. Both zoom runs share its pane, and recognition
    // and opening stay out of the measured loop.
    static std::unique_ptr<TPane> pane = [] {
        // Must come before the QApplication is made, since Qt chooses its platform plugin while
        // constructing it.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // QApplication keeps referring to argc and argv after its constructor, so they are static
        // rather than locals of the lambda.
        static int argc = 1;
        static char name[] = "corv_view_bench";
        static char* argv[] = {name, nullptr};
        auto made = std::make_unique<TPane>();
        made->qt = std::make_unique<QApplication>(argc, argv);
        const fs::path folder = fs::temp_directory_path() / "corv_view_bench";
        fs::create_directories(folder);
        // The folder has a fixed name and may hold the copy of an earlier run; without
        // overwrite_existing the copy would then throw.
        fs::copy_file(fs::path(CORV_TEST_DATA_DIR) / "corpus" / "dense-300.tif", folder / "dense-300.tif",
                      fs::copy_options::overwrite_existing);
        // The quotes keep a path with spaces in one piece, and the redirection keeps the tool's
        // output out of the benchmark's report. system() waits for the tool to end, so its result
        // can be opened straight afterwards.
        const std::string recognise =
            std::string("\"") + CORV_RECOGNIZER + "\" \"" + (folder / "dense-300.tif").string() + "\" >/dev/null";
        if (std::system(recognise.c_str()) != 0)
            std::abort();
        made->host = std::make_unique<CBenchHost>(folder);
        made->document = std::make_unique<CCorvanelle4Doc>(*made->host, *made->host);
        // The tool must have left its document beside the copied page under the same base name. If
        // it cannot be opened there is nothing to measure, so the program aborts.
        if (!made->document->OnOpenDocument((folder / "dense-300.diz").string()))
            std::abort();
        made->view = std::make_unique<CCorvanelle4View>(*made->document, made->host->AppProperties(),
                                                        CCorvanelle4View::TServices{});
        made->view->resize(1200, 900);
        made->view->show();
        // Handles the events that showing the view has queued, so that they do not fall into the
        // timed loop.
        QApplication::processEvents();
        return made;
    }();
    return *pane;
}

// The benchmark argument picks the zoom command: 100 sends kCmdZoom100, another value the command
// id after it. The zoom_percent counter is read back from the view, so it shows the zoom really in
// force.
void BM_RepaintDensePage(benchmark::State& state) {
    TPane& pane = Pane();
    CCorvanelle4View& view = *pane.view;
    view.OnZoomCommand(state.range(0) == 100 ? kCmdZoom100 : kCmdZoom100 + 1);
    view.ScrollToPosition(0, 0);
    // One paint outside the loop takes up whatever the first paint after the zoom and scroll has
    // to do extra.
    view.viewport()->repaint();
    // repaint() paints before it returns, whereas update() would only queue a request that Qt may
    // merge with others; so one iteration is one paint.
    for (auto _ : state)
        view.viewport()->repaint();
    state.counters["zoom_percent"] = view.GetZoomPercent();
    state.counters["pixels"] = static_cast<double>(view.viewport()->width()) * view.viewport()->height();
}
BENCHMARK(BM_RepaintDensePage)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corv
