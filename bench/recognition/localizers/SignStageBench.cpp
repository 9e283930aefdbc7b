// The whole page road as a worker runs it: a bilevel page in recognition form through every stage, the sign
// stage included, into a page score of its own (a fresh score and builder per page, closed afterwards), on a
// dense and a sparse page at 300 and at 600 dpi: the time a worker spends on one page. Reading the file is left
// out (the page is read once); the merge into the document and the finish of the whole score are too.

#include "imaging/CGear.h"
#include "model/CScore.h"
#include "recognition/driver/CPageRecognizer.h"
#include "recognition/driver/CScoreBuilder.h"
#include "recognition/localizers/CSignStage.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace corv;

void RecognizePageToScore(benchmark::State& state, const char* name) {
    const std::string path = std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".tif";
    CGear gear;
    gear.LoadPage(path, 1, nullptr);
    CPageRecognizer recognizer;
    CSignStage stage;
    recognizer.SetSignStage(&stage);
    bool recognised = true;
    for (auto _ : state) {
        CScore score;
        CScoreBuilder builder(score, true);
        builder.AddPart();
        recognizer.SetScoreBuilder(&builder, path, 1);
        recognised = recognizer.RecognizePage(*gear.Image(), false) == PageResult::Recognised && recognised;
        recognizer.SetScoreBuilder(nullptr);
        builder.ClosePart();
        benchmark::DoNotOptimize(score.GetPartCount());
    }
    if (!recognised)
        state.SkipWithError("the page was not recognised");
    state.counters["staves"] = recognizer.Systems().count;
}

BENCHMARK_CAPTURE(RecognizePageToScore, dense_300dpi, "dense-300")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RecognizePageToScore, sparse_300dpi, "melody-300")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RecognizePageToScore, piano_300dpi, "piano-300")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RecognizePageToScore, dense_600dpi, "piano-600")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RecognizePageToScore, sparse_600dpi, "melody-600")->Unit(benchmark::kMillisecond);

}  // namespace
