// The sign stage on engraved pages: every page runs all fifteen steps with the managers that exist and leaves
// the page localizer clear; a cancel after any step fails the page with nothing handed over; a throw from any
// step fails the page and still leaves the localizer clear.

#include "recognition/localizers/CSignStage.h"

#include "../notes/CorpusPage.h"
#include "CRecordingHandOver.h"
#include "TestPages.h"
#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CPageRecognizer.h"
#include "recognition/driver/TBarlineTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace corv {
namespace {

std::vector<std::string> CorpusNames() {
    std::vector<std::string> names;
    for (const auto& file : std::filesystem::directory_iterator(std::string(CORV_TEST_DATA_DIR) + "/corpus"))
        if (file.path().extension() == ".tif")
            names.push_back(file.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct TPageState {
    int barlineRecords = 0;
    int stemTables = 0;
};

// The corpus walk is the slowest check of the stage; it is dealt out over a few shards (every page to exactly one)
// so that the test runner can run them side by side.
constexpr int kCorpusShards = 8;

class CSignStageCorpusTest : public testing::TestWithParam<int> {};

TEST(CSignStageTest, TheCorpusHasItsPages) {
    EXPECT_GE(CorpusNames().size(), 20u);
}

TEST_P(CSignStageCorpusTest, EveryCorpusPageRunsAllStepsAndEndsClear) {
    const std::vector<std::string> names = CorpusNames();
    for (std::size_t page = static_cast<std::size_t>(GetParam()); page < names.size(); page += kCorpusShards) {
        const std::string& name = names[page];
        SCOPED_TRACE(name);
        CSignStage stage;
        test::CRecordingHandOver builder;
        stage.SetHandOver(&builder);
        TPageState atHandOver;
        stage.SetStepHook([&](int step) {
            if (step == CSignStage::kSteps) {
                atHandOver.barlineRecords = stage.Localizer().Barlines().GetCount();
                atHandOver.stemTables = stage.Localizer().CountStemTables();
            }
        });
        CPageRecognizer recognizer;
        recognizer.SetSignStage(&stage);
        bool loaded = false;
        const PageResult result = test::RunCorpusPage(name, recognizer, &loaded);
        if (!loaded)
            continue;  // pages the preparation refuses never reach the road
        if (result != PageResult::Recognised) {
            // A page that fails fails before the sign stage; the stage never leaves a failed page behind.
            EXPECT_NE(recognizer.FailedStage(), "signs") << recognizer.FailureText();
            continue;
        }
        EXPECT_EQ(stage.StepsDone(), CSignStage::kSteps);
        EXPECT_TRUE(stage.Localizer().IsClear());
        // Every stave got its stem table, and the barline manager held the page's barlines.
        EXPECT_EQ(atHandOver.stemTables, recognizer.Systems().count);
        int barlines = 0;
        for (int i = 0; i < recognizer.Systems().count; ++i)
            barlines += std::max(0, recognizer.FoundBarlines()[i].NextFree() - 1);
        EXPECT_GE(atHandOver.barlineRecords, recognizer.Systems().count);
        EXPECT_GT(barlines, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, CSignStageCorpusTest, testing::Range(0, kCorpusShards));

TEST(CSignStageTest, ACancelAfterAnyStepFailsThePageAndEmptiesTheManagers) {
    for (int step = 1; step <= CSignStage::kSteps; ++step) {
        SCOPED_TRACE(step);
        CSignStage stage;
        test::CRecordingHandOver builder;
        stage.SetHandOver(&builder);
        int stepsSeen = 0;
        stage.SetStepHook([&](int s) { stepsSeen = s; });
        CPageRecognizer recognizer;
        recognizer.SetSignStage(&stage);
        recognizer.SetCancelTest([&] { return stepsSeen >= step; });
        // A manager filled by an earlier pass must be empty after the cancel too.
        stage.Localizer().Clefs().AddData(0, {1, 1, 4, 4}, 1);
        EXPECT_EQ(test::RunCorpusPage("piano-300", recognizer), PageResult::Failed);
        EXPECT_EQ(recognizer.FailedStage(), "signs");
        EXPECT_EQ(recognizer.FailureText(), "cancelled");
        EXPECT_EQ(stage.StepsDone(), step);
        EXPECT_TRUE(stage.Localizer().IsClear());
        if (step < CSignStage::kSteps) {
            EXPECT_TRUE(builder.lines.empty());
        }
    }
}

TEST(CSignStageTest, AThrowFromAnyStepFailsThePageAndClearsIt) {
    for (int step = 1; step <= CSignStage::kSteps; ++step) {
        for (const bool indexError : {false, true}) {
            SCOPED_TRACE(std::to_string(step) + (indexError ? " index error" : " candidate failure"));
            CSignStage stage;
            stage.SetStepHook([&](int s) {
                stage.Localizer().GetStemTable(s);  // page state the failure must not leave behind
                if (s == step) {
                    if (indexError)
                        throw CLocExc_BadNumStave(70);
                    throw CLocExc_NoMemory();
                }
            });
            CPageRecognizer recognizer;
            recognizer.SetSignStage(&stage);
            EXPECT_EQ(test::RunCorpusPage("melody-300", recognizer), PageResult::Failed);
            EXPECT_EQ(recognizer.FailedStage(), "signs");
            EXPECT_EQ(recognizer.FailureText(), indexError ? "CLocExc_BadNumStave(70)" : "CLocExc_NoMemory");
            EXPECT_EQ(stage.StepsDone(), step - 1);
            EXPECT_TRUE(stage.Localizer().IsClear());
        }
    }
}

// Two staves of ten measures under a comb of one-pixel strokes three pixels apart: every measure start yields
// dozens of stroke runs, far more than a stave's lists hold. The lists stop at their capacity and the page gets
// one warning, not one per measure or per stave.
TEST(CSignStageTest, FullListsStopAndWarnOncePerPage) {
    test::CTestBitmap bitmap(2000, 900);
    for (int x = 100; x < 1900; x += 3)
        bitmap.Fill(x, 20, x + 1, 880);
    CRleImage image = test::BuildImage(bitmap);
    TSystemTable table;
    table.count = 2;
    table.entries[0] = test::StaveEntry(100, 1900, 200);
    table.entries[1] = test::StaveEntry(100, 1900, 600);
    auto barlines = std::make_unique<TBarlineTable>();
    auto space = std::make_unique<TBarlineTable>();
    for (int i = 0; i < 2; ++i) {
        TBarlineBlock& block = (*barlines)[i];
        block.SetFirstBarline(1);
        block.SetNextFree(11);
        for (int k = 1; k <= 10; ++k)
            block[k] = {static_cast<std::int16_t>(100 + 180 * (k - 1)), static_cast<std::int16_t>(200 + 400 * i),
                        static_cast<std::int16_t>(104 + 180 * (k - 1)), static_cast<std::int16_t>(280 + 400 * i),
                        kBarlineThin};
    }
    std::vector<std::string> warnings;
    TSignStagePage page{image, table, *barlines, *space, bitmap.desc, 4, nullptr, warnings, nullptr};
    CSignStage stage;
    std::string why;
    ASSERT_TRUE(stage.RecognizeSigns(page, why)) << why;
    EXPECT_EQ(stage.StepsDone(), CSignStage::kSteps);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("full"), std::string::npos);
    EXPECT_TRUE(stage.Localizer().IsClear());
}

TEST(CSignStageTest, TheStepTableNamesEveryStepAndMarksTheOnesWithWork) {
    std::vector<std::string> withWork;
    for (int step = 1; step <= CSignStage::kSteps; ++step) {
        EXPECT_STRNE(CSignStage::StepName(step), "");
        if (CSignStage::StepHasWork(step))
            withWork.push_back(CSignStage::StepName(step));
    }
    EXPECT_EQ(withWork, (std::vector<std::string>{"begin", "work memory", "stave starts", "measures",
                                                  "inner time signatures", "chord diagrams", "glyph dispatcher",
                                                  "stave hand-over", "stem sides and beams", "notes", "octave lines",
                                                  "erasure", "final passes", "long symbols", "hand-over"}));
    EXPECT_FALSE(CSignStage::StepHasWork(0));
    EXPECT_FALSE(CSignStage::StepHasWork(16));
}

// The page of the recognition road in docs/ names every page stage and every step of the sign stage, in running
// order, each in its numbered row of the stage tables.
TEST(CSignStageTest, TheRecognitionRoadPageNamesEveryStageInOrder) {
    std::ifstream file(std::filesystem::path(CORV_TEST_DATA_DIR) / ".." / ".." / "docs" / "recognition-road.md");
    ASSERT_TRUE(file.is_open());
    std::vector<std::string> rows;
    for (std::string line; std::getline(file, line);)
        if (line.rfind("| ", 0) == 0)
            rows.push_back(line);
    const auto hasRow = [&rows](int number, const char* name) {
        const std::string start = "| " + std::to_string(number) + " | " + name + " |";
        return std::any_of(rows.begin(), rows.end(), [&](const std::string& row) { return row.rfind(start, 0) == 0; });
    };
    ASSERT_GT(CPageRecognizer::StageCount(), 0);
    for (int stage = 1; stage <= CPageRecognizer::StageCount(); ++stage)
        EXPECT_TRUE(hasRow(stage, CPageRecognizer::StageName(stage))) << "page stage " << stage;
    for (int step = 1; step <= CSignStage::kSteps; ++step)
        EXPECT_TRUE(hasRow(step, CSignStage::StepName(step))) << "sign step " << step;
    EXPECT_STREQ(CPageRecognizer::StageName(0), "");
}

}  // namespace
}  // namespace corv
