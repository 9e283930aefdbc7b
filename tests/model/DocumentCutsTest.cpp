// Documents cut between two records: every cut of every document the tests keep, and of a part whose barlines
// carry D.C., D.S. and coda jumps, is refused when opened. A cut that loaded would lose what followed it without
// a word.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "platform/FileIo.h"
#include "support/DocumentCuts.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CJumpChunk.h"

namespace corv {
namespace {

using ::testing::IsEmpty;

std::vector<std::uint8_t> Saved(CScore& score) {
    CDizWriteStream out("cut.diz");
    score.Save(out, false);
    const auto bytes = out.Bytes();
    return {bytes.begin(), bytes.end()};
}

bool Loads(const std::vector<std::uint8_t>& bytes) {
    CDizReadStream in(bytes);
    CStandaloneScoreDocument holder;
    CScore score;
    score.SetDocument(&holder);
    return score.LoadFromStream(&holder, in) == ScoreLoadStatus::Loaded;
}

TEST(DocumentCutsTest, EveryCutOfAPartWithJumpsIsRefused) {
    CStandaloneScoreDocument document;
    CScore score;
    score.SetDocument(&document);
    std::unique_ptr<CPart> part = test::MakeGridPart(2, 4);
    // Jumps on the last barline of the part, where nothing but them follows the barline record, and on an inner
    // one: a cut right after either barline used to load with its jumps gone.
    CSystemManager& manager = *part->GetSystemManager();
    for (const auto& [system, type] : {std::pair{1, CJumpChunk::kSegno}, std::pair{3, CJumpChunk::kDalSegnoAlCoda},
                                       std::pair{3, CJumpChunk::kCoda}}) {
        auto* jump = new CJumpChunk(++*part->GetIdCounter());
        jump->SetJumpType(type);
        jump->SetBarline(manager.GetSystem(system)->GetEndBarline());
    }
    score.AddPart(std::move(part));
    const std::vector<std::uint8_t> bytes = Saved(score);
    ASSERT_TRUE(Loads(bytes));
    EXPECT_GT(test::RecordBoundaries(bytes).size(), 10u);
    EXPECT_THAT(test::CutsThatLoad(bytes), IsEmpty());
}

TEST(DocumentCutsTest, EveryCutOfEveryKeptDocumentIsRefused) {
    const std::filesystem::path data = CORV_TEST_DATA_DIR;
    std::vector<std::filesystem::path> documents;
    for (const std::filesystem::path& folder : {data, data.parent_path() / "fuzz" / "corpus" / "score"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().extension() == ".diz")
                documents.push_back(entry.path());
    }
    ASSERT_GE(documents.size(), 10u);
    int loadable = 0;
    for (const std::filesystem::path& path : documents) {
        SCOPED_TRACE(path.string());
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(ReadWholeFile(path, bytes));
        // Some kept documents are damaged on purpose; only those that open whole say anything about their cuts.
        if (!Loads(bytes))
            continue;
        ++loadable;
        EXPECT_THAT(test::CutsThatLoad(bytes), IsEmpty());
    }
    EXPECT_GE(loadable, 5);
}

}  // namespace
}  // namespace corv
