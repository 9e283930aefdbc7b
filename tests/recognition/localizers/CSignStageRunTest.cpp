// The sign stage inside a recognition run with several workers: each worker has its own stage; a recognition
// exception from a pass fails that page (reported, the run goes on) and never leaves the worker, a run whose
// stages succeed merges every page, and what the managers hold at the hand-over reaches the merged document.

#include "recognition/localizers/CSignStage.h"

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/ScoreKinds.h"
#include "imaging/CGear.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CRecognitionRun.h"
#include "recognition/driver/IRecognitionQuestions.h"
#include "recognition/driver/TRleRect.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CTimeSignatureChunk.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <functional>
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

// Makes stages that call `hook` with themselves and the step's number before each step.
CRecognitionRun::TSignStageMaker StagesWithHook(std::function<void(CSignStage&, int)> hook) {
    return [hook] {
        auto stage = std::make_unique<CSignStage>();
        CSignStage* raw = stage.get();
        raw->SetStepHook([raw, hook](int step) { hook(*raw, step); });
        return stage;
    };
}

const std::vector<std::string> kPages = {"melody-300", "melody-200", "piano-200", "melody-400"};

TEST(CSignStageRunTest, AThrowingPassFailsItsPageAndTheWorkersGoOn) {
    TPages pages(kPages);
    CCountingQuestions questions;
    CRecognitionRun run(pages.items, questions, nullptr, 2, true);
    run.SetSignStageMaker(StagesWithHook([](CSignStage& stage, int step) {
        stage.Localizer().GetStemTable(0);
        if (step == 8)
            throw CLocExc_BadNumStave(99);
    }));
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

// Each page's first stave is given a treble clef, a key of two flats and a 3/4 signature at its left end just
// before the hand-over, as the stave-start pass leaves them; without a hand-over of its own the stage gives them
// to the page score's builder, and the merge carries them into the document, which saves and loads back.
TEST(CSignStageRunTest, SymbolsHandedOverReachTheMergedDocument) {
    TPages pages({"melody-300", "piano-200"});
    CCountingQuestions questions;
    CRecognitionRun run(pages.items, questions, nullptr, 2, true);
    run.SetSignStageMaker(StagesWithHook([](CSignStage& stage, int step) {
        if (step != CSignStage::kSteps)
            return;
        CPageLocalizer& localizer = stage.Localizer();
        localizer.Clefs().AddData(0, {0, 0, 10, 10}, CClefChunk::kTreble);
        std::array<TRleRect, 2> flats{};
        SetRect16(flats[0], 0, 0, 4, 10);
        SetRect16(flats[1], 5, 0, 9, 10);
        localizer.KeySigns().AddKeySignature(0, true, 2, flats);
        localizer.TimeSigns().AddTimeSignaturePart(true, 0, {0, 0, 10, 10}, 3, 4);
    }));
    CScore score;
    std::int32_t counter = 0;
    ASSERT_TRUE(run.RecognizeAll(score, counter));
    ASSERT_EQ(score.GetPartCount(), 1);
    const CSystemManager& manager = *static_cast<CPart&>(score.GetPart(0)->GetPartObject()).GetSystemManager();
    int clefs = 0;
    int keys = 0;
    int times = 0;
    for (const CSystem* system : manager.GetSystems()) {
        times += system->OwnsTimeSignature();
        for (const CMeasure* measure : system->GetMeasures()) {
            clefs += measure->HasChunkOfKind(kClefKind);
            keys += measure->OwnsKeySignature();
        }
    }
    EXPECT_EQ(clefs, 2) << "one per page";
    EXPECT_EQ(keys, 2);
    EXPECT_EQ(times, 2);
    const CMeasure& first = *manager.GetSystem(0)->GetMeasure(0);
    EXPECT_EQ(static_cast<const CClefChunk*>(first.FindFirstChunkOfKind(kClefKind))->GetClefKind(),
              CClefChunk::kTreble);
    EXPECT_EQ(first.GetKeySignature()->GetCount(), 2);
    EXPECT_EQ(first.GetKeySignature()->GetKeyKind(), CKeySignatureChunk::kFlats);
    EXPECT_EQ(manager.GetSystem(0)->GetTimeSignature()->GetNumerator(), 3);

    CDizWriteStream out;
    score.Save(out, false);
    CDizReadStream in(out);
    CStandaloneScoreDocument document;
    CScore loaded;
    ASSERT_EQ(loaded.LoadFromStream(&document, in), ScoreLoadStatus::Loaded);
}

}  // namespace
}  // namespace corv
