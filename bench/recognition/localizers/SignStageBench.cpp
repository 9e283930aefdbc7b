// The whole page road with the sign stage, from a bilevel page in recognition form to the stems and notes
// handed over, on a dense 300-dpi page and on 600-dpi pages: the time a worker spends on one page.

#include "imaging/CGear.h"
#include "recognition/driver/CPageRecognizer.h"
#include "recognition/localizers/CSignStage.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace corv;

void RecognizePageWithSigns(benchmark::State& state, const char* name) {
    CGear gear;
    gear.LoadPage(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".tif", 1, nullptr);
    CPageRecognizer recognizer;
    CSignStage stage;
    recognizer.SetSignStage(&stage);
    for (auto _ : state)
        benchmark::DoNotOptimize(recognizer.RecognizePage(*gear.Image(), false));
    state.counters["staves"] = recognizer.Systems().count;
}

BENCHMARK_CAPTURE(RecognizePageWithSigns, dense_300dpi, "dense-300")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RecognizePageWithSigns, piano_300dpi, "piano-300")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RecognizePageWithSigns, piano_600dpi, "piano-600")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RecognizePageWithSigns, melody_600dpi, "melody-600")->Unit(benchmark::kMillisecond);

}  // namespace
