/*
 * Builds a list of recognition items that goes through one multi-page TIFF over and over, then
 * runs them with CRecognitionRun into the caller's score. The questions object answers each prompt
 * at once, so the run does not wait for a user. The items hold plain pointers into `gears`, so
 * that vector must live until RecognizeAll has returned.
 */
#include "support/RecognisedBook.h"

#include "imaging/CGear.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "recognition/driver/CRecognitionRun.h"
#include "recognition/driver/IRecognitionQuestions.h"
#include "recognition/localizers/CSignStage.h"

#include <memory>
#include <string>
#include <vector>

namespace corv {

namespace {

constexpr int kFilePages = 10;

// Nobody answers: pages are taken as they are, and a failed page does not stop the run.
class CNoQuestions : public IRecognitionQuestions {
public:
    LowResolutionChoice AskLowResolution(const std::string&) override { return LowResolutionChoice::Continue; }
    RescaleChoice AskRescale(const std::string&) override { return RescaleChoice::DoNotRescale; }
    PageFailedChoice AskPageFailed(const std::string&) override { return PageFailedChoice::Continue; }
};

}  // namespace

bool RecogniseBook(int pages, int workers, CStandaloneScoreDocument& document, CScore& score) {
    const std::string book = std::string(CORV_TEST_DATA_DIR) + "/runs/ten-pages.tif";
    std::vector<std::unique_ptr<CGear>> gears;
    std::vector<TRecogItem> items;
    for (int page = 0; page < pages; ++page) {
        gears.push_back(std::make_unique<CGear>());
        // The file's pages count from 1 and wrap round: index 9 gives page 10, index 10 gives page
        // 1 again.
        items.push_back(TRecogItem{gears.back().get(), book, page % kFilePages + 1, false});
    }
    CNoQuestions questions;
    CRecognitionRun run(items, questions, nullptr, workers, true);
    run.SetSignStageMaker([] { return std::make_unique<CSignStage>(); });
    score.SetDocument(&document);
    return run.RecognizeAll(score, document.m_counter);
}

}  // namespace corv
