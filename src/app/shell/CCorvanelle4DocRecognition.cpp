// The recognition run of a new score document: the pages the Begin Recognition dialog listed, the run on its
// worker threads under the multi-thread progress window, and the document named after the list's head item.

#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CRecognitionProgress.h"
#include "app/shell/IDocumentHost.h"
#include "app/shell/RecognitionPageList.h"
#include "imaging/CGear.h"
#include "model/CScore.h"
#include "model/IScorePart.h"
#include "model/PageImageList.h"
#include "progress/CMultithreadProgressDlg.h"
#include "recognition/driver/CRecognitionRun.h"
#include "recognition/localizers/CSignStage.h"
#include "settings/FolderPaths.h"

#include <algorithm>
#include <memory>
#include <thread>

namespace corv {

namespace {

constexpr int kStrRecognitionRunning = 258;

}  // namespace

bool CCorvanelle4Doc::RecognizePages(const CRecogList& list, IUiThreadServices& ui, int workers) {
    const std::vector<CRecogItem> pages = list.Pages();
    std::vector<std::unique_ptr<CGear>> gears;
    std::vector<TRecogItem> items;
    for (const CRecogItem& page : pages) {
        auto gear = std::make_unique<CGear>();
        items.push_back(TRecogItem{gear.get(), page.path, page.page, false});
        gears.push_back(std::move(gear));
    }
    if (items.empty())
        return false;
    if (workers <= 0)
        workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

    auto score = std::make_unique<CScore>();
    score->SetDocument(this);
    CMultithreadProgressDlg dialog(
        workers, static_cast<std::int32_t>(items.size()),
        [&](CMultithreadProgressDlg& runner, void*) -> std::int32_t {
            runner.SetTextId(kStrRecognitionRunning);
            CRecognitionProgress progress(
                runner, ui, [this](const std::string& text, const std::string& first, const std::string& second) {
                    return m_host.RunRecognitionWarning(text, first, second);
                });
            CRecognitionRun run(items, progress, &progress, workers, true);
            const bool pedals = m_host.AppProperties().GetSettingBool(kSettingPedals);
            run.SetSignStageMaker([pedals] {
                auto stage = std::make_unique<CSignStage>();
                stage->SetPedals(pedals);
                return stage;
            });
            return run.RecognizeAll(*score, m_idCounter) ? 1 : 0;
        },
        nullptr, m_host.ProgressDisplay());
    if (dialog.Run() == 0)
        return false;
    SetScore(std::move(score));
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
    // The name the dialog gave, beside the first page: a recognised score is always saved through Save As,
    // which proposes it.
    std::string name = list.HeadName();
    if (name.empty())
        name = GetFileNameOfPath(pages.front().path);
    m_pathName = (std::filesystem::path(pages.front().path).parent_path() / (name + ".diz")).string();
    return true;
}

}  // namespace corv
