// A recognised page saved as a document and cut between any two of its records is refused when opened: the
// records recognition writes (clefs, signatures, beams, pedal lines, jumps) are all named by what comes before.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecognisedCorpusPage.h"
#include "support/DocumentCuts.h"

namespace corv {
namespace {

TEST(RecognisedDocumentCutsTest, EveryCutOfARecognisedPageIsRefused) {
    for (const char* page : {"melody-300.tif", "repeats-300.tif"}) {
        SCOPED_TRACE(page);
        const std::vector<std::uint8_t> bytes = test::RecognisedCorpusDocument(page);
        EXPECT_GT(test::RecordBoundaries(bytes).size(), 50u);
        EXPECT_THAT(test::CutsThatLoad(bytes), ::testing::IsEmpty());
    }
}

}  // namespace
}  // namespace corv
