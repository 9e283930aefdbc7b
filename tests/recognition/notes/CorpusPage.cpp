// Corpus pages through the page road, for the tests of the sign passes.

#include "CorpusPage.h"

#include "TestPages.h"

#include "imaging/CGear.h"
#include "recognition/driver/CRecogSession.h"

#include <algorithm>

namespace corv::test {

// Loads a corpus image, prepares it through a recognition session, reports the ready holder and
// then runs the recognizer on the job. The simpler entry point goes through the one with a
// callback, so both take the same steps. A page that cannot be loaded or prepared ends the run as
// Failed before the callback is told.
PageResult RunCorpusPage(const std::string& name, CPageRecognizer& recognizer, bool* loaded, double* turnedBy) {
    if (loaded)
        *loaded = false;
    // The flag is set from the callback because the recognizer may return Failed too; the result
    // alone would not tell that from a page that never got ready.
    return RunCorpusPageWithHolder(
        name, recognizer,
        [loaded](const CGear&) {
            if (loaded)
                *loaded = true;
        },
        turnedBy);
}

PageResult RunCorpusPageWithHolder(const std::string& name, CPageRecognizer& recognizer,
                                   const std::function<void(const CGear&)>& prepared, double* turnedBy) {
    CGear gear;
    if (gear.LoadPage(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".tif", 1, nullptr) != kGearOk)
        return PageResult::Failed;
    CContinueQuestions questions;
    CRecogSession session(questions, 8.27, 11.69);
    // The item points to the holder and the job to the item, so these locals must outlive the
    // recognizer's run.
    TRecogItem item{&gear, {}, 1};
    TRecogPageJob job;
    job.item = &item;
    if (!session.PreparePage(job))
        return PageResult::Failed;
    // Calling an empty std::function would throw.
    if (prepared)
        prepared(gear);
    const PageResult result = session.RecognizeJob(job, recognizer);
    // An early return leaves the caller's value untouched.
    if (turnedBy)
        *turnedBy = job.turnedBy;
    return result;
}

TStaveLinesAt LinesAt(const TStaveEntry& entry, int x) {
    TStaveLines lines;
    lines.x = x;
    InterpolateStaveLines(lines, entry);
    // The clamp keeps the index inside the array: five lines give y[4], and a count of 0 gives
    // y[0], so top and bottom are then equal.
    return {lines.y[0], lines.y[std::clamp(lines.lineCount, 1, kMaxSampleLines) - 1]};
}

}  // namespace corv::test
