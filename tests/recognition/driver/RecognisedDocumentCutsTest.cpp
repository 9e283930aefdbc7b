// A recognised page saved as a document and cut between any two of its records is refused when opened: the
// records recognition writes (clefs, signatures, beams, pedal lines, jumps) are all named by what comes before.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/CDizWriteStream.h"
#include "imaging/CGear.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "recognition/driver/CRecognitionRun.h"
#include "recognition/driver/IRecognitionQuestions.h"
#include "recognition/localizers/CSignStage.h"
#include "support/DocumentCuts.h"

namespace corv {
namespace {

class CQuietQuestions : public IRecognitionQuestions {
public:
    LowResolutionChoice AskLowResolution(const std::string&) override { return LowResolutionChoice::Continue; }
    RescaleChoice AskRescale(const std::string&) override { return RescaleChoice::DoNotRescale; }
    PageFailedChoice AskPageFailed(const std::string&) override { return PageFailedChoice::Cancel; }
};

std::vector<std::uint8_t> RecognisedDocument(const std::string& page) {
    CGear gear;
    std::vector<TRecogItem> items{TRecogItem{&gear, std::string(CORV_TEST_DATA_DIR) + "/corpus/" + page, 1, false}};
    CStandaloneScoreDocument document;
    CScore score;
    score.SetDocument(&document);
    CQuietQuestions questions;
    CRecognitionRun run(items, questions, nullptr, 1, true);
    run.SetSignStageMaker([] { return std::make_unique<CSignStage>(); });
    EXPECT_TRUE(run.RecognizeAll(score, document.m_counter));
    CDizWriteStream out(page + ".diz");
    score.Save(out, false);
    const auto bytes = out.Bytes();
    return {bytes.begin(), bytes.end()};
}

TEST(RecognisedDocumentCutsTest, EveryCutOfARecognisedPageIsRefused) {
    for (const char* page : {"melody-300.tif", "repeats-300.tif"}) {
        SCOPED_TRACE(page);
        const std::vector<std::uint8_t> bytes = RecognisedDocument(page);
        EXPECT_GT(test::RecordBoundaries(bytes).size(), 50u);
        EXPECT_THAT(test::CutsThatLoad(bytes), ::testing::IsEmpty());
    }
}

}  // namespace
}  // namespace corv
