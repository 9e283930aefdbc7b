// The sign stage inside a recognition run with several workers: each worker has its own stage; a recognition
// exception from a pass fails that page (reported, the run goes on) and never leaves the worker, and a run whose
// stages succeed merges every page.

#include "recognition/localizers/CSignStage.h"

#include "imaging/CGear.h"
#include "model/CScore.h"
#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CRecognitionRun.h"
#include "recognition/driver/IRecognitionQuestions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace corv {
namespace {

class CCountingQuestions : public IRecognitionQuestions {
public:
    LowResolutionChoice AskLowResolution(const std::string&) override { return LowResolutionChoice::Continue; }
    RescaleChoice AskRescale(const std::string&) override { return RescaleChoice::DoNotRescale; }
    PageFailedChoice AskPageFailed(const std::string&) override {
        ++failed;
        return PageFailedChoice::Continue;
    }
    std::atomic<int> failed{0};
};

struct TPages {
    explicit TPages(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            gears.push_back(std::make_unique<CGear>());
            TRecogItem item;
            item.gear = gears.back().get();
            item.path = std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".tif";
            items.push_back(item);
        }
    }
    std::vector<std::unique_ptr<CGear>> gears;
    std::vector<TRecogItem> items;
};

const std::vector<std::string> kPages = {"melody-300", "melody-200", "piano-200", "melody-400"};

TEST(CSignStageRunTest, AThrowingPassFailsItsPageAndTheWorkersGoOn) {
    TPages pages(kPages);
    CCountingQuestions questions;
    CRecognitionRun run(pages.items, questions, nullptr, 2, true);
    run.SetSignStageMaker([] {
        auto stage = std::make_unique<CSignStage>();
        CSignStage* raw = stage.get();
        raw->SetStepHook([raw](int step) {
            raw->Localizer().GetStemTable(0);
            if (step == 8)
                throw CLocExc_BadNumStave(99);
        });
        return stage;
    });
    CScore score;
    std::int32_t counter = 0;
    EXPECT_FALSE(run.RecognizeAll(score, counter));
    EXPECT_EQ(questions.failed, static_cast<int>(kPages.size()));
    int reported = 0;
    for (const std::string& message : run.Messages())
        reported += message.find("signs: CLocExc_BadNumStave(99)") != std::string::npos;
    EXPECT_EQ(reported, static_cast<int>(kPages.size()));
    EXPECT_EQ(score.GetPartCount(), 0);
}

TEST(CSignStageRunTest, EveryWorkerRunsItsOwnStageOverThePages) {
    TPages pages(kPages);
    CCountingQuestions questions;
    CRecognitionRun run(pages.items, questions, nullptr, 3, true);
    std::atomic<int> made{0};
    std::atomic<int> handOvers{0};
    run.SetSignStageMaker([&] {
        ++made;
        auto stage = std::make_unique<CSignStage>();
        stage->SetStepHook([&handOvers](int step) { handOvers += step == CSignStage::kSteps; });
        return stage;
    });
    CScore score;
    std::int32_t counter = 0;
    EXPECT_TRUE(run.RecognizeAll(score, counter));
    EXPECT_EQ(questions.failed, 0);
    EXPECT_EQ(made, run.WorkersStarted());
    EXPECT_EQ(handOvers, static_cast<int>(kPages.size()));
    EXPECT_EQ(run.Results().PageCount(), static_cast<int>(kPages.size()));
}

}  // namespace
}  // namespace corv
