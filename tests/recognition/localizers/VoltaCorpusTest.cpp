// Volta brackets of engraved pages (tests/corpus/sources/voltas.ly and voltapiano.ly) through the whole page road,
// measured against the truth the engraver's output gives. A volta is placed when one handed over on its staff has
// its hooks, its left end at the barline the bracket starts on and, with a right hook, its right end at the barline
// it ends on (the barline nearest each end; the strokes of a double or repeat barline count as one); it is read when
// that one also has its numbers (read only under a bracket with a left hook). Pages without voltas must get none.
// Prints the figures per group.

#include "CNoteRecorder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace corv {
namespace {

struct TEndingFound {
    int stave = 0;
    TRect32 rect;
    bool start = false;
    bool end = false;
    int numbers = 0;
};

class CEndingRecorder : public test::CNoteRecorder {
public:
    void AddEnding(int, const TRect32& rect, bool hasStart, bool hasEnd, int numbers) override {
        endings.push_back({CurrentStave(), rect, hasStart, hasEnd, numbers});
    }
    std::vector<TEndingFound> endings;
};

struct TFigures {
    int placed = 0, read = 0, total = 0, extra = 0;
    void Add(const TFigures& other) {
        placed += other.placed;
        read += other.read;
        total += other.total;
        extra += other.extra;
    }
    static double Percent(int part, int whole) { return whole == 0 ? 100.0 : 100.0 * part / whole; }
};

// The group of the staff's barline nearest x: barlines less than a staff space apart are one group.
int BarlineGroupAt(const nlohmann::json& staff, double x) {
    const auto& barlines = staff["barlines"];
    const double space = staff["space"].get<double>();
    int group = -1;
    int best = -1;
    double previous = -1e9;
    double distance = 1e9;
    for (const auto& b : barlines) {
        const double centre = (b["x0"].get<double>() + b["x1"].get<double>()) / 2;
        group += centre - previous >= space ? 1 : 0;
        previous = centre;
        if (std::abs(centre - x) < distance) {
            distance = std::abs(centre - x);
            best = group;
        }
    }
    return best;
}

int GroupOfBarline(const nlohmann::json& staff, int index) {
    const auto& b = staff["barlines"][static_cast<std::size_t>(index)];
    return BarlineGroupAt(staff, (b["x0"].get<double>() + b["x1"].get<double>()) / 2);
}

TFigures Measure(const std::string& name) {
    CEndingRecorder recorder;
    const nlohmann::json page = test::RunRecordedCorpusPage(name, recorder);
    TFigures f;
    std::vector<bool> used(recorder.endings.size(), false);
    const auto& staves = page["staves"];
    for (std::size_t i = 0; i < staves.size(); ++i) {
        const auto& staff = staves[i];
        for (const auto& volta : staff.value("voltas", nlohmann::json::array())) {
            int numbers = 0;
            for (const auto& n : volta["numbers"])
                numbers |= 1 << (n.get<int>() - 1);
            const bool left = volta["left"].get<bool>();
            const bool right = volta["right"].get<bool>();
            // The ending placed as the volta is, with its numbers when one has them.
            int match = -1;
            for (std::size_t k = 0; k < recorder.endings.size(); ++k) {
                const TEndingFound& e = recorder.endings[k];
                if (used[k] || e.stave != static_cast<int>(i) || e.start != left || e.end != right)
                    continue;
                if (left && BarlineGroupAt(staff, e.rect.left) != GroupOfBarline(staff, volta["start"].get<int>()))
                    continue;
                if (right && BarlineGroupAt(staff, e.rect.right) != GroupOfBarline(staff, volta["end"].get<int>()))
                    continue;
                if (match < 0 || e.numbers == numbers)
                    match = static_cast<int>(k);
            }
            f.total += 1;
            if (match >= 0) {
                used[static_cast<std::size_t>(match)] = true;
                f.placed += 1;
                const int read = recorder.endings[static_cast<std::size_t>(match)].numbers;
                f.read += !left || read == numbers ? 1 : 0;
                if (left && read != numbers)
                    std::printf("  %s: volta %d on stave %zu from %.0f to %.0f read as %d\n", name.c_str(), numbers, i,
                                volta["x0"].get<double>(), volta["x1"].get<double>(), read);
            } else {
                std::printf("  %s: volta %d missed on stave %zu from %.0f to %.0f\n", name.c_str(), numbers, i,
                            volta["x0"].get<double>(), volta["x1"].get<double>());
            }
        }
    }
    for (std::size_t k = 0; k < used.size(); ++k)
        if (!used[k]) {
            ++f.extra;
            const TEndingFound& e = recorder.endings[k];
            std::printf("  %s: ending %d (%s%s) on no engraved volta on stave %d from %d to %d\n", name.c_str(),
                        e.numbers, e.start ? "start " : "", e.end ? "end" : "", e.stave, e.rect.left, e.rect.right);
        }
    std::printf("%s: voltas placed %d/%d, read %d/%d, %d on no engraved volta\n", name.c_str(), f.placed, f.total,
                f.read, f.total, f.extra);
    return f;
}

TEST(VoltaCorpusTest, VoltasOfEngravedPagesReachTheirBarlines) {
    const struct {
        const char* what;
        std::vector<std::string> pages;
        double placed, read;  // the least percentages
    } groups[] = {
        // The figures reached (at least 95 percent are wanted).
        {"clean",
         {"voltas-200", "voltas-300", "voltas-600", "voltapiano-200", "voltapiano-300", "voltapiano-600"},
         100,
         96},
        {"noise", {"voltas-300-noise", "voltapiano-300-noise"}, 100, 100},
    };
    for (const auto& group : groups) {
        SCOPED_TRACE(group.what);
        TFigures all;
        for (const std::string& name : group.pages)
            all.Add(Measure(name));
        const double placed = TFigures::Percent(all.placed, all.total);
        const double read = TFigures::Percent(all.read, all.total);
        std::printf("%s pages: voltas placed %.1f%%, with their numbers %.1f%% of %d, %d extra\n", group.what, placed,
                    read, all.total, all.extra);
        EXPECT_GT(all.total, 0);
        EXPECT_GE(placed, group.placed);
        EXPECT_GE(read, group.read);
        EXPECT_EQ(all.extra, 0);
    }
}

// Repeat signs, octave lines with hooks, tuplet brackets, pedal brackets and plain pages give none.
TEST(VoltaCorpusTest, PagesWithoutVoltasGetNone) {
    for (const char* name : {"melody-300", "piano-300", "repeats-300", "octaves-300", "tuplets-300", "longpiano-300"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Measure(name).extra, 0);
    }
}

}  // namespace
}  // namespace corv
