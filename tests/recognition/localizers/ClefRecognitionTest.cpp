// Clefs of engraved pages through the whole page road: the clefs the sign stage hands over are compared with the
// engraver's own (tests/corpus/README.md): every stave's start clef by kind, every clef change by kind and
// measure, no clef where none is engraved, and every box round the engraved glyph's centre. Prints per page the
// clefs right, the clefs reported where none stands and the boxes that miss, and fails below 100 percent on the
// clean pages and 97 percent on the degraded ones. With CORV_CLEF_DETAILS set it lists every clef read wrong.

#include "CNoteRecorder.h"
#include "RecognisedCorpusPage.h"
#include "TestPages.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "recognition/notes/CClefFinder.h"
#include "symbols/CClefChunk.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace corv {
namespace {

using test::TPlaneMap;

struct TReportedClef {
    int stave = 0;
    int value = 0;
    TRect32 rect;
    bool used = false;
};

class CClefRecorder : public test::CNoteRecorder {
public:
    void AddClef(int, const TRect32& rect, int code) override { clefs.push_back({CurrentStave(), code, rect, false}); }

    std::vector<TReportedClef> clefs;
};

struct TClefFigures {
    int clefs = 0;  // engraved: start clefs and changes
    int right = 0;
    int falseClefs = 0;  // reported where none is engraved
    int boxes = 0;       // reported clefs matched to an engraved one
    int boxesRight = 0;  // of those, the boxes that hold the glyph's centre
    double Percent() const { return clefs ? 100.0 * right / clefs : 0; }
};

TClefFigures Measure(const std::string& name, bool details) {
    CClefRecorder recorder;
    double turnedBy = 0;
    const nlohmann::json page = test::RunRecordedCorpusPage(name, recorder, &turnedBy);
    const TPlaneMap map{turnedBy, page["width"].get<int>(), page["height"].get<int>()};
    const auto& staves = page["staves"];
    TClefFigures f;
    for (std::size_t i = 0; i < staves.size(); ++i) {
        const double space = staves[i]["space"].get<double>();
        for (const auto& clef : staves[i].value("clefs", nlohmann::json::array())) {
            ++f.clefs;
            const auto [cx, cy] = map(clef["x"].get<double>(), clef["y"].get<double>());
            const bool start = clef["start"].get<bool>();
            const int kind = clef["kind"].get<int>();
            TReportedClef* match = nullptr;
            for (TReportedClef& reported : recorder.clefs) {
                const bool inMeasure = (reported.value & kClefInMeasure) != 0;
                const double rx = (reported.rect.left + reported.rect.right) / 2.0;
                if (reported.used || reported.stave != static_cast<int>(i) || inMeasure == start ||
                    std::abs(rx - cx) > 2 * space)
                    continue;
                match = &reported;
                break;
            }
            bool right = false;
            if (match) {
                match->used = true;
                const double rx = (match->rect.left + match->rect.right) / 2.0;
                right = (match->value & ~kClefInMeasure) == kind &&
                        (start || MeasureAt(staves[i], map, rx) == clef["measure"].get<int>());
                ++f.boxes;
                const bool holds = match->rect.left <= cx && cx < match->rect.right && match->rect.top <= cy &&
                                   cy < match->rect.bottom;
                f.boxesRight += holds ? 1 : 0;
                if (details && !holds)
                    std::printf("  %s stave %zu: box %d,%d,%d,%d misses the centre %.0f,%.0f\n", name.c_str(), i,
                                match->rect.left, match->rect.top, match->rect.right, match->rect.bottom, cx, cy);
            }
            f.right += right ? 1 : 0;
            if (details && !right)
                std::printf("  %s stave %zu measure %d: %s clef %d at x %.0f, found %s\n", name.c_str(), i,
                            clef["measure"].get<int>(), start ? "start" : "change", kind, cx,
                            match ? std::to_string(match->value).c_str() : "nothing");
        }
    }
    for (const TReportedClef& reported : recorder.clefs) {
        if (reported.used)
            continue;
        ++f.falseClefs;
        if (details)
            std::printf("  %s stave %d: clef %d at %d,%d,%d,%d where none is engraved\n", name.c_str(), reported.stave,
                        reported.value, reported.rect.left, reported.rect.top, reported.rect.right,
                        reported.rect.bottom);
    }
    return f;
}

// The rhythm page turned by half a degree and by a degree holds an eighth whose flag's tail crosses a stave line;
// the tail's two ends either side of the line were read as an F clef's dots, and the flag as an F clef change.
TEST(ClefRecognitionTest, ClefsOfEngravedPagesMatchTheirSource) {
    const struct {
        const char* page;
        double least;  // percent of engraved clefs read right
    } pages[] = {
        {"clefs-200", 100},       {"clefs-300", 100},         {"clefs-600", 100},       {"melody-200", 100},
        {"melody-300", 100},      {"melody-400", 100},        {"melody-600", 100},      {"piano-200", 100},
        {"piano-300", 100},       {"piano-600", 100},         {"choir-300", 100},       {"choir-400", 100},
        {"dense-300", 100},       {"ragged-200", 100},        {"ragged-300", 100},      {"repeats-200", 100},
        {"repeats-300", 100},     {"repeatswide-300", 100},   {"orchestra-200", 100},   {"orchestra-300", 100},
        {"rests-200", 100},       {"rests-300", 100},         {"rests-600", 100},       {"marks-300", 100},
        {"rhythms-300", 100},     {"clefs-300-noise", 97},    {"clefs-300-broken", 97}, {"clefs-300-rot1", 97},
        {"piano-300-noise", 97},  {"melody-300-broken", 97},  {"choir-300-thick", 97},  {"melody-300-rot0.3", 97},
        {"melody-300-rot1", 97},  {"melody-300-rot-0.3", 97}, {"melody-300-rot-1", 97}, {"rhythms-300-rot0.5", 97},
        {"rhythms-300-rot1", 97},
    };
    const bool details = std::getenv("CORV_CLEF_DETAILS") != nullptr;
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        const TClefFigures f = Measure(p.page, details);
        std::printf(
            "%-20s clefs right %3d/%3d (%5.1f%%), reported where none stands %d, boxes round the glyph "
            "%d/%d\n",
            p.page, f.right, f.clefs, f.Percent(), f.falseClefs, f.boxesRight, f.boxes);
        EXPECT_GT(f.clefs, 0);
        EXPECT_GE(f.Percent(), p.least);
        EXPECT_EQ(f.falseClefs, 0);
        EXPECT_EQ(f.boxesRight, f.boxes);
    }
}

