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
#include "model/CStaff.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CRecognitionRun.h"
#include "recognition/driver/IRecognitionQuestions.h"
#include "recognition/driver/TRleRect.h"
#include "spans/CBeamChunkData.h"
#include "spans/CLongPedalChunkData.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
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

// Keeps each worker's step reports; the run calls it under its lock.
class CStepProgress : public IRecognitionProgress {
public:
    void SetEntryText(int, const std::string&) override {}
    void PagesDone(int, int) override {}
    bool IsCancelled() const override { return false; }
    void StepDone(int worker, int step, int steps) override {
        if (static_cast<std::size_t>(worker) >= reports.size())
            reports.resize(static_cast<std::size_t>(worker) + 1);
        reports[static_cast<std::size_t>(worker)].push_back(step);
        total = steps;
    }
    std::vector<std::vector<int>> reports;
    int total = 0;
};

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
    CStepProgress progress;
    CRecognitionRun run(pages.items, questions, &progress, 3, true);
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
    // Each worker's progress entry steps through the stage's steps in order, once per page it took.
    EXPECT_EQ(progress.total, CSignStage::kSteps);
    std::size_t reported = 0;
    for (const std::vector<int>& steps : progress.reports) {
        ASSERT_EQ(steps.size() % CSignStage::kSteps, 0u);
        for (std::size_t i = 0; i < steps.size(); ++i)
            EXPECT_EQ(steps[i], static_cast<int>(i % CSignStage::kSteps) + 1);
        reported += steps.size();
    }
    EXPECT_EQ(reported, kPages.size() * CSignStage::kSteps);
}

