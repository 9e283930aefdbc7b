// Tuplets of engraved pages (tests/corpus/sources/tuplets.ly) through the whole page road, measured against the
// truth the engraver's output gives. A tuplet counts when one handed over on its stave has its number and spans
// exactly its notes as the score builder reads the span: the stem events handed over whose x lies within it are
// the events of its engraved notes, from the first to the last (each engraved head read as the event handed
// over at most a staff space and a half before it). Bracketed tuplets (straight brackets, whole or with one hook)
// are counted apart from numbers alone over or under a beamed group and numbers on curved brackets. Pages without
// tuplets must get none. Prints the figures per group of pages.

#include "CNoteRecorder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/CorpusTally.h"

namespace corv {
namespace {

struct TTupletFound {
    int stave = 0;
    TRect32 rect;
    int number = 0;
};

class CTupletRecorder : public test::CNoteRecorder {
public:
    void AddTuplet(int, const TRect32& rect, int number) override { tuplets.push_back({CurrentStave(), rect, number}); }
    int AddStemEvent(int cursor, int x, int kind, int dots, bool up) override {
        events.push_back({CurrentStave(), x});
        return CNoteRecorder::AddStemEvent(cursor, x, kind, dots, up);
    }

    std::vector<TTupletFound> tuplets;
    std::vector<std::pair<int, int>> events;  // stave and x of every stem event
};

using test::TTally;

struct TFigures {
    TTally brackets, numbers;
    int extra = 0;  // tuplets handed over that match no engraved one
    void Add(const TFigures& other) {
        brackets.Add(other.brackets);
        numbers.Add(other.numbers);
        extra += other.extra;
    }
};

TFigures Measure(const std::string& name) {
    CTupletRecorder recorder;
    const nlohmann::json page = test::RunRecordedCorpusPage(name, recorder);
    TFigures f;
    std::vector<bool> used(recorder.tuplets.size(), false);
    const auto& staves = page["staves"];
    for (std::size_t i = 0; i < staves.size(); ++i) {
        const auto& staff = staves[i];
        const double space = staff["space"].get<double>();
        std::vector<int> events;
        for (const auto& [stave, x] : recorder.events)
            if (stave == static_cast<int>(i))
                events.push_back(x);
        std::sort(events.begin(), events.end());
        events.erase(std::unique(events.begin(), events.end()), events.end());
        // The event a head was handed over as: the nearest at most a staff space and a half left of its centre
        // (an event stands at its leftmost head's edge or just left of its stem); none when no event is there.
        const auto eventOf = [&](double x) {
            int best = -1;
            for (int e : events)
                if (e <= x + space / 2 && e >= x - 1.5 * space && (best < 0 || std::abs(e - x) < std::abs(best - x)))
                    best = e;
            return best;
        };
        std::vector<double> heads;
        for (const auto& note : staff.value("notes", nlohmann::json::array()))
            heads.push_back(note["x"].get<double>());
        const auto covered = [&](double left, double right) {
            std::vector<int> xs;
            for (int e : events)
                if (e >= left && e <= right)
                    xs.push_back(e);
            return xs;
        };
        for (const auto& tuplet : staff.value("tuplets", nlohmann::json::array())) {
            const double first = tuplet["first"]["x"].get<double>();
            const double last = tuplet["last"]["x"].get<double>();
            std::vector<int> wanted;
            for (double x : heads)
                if (x >= first - 1 && x <= last + 1)
                    wanted.push_back(eventOf(x));
            std::sort(wanted.begin(), wanted.end());
            wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
            const int number = tuplet["number"].get<int>();
            bool hit = false;
            for (std::size_t k = 0; k < recorder.tuplets.size() && !hit; ++k) {
                const TTupletFound& t = recorder.tuplets[k];
                if (used[k] || t.stave != static_cast<int>(i) || t.number != number)
                    continue;
                if (covered(t.rect.left, t.rect.right) != wanted)
                    continue;
                used[k] = true;
                hit = true;
            }
            const std::string kind = tuplet["kind"].get<std::string>();
            (kind == "bracket" ? f.brackets : f.numbers).Add(hit);
            if (!hit)
                std::printf("  %s: %s %d missed on stave %zu from %.0f to %.0f\n", name.c_str(), kind.c_str(), number,
                            i, first, last);
        }
    }
    for (std::size_t k = 0; k < used.size(); ++k)
        if (!used[k]) {
            ++f.extra;
            const TTupletFound& t = recorder.tuplets[k];
            std::printf("  %s: tuplet %d on no engraved one on stave %d from %d to %d\n", name.c_str(), t.number,
                        t.stave, t.rect.left, t.rect.right);
        }
    std::printf("%s: bracketed %d/%d, numbers over beams and curves %d/%d, %d on no engraved tuplet\n", name.c_str(),
                f.brackets.found, f.brackets.total, f.numbers.found, f.numbers.total, f.extra);
    return f;
}

struct TGroup {
    const char* what;
    std::vector<std::string> pages;
    double brackets, numbers;  // the least percentages
};

TEST(TupletCorpusTest, TupletsOfEngravedPagesReachTheirNotes) {
    const std::vector<TGroup> groups = {
        // The figures reached (at least 90 and 85 at 300 dpi, 85 and 80 at 200 and 600 dpi are wanted).
        {"clean 300 dpi", {"tuplets-300"}, 100, 88},
        {"200 dpi", {"tuplets-200"}, 100, 88},
        {"600 dpi", {"tuplets-600"}, 100, 94},
    };
    for (const TGroup& group : groups) {
        SCOPED_TRACE(group.what);
        TFigures all;
        for (const std::string& name : group.pages)
            all.Add(Measure(name));
        std::printf("%s: bracketed tuplets %.1f%% of %d, numbers over beams and curves %.1f%% of %d, %d extra\n",
                    group.what, all.brackets.Percent(), all.brackets.total, all.numbers.Percent(), all.numbers.total,
                    all.extra);
        EXPECT_GT(all.numbers.total, 0);
        EXPECT_GE(all.brackets.Percent(), group.brackets);
        EXPECT_GE(all.numbers.Percent(), group.numbers);
    }
}

// Beamed groups, chords and plain notes without tuplets give none.
TEST(TupletCorpusTest, PagesWithoutTupletsGetNone) {
    for (const char* name : {"melody-300", "rhythms-300", "piano-300", "longsyms-300-rot1", "longpiano-300-rot1"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Measure(name).extra, 0);
    }
}

}  // namespace
}  // namespace corv
