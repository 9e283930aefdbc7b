// The sign stage on engraved pages: every page runs all fifteen steps with the managers that exist and leaves
// the page localizer clear; a cancel after any step fails the page with nothing handed over; a throw from any
// step fails the page and still leaves the localizer clear.

#include "recognition/localizers/CSignStage.h"

#include "../notes/CorpusPage.h"
#include "CRecordingHandOver.h"
#include "recognition/driver/CLocExc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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

TEST(CSignStageTest, EveryCorpusPageRunsAllStepsAndEndsClear) {
    const std::vector<std::string> names = CorpusNames();
    ASSERT_GE(names.size(), 20u);
    for (const std::string& name : names) {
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

TEST(CSignStageTest, TheStepTableNamesEveryStepAndMarksTheOnesWithWork) {
    std::vector<std::string> withWork;
    for (int step = 1; step <= CSignStage::kSteps; ++step) {
        EXPECT_STRNE(CSignStage::StepName(step), "");
        if (CSignStage::StepHasWork(step))
            withWork.push_back(CSignStage::StepName(step));
    }
    EXPECT_EQ(withWork, (std::vector<std::string>{"begin", "work memory", "measures", "stave hand-over", "hand-over"}));
    EXPECT_FALSE(CSignStage::StepHasWork(0));
    EXPECT_FALSE(CSignStage::StepHasWork(16));
}

}  // namespace
}  // namespace corv