// The clefs reach the score the way a user's recognition makes it: through the recognition run, its merge and its
// finishing pass. Every line of the clef page starts in its clef, and its changes stand inside its measures.
TEST(ClefRecognitionTest, ARecognitionRunPutsTheClefsInTheScore) {
    const std::string name = "clefs-300";
    CStandaloneScoreDocument document;
    CScore score;
    ASSERT_TRUE(test::RecognizeCorpusPage(name + ".tif", score, document));
    std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".json");
    const nlohmann::json page = nlohmann::json::parse(in);

    ASSERT_EQ(score.GetPartCount(), 1);
    const CSystemManager& manager = *static_cast<CPart&>(score.GetPart(0)->GetPartObject()).GetSystemManager();
    // The staff's clefs bar by bar, in order: a clef at a bar's start as its kind, a change inside a bar as its
    // kind + 0x80; the truth's the same way, line by line.
    std::vector<int> found;
    for (const CSystem* system : manager.GetSystems())
        if (const CMeasure* measure = system->GetMeasure(0))
            for (const CMeasureChunk* chunk : measure->GetChunks())
                if (const auto* clef = dynamic_cast<const CClefChunk*>(chunk))
                    found.push_back(clef->GetClefKind() + (chunk->GetPosition() > 0 ? kClefInMeasure : 0));
    // A line that starts in the clef already in force changes nothing: the score keeps no clef there.
    std::vector<int> expected;
    int inForce = 0;
    for (const auto& staff : page["staves"])
        for (const auto& clef : staff["clefs"]) {
            const int kind = clef["kind"].get<int>();
            const bool start = clef["start"].get<bool>();
            if (!start || kind != inForce)
                expected.push_back(kind + (start ? 0 : kClefInMeasure));
            inForce = kind;
        }
    EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace corv
