// clef-g-fit: fits the trapezoids of the G clef's first-band density (feature 4), upper loop (6) and spine (7)
// to the engraved corpus (tests/corpus/README.md). Every corpus page it is given goes through the page road up to
// the sign stage; there the clef passes run as the sign stage runs them (the start clef of every stave, the clef
// changes of every measure) with a watch on the G scorer. Each G window is matched to the engraved clefs of its
// stave: the best window round an engraved G clef's centre is that clef's reading, a window inside a measure
// scored above the inner limit round no engraved clef is a false clef.
//
// The fit: each feature's plateau reaches from the least to the greatest value the engraved G clefs read,
// rounded out to 0.01, and each ramp is half as wide as the plateau: every engraved G clef keeps full
// membership, and a shape that strays from the clefs' own range by more than half their spread has none. The tool
// prints the values, the fitted rows as they stand in CClefScorer.h, and the clefs and false clefs under the table in
// force and under the fitted one. A test tool, not installed.
//
// Usage: clef-g-fit PAGE...   (corpus page names without extension). The committed rows were fitted over the
// pages of ClefRecognitionTest, clean and degraded: tests/tools/clef-g-fit.pages lists them, so
//   build/asan/tests/tools/clef-g-fit $(cat tests/tools/clef-g-fit.pages)
// reproduces them.

#include "../recognition/localizers/CNoteRecorder.h"
#include "recognition/driver/CPageRecognizer.h"
#include "recognition/driver/ISignStage.h"
#include "recognition/driver/TBarlineTable.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/CClefFinder.h"
#include "recognition/notes/CClefScorer.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace corv;

namespace {

constexpr std::array<int, 3> kFitted{4, 6, 7};
constexpr double kStartLimit = 0.64;  // the stave start's G limit (CClefFinder)
constexpr double kInnerLimit = 0.86;  // a clef inside a measure

struct TWindow {
    int stave = 0;
    TRleRect glyph{};
    bool start = false;
    std::vector<TClefFeature> table;  // features, then the result record
};

// Runs the clef passes of the sign stage over the page it is given and keeps every G window; the rest of the
// sign stage does not run.
class CWatchingStage : public ISignStage {
public:
    bool RecognizeSigns(TSignStagePage& page, std::string&) override {
        TSystemTable& table = page.systems;
        CClefFinder finder(page.image, table, page.unit);
        int stave = 0;
        finder.Scorer().WatchGScores([&](const TRleRect& glyph, bool start, std::span<const TClefFeature> t) {
            windows.push_back({stave, glyph, start, {t.begin(), t.end()}});
        });
        int block = 0;
        for (stave = 0; stave < table.count; ++stave) {
            const TStaveEntry& entry = table.entries[stave];
            TRleRect clef{};
            const int kind = finder.RecognizeStaveStartClef(clef, stave);
            const int musicStart = kind != kClefNone ? clef.right : entry.leftX;
            const TBarlineBlock& barlines = page.barlines[std::min(block, kMaxStaves - 1)];
            block += entry.ossia ? 0 : 1;
            if (entry.samples[0].lineCount != 5)
                continue;
            const int next = std::min(barlines.NextFree(), kBarlineBlockEntries - 1);
            std::vector<TFoundClef> found;
            for (int k = 1; k <= next; ++k) {
                const int from = std::max(musicStart, k > 1 ? static_cast<int>(barlines[k - 1].right) : entry.leftX);
                const int to = k < next ? barlines[k].left : entry.rightX;
                if (to - from <= entry.spacing * 3)
                    continue;
                const TRleRect region{static_cast<std::int16_t>(from), static_cast<std::int16_t>(entry.samples[0].y[0]),
                                      static_cast<std::int16_t>(to), static_cast<std::int16_t>(entry.samples[0].y[4])};
                finder.RecognizeInnerClefs(region, nullptr, stave, found);
            }
        }
        return true;
    }

