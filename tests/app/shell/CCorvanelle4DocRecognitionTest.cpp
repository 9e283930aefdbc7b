// The recognition run of a new document, with scripted page lists: the largest page it measures, the progress
// entries of its workers, what a cancelled dialog or run leaves, the Scan command after a rescan request, the
// name, recent files and save of a recognised document, and the marks of a page that reach the saved document.

#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CommandIds.h"
#include "app/shell/IDocumentHost.h"
#include "app/shell/RecognitionPageList.h"
#include "base/ScoreKinds.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "imaging/ImagePages.h"
#include "imaging/RasterImage.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "progress/IProgressView.h"
#include "progress/IUiThreadServices.h"
#include "recognition/driver/CScoreBuilder.h"
#include "support/TempFolder.h"
#include "support/WindowlessDocumentHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>

namespace corv {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(CORV_TEST_DATA_DIR) / "corpus";

// Shows nothing: notes how many entries the run's window has and, when asked, cancels the run at once.
class CRecordingDisplay : public IProgressDisplay {
public:
    void RunModal(IProgressView& view) override {
        entries.push_back(view.EntryCount());
        if (cancel)
            view.RequestCancel();
        while (!view.IsFinished())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::vector<int> entries;
    bool cancel = false;
};

// Runs the workers' questions at once on the asking thread with fixed answers.
class CInlineUi : public IUiThreadServices {
public:
    int UiThreadRunDialog(IModalDialog& dialog) override { return dialog.DoModal(); }
    int UiThreadMessageBox(const std::string&, const std::string&) override { return boxAnswer; }
    int UiThreadMessageBoxIds(int, int) override { return boxAnswer; }
    int boxAnswer = 1;
};

// The program around the document: a scripted page list in place of the Begin Recognition dialog.
class CRecognitionHost : public test::CWindowlessDocumentHost {
public:
    explicit CRecognitionHost(const fs::path& folder) : CWindowlessDocumentHost((folder / "settings.ini").string()) {}
    bool RunRecognition(CCorvanelle4Doc& document) override { return document.RunRecognition(); }
    bool RunBeginRecognitionDialog(CRecogList& list) override {
        ++dialogs;
        if (!pages)
            return false;
        for (const CRecogItem& item : *pages)
            list.Append(item);
        return true;
    }
    int RecognitionWorkerCount() override { return workers; }
    IUiThreadServices* RecognitionUiServices() override { return &ui; }
    IProgressDisplay* ProgressDisplay() override { return &display; }
    int RunRecognitionWarning(const std::string& text, const std::string&, const std::string&) override {
        warnings.push_back(text);
        return warningAnswer;
    }
    void PostCommand(int command) override { posted.push_back(command); }
    void AddToRecentFiles(const std::string& path) override { recent.push_back(path); }
    // Ten templates named "Template 0" to "Template 9", so that a staff's template shows by its name.
    CInstrumentTemplateTable ProgramInstrumentTemplates() override {
        CInstrumentTemplateTable table;
        for (int i = 0; i < 10; ++i)
            table.SetName(table.AddTemplate(), "Template " + std::to_string(i));
        return table;
    }
    std::optional<std::string> RunSaveFileDialog(const std::string& proposed, bool, int&) override {
        saveProposals.push_back(proposed);
        return saveAs;
    }

    std::optional<std::vector<CRecogItem>> pages;  // none: the dialog is cancelled
    int dialogs = 0;
    int workers = 1;
    CInlineUi ui;
    CRecordingDisplay display;
    std::vector<std::string> warnings;
    int warningAnswer = 2;  // the second button: go on with the page as it is
    std::vector<int> posted;
    std::vector<std::string> recent;
    std::vector<std::string> saveProposals;
    std::optional<std::string> saveAs;  // none: the save dialog is cancelled
};

class CCorvanelle4DocRecognitionTest : public testing::Test {
protected:
    // A blank bilevel page of the size and resolution given, as a Group 4 TIFF file.
    std::string BlankPage(const std::string& name, int width, int height, int dpi) {
        const std::unique_ptr<RasterImage> image = NewBilevelImage(height, width);
        EXPECT_NE(image, nullptr);
        SetDpiX(*image, dpi);
        SetDpiY(*image, dpi);
        const fs::path path = folder / name;
        EXPECT_EQ(SaveImagePage(path, *image, kPageSaveGroup4), kRasterOk);
        return path.string();
    }
    std::string CorpusPage(const std::string& corpusName, const std::string& name) {
        fs::copy_file(kCorpus / corpusName, folder / name);
        return (folder / name).string();
    }
    static int MeasureCount(const CScore& score) {
        int measures = 0;
        for (int p = 0; p < score.GetPartCount(); ++p) {
            const auto* part = dynamic_cast<const CPart*>(score.GetPart(p));
            if (part == nullptr)
                continue;
            const CSystemManager& systems = *part->GetSystemManager();
            for (int s = 0; s < systems.GetSystemCount(); ++s)
                measures += systems.GetSystem(s)->GetMeasureCount();
        }
        return measures;
    }

