// CRecognitionRun: corpus pages recognised by one worker and by several give the same merged score, in page
// order; part markers, unreadable and failing pages (answered OK and Cancel), cancellation, workers that cannot
// be started, and the run's totals.

#include "recognition/driver/CRecognitionRun.h"

#include "imaging/CGear.h"
#include "imaging/RasterImage.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "recognition/driver/IRecognitionQuestions.h"
#include "support/CTestScoreDocument.h"
#include "support/ReopenedScore.h"
#include "support/ScoreGridInvariants.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corv {
namespace {

// Runs CRecognitionRun over lists of test pages and checks the score it merges, the questions it
// asks, the progress it reports and its totals. In most tests RunPages turns page names into a
// CPageList, runs the recognition and copies what the tests compare into a TRunOutcome, so two
// runs can be set side by side after their scores are gone. The scripted questions and progress
// objects are handed in by the test and keep what the run told them. The items of a page list
// point to image holders that the list owns, so the list has to outlive the run that reads it.
class CScriptedQuestions : public IRecognitionQuestions {
public:
    LowResolutionChoice AskLowResolution(const std::string&) override { return LowResolutionChoice::Continue; }
    RescaleChoice AskRescale(const std::string&) override { return RescaleChoice::DoNotRescale; }
    // The text is kept before the preset answer goes back, so a question answered with Cancel is
    // counted as well.
    PageFailedChoice AskPageFailed(const std::string& text) override {
        failed.push_back(text);
        return answer;
    }
    PageFailedChoice answer = PageFailedChoice::Continue;
    std::vector<std::string> failed;
};

// Keeps one line per caption and the last count of pages done. The lock keeps both whole when
// several workers report at the same time.
class CScriptedProgress : public IRecognitionProgress {
public:
    void SetEntryText(int worker, const std::string& caption) override {
        const std::lock_guard<std::mutex> hold(lock);
        entries.push_back(std::to_string(worker) + " " + caption);
    }
    void PagesDone(int done, int) override {
        const std::lock_guard<std::mutex> hold(lock);
        lastDone = done;
    }
    // Read without the lock: a test sets the flag before the run starts and leaves it alone until
    // the run has ended.
    bool IsCancelled() const override { return cancelled; }

