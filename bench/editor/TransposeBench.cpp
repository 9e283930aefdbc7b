// Edit > Transpose over a whole score: 200 bars on four staves, four chords of two notes a bar with a sharp in
// every bar, transposed by Change Pitch two half steps up as one undo group (the pass, the key and tie passes
// and the relinking of the signatures). The transposition is undone outside the timing after each iteration, so
// every iteration transposes the same score.

#include <benchmark/benchmark.h>

#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "editor/CTransposeJob.h"
#include "editor/EditorScore.h"
#include "layout/CHitList.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"

namespace corv::test {
namespace {

constexpr int kBars = 200;
constexpr int kStaves = 4;

void BM_TransposeLargeScore(benchmark::State& state) {
    CEditorScore s{1, kStaves, kBars, 0, [](CScoreBuilder& b) {
                       for (int staff = 0; staff < kStaves; ++staff)
                           for (int bar = 0; bar < kBars; ++bar)
                               for (int beat = 0; beat < 4; ++beat) {
                                   CStemChunk& chord = b.Chord(staff, bar, beat * 0x2000, CDurationChunk::kQuarter,
                                                               {kE4, beat == 1 ? kA4 : kC5});
                                   if (beat == 1)
                                       chord.GetHighestNote()->SetAccidental(128);
                               }
                   }};
    COperationRecorder& recorder = s.Document().m_recorder;
    std::int64_t measures = 0;
    for (auto _ : state) {
        CHitList* selection = s.Editor().SelectForTranspose(-1, -1, -1);
        recorder.Begin(44184);
        CTransposeJob job(s.Editor(), *selection, 0, 0, -1, true, true, CTransposeJob::kPitch,
                          CTransposeJob::kLinkAccidentalsToKey, 1, false);
        job.SetRecorder(&recorder, 2, 1, false);
        benchmark::DoNotOptimize(job.Run());
        recorder.End();
        measures += static_cast<std::int64_t>(job.GetMeasures().size());
        state.PauseTiming();
        s.Editor().ClearSelection(true);
        s.Document().m_history.Undo();
        state.ResumeTiming();
    }
    state.counters["bars_per_second"] = benchmark::Counter(static_cast<double>(measures), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TransposeLargeScore)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corv::test
