// A recognition run over a 20-page book as the Recognize command makes it (support/RecognisedBook.h: the ten
// pages of the run test's multi-page TIFF twice over, with the sign stage), merged into one document and
// finished, with 1, 2, 4 and 8 workers. Each run prints its pages
// per second, its "speedup" over one worker (timed in the same benchmark) and "same_document": 1 when the
// document it saves is byte for byte the one-worker run's.

#include "base/CDizWriteStream.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "support/RecognisedBook.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace corv;

constexpr int kPages = 20;

struct TRun {
    double seconds = 0;
    std::vector<std::uint8_t> document;  // the saved document
};

TRun RunBook(int workers) {
    CStandaloneScoreDocument document;
    CScore score;
    TRun result;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = RecogniseBook(kPages, workers, document, score);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (ok) {
        CDizWriteStream out;
        score.Save(out, false);
        result.document.assign(out.Bytes().begin(), out.Bytes().end());
    }
    return result;
}

// The one-worker run, made once per benchmark process.
const TRun& OneWorker() {
    static const TRun one = RunBook(1);
    return one;
}

void RecognizeBook(benchmark::State& state) {
    const int workers = static_cast<int>(state.range(0));
    double total = 0;
    bool same = true;
    for (auto _ : state) {
        const TRun run = RunBook(workers);
        state.SetIterationTime(run.seconds);
        total += run.seconds;
        same = same && !run.document.empty() && run.document == OneWorker().document;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kPages);
    state.counters["pages_per_second"] = kPages * iterations / total;
    state.counters["workers"] = workers;
    state.counters["speedup"] = OneWorker().seconds / (total / iterations);
    state.counters["same_document"] = same ? 1 : 0;
}

BENCHMARK(RecognizeBook)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