// Each page's first stave is given a treble clef, a key of two flats and a 3/4 signature at its left end just
// before the hand-over, in place of what the stage's own readers found there, as the stave-start pass leaves
// them; without a hand-over of its own the stage gives them to the page score's builder, and the merge carries
// them into the document, which saves and loads back.
TEST(CSignStageRunTest, SymbolsHandedOverReachTheMergedDocument) {
    TPages pages({"melody-300", "piano-200"});
    CCountingQuestions questions;
    CRecognitionRun run(pages.items, questions, nullptr, 2, true);
    run.SetSignStageMaker(StagesWithHook([](CSignStage& stage, int step) {
        if (step != CSignStage::kSteps)
            return;
        CPageLocalizer& localizer = stage.Localizer();
        localizer.Clefs().RemoveAll();
        localizer.KeySigns().RemoveAll();
        localizer.TimeSigns().RemoveAll();
        localizer.Clefs().AddData(0, {0, 0, 10, 10}, CClefChunk::kTreble);
        std::array<TRleRect, 2> flats{};
        SetRect16(flats[0], 0, 0, 4, 10);
        SetRect16(flats[1], 5, 0, 9, 10);
        localizer.KeySigns().AddKeySignature(0, true, 2, flats);
        localizer.TimeSigns().AddSignature(true, 0, {0, 0, 10, 10}, 3, 4);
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
    // One clef and one key per page, on the same staff: the second page's repeat the ones in force and the
    // finished score drops them.
    EXPECT_EQ(clefs, 1);
    EXPECT_EQ(keys, 1);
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

// The first whole rest of the rests page (columns 570 .. 600, hanging from the second line at rows 244 .. 254),
// handed over by the rest manager: the staff lines right of it are no dots, and it becomes a whole rest of the
// first bar in the merged document.
TEST(CSignStageRunTest, ARestOnARealPageReachesTheMergedDocumentWithoutFalseDots) {
    TPages pages({"rests-300"});
    CCountingQuestions questions;
    CRecognitionRun run(pages.items, questions, nullptr, 1, true);
    run.SetSignStageMaker(StagesWithHook([](CSignStage& stage, int step) {
        if (step == CSignStage::kSteps)
            stage.Localizer().Rests().AddRest(0, {570, 244, 601, 255}, CDurationChunk::kWhole);
    }));
    CScore score;
    std::int32_t counter = 0;
    ASSERT_TRUE(run.RecognizeAll(score, counter));
    ASSERT_EQ(score.GetPartCount(), 1);
    const CSystemManager& manager = *static_cast<CPart&>(score.GetPart(0)->GetPartObject()).GetSystemManager();
    std::vector<std::pair<int, const CRestChunk*>> rests;  // measure index in its system, rest
    for (const CSystem* system : manager.GetSystems()) {
        const auto measures = system->GetMeasures();
        for (std::size_t m = 0; m < measures.size(); ++m)
            for (const CMeasureChunk* chunk : measures[m]->GetChunks())
                if (chunk->GetKind() == kVerticalEventKind)
                    for (int slot = 0; slot < 4; ++slot)
                        if (const CDurationChunk* voice =
                                static_cast<const CVerticalEventChunk*>(chunk)->GetVoiceChunk(slot);
                            voice && voice->GetKind() == kRestKind)
                            rests.emplace_back(static_cast<int>(m), static_cast<const CRestChunk*>(voice));
    }
    // The page's whole-bar rests are recognised too; the added one joins the one it stands on.
    ASSERT_FALSE(rests.empty());
    EXPECT_EQ(rests[0].first, 0);
    for (const auto& [measure, rest] : rests) {
        EXPECT_EQ(rest->GetDurationCode(), CDurationChunk::kWhole) << measure;
        EXPECT_EQ(rest->GetDots(), 0) << measure;
    }
}

// The merged score's beams and pedal lines, with the stems and steps they join.
struct TMarkings {
    int beams = 0;
    int beamedStems = 0;
    int pedalLines = 0;
    int pedalSteps = 0;
    bool operator==(const TMarkings&) const = default;
};

TMarkings CountMarkings(const CScore& score) {
    TMarkings count;
    for (int i = 0; i < score.GetPartCount(); ++i) {
        const auto& part = static_cast<const CPart&>(score.GetPart(i)->GetPartObject());
        for (const CStaff* staff : part.GetSystemManager()->GetStaves()) {
            for (const CLongChunkData* data : staff->GetSpanningData()) {
                if (const auto* beam = dynamic_cast<const CBeamChunkData*>(data)) {
                    ++count.beams;
                    count.beamedStems += static_cast<int>(beam->GetStems().size());
                } else if (const auto* line = dynamic_cast<const CLongPedalChunkData*>(data)) {
                    ++count.pedalLines;
                    count.pedalSteps += static_cast<int>(line->GetSteps().size());
                }
            }
        }
    }
    return count;
}

// Beams the note passes join and a pedal line put in the manager before the hand-over become markings of the
// merged document, the same with one worker as with three (saved bytes equal), and load back with it.
TEST(CSignStageRunTest, BeamsAndPedalLinesReachTheMergedDocumentWithAnyNumberOfWorkers) {
    const std::vector<std::string> names = {"piano-300", "melody-300", "piano-200"};
    std::vector<std::uint8_t> saved[2];
    TMarkings counts[2];
    const int workers[2] = {1, 3};
    for (int w = 0; w < 2; ++w) {
        SCOPED_TRACE(workers[w]);
        TPages pages(names);
        CCountingQuestions questions;
        CRecognitionRun run(pages.items, questions, nullptr, workers[w], true);
        run.SetSignStageMaker(StagesWithHook([](CSignStage& stage, int step) {
            if (step == CSignStage::kSteps)
                stage.Localizer().LongPedals().AddLongPedal(0, {600, 400, 1200, 440}, {900});
        }));
        CStandaloneScoreDocument document;
        CScore score;
        score.SetDocument(&document);
        ASSERT_TRUE(run.RecognizeAll(score, document.m_counter));
        EXPECT_EQ(questions.failed, 0);
        counts[w] = CountMarkings(score);
        CDizWriteStream out;
        score.Save(out, false);
        saved[w].assign(out.Bytes().begin(), out.Bytes().end());

        CDizReadStream in(out);
        CStandaloneScoreDocument loadedDocument;
        CScore loaded;
        ASSERT_EQ(loaded.LoadFromStream(&loadedDocument, in), ScoreLoadStatus::Loaded);
        EXPECT_EQ(CountMarkings(loaded), counts[w]) << "the markings load back";
    }
    std::printf("beams %d over %d stems, pedal lines %d with %d steps\n", counts[0].beams, counts[0].beamedStems,
                counts[0].pedalLines, counts[0].pedalSteps);
    EXPECT_GT(counts[0].beams, 0) << "the piano pages have beamed notes";
    EXPECT_GE(counts[0].beamedStems, 2 * counts[0].beams);
    EXPECT_EQ(counts[0].pedalLines, 3) << "one per page";
    EXPECT_EQ(counts[0], counts[1]);
    EXPECT_TRUE(saved[0] == saved[1]) << "saved bytes equal with one worker and with three";
}

}  // namespace
}  // namespace corv
