// The whole page road with the sign stage, from a bilevel page in recognition form to the stems and notes
// handed over, on a dense 300-dpi page and on 600-dpi pages: the time a worker spends on one page. Then the
// clef passes alone over a page's staves (every stave's start, every stave's length after its start clef): the
// share of that time the clefs take.

#include "imaging/CGear.h"
#include "recognition/driver/CPageRecognizer.h"
#include "recognition/localizers/CSignStage.h"
#include "recognition/notes/CClefFinder.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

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

void ClefPassesOfPage(benchmark::State& state, const char* name) {
    CGear gear;
    gear.LoadPage(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".tif", 1, nullptr);
    CPageRecognizer recognizer;
    recognizer.RecognizePage(*gear.Image(), false);
    TSystemTable table = recognizer.Systems();
    int clefs = 0;
    for (auto _ : state) {
        CClefFinder finder(recognizer.Image(), table, recognizer.Unit());
        std::vector<TFoundClef> found;
        for (int i = 0; i < table.count; ++i) {
            TRleRect start;
            const int kind = finder.RecognizeStaveStartClef(start, i);
            const TStaveEntry& entry = table.entries[i];
            const TRleRect rest{static_cast<std::int16_t>(kind ? start.right : entry.leftX),
                                static_cast<std::int16_t>(entry.samples[0].y[0]),
                                static_cast<std::int16_t>(entry.rightX),
                                static_cast<std::int16_t>(entry.samples[0].y[4])};
            finder.RecognizeInnerClefs(rest, nullptr, i, found);
        }
        clefs = static_cast<int>(found.size());
    }
    state.counters["staves"] = table.count;
    state.counters["changes"] = clefs;
}

BENCHMARK_CAPTURE(ClefPassesOfPage, clefs_300dpi, "clefs-300")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ClefPassesOfPage, piano_600dpi, "piano-600")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RecognizePageWithSigns, dense_300dpi, "dense-300")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RecognizePageWithSigns, piano_300dpi, "piano-300")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RecognizePageWithSigns, piano_600dpi, "piano-600")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RecognizePageWithSigns, melody_600dpi, "melody-600")->Unit(benchmark::kMillisecond);

}  // namespace