    std::vector<TWindow> windows;
};

bool Holds(const TRleRect& r, double x, double y) {
    return r.left <= x && x < r.right && r.top <= y && y < r.bottom;
}

double Rescore(std::vector<TClefFeature> table, const std::array<TClefFeature, kGClefFeatureCount>& rows) {
    for (int k : kFitted) {
        const double value = table[k].value;
        table[k] = rows[k];
        table[k].value = value;
    }
    return FuzzyScore(table);
}

struct TCounts {
    int clefs = 0;
    int read = 0;        // engraved G clefs whose best window passes its limit
    int falseClefs = 0;  // windows inside a measure above the inner limit round no engraved clef
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: clef-g-fit PAGE...\n");
        return 2;
    }
    std::vector<std::vector<TClefFeature>> clefBest;  // per engraved G clef, its best window's table
    std::vector<bool> clefAtStart;
    std::vector<std::vector<TClefFeature>> strays;  // windows inside a measure round no engraved clef
    for (int a = 1; a < argc; ++a) {
        const std::string name = argv[a];
        CPageRecognizer recognizer;
        CWatchingStage stage;
        recognizer.SetSignStage(&stage);
        double turnedBy = 0;
        if (test::RunCorpusPage(name, recognizer, nullptr, &turnedBy) != PageResult::Recognised) {
            std::fprintf(stderr, "%s: the page road did not reach the sign stage\n", name.c_str());
            return 1;
        }
        std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".json");
        const nlohmann::json page = nlohmann::json::parse(in);
        const test::TPlaneMap map{turnedBy, page["width"].get<int>(), page["height"].get<int>()};
        std::vector<bool> nearClef(stage.windows.size(), false);
        int found = 0;
        for (std::size_t s = 0; s < page["staves"].size(); ++s) {
            for (const auto& clef : page["staves"][s].value("clefs", nlohmann::json::array())) {
                const auto [cx, cy] = map(clef["x"].get<double>(), clef["y"].get<double>());
                const TWindow* best = nullptr;
                for (std::size_t w = 0; w < stage.windows.size(); ++w) {
                    const TWindow& window = stage.windows[w];
                    if (window.stave != static_cast<int>(s) || !Holds(window.glyph, cx, cy))
                        continue;
                    nearClef[w] = true;
                    if (clef["kind"].get<int>() == kClefG && window.start == clef["start"].get<bool>() &&
                        (!best || window.table.back().value > best->table.back().value))
                        best = &window;
                }
                if (clef["kind"].get<int>() != kClefG)
                    continue;
                if (!best) {
                    std::printf("%s stave %zu: no G window round the clef at %.0f,%.0f\n", name.c_str(), s, cx, cy);
                    continue;
                }
                clefBest.push_back(best->table);
                clefAtStart.push_back(best->start);
                ++found;
            }
        }
        for (std::size_t w = 0; w < stage.windows.size(); ++w)
            if (!nearClef[w] && !stage.windows[w].start)
                strays.push_back(stage.windows[w].table);
        std::printf("%-20s G clefs %d, windows %zu\n", name.c_str(), found, stage.windows.size());
    }
    if (clefBest.empty()) {
        std::fprintf(stderr, "no engraved G clef was read\n");
        return 1;
    }

    std::array<TClefFeature, kGClefFeatureCount> fitted = kGClefFeatures;
    for (int k : kFitted) {
        double least = 1e9;
        double most = -1e9;
        for (const auto& table : clefBest) {
            least = std::min(least, table[k].value);
            most = std::max(most, table[k].value);
        }
        const TClefFeature& old = kGClefFeatures[k];
        TClefFeature& row = fitted[k];
        row.plateauStart = std::floor(least * 100) / 100;
        row.plateauEnd = std::ceil(most * 100) / 100;
        const double ramp = (row.plateauEnd - row.plateauStart) / 2;
        row.low = row.plateauStart - ramp;
        row.high = row.plateauEnd + ramp;
        double strayLeast = 1e9;
        double strayMost = -1e9;
        for (const auto& table : strays) {
            if (table.back().value <= kInnerLimit)
                continue;
            strayLeast = std::min(strayLeast, table[k].value);
            strayMost = std::max(strayMost, table[k].value);
        }
        std::printf("feature %d: engraved G clefs %.3f .. %.3f; false clefs %.3f .. %.3f\n", k, least, most, strayLeast,
                    strayMost);
        std::printf("    was ClefFeature(%.2f, %.3f, %.3f, %.3f, %.3f)\n", old.weight, old.low, old.plateauStart,
                    old.plateauEnd, old.high);
        std::printf("    fit ClefFeature(%.2f, %.3f, %.3f, %.3f, %.3f)\n", row.weight, row.low, row.plateauStart,
                    row.plateauEnd, row.high);
    }

    using TRows = std::array<TClefFeature, kGClefFeatureCount>;
    for (const TRows* rows : {&kGClefFeatures, static_cast<const TRows*>(&fitted)}) {
        TCounts c;
        double weakest = 2;
        for (std::size_t i = 0; i < clefBest.size(); ++i) {
            ++c.clefs;
            const double score = Rescore(clefBest[i], *rows);
            c.read += score > (clefAtStart[i] ? kStartLimit : kInnerLimit) ? 1 : 0;
            weakest = std::min(weakest, score);
        }
        double strongestStray = 0;
        for (const auto& table : strays) {
            const double score = Rescore(table, *rows);
            c.falseClefs += score > kInnerLimit ? 1 : 0;
            strongestStray = std::max(strongestStray, score);
        }
        std::printf("%s table: G clefs read %d/%d (weakest %.3f), false clefs %d (strongest %.3f)\n",
                    rows == &kGClefFeatures ? "current" : "fitted ", c.read, c.clefs, weakest, c.falseClefs,
                    strongestStray);
    }
    return 0;
}
