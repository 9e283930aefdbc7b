/*
 * Drives CScanRun page by page on SANE's test backend, with scripted answers in place of a user.
 * Each FinalScan call scans at most one new page and reports whether the run wants another, is
 * finished or was cancelled. Pages gather inside the run until TakePages moves them out. The
 * fixture supplies one session, small default options and one question script, which several runs
 * in a test may share.
 */
#include "imaging/CScanRun.h"

#include "imaging/ImagingTestSupport.h"
#include "imaging/RasterDiagnostics.h"
#include "imaging/SaneTestConfig.h"

#include <gtest/gtest.h>

#include <deque>

namespace corv {
namespace {

// Answers a run's questions from lists, and records what was asked.
class CScriptedQuestions : public IScanRunQuestions {
public:
    // Without a scripted answer a retry is refused, so a scan that keeps failing cannot loop; a
    // test has to opt in to each retry.
    bool AskRetry() override {
        ++retriesAsked;
        return PopFront(retryAnswers, false);
    }
    NextPage AskNextPage(int scanned) override {
        nextPageAsked.push_back(scanned);
        return PopFront(nextPageAnswers, defaultNextPage);
    }
    // The proposal is recorded but always declined, so no run scans a page again for a better
    // resolution.
    bool AskRescan(int proposed) override {
        rescansAsked.push_back(proposed);
        return false;
    }
    void ShowStatus(const std::string& text) override { statuses.push_back(text); }

