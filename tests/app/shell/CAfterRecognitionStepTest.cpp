#include "app/shell/CAfterRecognitionStep.h"

#include "app/shell/CCorvanelle4Doc.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/PageImageList.h"
#include "properties/IPropertiesOwner.h"
#include "recognition/driver/CScoreBuilder.h"
#include "support/TempFolder.h"
#include "support/WindowlessDocumentHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace corv {
namespace {

// What the windows were asked to do, in order, with the System Report's answer given in advance.
class CRecordedActions : public IAfterRecognitionActions {
public:
    int ShowSummary(const TRecogTotals& totals, bool& doNotShowAgain) override {
        log += "summary(" + std::to_string(totals.systems) + ") ";
        doNotShowAgain = ticked;
        return result;
    }
    void OpenImageFiles(const std::vector<std::string>& paths) override {
        log += "images(";
        for (const std::string& path : paths)
            log += path + ";";
        log += ") ";
    }
    void OpenSuperSystem() override { log += "super "; }
    void UnifySignatures() override { log += "unify "; }
    void PostSaveAs() override { log += "saveas "; }

    int result = kResultOpenScore;
    bool ticked = false;
    std::string log;
};

class CAfterRecognitionStepTest : public testing::Test {
protected:
    test::CTempFolder folder;
    test::CWindowlessDocumentHost host{(folder / "settings.ini").string()};
    test::CNoOtherFormats formats;
    IPropertiesOwner& app = host.AppProperties();
};

// The preferences and the way the report ended decide what follows: Unify and Save As run after any ending but
// the image editor's, which skips Save As; the check box turns the report off.
TEST_F(CAfterRecognitionStepTest, ThePreferencesAndTheReportsEndingDecideWhatFollows) {
    const struct {
        bool summary, unify, saveAs;
        int result;
        bool ticked;
        const char* log;
        bool summaryAfter;
    } cases[] = {
        {true, true, true, IAfterRecognitionActions::kResultOpenScore, false, "summary(7) unify saveas ", true},
        {true, true, true, IAfterRecognitionActions::kResultOpenScore, true, "summary(7) unify saveas ", false},
        {true, true, true, IAfterRecognitionActions::kResultEscape, false, "summary(7) unify saveas ", true},
        {true, true, true, IAfterRecognitionActions::kResultImageEditor, false,
         "summary(7) images(/scans/a.tif;/scans/b.tif;) unify ", true},
        {true, false, true, IAfterRecognitionActions::kResultImageEditor, false,
         "summary(7) images(/scans/a.tif;/scans/b.tif;) ", true},
        {true, true, true, IAfterRecognitionActions::kResultSuperSystem, false, "summary(7) super unify saveas ", true},
        {true, false, false, IAfterRecognitionActions::kResultSuperSystem, false, "summary(7) super ", true},
        {false, true, true, IAfterRecognitionActions::kResultImageEditor, false, "unify saveas ", false},
        {false, false, true, 0, false, "saveas ", false},
        {false, false, false, 0, false, "", false},
    };
    TRecogTotals totals;
    totals.systems = 7;
    const std::vector<std::string> images = {"/scans/a.tif", "/scans/b.tif"};
    for (const auto& c : cases) {
        app.SetPrefBool(CAfterRecognitionStep::kPrefShowSummary, c.summary);
        app.SetPrefBool(CAfterRecognitionStep::kPrefUnifyAfterRecognition, c.unify);
        app.SetPrefBool(CAfterRecognitionStep::kPrefSaveAsAfterRecognition, c.saveAs);
        CRecordedActions actions;
        actions.result = c.result;
        actions.ticked = c.ticked;
        EXPECT_EQ(CAfterRecognitionStep::Run(totals, images, app, actions), c.summary ? c.result : 0);
        SCOPED_TRACE(c.log);
        EXPECT_EQ(actions.log, c.log);
        EXPECT_EQ(app.GetPrefBool(CAfterRecognitionStep::kPrefShowSummary), c.summaryAfter);
        EXPECT_TRUE(app.GetPrefBool(CAfterRecognitionStep::kPrefUnifyAfterRecognition) == c.unify);
    }
}

// All three are on for a first start.
TEST_F(CAfterRecognitionStepTest, EveryPartOfTheStepIsOnByDefault) {
    EXPECT_TRUE(app.GetPrefBool(CAfterRecognitionStep::kPrefShowSummary));
    EXPECT_TRUE(app.GetPrefBool(CAfterRecognitionStep::kPrefUnifyAfterRecognition));
    EXPECT_TRUE(app.GetPrefBool(CAfterRecognitionStep::kPrefSaveAsAfterRecognition));
}

// Only a recognition's result gets the step, and only once, however often the window asks.
TEST_F(CAfterRecognitionStepTest, OnlyARecognisedDocumentGetsTheStepAndOnlyOnce) {
    CCorvanelle4Doc document(host, formats);
    CRecordedActions actions;
    EXPECT_FALSE(CAfterRecognitionStep::RunFor(document, app, actions));
    EXPECT_EQ(actions.log, "");
    document.SetRecognitionResult(true);
    EXPECT_TRUE(CAfterRecognitionStep::RunFor(document, app, actions));
    EXPECT_TRUE(document.IsAfterRecognitionDone());
    // No run's totals kept: the report tells of no system rather than of stale numbers.
    EXPECT_EQ(actions.log, "summary(0) unify saveas ");
    EXPECT_FALSE(CAfterRecognitionStep::RunFor(document, app, actions));
    EXPECT_EQ(actions.log, "summary(0) unify saveas ");
}

// A multi-page file and a file two parts were recognised from open once each, in the order of parts and pages;
// empty slots are skipped.
TEST_F(CAfterRecognitionStepTest, EachScanFileOfTheScoreIsListedOnce) {
    CScore score;
    std::int32_t id = 100;
    for (int index = 0; index < 2; ++index) {
        ASSERT_NE(score.InsertPartAt(index, id + 1, id + 2, id + 3, id + 4, id + 5, id + 6), nullptr);
        id += 10;
    }
    const auto set = [&](int part, int slot, const std::string& path, int page) {
        dynamic_cast<CPart&>(*score.GetPart(part)).GetPageImages().SetEntry(slot, path, page, {}, nullptr);
    };
    set(0, 0, "/scans/book.tif", 0);
    set(0, 1, "/scans/book.tif", 1);
    set(0, 3, "/scans/insert.tif", 0);
    set(1, 0, "/scans/cover.tif", 0);
    set(1, 1, "/scans/book.tif", 0);
    EXPECT_EQ(CAfterRecognitionStep::SourceImageFiles(score),
              (std::vector<std::string>{"/scans/book.tif", "/scans/insert.tif", "/scans/cover.tif"}));
    EXPECT_TRUE(CAfterRecognitionStep::SourceImageFiles(CScore()).empty());
}

}  // namespace
}  // namespace corv
