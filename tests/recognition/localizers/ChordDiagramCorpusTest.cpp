// Guitar chord diagrams of engraved pages (tests/corpus/sources/fretboard.ly, one staff; fretpiano.ly, over the
// lower staff of piano systems) through the whole page road, measured against the records their sources give. A
// page is read once with the "Fretboard Strings" option at 6 and once at 4; a diagram counts in the run whose
// option is its number of strings, when a guitar chord handed to the page score lies on its staff within its box.
// It reads right when the record's size byte and string words equal the source's. Prints the figures per group of
// pages; on the clean pages at least 90 percent must read right, every diagram must be found with its size byte,
// and no stem, slur, tie or volta may be handed over from inside a diagram. Pages without diagrams give none.

#include "../notes/CorpusPage.h"
#include "model/CScore.h"
#include "recognition/driver/CPageRecognizer.h"
#include "recognition/driver/CScoreBuilder.h"
#include "recognition/localizers/CSignStage.h"
#include "symbols/CGuitarChordData.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace corv {
namespace {

const std::vector<std::string> kCleanPages = {"fretboard-200", "fretboard-300", "fretboard-600",
                                              "fretpiano-200", "fretpiano-300", "fretpiano-600"};
const std::vector<std::string> kNoisePages = {"fretboard-300-noise", "fretpiano-300-noise"};
// Pages of other families whose band above the staves holds stems, beams, slurs, voltas and texts.
const std::vector<std::string> kPagesWithoutDiagrams = {"melody-300", "piano-300", "voltapiano-300"};

nlohmann::json Truth(const std::string& name) {
    std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".json");
    return nlohmann::json::parse(in);
}

struct TChordCall {
    int stave = -1;
    TRect32 rect;
    CGuitarChordData chord;
};

// The page score's builder, noting where the guitar chords and the stems, arcs and voltas it is handed stand.
class CRecordingBuilder : public CScoreBuilder {
public:
    explicit CRecordingBuilder(CScore& score) : CScoreBuilder(score, true) {}

    bool SelectStave(int cursor, int stave) override {
        m_stave = stave;
        return CScoreBuilder::SelectStave(cursor, stave);
    }
    void AddGuitarChord(int cursor, const TRect32& rect, const CGuitarChordData& chord) override {
        chords.push_back({m_stave, rect, chord});
        CScoreBuilder::AddGuitarChord(cursor, rect, chord);
    }
    void SetStemLength(int cursor, int stem, bool up, const TRect32& rect) override {
        others.push_back(rect);
        CScoreBuilder::SetStemLength(cursor, stem, up, rect);
    }
    bool AddArc(int cursor, int startX, int startY, int endX, int endY, int middleX, bool below, int arcTop,
                int arcBottom, bool slursAllowed, int& kind) override {
        others.push_back({std::min(startX, endX), arcTop, std::max(startX, endX), arcBottom});
        return CScoreBuilder::AddArc(cursor, startX, startY, endX, endY, middleX, below, arcTop, arcBottom,
                                     slursAllowed, kind);
    }
    void AddEnding(int cursor, const TRect32& rect, bool hasStart, bool hasEnd, int numbers) override {
        others.push_back(rect);
        CScoreBuilder::AddEnding(cursor, rect, hasStart, hasEnd, numbers);
    }

    std::vector<TChordCall> chords;
    std::vector<TRect32> others;  // stems, arcs and voltas

private:
    int m_stave = -1;
};

struct TRun {
    std::vector<TChordCall> chords;
    std::vector<TRect32> others;
};

TRun Recognise(const std::string& name, int strings) {
    CScore score;
    CRecordingBuilder builder(score);
    builder.AddPart();
    CPageRecognizer recognizer;
    recognizer.SetScoreBuilder(&builder, "", 1);
    CSignStage stage;
    stage.SetFretboardStrings(strings);
    recognizer.SetSignStage(&stage);
    EXPECT_EQ(test::RunCorpusPage(name, recognizer), PageResult::Recognised) << name;
    return {builder.chords, builder.others};
}

