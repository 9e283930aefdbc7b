// Octave lines, multi-measure rests and segno and coda signs recognised on engraved pages (tests/corpus/sources/
// octaves.ly and pages without them), measured against the truth the engraver's output gives: the lines found
// with the right kind over the right notes and the lines made from other ink, the rests found and their counts,
// the signs on the right barline and the signs found where none stand.

#include "../notes/CorpusPage.h"
#include "CRecordingHandOver.h"
#include "recognition/driver/CPageRecognizer.h"
#include "recognition/localizers/CSignStage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace corv {
namespace {

struct TFound {
    int stave = 0;
    TRect32 rect;
    int value = 0;
};

struct TPageFinds {
    std::vector<TFound> octaves;
    std::vector<TFound> rests;
    std::vector<TFound> jumps;
};

TPageFinds RunPage(const std::string& name) {
    CSignStage stage;
    test::CRecordingHandOver builder;
    stage.SetHandOver(&builder);
    TPageFinds finds;
    stage.SetStepHook([&](int step) {
        if (step != CSignStage::kSteps)
            return;
        CPageLocalizer& localizer = stage.Localizer();
        for (const COctaveLine& line : localizer.OctaveLines().Lines())
            finds.octaves.push_back({line.stave, line.rect, line.side});
        for (int i = 0; i < localizer.MultiMeasureRests().GetCount(); ++i) {
            const TLocMgrData& d = localizer.MultiMeasureRests().GetData(i);
            finds.rests.push_back({d.stave, d.rect, d.value});
        }
        for (int i = 0; i < localizer.Jumps().GetCount(); ++i) {
            const TLocMgrData& d = localizer.Jumps().GetData(i);
            finds.jumps.push_back({d.stave, d.rect, d.value});
        }
    });
    CPageRecognizer recognizer;
    recognizer.SetSignStage(&stage);
    EXPECT_EQ(test::RunCorpusPage(name, recognizer), PageResult::Recognised) << name;
    return finds;
}

double Share(int part, int whole) {
    return whole > 0 ? 100.0 * part / whole : 100.0;
}

struct TSpanFigures {
    int octaves = 0;
    int octavesRight = 0;  // right kind over the right notes
    int octavesFalse = 0;  // found where no octave line stands
    int rests = 0;
    int restsFound = 0;
    int countsRight = 0;
    int restsFalse = 0;
    int jumps = 0;
    int jumpsRight = 0;  // the right kind on the right barline
    int jumpsFalse = 0;
};

TSpanFigures Measure(const std::string& name) {
    const TPageFinds finds = RunPage(name);
    std::ifstream file(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".json");
    const nlohmann::json page = nlohmann::json::parse(file);
    const auto& staves = page["staves"];
    TSpanFigures f;
    std::vector<bool> usedOctave(finds.octaves.size(), false);
    std::vector<bool> usedRest(finds.rests.size(), false);
    std::vector<bool> usedJump(finds.jumps.size(), false);
    const auto none = nlohmann::json::array();
    for (std::size_t i = 0; i < staves.size(); ++i) {
        const auto& staff = staves[i];
        const double space = staff["space"].get<double>();
        const double middle = (staff["lines"][0]["y0"].get<double>() + staff["lines"][4]["y0"].get<double>()) / 2;
        for (const auto& o : staff.value("octaves", none)) {
            ++f.octaves;
            const double x0 = o["x0"].get<double>();
            const double x1 = o["x1"].get<double>();
            for (std::size_t k = 0; k < finds.octaves.size(); ++k) {
                const TRect32& r = finds.octaves[k].rect;
                if (usedOctave[k] || finds.octaves[k].stave != static_cast<int>(i) || r.right < x0 || r.left > x1)
                    continue;
                usedOctave[k] = true;
                const bool above = (r.top + r.bottom) / 2.0 < middle;
                const bool kind = above == (o["kind"].get<std::string>() == "8va");
                // Over the right notes: from before the first note under the line to past the last, and no further
                // than two staff spaces beyond the engraved line's ends.
                const bool notes = !o["first"].is_null() && r.left <= o["first"].get<double>() + space / 2 &&
                                   r.right >= o["last"].get<double>() - space && r.left >= x0 - 2 * space &&
                                   r.right <= x1 + 2 * space;
                f.octavesRight += kind && notes ? 1 : 0;
                break;
            }
        }
        for (const auto& m : staff.value("multirests", none)) {
            ++f.rests;
            for (std::size_t k = 0; k < finds.rests.size(); ++k) {
                const TRect32& r = finds.rests[k].rect;
                if (usedRest[k] || finds.rests[k].stave != static_cast<int>(i) || r.right < m["x0"].get<double>() ||
                    r.left > m["x1"].get<double>())
                    continue;
                usedRest[k] = true;
                ++f.restsFound;
                f.countsRight += finds.rests[k].value == m["count"].get<int>() ? 1 : 0;
                break;
            }
        }
        const auto& barlines = staff["barlines"];
        for (const auto& j : staff.value("jumps", none)) {
            ++f.jumps;
            const char kind = j["kind"].get<std::string>() == "segno" ? 'S' : 'C';
            for (std::size_t k = 0; k < finds.jumps.size(); ++k) {
                const TFound& found = finds.jumps[k];
                if (usedJump[k] || found.stave != static_cast<int>(i) || found.value != kind)
                    continue;
                const double centre = (found.rect.left + found.rect.right) / 2.0;
                int nearest = -1;
                double best = 1e9;
                for (std::size_t b = 0; b < barlines.size(); ++b) {
                    const double x = (barlines[b]["x0"].get<double>() + barlines[b]["x1"].get<double>()) / 2;
                    if (std::abs(x - centre) < best) {
                        best = std::abs(x - centre);
                        nearest = static_cast<int>(b);
                    }
                }
                if (nearest != j["barline"].get<int>())
                    continue;
                usedJump[k] = true;
                ++f.jumpsRight;
                break;
            }
        }
    }
    for (const bool used : usedOctave)
        f.octavesFalse += used ? 0 : 1;
    for (const bool used : usedRest)
        f.restsFalse += used ? 0 : 1;
    for (const bool used : usedJump)
        f.jumpsFalse += used ? 0 : 1;
    std::printf(
        "%-18s octave lines right %2d of %2d (%5.1f %%), %d false; multi-measure rests found %2d of %2d, "
        "counts right %2d (%5.1f %%), %d false; segno and coda on their barline %2d of %2d (%5.1f %%), "
        "%d false\n",
        name.c_str(), f.octavesRight, f.octaves, Share(f.octavesRight, f.octaves), f.octavesFalse, f.restsFound,
        f.rests, f.countsRight, Share(f.countsRight, f.rests), f.restsFalse, f.jumpsRight, f.jumps,
        Share(f.jumpsRight, f.jumps), f.jumpsFalse);
    return f;
}

struct TFigure {
    double floor;  // today's measured share, which must not drop
    double aim;    // the share to reach
};

void Hold(const char* what, double share, const TFigure& figure) {
    EXPECT_GE(share, figure.floor) << what;
    if (share < figure.aim)
        std::printf("  %s: %.1f %%, below the aim of %.0f %%\n", what, share, figure.aim);
}

TSpanFigures& operator+=(TSpanFigures& sum, const TSpanFigures& f) {
    sum.octaves += f.octaves;
    sum.octavesRight += f.octavesRight;
    sum.octavesFalse += f.octavesFalse;
    sum.rests += f.rests;
    sum.restsFound += f.restsFound;
    sum.countsRight += f.countsRight;
    sum.restsFalse += f.restsFalse;
    sum.jumps += f.jumps;
    sum.jumpsRight += f.jumpsRight;
    sum.jumpsFalse += f.jumpsFalse;
    return sum;
}

TEST(SpanSignRecognitionTest, OctaveLinesRestsAndJumpSignsOnTheirPages) {
    struct TCase {
        const char* page;
        TFigure octaves;
        int falseOctaves;  // octave lines made from other ink, at most
        TFigure found;     // multi-measure rests found
        TFigure counts;    // multi-measure rests with the right count
        TFigure jumps;
    };
    // Each page is held at today's measured shares; the aims of the clean pages of one resolution taken together
    // are held below. On the piano pages one octave line of eight, between the staves, runs through a barline
    // joining them and breaks there into two dash rows, of which only the first has its "8" before it. The piano
    // pages hold no jump sign. On the noisy octaves page two rest bars are broken by the noise and one octave line
    // is made of other ink.
    const TCase cases[] = {
        {"octaves-300", {100, 90}, 0, {100, 100}, {100, 95}, {100, 90}},
        {"octaves-200", {100, 85}, 0, {100, 100}, {100, 90}, {100, 85}},
        {"octaves-600", {100, 85}, 0, {100, 100}, {100, 90}, {100, 85}},
        {"octaves-300-noise", {100, 0}, 1, {66.6, 0}, {66.6, 0}, {100, 0}},
        {"octpiano-300", {87.5, 90}, 0, {100, 100}, {100, 95}, {100, 90}},
        {"octpiano-200", {87.5, 85}, 0, {100, 100}, {100, 90}, {100, 85}},
        {"octpiano-600", {87.5, 85}, 0, {100, 100}, {100, 90}, {100, 85}},
        {"octpiano-300-noise", {87.5, 0}, 0, {100, 0}, {100, 0}, {100, 0}},
    };
    std::map<std::string, TSpanFigures> clean;  // the clean pages by resolution
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.page);
        const TSpanFigures f = Measure(c.page);
        Hold("octave lines", Share(f.octavesRight, f.octaves), c.octaves);
        EXPECT_LE(f.octavesFalse, c.falseOctaves);
        Hold("multi-measure rests found", Share(f.restsFound, f.rests), c.found);
        Hold("multi-measure rest counts", Share(f.countsRight, f.rests), c.counts);
        Hold("segno and coda signs", Share(f.jumpsRight, f.jumps), c.jumps);
        EXPECT_EQ(f.restsFalse, 0);
        const std::string page = c.page;
        if (page.find("noise") == std::string::npos)
            clean[page.substr(page.rfind('-') + 1)] += f;
    }
    // The clean pages of each resolution together: at 300 dpi 90 percent of the octave lines and none from other
    // ink, every rest found and 95 percent of the counts, 90 percent of the segno and coda signs; at 200 and 600
    // dpi 85 percent of the octave lines, every rest, 90 percent of the counts and 85 percent of the signs.
    const struct {
        const char* dpi;
        double octaves;
        double counts;
        double jumps;
    } aims[] = {{"300", 90, 95, 90}, {"200", 85, 90, 85}, {"600", 85, 90, 85}};
    for (const auto& aim : aims) {
        SCOPED_TRACE(aim.dpi);
        const TSpanFigures& f = clean[aim.dpi];
        std::printf(
            "clean pages at %s dpi: octave lines right %d of %d (%.1f %%), %d false; rests found %d of %d, "
            "counts right %d (%.1f %%); segno and coda signs %d of %d (%.1f %%), %d false\n",
            aim.dpi, f.octavesRight, f.octaves, Share(f.octavesRight, f.octaves), f.octavesFalse, f.restsFound, f.rests,
            f.countsRight, Share(f.countsRight, f.rests), f.jumpsRight, f.jumps, Share(f.jumpsRight, f.jumps),
            f.jumpsFalse);
        EXPECT_GE(Share(f.octavesRight, f.octaves), aim.octaves);
        EXPECT_EQ(f.octavesFalse, 0);
        EXPECT_EQ(f.restsFound, f.rests);
        EXPECT_GE(Share(f.countsRight, f.rests), aim.counts);
        EXPECT_GE(Share(f.jumpsRight, f.jumps), aim.jumps);
        EXPECT_EQ(f.jumpsFalse, 0);
    }
}

TEST(SpanSignRecognitionTest, PagesWithoutThemGetNone) {
    // Pages with staccato dots, dynamics, ties, slurs and bar numbers, repeat barlines, endings, tuplets, hairpins,
    // pedal lines and ossia staves, but no octave line, rest bar or jump sign.
    for (const char* page : {"melody-300", "piano-300", "marks-300", "dynamics-300", "rhythms-300", "repeats-300",
                             "voltas-300", "tuplets-300", "longsyms-300", "ossias-300"}) {
        SCOPED_TRACE(page);
        const TSpanFigures f = Measure(page);
        EXPECT_EQ(f.octavesFalse, 0);
        EXPECT_EQ(f.restsFalse, 0);
        EXPECT_EQ(f.jumpsFalse, 0);
    }
}

}  // namespace
}  // namespace corv