    std::deque<bool> retryAnswers;
    std::deque<NextPage> nextPageAnswers;
    // Used once the scripted answers run out, so a test lists answers only up to the point where
    // the run should stop.
    NextPage defaultNextPage = NextPage::Next;
    int retriesAsked = 0;
    std::vector<int> nextPageAsked;
    std::vector<int> rescansAsked;
    std::vector<std::string> statuses;

private:
    template <typename T>
    static T PopFront(std::deque<T>& answers, T otherwise) {
        if (answers.empty())
            return otherwise;
        // The answer is copied before pop_front destroys the element it came from.
        const T answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class CScanRunTest : public testing::Test {
protected:
    static void SetUpTestSuite() { test::UseSaneTestBackend(); }
    void SetUp() override {
        SetRasterMessageCallback([](const char*, int, const char*) {});
        options.resolution = 100;
        options.brightness = 0;
        // Half an inch at 100 dpi is 50 pixels, which keeps each scan short.
        options.frame = {0, 0, 0.5, 0.5};
        options.multiPage = false;
        options.deskew = false;
    }
    void TearDown() override { SetRasterMessageCallback(nullptr); }

    CScanSession session;
    CScanRunOptions options;
    CScriptedQuestions questions;
};

TEST_F(CScanRunTest, ARunOfTwoPagesEndsAfterTheSecondAndHandsBothOver) {
    CScanRun run;
    // The setup callback receives the request before the scan, which lets a test add backend
    // options that the run itself does not set.
    const auto white = [](CScanRequest& request) { request.SetSourceOption("test-picture", "Solid white"); };
    EXPECT_EQ(run.FinalScan(session, 2, options, questions, white), CScanRun::Outcome::NextPage);
    EXPECT_TRUE(run.InProgress());
    EXPECT_EQ(questions.nextPageAsked, std::vector<int>{1});
    // The page count is fixed by the first call of a run. This call passes 1, yet the status still
    // reads "page 2 of 2"; the retry test passes 2 both times and also ends after two pages.
    EXPECT_EQ(run.FinalScan(session, 1, options, questions, white), CScanRun::Outcome::Finished);
    EXPECT_EQ(questions.nextPageAsked, std::vector<int>{1}) << "the last page asks for no next one";
    EXPECT_NE(std::find(questions.statuses.begin(), questions.statuses.end(), " Scanning image (page 2 of 2) ..."),
              questions.statuses.end());
    std::vector<std::unique_ptr<RasterImage>> pages = run.TakePages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_FALSE(run.InProgress());
    for (const auto& page : pages) {
        EXPECT_EQ(GetImageType(*page), IMG_GRAY8);
        // This is the reverse of the page AcquireScan returns, where black is 0, so code that
        // takes pages from a run must not assume the scanner's polarity.
        EXPECT_EQ(test::GrayAt(*page, 5, 5), 0) << "a gray page is held inverted: white paper is 0";
        // 100 dpi divided by 0.0254 metres per inch is 3937 pixels per metre.
        EXPECT_EQ(GetImageHeader(*page).biXPelsPerMeter, 3937) << "100 dpi";
        EXPECT_NEAR(GetImageWidth(*page), 50, 1);
    }
}

TEST_F(CScanRunTest, MultiPageRunsGoOnUntilFinishOrThirtyTwoPages) {
    options.multiPage = true;
    options.bits = 1;
    // A fifth of an inch at 50 dpi is about 10 pixels, so more than thirty scans stay quick.
    options.frame = {0, 0, 0.2, 0.2};
    options.resolution = 50;
    const auto feeder = [](CScanRequest& request) { request.SetSourceOption("source", "Automatic Document Feeder"); };
    CScanRun finished;
    questions.nextPageAnswers = {IScanRunQuestions::NextPage::Next, IScanRunQuestions::NextPage::Finish};
    // With multiPage set, the count of 1 does not end the run: the first page is followed by a
    // question, and the answer decides.
    EXPECT_EQ(finished.FinalScan(session, 1, options, questions, feeder), CScanRun::Outcome::NextPage);
    EXPECT_EQ(finished.FinalScan(session, 1, options, questions, feeder), CScanRun::Outcome::Finished);
    EXPECT_EQ(finished.TakePages().size(), 2u);

    CScanRun capped;
    // Both runs share the script. Its record is cleared so that only the second run is counted,
    // and its answers are already used up, so each question now gets Next.
    questions.nextPageAsked.clear();
    int presses = 0;
    CScanRun::Outcome outcome = CScanRun::Outcome::NextPage;
    // The limit of 40 lies above the cap of 32, so the loop ends even if the run never reports
    // Finished.
    while (outcome == CScanRun::Outcome::NextPage && presses < 40) {
        outcome = capped.FinalScan(session, 1, options, questions);
        ++presses;
    }
    EXPECT_EQ(outcome, CScanRun::Outcome::Finished);
    EXPECT_EQ(presses, CScanRun::kMaxPages);
    EXPECT_EQ(questions.nextPageAsked.size(), 31u) << "the 32nd page ends the run";
    EXPECT_EQ(capped.TakePages().size(), 32u);
}

TEST_F(CScanRunTest, AJamKeepsThePagesAlreadyScannedUnlessTheUserRetries) {
    // The second scan of each run jams.
    int scans = 0;
    const auto jamSecond = [&scans](CScanRequest& request) {
        // Only a count of exactly 2 sets the jam, so a later scan, with the counter at 3, goes
        // through.
        if (++scans == 2)
            request.SetSourceOption("read-return-value", "SANE_STATUS_JAMMED");
    };
    CScanRun kept;
    EXPECT_EQ(kept.FinalScan(session, 3, options, questions, jamSecond), CScanRun::Outcome::NextPage);
    // Three pages were asked for, but a refused retry ends the run as Finished because one page is
    // already held.
    EXPECT_EQ(kept.FinalScan(session, 3, options, questions, jamSecond), CScanRun::Outcome::Finished);
    EXPECT_EQ(questions.retriesAsked, 1);
    EXPECT_EQ(kept.TakePages().size(), 1u) << "the page before the jam is offered, not thrown away";

    scans = 0;
    questions.retriesAsked = 0;
    questions.retryAnswers = {true};
    CScanRun retried;
    EXPECT_EQ(retried.FinalScan(session, 2, options, questions, jamSecond), CScanRun::Outcome::NextPage);
    EXPECT_EQ(retried.FinalScan(session, 2, options, questions, jamSecond), CScanRun::Outcome::Finished);
    EXPECT_EQ(questions.retriesAsked, 1);
    EXPECT_EQ(retried.TakePages().size(), 2u) << "Retry scanned the jammed page again";

    scans = 1;  // the first scan jams
    CScanRun nothing;
    // The scripted retry was used up above, so this jam is not retried. With no page held the
    // outcome is Cancelled instead of Finished.
    EXPECT_EQ(nothing.FinalScan(session, 2, options, questions, jamSecond), CScanRun::Outcome::Cancelled);
    EXPECT_EQ(nothing.Scanned(), 0);
}

TEST_F(CScanRunTest, CancellingAtTheNextPageFreesTheRun) {
    questions.nextPageAnswers = {IScanRunQuestions::NextPage::Cancel};
    CScanRun run;
    // The first page was scanned before the question was asked; Cancel drops it, so the count
    // returns to 0.
    EXPECT_EQ(run.FinalScan(session, 2, options, questions), CScanRun::Outcome::Cancelled);
    EXPECT_EQ(run.Scanned(), 0);
    EXPECT_FALSE(run.InProgress());
    // A count of 40 is out of range and starts nothing, though the result is NextPage. That result
    // alone therefore does not prove that a run is in progress.
    EXPECT_EQ(run.FinalScan(session, 40, options, questions), CScanRun::Outcome::NextPage) << "1..32 pages only";
    EXPECT_FALSE(run.InProgress());
}

}  // namespace
}  // namespace corv
