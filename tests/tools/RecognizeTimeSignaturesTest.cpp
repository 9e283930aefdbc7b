// The main job's tool on the time-signature page: the signatures it reads reach the score it writes, in the
// order and with the values the page was engraved with.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/CDizReadStream.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/TempFolder.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {
namespace {

using TSignature = std::pair<int, int>;  // numerator, denominator (0 for cut and common time)

// The signatures of the engraved page in reading order; cut time is 2 over 0 and common time 4 over 0.
std::vector<TSignature> SourceSignatures(const std::string& page) {
    std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + page + ".json");
    const nlohmann::json truth = nlohmann::json::parse(in);
    std::vector<TSignature> signatures;
    for (const auto& staff : truth["staves"])
        for (const auto& time : staff["times"]) {
            const int code = time["code"].get<int>();
            signatures.emplace_back(code > 255 ? code >> 8 : code, code > 255 ? code & 0xFF : 0);
        }
    return signatures;
}

TEST(RecognizeTimeSignaturesTest, SignaturesOfTheMeterPageReachTheScore) {
    test::CTempFolder folder;
    const std::string page = "meters-300";
    std::filesystem::copy_file(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + page + ".tif", folder / (page + ".tif"));
    const std::string command = "'" + std::string(CORV_RECOGNIZE) + "' '" + (folder / (page + ".tif")).string() +
                                "' >'" + (folder / "output.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    CDizReadStream in((folder / (page + ".diz")).string());
    ASSERT_TRUE(in.LoadFile());
    in.ReadHeader();
    in.SetPosition(0);
    CStandaloneScoreDocument document;
    CScore score;
    ASSERT_EQ(score.LoadFromStream(&document, in), ScoreLoadStatus::Loaded);
    ASSERT_EQ(score.GetPartCount(), 1);
    std::vector<TSignature> read;
    const CSystemManager& manager = *static_cast<CPart&>(score.GetPart(0)->GetPartObject()).GetSystemManager();
    for (const CSystem* system : manager.GetSystems())
        if (system->OwnsTimeSignature())
            read.emplace_back(system->GetTimeSignature()->GetNumerator(), system->GetTimeSignature()->GetDenominator());

    // The page opens in 2/4, turns to 3/4, and every signature the score holds is one of the page's, in order.
    const std::vector<TSignature> source = SourceSignatures(page);
    ASSERT_GE(read.size(), 2u);
    EXPECT_EQ(read[0], TSignature(2, 4));
    EXPECT_EQ(read[1], TSignature(3, 4));
    std::size_t next = 0;
    for (const TSignature& signature : read) {
        while (next < source.size() && source[next] != signature)
            ++next;
        EXPECT_LT(next, source.size()) << signature.first << "/" << signature.second << " is not on the page there";
        ++next;
    }
    EXPECT_GE(read.size(), source.size() * 3 / 4) << "signatures in the score: " << read.size();
}

}  // namespace
}  // namespace corv
