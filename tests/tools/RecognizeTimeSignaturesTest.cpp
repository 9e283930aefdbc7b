// The main job's tool on the time-signature page: the signatures it reads reach the score it writes, in the
// order and with the values the page was engraved with. On the treble key page: its keys, the changes inside its
// lines and the accidentals before its heads reach the score.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/CDizReadStream.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/TempFolder.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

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

// Runs the recognize tool on corpus page `page` in `folder` and loads the document it writes into `score`.
void RecognizeCorpusPage(const test::CTempFolder& folder, const std::string& page, CStandaloneScoreDocument& document,
                         CScore& score) {
    std::filesystem::copy_file(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + page + ".tif", folder / (page + ".tif"));
    const std::string command = "'" + std::string(CORV_RECOGNIZE) + "' '" + (folder / (page + ".tif")).string() +
                                "' >'" + (folder / "output.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    CDizReadStream in((folder / (page + ".diz")).string());
    ASSERT_TRUE(in.LoadFile());
    in.ReadHeader();
    in.SetPosition(0);
    ASSERT_EQ(score.LoadFromStream(&document, in), ScoreLoadStatus::Loaded);
}

TEST(RecognizeTimeSignaturesTest, SignaturesOfTheMeterPageReachTheScore) {
    test::CTempFolder folder;
    const std::string page = "meters-300";
    CStandaloneScoreDocument document;
    CScore score;
    RecognizeCorpusPage(folder, page, document, score);
    ASSERT_EQ(score.GetPartCount(), 1);
    std::vector<TSignature> read;
    const CSystemManager& manager = *static_cast<CPart&>(score.GetPart(0)->GetPartObject()).GetSystemManager();
    for (const CSystem* system : manager.GetSystems())
        if (system->OwnsTimeSignature())
            read.emplace_back(system->GetTimeSignature()->GetNumerator(), system->GetTimeSignature()->GetDenominator());

    // Every signature of the page, at the line starts and inside the lines, in engraved order.
    const std::vector<TSignature> source = SourceSignatures(page);
    std::printf("signatures in the score %zu of the page's %zu:", read.size(), source.size());
    for (const TSignature& s : read)
        std::printf(" %d/%d", s.first, s.second);
    std::printf("\n");
    EXPECT_EQ(read, source);
}

TEST(RecognizeTimeSignaturesTest, KeysAndAccidentalsOfTheKeyPageReachTheScore) {
    test::CTempFolder folder;
    const std::string page = "keystreble-300";
    CStandaloneScoreDocument document;
    CScore score;
    RecognizeCorpusPage(folder, page, document, score);
    ASSERT_EQ(score.GetPartCount(), 1);
    std::ifstream truthFile(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + page + ".json");
    const nlohmann::json truth = nlohmann::json::parse(truthFile);
    int engraved = 0;
    std::vector<std::pair<int, int>> source;  // the page's keys in reading order, a repeated key once
    for (const auto& staff : truth["staves"]) {
        for (const auto& note : staff["notes"])
            engraved += note["accidental"].get<int>() != 0 ? 1 : 0;
        for (const auto& key : staff["keys"]) {
            // A change to no key reaches the score as a key of no sharps.
            const std::pair<int, int> k{key["count"].get<int>() > 0 ? key["kind"].get<int>() : 128,
                                        key["count"].get<int>()};
            if (source.empty() || source.back() != k)
                source.push_back(k);
        }
    }

    const CSystemManager& manager = *static_cast<CPart&>(score.GetPart(0)->GetPartObject()).GetSystemManager();
    ASSERT_FALSE(manager.GetSystems().empty());
    std::vector<std::pair<int, int>> keys;  // kind, count of every key the bars hold, in reading order
    int accidentals = 0;
    for (const CSystem* system : manager.GetSystems()) {
        for (const CMeasure* measure : system->GetMeasures()) {
            if (measure && measure->OwnsKeySignature()) {
                const std::pair<int, int> k{measure->GetKeySignature()->GetKeyKind(),
                                            measure->GetKeySignature()->GetCount()};
                if (keys.empty() || keys.back() != k)
                    keys.push_back(k);
            }
            for (const CMeasureChunk* chunk : measure ? measure->GetChunks() : std::vector<CMeasureChunk*>{}) {
                const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
                for (const CDurationChunk* voice = event ? event->GetNextVoiceChunk(nullptr) : nullptr; voice;
                     voice = event->GetNextVoiceChunk(voice))
                    if (const auto* chord = dynamic_cast<const CStemChunk*>(voice))
                        for (const CNoteChunk* note : chord->GetNotes())
                            accidentals += note->GetAccidental() != 0 ? 1 : 0;
            }
        }
    }
    // The page opens in seven flats and changes to six inside its first line.
    // The page's keys in their order, the start and the change of each line; a key read wrong may lose its
    // neighbours.
    std::size_t next = 0;
    int inOrder = 0;
    for (const auto& k : keys) {
        const auto at = std::find(source.begin() + static_cast<std::ptrdiff_t>(next), source.end(), k);
        if (at != source.end()) {
            ++inOrder;
            next = static_cast<std::size_t>(at - source.begin()) + 1;
        }
    }
    std::printf("keys in the score %zu, of the page's %zu in order %d; accidentals %d of %d\n", keys.size(),
                source.size(), inOrder, accidentals, engraved);
    EXPECT_GE(inOrder, static_cast<int>(source.size()) - 3);
    EXPECT_GE(accidentals, engraved * 3 / 4);
}

}  // namespace
}  // namespace corv