struct TTally {
    int total = 0;
    int found = 0;   // with the right size byte
    int right = 0;   // the whole record right
    int inside = 0;  // stems, arcs and voltas handed over from inside a diagram

    double Percent(int n) const { return total == 0 ? 100.0 : 100.0 * n / total; }
    void Add(const TTally& other) {
        total += other.total;
        found += other.found;
        right += other.right;
        inside += other.inside;
    }
};

TTally Measure(const std::string& name) {
    const nlohmann::json truth = Truth(name);
    const TRun six = Recognise(name, 6);
    const TRun four = Recognise(name, 4);
    TTally tally;
    const auto& staves = truth["staves"];
    for (std::size_t i = 0; i < staves.size(); ++i) {
        for (const auto& diagram : staves[i]["diagrams"]) {
            ++tally.total;
            const double x0 = diagram["x0"].get<double>();
            const double x1 = diagram["x1"].get<double>();
            const double y0 = diagram["y0"].get<double>();
            const double y1 = diagram["y1"].get<double>();
            const auto& words = diagram["strings"];
            const TRun& run = words.size() == 4 ? four : six;
            for (const TChordCall& call : run.chords) {
                const double cx = (call.rect.left + call.rect.right) / 2.0;
                const double cy = (call.rect.top + call.rect.bottom) / 2.0;
                if (call.stave != static_cast<int>(i) || cx < x0 || cx > x1 || cy < y0 || cy > y1)
                    continue;
                if (call.chord.size != diagram["size"].get<int>())
                    continue;
                ++tally.found;
                bool same = true;
                for (std::size_t k = 0; k < CGuitarChordData::kMaxStrings; ++k)
                    same = same && call.chord.strings[k] == (k < words.size() ? words[k].get<int>() : 0);
                tally.right += same ? 1 : 0;
                if (!same)
                    std::printf("  %s stave %zu at x %.0f: record differs\n", name.c_str(), i, x0);
                break;
            }
            // Nothing else handed over may come from the diagram's strings and frets (when it was read).
            for (const TRect32& other : run.others)
                if (other.left > x0 && other.right < x1 && other.top > y0 && other.bottom < y1) {
                    ++tally.inside;
                    std::printf("  %s stave %zu: a stem, arc or volta inside the diagram at x %.0f\n", name.c_str(), i,
                                x0);
                }
        }
    }
    return tally;
}

TTally MeasureGroup(const char* group, const std::vector<std::string>& pages) {
    TTally all;
    for (const std::string& name : pages) {
        const TTally tally = Measure(name);
        std::printf("%-22s %2d diagrams, %2d found with their size, %2d records right, %d symbols inside\n",
                    name.c_str(), tally.total, tally.found, tally.right, tally.inside);
        all.Add(tally);
    }
    std::printf("%s: %d diagrams, %.1f%% found with their size byte, %.1f%% records equal to the source\n", group,
                all.total, all.Percent(all.found), all.Percent(all.right));
    return all;
}

TEST(ChordDiagramCorpusTest, TheDiagramsOfTheCleanPagesReadAsTheirSources) {
    const TTally clean = MeasureGroup("clean pages", kCleanPages);
    ASSERT_GT(clean.total, 0);
    EXPECT_GE(clean.Percent(clean.right), 90.0);
    EXPECT_EQ(clean.found, clean.total);
    EXPECT_EQ(clean.inside, 0);
}

TEST(ChordDiagramCorpusTest, TheDiagramsOfTheNoisyPagesAreMeasured) {
    const TTally noise = MeasureGroup("noisy pages", kNoisePages);
    ASSERT_GT(noise.total, 0);
    EXPECT_EQ(noise.inside, 0);
}

TEST(ChordDiagramCorpusTest, PagesWithoutDiagramsGetNone) {
    for (const std::string& name : kPagesWithoutDiagrams) {
        const TRun any = Recognise(name, 0);
        std::printf("%-22s %zu chord diagrams\n", name.c_str(), any.chords.size());
        EXPECT_TRUE(any.chords.empty()) << name;
    }
}

}  // namespace
}  // namespace corv
