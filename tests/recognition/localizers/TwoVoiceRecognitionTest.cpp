// Chords and two voices of engraved pages through the whole page road: every chord the engraver drew (heads on
// one stem) must come out as one stem with all its heads, and every pair of stems of two voices at one note
// column (the upper voice's stem up, the lower voice's down) as two stems, each with its own heads and direction.
// Prints the figures per page and fails below what the recognition reaches. With CORV_NOTE_DETAILS set it lists
// every chord and pair read wrong.

#include "CNoteRecorder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace corv {
namespace {

using test::CNoteRecorder;
using test::TRecordedStem;

// The heads of one engraved stem.
struct TTruthStem {
    bool up = false;
    double x = 0;  // the stem's centre
    int measure = 0;
    std::vector<const nlohmann::json*> heads;
};

// The engraved stems of one staff, each with its heads, left to right.
std::vector<TTruthStem> TruthStems(const nlohmann::json& staff) {
    std::map<std::tuple<double, double, double>, TTruthStem> byBox;
    if (!staff.contains("notes"))
        return {};
    for (const auto& note : staff["notes"]) {
        if (!note.contains("stem"))
            continue;
        const auto& s = note["stem"];
        TTruthStem& stem = byBox[{s["x"].get<double>(), s["top"].get<double>(), s["bottom"].get<double>()}];
        stem.up = s["up"].get<bool>();
        stem.x = s["x"].get<double>();
        stem.measure = note["measure"].get<int>();
        stem.heads.push_back(&note);
    }
    std::vector<TTruthStem> stems;
    for (auto& [box, stem] : byBox)
        stems.push_back(stem);
    return stems;
}

// True when one recorded stem of the stave holds exactly the engraved heads of `truth` (each within half a
// space of its place, at its staff position) and points the engraved way.
bool ReadAsEngraved(const TTruthStem& truth, const std::vector<TRecordedStem>& recorded, int stave, double space) {
    for (const TRecordedStem& stem : recorded) {
        if (stem.stave != stave || stem.up != truth.up || stem.notes.size() != truth.heads.size())
            continue;
        const bool all = std::all_of(truth.heads.begin(), truth.heads.end(), [&](const nlohmann::json* head) {
            const double x = (*head)["x"].get<double>();
            const double y = (*head)["y"].get<double>();
            return std::any_of(stem.notes.begin(), stem.notes.end(), [&](const test::TRecordedNote& n) {
                return n.position == (*head)["position"].get<int>() &&
                       std::abs((n.rect.left + n.rect.right) / 2.0 - x) < space &&
                       std::abs((n.rect.top + n.rect.bottom) / 2.0 - y) < space / 2;
            });
        });
        if (all)
            return true;
    }
    return false;
}

struct TFigures {
    int chords = 0;
    int chordsRight = 0;
    int pairs = 0;
    int pairsRight = 0;
};

TFigures Measure(const std::string& name, bool print) {
    CNoteRecorder recorder;
    const nlohmann::json page = test::RunRecordedCorpusPage(name, recorder);
    TFigures f;
    const auto& staves = page["staves"];
    for (std::size_t i = 0; i < staves.size(); ++i) {
        const int stave = static_cast<int>(i);
        const double space = staves[i]["space"].get<double>();
        const std::vector<TTruthStem> stems = TruthStems(staves[i]);
        for (const TTruthStem& stem : stems) {
            if (stem.heads.size() < 2)
                continue;
            ++f.chords;
            const bool right = ReadAsEngraved(stem, recorder.stems, stave, space);
            f.chordsRight += right ? 1 : 0;
            if (print && !right)
                std::printf("  %s stave %zu measure %d: chord of %zu heads at x %.0f (%s) not read as one stem\n",
                            name.c_str(), i, stem.measure, stem.heads.size(), stem.x, stem.up ? "up" : "down");
        }
        // Two voices at one note column: an up stem and a down stem whose heads stand in one column.
        for (const TTruthStem& upper : stems) {
            if (!upper.up)
                continue;
            for (const TTruthStem& lower : stems) {
                if (lower.up)
                    continue;
                const bool oneColumn =
                    std::any_of(upper.heads.begin(), upper.heads.end(), [&](const nlohmann::json* a) {
                        return std::any_of(lower.heads.begin(), lower.heads.end(), [&](const nlohmann::json* b) {
                            return std::abs((*a)["x"].get<double>() - (*b)["x"].get<double>()) < space / 2;
                        });
                    });
                if (!oneColumn)
                    continue;
                ++f.pairs;
                const bool right = ReadAsEngraved(upper, recorder.stems, stave, space) &&
                                   ReadAsEngraved(lower, recorder.stems, stave, space);
                f.pairsRight += right ? 1 : 0;
                if (print && !right)
                    std::printf("  %s stave %zu measure %d: two voices at x %.0f not read as two stems\n", name.c_str(),
                                i, upper.measure, upper.x);
            }
        }
    }
    return f;
}

TEST(TwoVoiceRecognitionTest, ChordsAndTwoVoicesSplitAndMergeAsEngraved) {
    const struct {
        const char* page;
        double chords;  // least share of chords read as one stem, percent
        double pairs;   // least share of two-voice pairs read as two stems, percent
    } pages[] = {
        {"piano-300", 100, 100},       {"piano-200", 100, 100},   {"piano-600", 100, 100},
        {"piano-300-noise", 100, 100}, {"rhythms-300", 100, 100},
    };
    const bool details = std::getenv("CORV_NOTE_DETAILS") != nullptr;
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        const TFigures f = Measure(p.page, details);
        const double chords = f.chords ? 100.0 * f.chordsRight / f.chords : 100;
        const double pairs = f.pairs ? 100.0 * f.pairsRight / f.pairs : 100;
        std::printf("%-16s chords %3d/%3d as one stem (%5.1f%%), two-voice pairs %3d/%3d as two stems (%5.1f%%)\n",
                    p.page, f.chordsRight, f.chords, chords, f.pairsRight, f.pairs, pairs);
        EXPECT_GT(f.chords, 0);
        EXPECT_GE(chords, p.chords);
        EXPECT_GE(pairs, p.pairs);
    }
}

}  // namespace
}  // namespace corv
