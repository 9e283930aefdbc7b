// The recognition run of a new score document: the pages the Begin Recognition dialog listed, the run on its
// worker threads under the multi-thread progress window, and the document named after the list's head item.

#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CRecognitionProgress.h"
#include "app/shell/CommandIds.h"
#include "app/shell/IDocumentHost.h"
#include "app/shell/RecognitionPageList.h"
#include "imaging/CGear.h"
#include "model/CScore.h"
#include "model/IScorePart.h"
#include "model/PageImageList.h"
#include "progress/CMultithreadProgressDlg.h"
#include "progress/IUiThreadServices.h"
#include "recognition/driver/CRecognitionRun.h"
#include "recognition/localizers/CSignStage.h"
#include "settings/FolderPaths.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace corv {

namespace {

constexpr int kStrRecognitionRunning = 258;

// The request flags a cancelled Begin Recognition dialog clears: every request that would have followed it.
constexpr std::uint32_t kRecognitionRequests = 0x1 | 0x2 | 0x10 | 0x20 | 0x2000 | 0x8000;

// Where a run's questions go when the program has no window to ask in: every answer is "cannot ask".
class CNoUi : public IUiThreadServices {
public:
    int UiThreadRunDialog(IModalDialog&) override { return 0; }
    int UiThreadMessageBox(const std::string&, const std::string&) override { return 0; }
    int UiThreadMessageBoxIds(int, int) override { return 0; }
};

std::vector<TRecogItem> RunItems(const std::vector<CRecogItem>& pages,
                                 std::vector<std::unique_ptr<CGear>>* gears = nullptr) {
    std::vector<TRecogItem> items;
    for (const CRecogItem& page : pages) {
        CGear* gear = nullptr;
        if (gears) {
            gears->push_back(std::make_unique<CGear>());
            gear = gears->back().get();
        }
        items.push_back(TRecogItem{gear, page.path, page.page, false});
    }
    return items;
}

}  // namespace

// The run's state, shared by the UI thread that starts it and the coordinator thread that works.
struct CCorvanelle4Doc::TRecognitionRun {
    std::unique_ptr<CRecogList> list;
    std::vector<std::unique_ptr<CGear>> gears;
    std::vector<TRecogItem> items;
    IUiThreadServices* ui = nullptr;
    int workers = 1;
    std::unique_ptr<CScore> score;
    bool rescanRequested = false;
};

std::unique_ptr<CRecogList> CCorvanelle4Doc::AskRecognitionPages() {
    auto list = std::make_unique<CRecogList>();
    if (!m_host.RunBeginRecognitionDialog(*list))
        return nullptr;
    // The largest page in inches over the pages of 200 to 1200 dpi: every page's preparation takes its size class
    // and orientation from it. TIFF pages are measured from their headers, other pages are read.
    double width = 0.0;
    double height = 0.0;
    CRecognitionRun::MeasurePageList(RunItems(list->Pages()), width, height, m_host.RecognitionWorkerCount());
    list->SetLargestPage(width, height);
    return list;
}

bool CCorvanelle4Doc::RunRecognition() {
    TRecognitionRun run;
    run.list = AskRecognitionPages();
    if (!run.list) {
        m_host.RequestFlags() &= ~kRecognitionRequests;
        return false;
    }
    const std::vector<CRecogItem> pages = run.list->Pages();
    if (pages.empty())
        return false;
    run.items = RunItems(pages, &run.gears);
    run.workers = std::max(1, m_host.RecognitionWorkerCount());
    CNoUi noUi;
    run.ui = m_host.RecognitionUiServices();
    if (run.ui == nullptr)
        run.ui = &noUi;

    // The total is the number of pages: each finished page adds one unit, so the bar ends with the last page.
    m_recognition = &run;
    CMultithreadProgressDlg runner(run.workers, static_cast<std::int32_t>(run.items.size()),
                                   &CCorvanelle4Doc::RecognitionWorker, this, m_host.ProgressDisplay());
    runner.SetRunOption(0);
    const bool built = runner.Run() != 0 && run.score != nullptr;
    m_recognition = nullptr;

    // The name the dialog gave the list, beside the first page; the first page's own name without a head item.
    std::string name = run.list->HeadName();
    if (name.empty())
        name = GetFileNameOfPath(pages.front().path);
    const std::string pathName = (std::filesystem::path(pages.front().path).parent_path() / (name + ".diz")).string();

    if (!built) {
        if (run.rescanRequested)
            m_host.PostCommand(kCmdScan);
        return false;
    }
    SetScore(std::move(run.score));
    // The run only noted which scan each page came from; the image pane and the magnifier show the scans.
    for (int partIndex = 0; partIndex < m_score->GetPartCount(); ++partIndex) {
        const PageImageList& images = m_score->GetPart(partIndex)->GetPageImages();
        for (int slot = 0; slot < images.GetSlotCount(); ++slot) {
            std::string path;
            int page = 0;
            if (images.GetEntry(slot, path, page) && !images.GetEntry(slot)->IsLoaded())
                m_score->SetPageImage(partIndex, slot, path, page + 1);
        }
    }
    // Named, never added to the recent files: a recognised score is saved through Save As, which proposes it.
    m_pathName = pathName;
    return true;
}

std::int32_t CCorvanelle4Doc::RecognitionWorker(CMultithreadProgressDlg& runner, void* document) {
    return static_cast<CCorvanelle4Doc*>(document)->RecognizeIntoNewScore(runner) != 0 ? 1 : 0;
}

std::int32_t CCorvanelle4Doc::RecognizeIntoNewScore(CMultithreadProgressDlg& runner) {
    TRecognitionRun& state = *m_recognition;
    // The score is built aside and becomes the document's on the UI thread once the run has succeeded, so that no
    // view ever sees it half built.
    auto score = std::make_unique<CScore>();
    score->SetDocument(this);
    // The staves' instrument templates, set when the run finishes, index this table.
    score->SetInstrumentTemplates(m_host.ProgramInstrumentTemplates());
    runner.SetTextId(kStrRecognitionRunning);
    CRecognitionProgress progress(runner, *state.ui,
                                  [this](const std::string& text, const std::string& first, const std::string& second) {
                                      return m_host.RunRecognitionWarning(text, first, second);
                                  });
    CRecognitionRun run(state.items, progress, &progress, state.workers, true);
    run.SetPageListSize(state.list->LargestWidth(), state.list->LargestHeight());
    const bool pedals = m_host.AppProperties().GetSettingBool(kSettingPedals);
    const bool tuplets = m_host.AppProperties().GetSettingBool(kSettingTuplets);
    const bool ossias = m_host.AppProperties().GetSettingBool(kSettingOssias);
    // The strings of a chord diagram; a missing setting (-1) or 0 reads diagrams of any number of strings.
    const int fretboardStrings = m_host.AppProperties().GetSettingInt(kSettingFretboardStrings);
    run.SetLimitToTriplets(m_host.AppProperties().GetSettingBool(kSettingLimitToTriplets));
    run.SetSignStageMaker([pedals, tuplets, ossias, fretboardStrings] {
        auto stage = std::make_unique<CSignStage>();
        stage->SetPedals(pedals);
        stage->SetTuplets(tuplets);
        stage->SetOssias(ossias);
        stage->SetFretboardStrings(fretboardStrings);
        return stage;
    });
    const bool built = run.RecognizeAll(*score, m_idCounter);
    state.rescanRequested = run.RescanRequested();
    if (!built)
        return 0;
    m_recognitionTotals = std::make_unique<TRecogTotals>(run.Results().GetTotals());
    state.score = std::move(score);
    return 1;
}

}  // namespace corv
