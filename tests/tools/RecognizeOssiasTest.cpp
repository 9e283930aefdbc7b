// The main job's tool on the engraved ossia page with the Ossias option: the document it writes holds an ossia
// staff for every ossia of the page, each showing the bars its ossia stands over and marked by its ossia span.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/CDizReadStream.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "spans/COssiaChunkData.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

// Per ossia staff of the written document: its shown bars and its ossia spans.
struct TSavedOssia {
    int bars = 0;
    int spans = 0;
};

std::vector<TSavedOssia> RecognizeAndRead(const test::CTempFolder& folder, const std::string& name,
                                          const std::string& options) {
    const std::filesystem::path page = folder / (name + ".tif");
    std::filesystem::copy_file(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".tif", page);
    const std::string command = "'" + std::string(CORV_RECOGNIZE) + "' " + options + " '" + page.string() + "' >'" +
                                (folder / "output.txt").string() + "' 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::vector<TSavedOssia> ossias;
    CStandaloneScoreDocument document;
    CScore score;
    CDizReadStream in((folder / (name + ".diz")).string());
    if (!in.LoadFile())
        return ossias;
    in.ReadHeader();
    in.SetPosition(0);
    if (score.LoadFromStream(&document, in) != ScoreLoadStatus::Loaded)
        return ossias;
    for (int i = 0; i < score.GetPartCount(); ++i) {
        const CSystemManager& manager = *static_cast<CPart&>(score.GetPart(i)->GetPartObject()).GetSystemManager();
        for (const CStaff* staff : manager.GetStaves()) {
            if (!staff->IsOssia())
                continue;
            TSavedOssia saved;
            for (const CSystem* system : manager.GetSystems()) {
                const CMeasure* measure = system->GetMeasure(manager.IndexOfStaff(staff));
                saved.bars += measure && measure->IsShown() ? 1 : 0;
            }
            for (const CLongChunkData* data : staff->GetSpanningData())
                saved.spans += dynamic_cast<const COssiaChunkData*>(data) != nullptr ? 1 : 0;
            ossias.push_back(saved);
        }
    }
    return ossias;
}

TEST(RecognizeOssiasTest, EveryOssiaOfThePageIsAnOssiaStaffOfTheWrittenDocument) {
    std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/ossias-300.json");
    const nlohmann::json truth = nlohmann::json::parse(in);
    std::vector<int> expected;
    for (const auto& staff : truth["staves"])
        for (const auto& ossia : staff["ossias"])
            expected.push_back(static_cast<int>(ossia["bars"].size()));
    ASSERT_FALSE(expected.empty());

    test::CTempFolder folder;
    const std::vector<TSavedOssia> saved = RecognizeAndRead(folder, "ossias-300", "--ossias");
    std::vector<int> bars;
    for (const TSavedOssia& ossia : saved) {
        EXPECT_EQ(ossia.spans, 1);
        bars.push_back(ossia.bars);
    }
    std::sort(expected.begin(), expected.end());
    std::sort(bars.begin(), bars.end());
    EXPECT_EQ(bars, expected);
}

TEST(RecognizeOssiasTest, WithoutTheOptionThePageGetsNoOssiaStaff) {
    test::CTempFolder folder;
    EXPECT_TRUE(RecognizeAndRead(folder, "ossias-300", "").empty());
}

}  // namespace
}  // namespace corv
