// Spacing a long score after an edit: every vertical event resolves its collisions (voices side by side,
// accidentals stacked), then every system is respaced by time. Measured on a generated score of about a hundred
// pages (four staves, two voices, chords with accidentals, lyrics), once without an undo history and once
// recording every move in one undo step, as the editor does. Each runs on 1600 bars and on 10000 (about a hundred
// pages): recording should cost the same per bar at both sizes.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "interchange/musicxml/ScoreBuilder.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/CTestEditDocument.h"
#include "symbols/AccidentalState.h"
#include "symbols/CDurationChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

using test::CScoreBuilder;

constexpr int kStaves = 4;
// The default page holds about a hundred of these bars: 10000 bars make a hundred pages.
constexpr int kSmallBars = 1600;
constexpr int kBars = 10000;

// Every bar of every staff: four quarter columns, a chord of two notes with accidentals in the first voice and
// a note a second away in the second (so the voices collide), and a lyric under the first voice.
std::unique_ptr<CScoreBuilder> MakeScore(int bars) {
    auto score = std::make_unique<CScoreBuilder>();
    score->AddPart(kStaves, bars);
    // Each new note looks for the clef in force; without the memo that walk goes back to the first bar.
    const CClefCarryPass clefs(score->Part().GetSystemManager());
    for (int staff = 0; staff < kStaves; ++staff) {
        for (int bar = 0; bar < bars; ++bar) {
            for (int beat = 0; beat < 4; ++beat) {
                const std::int32_t position = 0x400 + beat * 0x2000;
                CStemChunk& upper = score->Chord(staff, bar, position, CDurationChunk::kQuarter, {});
                upper.AddNewNote(score->Next(), test::kG4, CAccidentalState::kSharp);
                upper.AddNewNote(score->Next(), test::kB4, CAccidentalState::kFlat);
                CStemChunk& lower = score->Chord(staff, bar, position, CDurationChunk::kQuarter, {});
                lower.AddNewNote(score->Next(), test::kA4, CAccidentalState::kNatural);
                score->Lyric(upper, 0, "la", ' ');
            }
        }
    }
    score->Finish();
    score->Part().Paginate(false);
    return score;
}

void ResolveAndRespace(CPart& part, COperationRecorder* recorder) {
    CSystemManager& manager = *part.GetSystemManager();
    for (int s = 0; s < manager.GetSystemCount(); ++s) {
        CSystem& system = *manager.GetSystem(s);
        for (int m = 0; m < system.GetMeasureCount(); ++m) {
            const CMeasure* measure = system.GetMeasure(m);
            if (!measure)
                continue;
            for (CMeasureChunk* chunk : measure->GetChunks()) {
                if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
                    event->ResolveCollisions();
            }
        }
    }
    part.RespaceAll(recorder);
}

void Report(benchmark::State& state, CScoreBuilder& score) {
    const int systems = score.Part().GetSystemManager()->GetSystemCount();
    state.counters["bars"] = static_cast<double>(state.range(0));
    state.counters["systems"] = systems;
    state.counters["pages"] = score.Part().GetPageCount();
    state.counters["systems_per_second"] = benchmark::Counter(
        static_cast<double>(systems) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ResolveAndRespaceWithoutHistory(benchmark::State& state) {
    const std::unique_ptr<CScoreBuilder> score = MakeScore(static_cast<int>(state.range(0)));
    for (auto _ : state)
        ResolveAndRespace(score->Part(), nullptr);
    Report(state, *score);
}
BENCHMARK(BM_ResolveAndRespaceWithoutHistory)
    ->Arg(kSmallBars)
    ->Arg(kBars)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_ResolveAndRespaceRecorded(benchmark::State& state) {
    const std::unique_ptr<CScoreBuilder> score = MakeScore(static_cast<int>(state.range(0)));
    test::CTestEditDocument& document = score->Document();
    for (auto _ : state) {
        document.m_recorder.Begin(44164);
        ResolveAndRespace(score->Part(), &document.m_recorder);
        document.m_recorder.End();
    }
    Report(state, *score);
}
// One pass: each further pass would record into a longer history.
BENCHMARK(BM_ResolveAndRespaceRecorded)->Arg(kSmallBars)->Arg(kBars)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace corv
