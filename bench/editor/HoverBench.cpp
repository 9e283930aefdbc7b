// The score editor's hover test, which runs on every mouse move over a score view: a page of 40 bars on three
// staves, four chords a bar and a hairpin on every staff every four bars, with the pointer swept over a grid of
// points covering the staves and the room between them. Each iteration is one mouse move (page switch, staff
// search, box search and the highlight it changes).

#include <benchmark/benchmark.h>

#include <vector>

#include "editor/EditorScore.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CScore.h"

namespace corv::test {
namespace {

// The points of a 32 x 64 grid over every line of the page, row by row from the bottom up: the pointer crosses a
// staff (which becomes current) before the markings above it.
std::vector<CPoint> SweepPoints(const CEditorScore& s, const CScorePage& page) {
    std::vector<CPoint> points;
    for (int l = 0; l < page.GetLineCount(); ++l) {
        const CSystemLayout& line = *page.GetLine(l);
        const CStaffLayout& first = *line.GetFirstStaff();
        const CStaffLayout& last = *line.GetLastStaff();
        const int top = first.StepToY(first.GetTopStep()) - 1000;
        const int bottom = last.StepToY(last.GetBottomStep()) + 1000;
        for (int row = 63; row >= 0; --row)
            for (int column = 0; column < 32; ++column)
                points.push_back(s.Device(0, first.GetLeftX() + (first.GetRightX() - first.GetLeftX()) * column / 31,
                                          top + (bottom - top) * row / 63));
    }
    return points;
}

void BM_HoverOnDensePage(benchmark::State& state) {
    CEditorScore s{1, 3, 40, 4, [](CScoreBuilder& b) {
                       for (int staff = 0; staff < 3; ++staff)
                           for (int bar = 0; bar + 2 < 40; bar += 4)
                               b.Hairpin(staff, bar, 0x1000, bar + 2, 0x6000, 1 + bar / 4 % 2);
                   }};
    s.host.SetMode(static_cast<std::uint32_t>(state.range(0)));
    CScoreEditor& editor = s.Editor();
    editor.EnsureInSync();
    const CScorePage& page = *s.Score().GetPageAt(0);
    const std::vector<CPoint> points = SweepPoints(s, page);
    std::size_t next = 0;
    std::int64_t hits = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(editor.OnMouseMove(points[next], 0));
        hits += editor.GetHitBox() != nullptr ? 1 : 0;
        next = (next + 1) % points.size();
    }
    state.counters["bars"] = static_cast<double>(page.GetLine(0)->GetSystemCount() +
                                                 (page.GetLineCount() > 1 ? page.GetLine(1)->GetSystemCount() : 0));
    state.counters["hit_fraction"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.counters["moves_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Select mode (the hairpin passes its filter) and Hand mode (nothing does: the staff search alone).
BENCHMARK(BM_HoverOnDensePage)->Arg(0x100)->Arg(0x200000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace corv::test
