// One note inserted by a click with the eighth-note tool, Auto-Beaming and Auto-Spacing on, into the first bar of
// a part of 40 bars of four quarter chords: the insertion, the bar's beaming, the system's respacing and the
// re-pagination that follows, as a click in the score view runs them. The insertion is undone outside the timing
// after each iteration, so every iteration inserts into the same score.

#include <benchmark/benchmark.h>

#include "app/shell/CPaletteManager.h"
#include "editor/EditorScore.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CScore.h"

namespace corv::test {
namespace {

constexpr std::uint32_t kInsertWithAutoBeamingAndSpacing = 0x10 | 0x800000 | 0x400000;
constexpr int kEighthNoteTool = 16404;

void BM_InsertNoteWithAutoBeamingAndSpacing(benchmark::State& state) {
    CEditorScore s{1, 1, 40, 4};
    s.host.SetMode(kInsertWithAutoBeamingAndSpacing);
    s.host.palettes.SelectPaletteTool(kEighthNoteTool);
    CScoreEditor& editor = s.Editor();
    editor.EnsureInSync();
    const CStaffLayout& row = *editor.GetCurrentLine()->GetFirstStaff();
    // Between the bar's first two chords, on the top line.
    const int x = CEditorScore::BarX(row, 0) + (CEditorScore::BarX(row, 1) - CEditorScore::BarX(row, 0)) * 3 / 16;
    const CPoint point = s.OnStaff(0, row, x, row.GetTopStep());
    std::int64_t inserted = 0;
    for (auto _ : state) {
        editor.OnMouseMove(point, 0);
        editor.OnLButtonDown(point, CScoreEditor::kMouseLeft);
        editor.OnLButtonUp();
        s.Score().Repaginate();
        state.PauseTiming();
        if (s.Document().m_history.Undo()) {
            ++inserted;
            s.Score().Repaginate();
        }
        state.ResumeTiming();
    }
    state.counters["inserted_fraction"] = static_cast<double>(inserted) / static_cast<double>(state.iterations());
    state.counters["inserts_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InsertNoteWithAutoBeamingAndSpacing)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corv::test
