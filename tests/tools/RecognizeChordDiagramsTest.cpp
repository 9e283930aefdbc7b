// The main job's tool on the engraved fretboard page with the Fretboard Strings option at 6: the document it writes
// holds a guitar chord for every six-string diagram of the page and no other, each carrying the record its source
// gives, in the bar the diagram stands over. At 4 it holds the four-string ones.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "RecognizedCorpusPage.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CGuitarChordChunk.h"

namespace corv {
namespace {

// A guitar chord as the test compares it: the bar it stands in (counted over the page's lines), its size byte and
// its string words.
using TSavedChord = std::pair<int, std::vector<int>>;

std::vector<int> Record(int size, const std::vector<int>& words) {
    std::vector<int> record{size};
    record.insert(record.end(), words.begin(), words.end());
    return record;
}

std::set<TSavedChord> RecognizeAndRead(const test::CTempFolder& folder, const std::string& name,
                                       const std::string& options) {
    std::set<TSavedChord> saved;
    CStandaloneScoreDocument document;
    CScore score;
    if (!test::RecognizeCorpusPage(folder, name, options, document, score))
        return saved;
    const CSystemManager& manager = *static_cast<CPart&>(score.GetPart(0)->GetPartObject()).GetSystemManager();
    for (const CSystem* system : manager.GetSystems())
        for (const CMeasure* measure : system->GetMeasures())
            for (const CMeasureChunk* chunk : measure->GetChunks())
                if (const auto* guitar = dynamic_cast<const CGuitarChordChunk*>(chunk)) {
                    const CGuitarChordData& chord = guitar->GetChord();
                    std::vector<int> words;
                    for (int k = 0; k < chord.StringCount(); ++k)
                        words.push_back(chord.strings[static_cast<std::size_t>(k)]);
                    saved.emplace(manager.IndexOfSystem(system), Record(chord.size, words));
                }
    return saved;
}

// The diagrams of the page's truth with `strings` strings, each with the bar it stands over: the bar of its staff
// between the barlines around its middle (a one-staff line has no opening barline).
std::set<TSavedChord> Expected(const std::string& name, std::size_t strings) {
    std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".json");
    const nlohmann::json truth = nlohmann::json::parse(in);
    std::set<TSavedChord> expected;
    int lineStart = 0;
    for (const auto& staff : truth["staves"]) {
        for (const auto& diagram : staff["diagrams"]) {
            if (diagram["strings"].size() != strings)
                continue;
            const double middle = (diagram["x0"].get<double>() + diagram["x1"].get<double>()) / 2;
            int bar = 0;
            for (const auto& barline : staff["barlines"])
                bar += barline["x1"].get<double>() < middle ? 1 : 0;
            expected.emplace(lineStart + bar,
                             Record(diagram["size"].get<int>(), diagram["strings"].get<std::vector<int>>()));
        }
        lineStart += staff["bars"].get<int>();
    }
    return expected;
}

TEST(RecognizeChordDiagramsTest, EverySixStringDiagramReachesTheWrittenDocument) {
    const std::set<TSavedChord> expected = Expected("fretboard-300", 6);
    ASSERT_GE(expected.size(), 8u);
    test::CTempFolder folder;
    EXPECT_EQ(RecognizeAndRead(folder, "fretboard-300", "--fretboard 6"), expected);
}

// At 4 every four-string diagram is read. (Four strings of a six-string grid are read as well: the search takes
// any run of four equally spaced strokes that ends the grid.)
TEST(RecognizeChordDiagramsTest, AtFourStringsTheFourStringDiagramsAreRead) {
    const std::set<TSavedChord> expected = Expected("fretboard-300", 4);
    ASSERT_FALSE(expected.empty());
    test::CTempFolder folder;
    const std::set<TSavedChord> saved = RecognizeAndRead(folder, "fretboard-300", "--fretboard 4");
    EXPECT_TRUE(std::includes(saved.begin(), saved.end(), expected.begin(), expected.end()));
    for (const auto& [bar, record] : saved)
        EXPECT_EQ(record.front() >> 4, 4) << "bar " << bar;
}

TEST(RecognizeChordDiagramsTest, APageWithoutDiagramsGetsNoGuitarChord) {
    test::CTempFolder folder;
    EXPECT_TRUE(RecognizeAndRead(folder, "melody-300", "").empty());
}

}  // namespace
}  // namespace corv
