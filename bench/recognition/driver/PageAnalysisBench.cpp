// Run-length encoding and stave finding on engraved corpus pages at 300 and 600 dpi.

#include "imaging/ImagePages.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/CStaveFinder.h"
#include "recognition/driver/TPageScale.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace {

using namespace corv;

// Each corpus page is read once and kept for the whole run.
const RasterImage& CorpusPage(const std::string& name) {
    static std::map<std::string, std::unique_ptr<RasterImageList>> pages;
    auto& list = pages[name];
    if (!list)
        list = LoadImagePagesBilevel(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".tif", nullptr, nullptr);
    return GetListImage(*list, 0);
}

void BuildRuns(benchmark::State& state, const char* name) {
    const RasterImage& page = CorpusPage(name);
    CRleImage image;
    for (auto _ : state)
        benchmark::DoNotOptimize(image.Build(page));
    state.counters["pixels"] = static_cast<double>(image.Width()) * image.Height();
}

void FindStaves(benchmark::State& state, const char* name) {
    const RasterImage& page = CorpusPage(name);
    CRleImage image;
    image.Build(page);
    const TPageScale scale = TPageScale::For(image, GetDpiX(page));
    image.SetScale(scale.sixthInch, scale.unit);
    TSystemTable table;
    for (auto _ : state) {
        CStaveFinder finder(image, scale);
        benchmark::DoNotOptimize(finder.FindPageStaves(table));
    }
    state.counters["staves"] = table.count;
}

BENCHMARK_CAPTURE(BuildRuns, piano_300dpi, "piano-300")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildRuns, piano_600dpi, "piano-600")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FindStaves, piano_300dpi, "piano-300")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FindStaves, piano_600dpi, "piano-600")->Unit(benchmark::kMillisecond);

}  // namespace