    std::mutex lock;
    std::vector<std::string> entries;
    int lastDone = 0;
    bool cancelled = false;
};

// Ten corpus pages in one file (tiffcp of melody-300, piano-300, choir-300, dense-300, ragged-300, repeats-300,
// melody-200, piano-200, melody-400 and choir-400).
const std::string kTenPages = std::string(CORV_TEST_DATA_DIR) + "/runs/ten-pages.tif";

std::string Corpus(const std::string& name) {
    return std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".tif";
}

// The page list: a name is a corpus page, "|" a part marker, "blank" a page without staves, "missing" a file
// that does not exist, "ten-pages#N" page N of a multi-page TIFF.
struct CPageList {
    explicit CPageList(const std::vector<std::string>& names) {
        for (const std::string& name : names) {
            // Held by pointer, so the address given to the item stays good while the vector grows.
            // A part marker gets a holder too, which stays empty.
            gears.push_back(std::make_unique<CGear>());
            TRecogItem item;
            item.gear = gears.back().get();
            if (name == "|") {
                item.partMarker = true;
            } else if (name == "blank") {
                // CreateImage takes the height first: the page is 1000 rows of 800 pixels, about
                // 2.67 by 3.33 inches at 300 dpi.
                RasterImage image;
                EXPECT_EQ(CreateImage(image, 1000, 800, IMG_BILEVEL), kRasterOk);
                SetDpiX(image, 300);
                SetDpiY(image, 300);
                EXPECT_EQ(gears.back()->SetImage(&image), kGearOk);
                // The image is already in the holder; the name is what the failure question shows,
                // as "blank.tif, p. 1".
                item.path = "blank.tif";
            } else if (name == "missing") {
                item.path = "/nonexistent/page.tif";
            } else if (name.rfind("ten-pages#", 0) == 0) {
                item.path = kTenPages;
                // "ten-pages#10" has its '#' at index 9, so the text from index 10 gives 10. These
                // numbers count from 1, while the page numbers in TRunOutcome count from 0.
                item.pageNumber = std::stoi(name.substr(name.find('#') + 1));
            } else {
                item.path = Corpus(name);
            }
            items.push_back(item);
        }
    }
    std::vector<std::unique_ptr<CGear>> gears;
    std::vector<TRecogItem> items;
};

// Holds copies, because the score and the run end with RunPages. After a failed run the tests
// expect the vectors to be empty.
struct TRunOutcome {
    bool ok = false;
    std::vector<std::vector<std::uint8_t>> parts;  // saved records of every part
    std::vector<std::string> images;               // page images of the first part, in order
    std::vector<int> imagePages;                   // their page numbers in the file (0 the first)
    std::vector<int> systems;                      // systems of every part
    TRecogTotals totals;
};

// A null progress runs without reports, and a null starter leaves the run to start its threads in
// its own way.
TRunOutcome RunPages(const std::vector<std::string>& names, int workers, CScriptedQuestions& questions,
                     IRecognitionProgress* progress = nullptr, CRecognitionRun::TThreadStarter starter = nullptr) {
    // Declared before the run, so it is destroyed after it and the holders outlast their use.
    CPageList list(names);
    CRecognitionRun run(list.items, questions, progress, workers, true);
    if (starter)
        run.SetThreadStarter(starter);
    CScore score;
    // Starts from zero on each call, so that two runs whose saved records are compared begin their
    // numbering alike.
    std::int32_t counter = 0;
    TRunOutcome outcome;
    outcome.ok = run.RecognizeAll(score, counter);
    outcome.totals = run.Results().GetTotals();
    for (int i = 0; i < score.GetPartCount(); ++i) {
        auto& part = static_cast<CPart&>(score.GetPart(i)->GetPartObject());
        // EXPECT rather than ASSERT, since a fatal assertion needs a function that returns void.
        EXPECT_TRUE(test::CheckScoreGrid(part).empty());
        outcome.parts.push_back(test::SavePartRecords(part));
        outcome.systems.push_back(part.GetSystemManager()->GetSystemCount());
        if (i == 0) {
            for (int slot = 0; slot < part.GetPageImages().GetSlotCount(); ++slot) {
                std::string path;
                int page = 0;
                part.GetPageImages().GetEntry(slot, path, page);
                // Without a '/' the search gives npos, and npos + 1 wraps to 0, so a bare name
                // such as "blank.tif" is kept whole.
                outcome.images.push_back(path.substr(path.find_last_of('/') + 1));
                outcome.imagePages.push_back(page);
            }
        }
    }
    return outcome;
}

// Ten pages shared by four workers may be finished in any order; the merged score must still
// follow the list.
TEST(CRecognitionRunTest, OneWorkerAndManyGiveTheSameScoreInPageOrder) {
    const std::vector<std::string> pages = {"melody-300",      "melody-200", "melody-300-rot1", "melody-600",
                                            "melody-400",      "melody-192", "melody-150",      "melody-300-broken",
                                            "melody-200-gray", "melody-193"};
    // Shared by both runs, so the one check for failed pages below covers them both.
    CScriptedQuestions questions;
    const TRunOutcome one = RunPages(pages, 1, questions);
    CScriptedProgress progress;
    const TRunOutcome many = RunPages(pages, 4, questions, &progress);
    ASSERT_TRUE(one.ok);
    ASSERT_TRUE(many.ok);
    EXPECT_TRUE(questions.failed.empty());
    ASSERT_EQ(one.parts.size(), 1u);
    EXPECT_EQ(one.parts, many.parts) << "saved records equal after renumbering";
    std::vector<std::string> expected;
    for (const std::string& page : pages)
        expected.push_back(page + ".tif");
    EXPECT_EQ(one.images, expected);
    EXPECT_EQ(one.totals.pagesEnded, 10);
    // Five for each of the ten pages. This is another count than TRunOutcome::systems, where one
    // melody page alone adds 32.
    EXPECT_EQ(one.totals.systems, 50);
    EXPECT_EQ(progress.lastDone, 10);
    // One caption per page. Their order is not compared, as it depends on which worker takes a
    // page first.
    EXPECT_EQ(progress.entries.size(), 10u);
}

// A leading or doubled marker makes no empty part. A missing file splits the score without a
// question, giving 32 and 32, while a failing page answered with Continue leaves its neighbours in
// one part, 32 + 32 = 64. Cancel drops even the page recognised before it, and a list that yields
// nothing fails although the answer was Continue.
TEST(CRecognitionRunTest, PartMarkersUnreadableAndFailingPages) {
    const struct {
        const char* name;
        std::vector<std::string> pages;
        PageFailedChoice answer;
        bool ok;
        std::vector<int> systems;  // per part of the merged score
        int asked;
    } cases[] = {
        {"marker first", {"|", "melody-300", "melody-200"}, PageFailedChoice::Continue, true, {64}, 0},
        {"two markers", {"melody-300", "|", "|", "choir-300"}, PageFailedChoice::Continue, true, {32, 8}, 0},
        {"unreadable page starts a part",
         {"melody-300", "missing", "melody-200"},
         PageFailedChoice::Continue,
         true,
         {32, 32},
         0},
        {"failing page, OK", {"melody-300", "blank", "melody-200"}, PageFailedChoice::Continue, true, {64}, 1},
        {"failing page, Cancel", {"melody-300", "blank", "melody-200"}, PageFailedChoice::Cancel, false, {}, 1},
        {"nothing recognised", {"blank"}, PageFailedChoice::Continue, false, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedQuestions questions;
        questions.answer = c.answer;
        const TRunOutcome outcome = RunPages(c.pages, 1, questions);
        EXPECT_EQ(outcome.ok, c.ok);
        EXPECT_EQ(outcome.systems, c.systems);
        // Fatal, because the text of the first question is read next.
        ASSERT_EQ(static_cast<int>(questions.failed.size()), c.asked);
        if (c.asked) {
            // rfind from position 0 matches at the start or not at all, so whatever follows the
            // page number is left open.
            EXPECT_EQ(questions.failed[0].rfind("Recognition failed for page blank.tif, p. 1", 0), 0u)
                << questions.failed[0];
        }
    }
}

TEST(CRecognitionRunTest, ACancelledRunLeavesTheScoreEmpty) {
    CScriptedQuestions questions;
    CScriptedProgress progress;
    progress.cancelled = true;
    const TRunOutcome outcome = RunPages({"melody-300", "melody-200"}, 2, questions, &progress);
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.parts.empty());
}

// A starter returns false when its thread did not start. The one thread that runs has to do both
// pages, 32 + 32 = 64, and the run must end without the other two.
TEST(CRecognitionRunTest, WorkersThatCannotStartAreNotWaitedFor) {
    CScriptedQuestions questions;
    // Only the first thread starts.
    static int calls;
    // Static, so the lambda can use it without a capture; set back here because its value would
    // survive into a repeated run of the test.
    calls = 0;
    const TRunOutcome some = RunPages({"melody-300", "melody-200"}, 3, questions, nullptr,
                                      [](std::vector<std::thread>& threads, std::function<void()> body) {
                                          if (calls++ > 0)
                                              return false;
                                          threads.emplace_back(std::move(body));
                                          return true;
                                      });
    EXPECT_TRUE(some.ok);
    EXPECT_EQ(some.systems, std::vector<int>{64});
    // With no worker at all the run has to return false and leave the score empty.
    const TRunOutcome none = RunPages({"melody-300"}, 2, questions, nullptr,
                                      [](std::vector<std::thread>&, std::function<void()>) { return false; });
    EXPECT_FALSE(none.ok);
    EXPECT_TRUE(none.parts.empty());
}

TEST(CRecognitionRunTest, TheMergedDocumentSavesAndLoadsBack) {
    // RunPages is not used here, since the score and its document must live on to be saved and
    // reopened.
    CPageList list({"piano-300", "|", "repeats-300"});
    CScriptedQuestions questions;
    CRecognitionRun run(list.items, questions, nullptr, 2, true);
    test::CTestScoreDocument document;
    CScore score;
    score.SetDocument(&document);
    // The document's own counter is used, so the numbering given out by the run continues in the
    // document that is saved.
    ASSERT_TRUE(run.RecognizeAll(score, document.m_counter));
    ASSERT_EQ(score.GetPartCount(), 2);
    // The finished score's staves take their instruments by how many staves a part has: the piano's two staves
    // become templates 0 and 1, the single staff of the second part template 9.
    const auto templates = [&score](int part) {
        std::vector<std::int32_t> found;
        for (const CStaff* staff :
             static_cast<CPart&>(score.GetPart(part)->GetPartObject()).GetSystemManager()->GetStaves())
            found.push_back(staff->GetTemplate());
        return found;
    };
    EXPECT_EQ(templates(0), (std::vector<std::int32_t>{0, 1}));
    EXPECT_EQ(templates(1), (std::vector<std::int32_t>{9}));
    test::CReopenedScore loaded(score);
    ASSERT_EQ(loaded.Status(), ScoreLoadStatus::Loaded);
    ASSERT_EQ(loaded.Score().GetPartCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(test::DumpScoreGrid(static_cast<CPart&>(loaded.Score().GetPart(i)->GetPartObject())),
                  test::DumpScoreGrid(static_cast<CPart&>(score.GetPart(i)->GetPartObject())));
}

TEST(CRecognitionRunTest, CaptionsAndTotals) {
    EXPECT_EQ(CRecognitionRun::Caption("/scans/book.tif", 3), "book.tif, p. 3");
    EXPECT_EQ(CRecognitionRun::Caption("book.tif", 1), "book.tif, p. 1");
    CScriptedQuestions questions;
    const TRunOutcome outcome = RunPages({"piano-300", "choir-300", "melody-300"}, 2, questions);
    ASSERT_TRUE(outcome.ok);
    // The choir page has the systems of four staves, two of them; the melody page has the five of
    // a single staff. The piano's two staves lie between and show in neither pair.
    EXPECT_EQ(outcome.totals.largestStaves, 4);
    EXPECT_EQ(outcome.totals.largestCount, 2);
    EXPECT_EQ(outcome.totals.smallestStaves, 1);
    EXPECT_EQ(outcome.totals.smallestCount, 5);
    EXPECT_EQ(outcome.totals.pagesEnded, 3);
}

// The list's largest page in inches, over pages that load with a resolution from 200 to 1200 dpi: part markers,
// missing files and a 150 dpi scan do not count; a page the holder already holds counts as it is.
TEST(CRecognitionRunTest, ThePageListsLargestPageGivesTheSizeClass) {
    // The A4 scans come to about 8.26 by 11.69 inches, and the small blank page beside piano-200
    // does not change the result. A list without a countable page gives 0 by 0.
    const struct {
        std::vector<std::string> names;
        double width, height;
    } cases[] = {
        {{"melody-300", "|", "missing"}, 2479 / 300.0, 3508 / 300.0},
        {{"piano-200", "blank"}, 1653 / 200.0, 2339 / 200.0},
        {{"melody-150", "|"}, 0, 0},
        {{}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.names.empty() ? "empty" : c.names[0]);
        CPageList list(c.names);
        // Start at -1, so that an expected 0 proves the call wrote it.
        double width = -1;
        double height = -1;
        CRecognitionRun::MeasurePageList(list.items, width, height);
        EXPECT_DOUBLE_EQ(width, c.width);
        EXPECT_DOUBLE_EQ(height, c.height);
    }
    EXPECT_EQ(CRecogSession::SizeClass(3508 / 300.0), 1) << "an A4 scan: 11.69 inches";
}

// The pages of one multi-page TIFF, recognised with one worker and with four: the same merged score, its page
// images in page order.
TEST(CRecognitionRunTest, AMultiPageTiffGivesTheSameScoreWithAnyNumberOfWorkers) {
    std::vector<std::string> pages;
    for (int page = 1; page <= 10; ++page)
        pages.push_back("ten-pages#" + std::to_string(page));
    CScriptedQuestions questions;
    const TRunOutcome one = RunPages(pages, 1, questions);
    const TRunOutcome many = RunPages(pages, 4, questions);
    ASSERT_TRUE(one.ok);
    ASSERT_TRUE(many.ok);
    EXPECT_TRUE(questions.failed.empty());
    ASSERT_EQ(one.parts.size(), 1u);
    EXPECT_EQ(one.parts, many.parts) << "saved records equal after renumbering";
    // The ten names are the same, so the page order shows in the page numbers alone: pages 1 to 10
    // of the list are stored as 0 to 9.
    EXPECT_EQ(one.images, std::vector<std::string>(10, "ten-pages.tif"));
    EXPECT_EQ(one.imagePages, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(one.totals.pagesEnded, 10);
    EXPECT_EQ(one.totals.systems, many.totals.systems);
}

}  // namespace
}  // namespace corv
