// Ties, slurs, hairpins and pedal lines of engraved pages (tests/corpus/sources/longsyms.ly and longpiano.ly)
// through the whole page road, measured against the truth the engraver's output gives: a tie or slur counts when an
// arc on its stave starts and ends at the same note heads as the engraved curve (the head nearest each end of the
// arc within three staff spaces; an end more than a staff space and a half before its head or after it, or the
// farther end where both ends find one head, is free, as at the free end of a piece broken by a line end, which the
// truth gives without a head); a hairpin when one of its kind lies on
// its stave with each end within one beat (at most one note head between the found end and the engraved one); a
// pedal line when a line on its stave has its ends within two staff spaces and a step within a staff space of each
// notch. Prints the figures per group of pages.

#include "CNoteRecorder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/CorpusTally.h"

namespace corv {
namespace {

struct TArcFound {
    int stave = 0;
    double x0 = 0, x1 = 0;
    bool below = false;
};

struct THairpinFound {
    int stave = 0;
    TRect32 rect;
    bool crescendo = false;
};

struct TPedalFound {
    int stave = 0;
    TRect32 rect;
    std::vector<int> steps;
};

// Takes every arc it is offered as a slur, so each arc found counts once, and keeps the hairpins and pedal lines.
class CLongSymbolRecorder : public test::CNoteRecorder {
public:
    bool AddArc(int, int startX, int, int endX, int, int, bool below, int, int, bool, int& kind) override {
        arcs.push_back({CurrentStave(), static_cast<double>(startX), static_cast<double>(endX), below});
        kind = kArcKindSlur;
        return true;
    }
    void AddHairpin(int, const TRect32& rect, bool opening) override {
        hairpins.push_back({CurrentStave(), rect, opening});
    }
    void AddLongPedal(int cursor, const TRect32& rect, const std::vector<int>& steps) override {
        pedals.push_back({CurrentStave(), rect, steps});
        CNoteRecorder::AddLongPedal(cursor, rect, steps);
    }

