// The main job's tool on the engraved tuplets page: the report counts the tuplets, and the document it writes
// holds them, read back, over notes that take their tuplet's share of the beat (three eighths of a triplet last a
// quarter). The melody page, which has no tuplets, gets none. On the engraved voltas page the written document
// carries the ending numbers and end marks on its barlines.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "base/CDizReadStream.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "spans/CTupletChunkData.h"
#include "support/TempFolder.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CDurationChunk.h"

namespace corv {
namespace {

// Runs the tool on a corpus page copied into the folder; what its report counts of `what`, -1 without the count.
int Recognize(const test::CTempFolder& folder, const std::string& name, const std::string& what = "tuplets") {
    const std::filesystem::path page = folder / (name + ".tif");
    std::filesystem::copy_file(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".tif", page);
    const std::string command = "'" + std::string(CORV_RECOGNIZE) + "' '" + page.string() + "' >'" +
                                (folder / "output.txt").string() + "' 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream in(folder / "output.txt");
    const std::string out{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::smatch match;
    if (std::regex_search(out, match, std::regex(what + " ([0-9]+)")))
        return std::stoi(match[1]);
    return -1;
}

struct TSavedTuplet {
    int actual = 0;
    int normal = 0;
    int members = 0;
    std::int32_t played = 0;   // the members' lengths, their tuplet's share taken
    std::int32_t written = 0;  // their note values as printed
};

// The written document, read back; false when it cannot be.
bool Load(const std::filesystem::path& diz, CStandaloneScoreDocument& document, CScore& score) {
    CDizReadStream in(diz.string());
    if (!in.LoadFile())
        return false;
    in.ReadHeader();
    in.SetPosition(0);
    return score.LoadFromStream(&document, in) == ScoreLoadStatus::Loaded;
}

std::vector<TSavedTuplet> Saved(const std::filesystem::path& diz) {
    std::vector<TSavedTuplet> tuplets;
    CStandaloneScoreDocument document;
    CScore score;
    if (!Load(diz, document, score))
        return tuplets;
    for (int i = 0; i < score.GetPartCount(); ++i) {
        const CSystemManager& manager = *static_cast<CPart&>(score.GetPart(i)->GetPartObject()).GetSystemManager();
        for (const CStaff* staff : manager.GetStaves())
            for (const CLongChunkData* data : staff->GetSpanningData())
                if (const auto* tuplet = dynamic_cast<const CTupletChunkData*>(data)) {
                    TSavedTuplet t{tuplet->GetActualCount(), tuplet->GetNormalCount(),
                                   static_cast<int>(tuplet->GetMembers().size()), 0, 0};
                    for (const CDurationChunk* member : tuplet->GetMembers()) {
                        t.played += member->GetDuration(true);
                        t.written += CDurationChunk::CodeTicks(member->GetDurationCode());
                    }
                    tuplets.push_back(t);
                }
    }
    return tuplets;
}

TEST(RecognizeTupletsTest, TupletsOfTheEngravedPageReachTheWrittenDocument) {
    test::CTempFolder folder;
    const int reported = Recognize(folder, "tuplets-300");
    // The page engraves 27 tuplets; the recognition figures are measured by the corpus test.
    EXPECT_GE(reported, 12);
    const std::vector<TSavedTuplet> saved = Saved(folder / "tuplets-300.diz");
    EXPECT_EQ(static_cast<int>(saved.size()), reported);
    int whole = 0;
    for (const TSavedTuplet& t : saved) {
        ASSERT_GT(t.actual, 0);
        EXPECT_GT(t.members, 0);
        // Every member plays its share: actual notes in the time of normal ones (each member's length rounded to a
        // whole tick).
        EXPECT_NEAR(static_cast<double>(t.played) * t.actual, static_cast<double>(t.written) * t.normal,
                    static_cast<double>(t.members) * t.actual)
            << t.members << " members of a tuplet of " << t.actual;
        whole += t.members == t.actual;
    }
    EXPECT_GE(whole, 10);
}

// The ending numbers of the document's barlines in score order (each barline once), and how many barlines close
// an ending.
struct TSavedEndings {
    std::vector<std::uint32_t> numbers;
    int ends = 0;
};

TSavedEndings SavedEndings(const std::filesystem::path& diz) {
    TSavedEndings endings;
    CStandaloneScoreDocument document;
    CScore score;
    if (!Load(diz, document, score))
        return endings;
    std::set<const CBarlineChunk*> seen;
    for (int i = 0; i < score.GetPartCount(); ++i) {
        const CSystemManager& manager = *static_cast<CPart&>(score.GetPart(i)->GetPartObject()).GetSystemManager();
        for (const CSystem* system : manager.GetSystems())
            for (const CBarlineChunk* barline : {system->GetStartBarline(), system->GetEndBarline()}) {
                if (!barline || !seen.insert(barline).second)
                    continue;
                if (barline->GetEndingNumbers() != 0)
                    endings.numbers.push_back(barline->GetEndingNumbers());
                endings.ends += barline->IsEndingEnd() ? 1 : 0;
            }
    }
    return endings;
}

TEST(RecognizeTupletsTest, VoltasOfTheEngravedPageReachTheWrittenBarlines) {
    test::CTempFolder folder;
    EXPECT_EQ(Recognize(folder, "voltas-300", "voltas"), 6);
    const TSavedEndings endings = SavedEndings(folder / "voltas-300.diz");
    // 1. and 2.; 1.2. and 3.; 1. and 2.: six endings open on barlines (an ending whose numbers were not read is
    // numbered when the score is finished), the first of each pair closes on a barline, the others are left open.
    // How many numbers are read right is measured by the corpus test.
    ASSERT_EQ(endings.numbers.size(), 6u);
    for (const std::uint32_t numbers : endings.numbers) {
        EXPECT_NE(numbers, 0u);
        EXPECT_LT(numbers, 256u);
    }
    EXPECT_EQ(endings.numbers[0], 1u);
    EXPECT_EQ(endings.ends, 3);

    test::CTempFolder plain;
    EXPECT_EQ(Recognize(plain, "melody-300", "voltas"), 0);
    const TSavedEndings none = SavedEndings(plain / "melody-300.diz");
    EXPECT_TRUE(none.numbers.empty());
    EXPECT_EQ(none.ends, 0);
}

TEST(RecognizeTupletsTest, APageWithoutTupletsGetsNone) {
    test::CTempFolder folder;
    EXPECT_EQ(Recognize(folder, "melody-300"), 0);
}

}  // namespace
}  // namespace corv