    // How many objects of each kind the measures of the score hold.
    static std::map<TKindCode, int> KindCounts(const CScore& score) {
        std::map<TKindCode, int> kinds;
        for (int p = 0; p < score.GetPartCount(); ++p) {
            const auto* part = dynamic_cast<const CPart*>(score.GetPart(p));
            if (part == nullptr)
                continue;
            for (const CSystem* system : part->GetSystemManager()->GetSystems())
                for (const CMeasure* measure : system->GetMeasures())
                    measure->CountKinds(kinds);
        }
        return kinds;
    }

    test::CTempFolder folder;
    CRecognitionHost host{folder.Path()};
    test::CNoOtherFormats interchange;
};

// Only pages of 200 to 1200 dpi count for the largest page: a 300 dpi page of 2550 x 3300 pixels is 8.5 x 11
// inches; a wide 150 dpi page and a wide 1600 dpi strip are left out. A cancelled dialog gives no list.
TEST_F(CCorvanelle4DocRecognitionTest, TheLargestPageCountsOnlyPagesOfTheUsualResolutions) {
    host.pages = std::vector<CRecogItem>{{"pages", 0},
                                         {BlankPage("low.tif", 3000, 3000, 150), 1},
                                         {BlankPage("letter.tif", 2550, 3300, 300), 1},
                                         {BlankPage("high.tif", 16000, 400, 1600), 1}};
    CCorvanelle4Doc document(host, interchange);
    const std::unique_ptr<CRecogList> list = document.AskRecognitionPages();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Items().size(), 4u);
    EXPECT_DOUBLE_EQ(list->LargestWidth(), 8.5);
    EXPECT_DOUBLE_EQ(list->LargestHeight(), 11.0);

    host.pages = std::vector<CRecogItem>{{BlankPage("only-low.tif", 1200, 1600, 150), 1}};
    const std::unique_ptr<CRecogList> none = document.AskRecognitionPages();
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->LargestWidth(), 0.0);
    EXPECT_EQ(none->LargestHeight(), 0.0);

    host.pages.reset();
    EXPECT_EQ(document.AskRecognitionPages(), nullptr);
}

// A run over p1.tif and p2.tif, on one worker and on four: one progress entry per worker, a score with the
// measures of both pages, a document named p1.tif.diz that is unsaved, not in the recent files, and saved
// through Save As.
TEST_F(CCorvanelle4DocRecognitionTest, ARunHasOneEntryPerWorkerAndNamesTheUnsavedDocumentAfterItsFirstPage) {
    const std::string p1 = CorpusPage("melody-300.tif", "p1.tif");
    const std::string p2 = CorpusPage("repeats-300.tif", "p2.tif");
    host.pages = std::vector<CRecogItem>{{p1, 1}, {p2, 1}};
    int measuresOnOneWorker = -1;
    for (const int workers : {1, 4}) {
        SCOPED_TRACE(workers);
        host.workers = workers;
        host.display.entries.clear();
        host.RequestFlags() = RequestFlags::kRecognize;
        CCorvanelle4Doc document(host, interchange);
        ASSERT_TRUE(document.OnNewDocument());
        EXPECT_EQ(host.display.entries, std::vector<int>{workers});
        EXPECT_EQ(host.RequestFlags(), 0u);
        ASSERT_TRUE(document.IsScoreDocument());
        const int measures = MeasureCount(*document.GetScore());
        EXPECT_GT(measures, 8) << "both pages' measures";
        if (measuresOnOneWorker < 0)
            measuresOnOneWorker = measures;
        EXPECT_EQ(measures, measuresOnOneWorker) << "the same score on any number of workers";
        ASSERT_NE(document.GetRecognitionTotals(), nullptr);
        EXPECT_GT(document.GetRecognitionTotals()->systems, 1);
        EXPECT_EQ(document.GetPathName(), (folder / "p1.tif.diz").string());
        EXPECT_EQ(document.GetTitle(), "p1.tif.diz");
        EXPECT_FALSE(document.IsModified());
        EXPECT_TRUE(document.IsRecognitionResult());
        EXPECT_TRUE(host.recent.empty());
        EXPECT_FALSE(fs::exists(folder / "p1.tif.diz"));

        host.saveProposals.clear();
        EXPECT_FALSE(document.OnFileSave()) << "the save dialog was cancelled";
        EXPECT_EQ(host.saveProposals.size(), 1u) << "File > Save asks for a name";
        EXPECT_FALSE(fs::exists(folder / "p1.tif.diz"));
    }
}