    std::vector<TArcFound> arcs;
    std::vector<THairpinFound> hairpins;
    std::vector<TPedalFound> pedals;
};

using test::TTally;

struct TFigures {
    TTally ties, slurs, hairpins, pedals;
    void Add(const TFigures& other) {
        ties.Add(other.ties);
        slurs.Add(other.slurs);
        hairpins.Add(other.hairpins);
        pedals.Add(other.pedals);
    }
};

// The note heads of one stave as recognised places: their x on the page as run.
struct TStaveHeads {
    std::vector<double> xs;
    double space = 0;
    // The head nearest x within three staff spaces, as its index; none when no head is that near.
    std::optional<std::size_t> At(double x) const {
        std::optional<std::size_t> best;
        for (std::size_t k = 0; k < xs.size(); ++k)
            if (std::abs(xs[k] - x) < 3 * space && (!best || std::abs(xs[k] - x) < std::abs(xs[*best] - x)))
                best = k;
        return best;
    }
    // The heads an arc from x0 to x1 joins: the head nearest each end; when both ends find the same head, the end
    // farther from it is free (the arc leads into or out of a line break), as the score builder reads it.
    std::pair<std::optional<std::size_t>, std::optional<std::size_t>> Ends(double x0, double x1) const {
        auto first = At(x0);
        auto last = At(x1);
        // An end well outside its head (before the first head of a line, after the last) is a free end.
        if (first && x0 < xs[*first] - 1.5 * space)
            first.reset();
        if (last && x1 > xs[*last] + 1.5 * space)
            last.reset();
        if (first && first == last) {
            if (std::abs(xs[*first] - x0) < std::abs(xs[*first] - x1))
                last.reset();
            else
                first.reset();
        }
        return {first, last};
    }
    // The index of a truth end's own head, none for a null end.
    std::optional<std::size_t> Of(const nlohmann::json& head, const test::TPlaneMap& map) const {
        if (head.is_null())
            return std::nullopt;
        const double x = map(head["x"].get<double>(), head["y"].get<double>()).first;
        for (std::size_t k = 0; k < xs.size(); ++k)
            if (std::abs(xs[k] - x) < 0.5)
                return k;
        return std::nullopt;
    }
    // Heads standing strictly between two x: a found end that far from the engraved one is off by that many notes.
    int Between(double a, double b) const {
        int count = 0;
        double last = -1e9;
        for (double x : xs)
            if (x > std::min(a, b) && x < std::max(a, b) && std::abs(x - last) > 1) {
                ++count;
                last = x;
            }
        return count;
    }
};

TFigures Measure(const std::string& name) {
    CLongSymbolRecorder recorder;
    double turnedBy = 0;
    const nlohmann::json page = test::RunRecordedCorpusPage(name, recorder, &turnedBy);
    const test::TPlaneMap map{turnedBy, page["width"].get<int>(), page["height"].get<int>()};
    TFigures f;
    std::vector<bool> arcUsed(recorder.arcs.size(), false);
    const auto& staves = page["staves"];
    for (std::size_t i = 0; i < staves.size(); ++i) {
        const auto& staff = staves[i];
        const int stave = static_cast<int>(i);
        TStaveHeads heads;
        heads.space = staff["space"].get<double>();
        for (const auto& note : staff.value("notes", nlohmann::json::array()))
            heads.xs.push_back(map(note["x"].get<double>(), note["y"].get<double>()).first);
        for (const char* kind : {"ties", "slurs"}) {
            for (const auto& curve : staff.value(kind, nlohmann::json::array())) {
                const auto first = heads.Of(curve["first"], map);
                const auto last = heads.Of(curve["last"], map);
                bool hit = false;
                for (std::size_t k = 0; k < recorder.arcs.size() && !hit; ++k) {
                    const TArcFound& arc = recorder.arcs[k];
                    if (arcUsed[k] || arc.stave != stave || heads.Ends(arc.x0, arc.x1) != std::make_pair(first, last))
                        continue;
                    arcUsed[k] = true;
                    hit = true;
                }
                (std::string(kind) == "ties" ? f.ties : f.slurs).Add(hit);
                if (!hit)
                    std::printf("  %s: %s missed on stave %zu from %.0f to %.0f%s\n", name.c_str(), kind, i,
                                curve["x0"].get<double>(), curve["x1"].get<double>(),
                                curve["above"].get<bool>() ? " above" : " below");
            }
        }
        for (const auto& hairpin : staff.value("hairpins", nlohmann::json::array())) {
            const auto [x0, y0] = map(hairpin["x0"].get<double>(), hairpin["y0"].get<double>());
            const auto [x1, y1] = map(hairpin["x1"].get<double>(), hairpin["y1"].get<double>());
            const bool crescendo = hairpin["kind"].get<std::string>() == "crescendo";
            bool hit = false;
            for (const THairpinFound& h : recorder.hairpins)
                hit = hit || (h.stave == stave && h.crescendo == crescendo && heads.Between(h.rect.left, x0) <= 1 &&
                              heads.Between(h.rect.right, x1) <= 1 && h.rect.top < y1 && h.rect.bottom > y0);
            f.hairpins.Add(hit);
            if (!hit)
                std::printf("  %s: %s missed on stave %zu from %.0f to %.0f\n", name.c_str(),
                            hairpin["kind"].get<std::string>().c_str(), i, x0, x1);
        }
        for (const auto& pedal : staff.value("pedals", nlohmann::json::array())) {
            const auto [x0, y0] = map(pedal["x0"].get<double>(), pedal["y0"].get<double>());
            const double x1 = map(pedal["x1"].get<double>(), pedal["y1"].get<double>()).first;
            bool hit = false;
            for (const TPedalFound& p : recorder.pedals) {
                if (p.stave != stave || std::abs(p.rect.left - x0) > 2 * heads.space ||
                    std::abs(p.rect.right - x1) > 2 * heads.space || p.steps.size() != pedal["steps"].size())
                    continue;
                bool steps = true;
                for (std::size_t k = 0; k < p.steps.size(); ++k)
                    steps =
                        steps && std::abs(p.steps[k] - map(pedal["steps"][k].get<double>(), y0).first) <= heads.space;
                hit = hit || steps;
            }
            f.pedals.Add(hit);
            if (!hit)
                std::printf("  %s: pedal line missed on stave %zu from %.0f to %.0f with %zu steps\n", name.c_str(), i,
                            x0, x1, pedal["steps"].size());
        }
    }
    for (const TPedalFound& p : recorder.pedals) {
        std::printf("  %s: pedal line found on stave %d from %d to %d, steps", name.c_str(), p.stave, p.rect.left,
                    p.rect.right);
        for (int x : p.steps)
            std::printf(" %d", x);
        std::printf("\n");
    }
    int spare = 0;
    for (std::size_t k = 0; k < arcUsed.size(); ++k)
        if (!arcUsed[k]) {
            ++spare;
            const TArcFound& arc = recorder.arcs[k];
            std::printf("  %s: arc on no engraved curve on stave %d from %.0f to %.0f%s\n", name.c_str(), arc.stave,
                        arc.x0, arc.x1, arc.below ? " below" : " above");
        }
    std::printf(
        "%s: ties %d/%d, slurs %d/%d, hairpins %d/%d, pedal lines %d/%d; %d arcs on no engraved curve, %zu "
        "hairpins found\n",
        name.c_str(), f.ties.found, f.ties.total, f.slurs.found, f.slurs.total, f.hairpins.found, f.hairpins.total,
        f.pedals.found, f.pedals.total, spare, recorder.hairpins.size());
    return f;
}

struct TGroup {
    const char* what;
    std::vector<std::string> pages;
    double ties, slurs, hairpins, pedals;  // the least percentages
};

TEST(LongSymbolCorpusTest, TiesSlursHairpinsAndPedalLinesOfEngravedPagesAreFound) {
    const std::vector<TGroup> groups = {
        {"clean 300 dpi", {"longsyms-300", "longpiano-300"}, 95, 85, 90, 90},
        {"200 dpi", {"longsyms-200", "longpiano-200"}, 90, 80, 85, 90},
        {"600 dpi", {"longsyms-600", "longpiano-600"}, 90, 80, 85, 90},
        {"turned 1 degree", {"longsyms-300-rot1", "longsyms-300-rot-1", "longpiano-300-rot1"}, 90, 80, 85, 90},
        {"noise", {"longsyms-300-noise", "longpiano-300-noise"}, 90, 80, 85, 90},
    };
    for (const TGroup& group : groups) {
        SCOPED_TRACE(group.what);
        TFigures all;
        for (const std::string& name : group.pages)
            all.Add(Measure(name));
        std::printf("%s: ties %.1f%% of %d, slurs %.1f%% of %d, hairpins %.1f%% of %d, pedal lines %.1f%% of %d\n",
                    group.what, all.ties.Percent(), all.ties.total, all.slurs.Percent(), all.slurs.total,
                    all.hairpins.Percent(), all.hairpins.total, all.pedals.Percent(), all.pedals.total);
        EXPECT_GT(all.ties.total, 0);
        EXPECT_GT(all.pedals.total, 0);
        EXPECT_GE(all.ties.Percent(), group.ties);
        EXPECT_GE(all.slurs.Percent(), group.slurs);
        EXPECT_GE(all.hairpins.Percent(), group.hairpins);
        EXPECT_GE(all.pedals.Percent(), group.pedals);
    }
}

}  // namespace
}  // namespace corv
