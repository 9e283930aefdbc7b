// The recognition run of a new score document: the pages of the chosen files, the run on its worker threads under
// the multi-thread progress window, and the document named after its first page.

#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CRecognitionProgress.h"
#include "app/shell/IDocumentHost.h"
#include "app/shell/ShellStrings.h"
#include "base/StringTable.h"
#include "imaging/CGear.h"
#include "model/CScore.h"
#include "progress/CMultithreadProgressDlg.h"
#include "recognition/driver/CRecognitionRun.h"
#include "recognition/localizers/CSignStage.h"

#include <algorithm>
#include <memory>
#include <thread>

namespace corv {

namespace {

constexpr int kStrRecognitionRunning = 258;
// A file with more pages than this is not a book of music but damage; the rest is not offered to the run.
constexpr int kMaxPagesPerFile = 10000;

}  // namespace

bool CCorvanelle4Doc::RecognizePages(const std::vector<std::string>& paths, IUiThreadServices& ui, int workers) {
    std::vector<std::unique_ptr<CGear>> gears;
    std::vector<TRecogItem> items;
    for (const std::string& path : paths) {
        for (int page = 1; page <= kMaxPagesPerFile; ++page) {
            CGear probe;
            if (probe.LoadPage(path, page, nullptr) != kGearOk || !probe.Image())
                break;
            auto gear = std::make_unique<CGear>();
            items.push_back(TRecogItem{gear.get(), path, page, false});
            gears.push_back(std::move(gear));
        }
    }
    if (items.empty()) {
        std::string text(GetString(kStrCannotOpenFile));
        if (const auto at = text.find("%1"); at != std::string::npos && !paths.empty())
            text.replace(at, 2, paths.front());
        Warn(text, EMessageIcon::Exclamation);
        return false;
    }
    if (workers <= 0)
        workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));

    auto score = std::make_unique<CScore>();
    score->SetDocument(this);
    CMultithreadProgressDlg dialog(
        workers, static_cast<std::int32_t>(items.size()),
        [&](CMultithreadProgressDlg& runner, void*) -> std::int32_t {
            runner.SetTextId(kStrRecognitionRunning);
            CRecognitionProgress progress(runner, ui);
            CRecognitionRun run(items, progress, &progress, workers, true);
            run.SetSignStageMaker([] { return std::make_unique<CSignStage>(); });
            return run.RecognizeAll(*score, m_idCounter) ? 1 : 0;
        },
        nullptr, m_host.ProgressDisplay());
    if (dialog.Run() == 0)
        return false;
    SetScore(std::move(score));
    m_pathName = paths.front() + ".diz";
    return true;
}

}  // namespace corv
