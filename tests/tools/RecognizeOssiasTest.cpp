// The main job's tool on the engraved ossia page with the Ossias option: the document it writes holds an ossia
// staff above the staff, and on it an ossia span over exactly the bars each ossia of the page stands over.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "RecognizedCorpusPage.h"
#include "base/CDizReadStream.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/COssiaChunkData.h"

namespace corv {
namespace {

// The ossias of the written document: per ossia span, the first and last system of the bars it marks; and the
// number of ossia staffs.
struct TSavedOssias {
    std::set<std::pair<int, int>> spans;
    int staffs = 0;
};

TSavedOssias RecognizeAndRead(const test::CTempFolder& folder, const std::string& name, const std::string& options) {
    TSavedOssias saved;
    CStandaloneScoreDocument document;
    CScore score;
    if (!test::RecognizeCorpusPage(folder, name, options, document, score))
        return saved;
    for (int i = 0; i < score.GetPartCount(); ++i) {
        const CSystemManager& manager = *static_cast<CPart&>(score.GetPart(i)->GetPartObject()).GetSystemManager();
        const auto systemOf = [&manager](const CLongChunkEnd* end) {
            const CMeasure* measure = MeasureOfChunk(end);
            return measure && measure->GetSystem() ? manager.IndexOfSystem(measure->GetSystem()) : -1;
        };
        for (const CStaff* staff : manager.GetStaves()) {
            saved.staffs += staff->IsOssia() ? 1 : 0;
            for (const CLongChunkData* data : staff->GetSpanningData())
                if (const auto* ossia = dynamic_cast<const COssiaChunkData*>(data))
                    saved.spans.emplace(systemOf(ossia->GetStartAnchor()), systemOf(ossia->GetEndAnchor()));
        }
    }
    return saved;
}

// Every ossia of the page marks the bars it stands over: its first and last bar, counted over the page's lines.
TEST(RecognizeOssiasTest, EveryOssiaOfThePageReachesTheWrittenDocument) {
    std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/ossias-300.json");
    const nlohmann::json truth = nlohmann::json::parse(in);
    std::set<std::pair<int, int>> expected;
    int lineStart = 0;
    for (const auto& staff : truth["staves"]) {
        for (const auto& ossia : staff["ossias"])
            expected.emplace(lineStart + ossia["bars"].front().get<int>(), lineStart + ossia["bars"].back().get<int>());
        lineStart += staff["bars"].get<int>();
    }
    ASSERT_FALSE(expected.empty());

    test::CTempFolder folder;
    const TSavedOssias saved = RecognizeAndRead(folder, "ossias-300", "--ossias");
    EXPECT_EQ(saved.spans, expected);
    // The page's staves are one staff of the part: its ossias are stretches of one ossia staff.
    EXPECT_EQ(saved.staffs, 1);
}

TEST(RecognizeOssiasTest, WithoutTheOptionThePageGetsNoOssiaStaff) {
    test::CTempFolder folder;
    const TSavedOssias saved = RecognizeAndRead(folder, "ossias-300", "");
    EXPECT_TRUE(saved.spans.empty());
    EXPECT_EQ(saved.staffs, 0);
}

}  // namespace
}  // namespace corv
