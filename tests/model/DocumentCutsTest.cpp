// Documents cut between two records: every cut of every document the tests keep, and of a part whose barlines
// carry D.C., D.S. and coda jumps, is refused when opened. A cut that loaded would lose what followed it without
// a word.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
#include "support/TempFolder.h"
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

// The program opens a document from its file, which the stream reads in pieces: a long document opens from its
// file to the score its bytes give in memory (both save to the same bytes), and cuts on both sides of the pieces'
// edges are refused as they are in memory.
TEST(DocumentCutsTest, ALongDocumentOpensFromItsFileAsFromItsBytes) {
    std::vector<std::uint8_t> bytes;
    {
        CStandaloneScoreDocument document;
        CScore score;
        score.SetDocument(&document);
        score.AddPart(test::MakeGridPart(4, 640));
        bytes = Saved(score);
    }
    ASSERT_GT(bytes.size(), 3u * 65536);
    test::CTempFolder folder;
    const auto openedFromFile = [&folder](const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>* saved) {
        {
            std::ofstream out(folder / "long.diz", std::ios::binary);
            out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        }
        CDizReadStream in((folder / "long.diz").string());
        CStandaloneScoreDocument holder;
        CScore score;
        score.SetDocument(&holder);
        if (!in.LoadFile() || score.LoadFromStream(&holder, in) != ScoreLoadStatus::Loaded)
            return false;
        if (saved)
            *saved = Saved(score);
        return true;
    };
    std::vector<std::uint8_t> fromBytes;
    {
        CDizReadStream in(bytes);
        CStandaloneScoreDocument holder;
        CScore score;
        score.SetDocument(&holder);
        ASSERT_EQ(score.LoadFromStream(&holder, in), ScoreLoadStatus::Loaded);
        fromBytes = Saved(score);
    }
    std::vector<std::uint8_t> fromFile;
    ASSERT_TRUE(openedFromFile(bytes, &fromFile));
    EXPECT_EQ(fromFile, fromBytes);

    const std::vector<std::size_t> boundaries = test::RecordBoundaries(bytes);
    std::vector<std::size_t> cuts;
    for (std::size_t at = 1; at < boundaries.size(); ++at) {
        // The last boundary before each piece's edge and the first after it.
        if (boundaries[at - 1] / 65536 != boundaries[at] / 65536)
            cuts.insert(cuts.end(), {boundaries[at - 1], boundaries[at]});
    }
    // The last record's boundary, and cuts inside records, at a piece's edge and just past another's.
    cuts.insert(cuts.end(), {boundaries.back(), std::size_t{65536}, std::size_t{131073}});
    ASSERT_GE(cuts.size(), 9u);
    for (const std::size_t cut : cuts) {
        SCOPED_TRACE(cut);
        const std::vector<std::uint8_t> head(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_FALSE(Loads(head));
        EXPECT_FALSE(openedFromFile(head, nullptr));
    }
}

}  // namespace
}  // namespace corv