// Cancelling the Begin Recognition dialog or the run leaves no score and clears the requests that would have
// followed (quiet mode stays); a page whose low resolution the user answers with Rescan ends the run and posts
// the Scan command.
TEST_F(CCorvanelle4DocRecognitionTest, ACancelledDialogOrRunLeavesNoScoreAndARescanPostsScan) {
    using namespace RequestFlags;
    const std::uint32_t requests = kRecognize | kMidiToScore | 0x10 | 0x20 | 0x2000 | 0x8000;
    const std::string page = CorpusPage("melody-300.tif", "page.tif");

    host.pages.reset();
    host.RequestFlags() = requests | kQuiet;
    CCorvanelle4Doc cancelledDialog(host, interchange);
    EXPECT_FALSE(cancelledDialog.OnNewDocument());
    EXPECT_FALSE(cancelledDialog.IsScoreDocument());
    EXPECT_EQ(host.RequestFlags(), kQuiet);
    EXPECT_TRUE(host.display.entries.empty()) << "no run";

    host.pages = std::vector<CRecogItem>{{page, 1}};
    host.display.cancel = true;
    host.RequestFlags() = kRecognize;
    CCorvanelle4Doc cancelledRun(host, interchange);
    EXPECT_FALSE(cancelledRun.OnNewDocument());
    EXPECT_FALSE(cancelledRun.IsScoreDocument());
    EXPECT_TRUE(cancelledRun.GetPathName().empty());
    EXPECT_TRUE(host.posted.empty());
    host.display.cancel = false;

    host.pages = std::vector<CRecogItem>{{CorpusPage("melody-150.tif", "low.tif"), 1}};
    host.warningAnswer = 1;  // Rescan
    host.RequestFlags() = kRecognize;
    CCorvanelle4Doc rescanned(host, interchange);
    EXPECT_FALSE(rescanned.OnNewDocument());
    EXPECT_FALSE(rescanned.IsScoreDocument());
    EXPECT_EQ(host.warnings.size(), 1u);
    EXPECT_EQ(host.posted, std::vector<int>{kCmdScan});
}

// A page of piano systems with a dynamic between the staves of every bar and the pedal's press mark and release
// star under it: the run's score holds dynamics and pedal marks, and so does the document saved from it and opened
// again. With the Pedals option off the run finds no pedal mark.
TEST_F(CCorvanelle4DocRecognitionTest, DynamicsAndPedalMarksOfAPageReachTheSavedDocument) {
    host.pages = std::vector<CRecogItem>{{CorpusPage("dynpiano-300.tif", "piano.tif"), 1}};
    for (const bool pedals : {true, false}) {
        SCOPED_TRACE(pedals ? "pedals on" : "pedals off");
        host.AppProperties().SetSettingBool(kSettingPedals, pedals);
        host.RequestFlags() = RequestFlags::kRecognize;
        CCorvanelle4Doc document(host, interchange);
        ASSERT_TRUE(document.OnNewDocument());
        const std::map<TKindCode, int> recognised = KindCounts(*document.GetScore());
        const fs::path path = folder / (pedals ? "with-pedals.diz" : "without-pedals.diz");
        host.saveAs = path.string();
        ASSERT_TRUE(document.OnFileSave());
        CCorvanelle4Doc reopened(host, interchange);
        ASSERT_TRUE(reopened.OnOpenDocument(path.string()));
        std::map<TKindCode, int> saved = KindCounts(*reopened.GetScore());
        std::printf("pedals %s: dynamics %d, pedal marks %d in the saved document\n", pedals ? "on" : "off",
                    saved[kDynamicKind], saved[kPedalKind]);
        EXPECT_EQ(saved[kDynamicKind], recognised.count(kDynamicKind) ? recognised.at(kDynamicKind) : 0);
        EXPECT_EQ(saved[kPedalKind], recognised.count(kPedalKind) ? recognised.at(kPedalKind) : 0);
        // The new score starts with the program's instrument templates, and the piano's two staves name theirs.
        std::vector<std::string> instruments;
        const auto& reopenedPart = dynamic_cast<const CPart&>(*reopened.GetScore()->GetPart(0));
        for (const CStaff* staff : reopenedPart.GetSystemManager()->GetStaves())
            instruments.push_back(reopened.GetScore()->GetInstrumentTemplates().GetName(staff->GetTemplate()));
        EXPECT_EQ(instruments, (std::vector<std::string>{"Template 0", "Template 1"}));
        // The page engraves 35 bars: 27 dynamics the score shows (the others are sf and sfz), 35 press marks and
        // 35 stars.
        EXPECT_GE(saved[kDynamicKind], 10);
        EXPECT_LE(saved[kDynamicKind], 27);
        if (pedals) {
            EXPECT_GE(saved[kPedalKind], 30);
            EXPECT_LE(saved[kPedalKind], 70);
        } else {
            EXPECT_EQ(saved[kPedalKind], 0);
        }
    }
}

}  // namespace
}  // namespace corv
