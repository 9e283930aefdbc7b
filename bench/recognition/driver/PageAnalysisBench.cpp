// Run-length encoding, stave finding, barline detection and the whole page analysis (from a bilevel page to the
// measure grid) on engraved corpus pages at 300 and 600 dpi.

#include "imaging/CGear.h"
#include "imaging/ImagePages.h"
#include "recognition/driver/CBarlineFinder.h"
#include "recognition/driver/CPageRecognizer.h"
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
    // Map entries do not move when others are added, so a returned page stays valid while further
    // pages are loaded.
    static std::map<std::string, std::unique_ptr<RasterImageList>> pages;
    auto& list = pages[name];
    // An entry is empty when first looked up, and only then is the file read. The callers ask for
    // their page before their timed loop, so reading is not measured.
    if (!list)
        list = LoadImagePagesBilevel(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".tif", nullptr, nullptr);
    return GetListImage(*list, 0);
}

// Times the encoding alone, building into the same image object again and again.
void BuildRuns(benchmark::State& state, const char* name) {
    const RasterImage& page = CorpusPage(name);
    CRleImage image;
    for (auto _ : state)
        benchmark::DoNotOptimize(image.Build(page));
    // The width is made a double before multiplying, so the product cannot overflow an int.
    state.counters["pixels"] = static_cast<double>(image.Width()) * image.Height();
}

// The runs, the scale and the image's own scale are prepared once, in that order, because the
// scale is measured from the built runs and the finder needs both.
void FindStaves(benchmark::State& state, const char* name) {
    const RasterImage& page = CorpusPage(name);
    CRleImage image;
    image.Build(page);
    const TPageScale scale = TPageScale::For(image, GetDpiX(page));
    image.SetScale(scale.sixthInch, scale.unit);
    TSystemTable table;
    for (auto _ : state) {
        // A new finder for each iteration, so its construction is timed too. The table is reused,
        // and the counter below shows what the last search left in it.
        CStaveFinder finder(image, scale);
        benchmark::DoNotOptimize(finder.FindPageStaves(table));
    }
    state.counters["staves"] = table.count;
}

// Finds the staves once, untimed, and keeps that result as the starting point of every barline
// search.
void FindBarlines(benchmark::State& state, const char* name) {
    const RasterImage& page = CorpusPage(name);
    CRleImage image;
    image.Build(page);
    const TPageScale scale = TPageScale::For(image, GetDpiX(page));
    image.SetScale(scale.sixthInch, scale.unit);
    // The tables are held on the heap rather than as locals on the stack.
    auto staves = std::make_unique<TSystemTable>();
    CStaveFinder(image, scale).FindPageStaves(*staves);
    auto table = std::make_unique<TSystemTable>();
    auto barlines = std::make_unique<TBarlineTable>();
    auto space = std::make_unique<TBarlineTable>();
    for (auto _ : state) {
        *table = *staves;
        // The tolerance, like the copy of the stave table above, is set anew each time, so every
        // search starts from the same input. With a unit of 4 it would be 20. Both steps fall
        // inside the timed loop, as does making the finder.
        int tolerance = 5 * scale.unit;
        CBarlineFinder finder(image, scale);
        finder.GetBarlines(*table, *barlines, *space, tolerance);
        benchmark::DoNotOptimize(barlines->blocks[0].NextFree());
    }
    int found = 0;
    // NextFree is one more than the number of barlines in a system's block: a value of 5 adds 4.
    // The sum is taken over the tables of the last iteration.
    for (int i = 0; i < table->count; ++i)
        found += (*barlines)[i].NextFree() - 1;
    state.counters["barlines"] = found;
}

// The page road as a worker runs it: a page in recognition form through every stage up to the measure grid.
void AnalysePage(benchmark::State& state, const char* name) {
    // The gear owns the page image and must outlive the loop. Loading is done before it and not
    // timed.
    CGear gear;
    gear.LoadPage(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".tif", 1, nullptr);
    // One recogniser serves all iterations, so only the first run meets it new; the stave count is
    // read from its last run.
    CPageRecognizer recognizer;
    for (auto _ : state)
        benchmark::DoNotOptimize(recognizer.RecognizePage(*gear.Image(), false));
    state.counters["staves"] = recognizer.Systems().count;
}

// The second argument becomes the end of the benchmark's name, and the third is passed to the
// function and must match a file in the corpus folder: "piano-300" reads piano-300.tif.
BENCHMARK_CAPTURE(BuildRuns, piano_300dpi, "piano-300")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BuildRuns, piano_600dpi, "piano-600")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FindStaves, piano_300dpi, "piano-300")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FindStaves, piano_600dpi, "piano-600")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FindBarlines, piano_300dpi, "piano-300")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FindBarlines, piano_600dpi, "piano-600")->Unit(benchmark::kMillisecond);
// Barlines are also searched on pages other than the piano ones, each of which is loaded and has
// its staves found before the timing starts.
BENCHMARK_CAPTURE(FindBarlines, melody_300dpi, "melody-300")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FindBarlines, orchestra_300dpi, "orchestra-300")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FindBarlines, rests_600dpi, "rests-600")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AnalysePage, piano_300dpi, "piano-300")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AnalysePage, piano_600dpi, "piano-600")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(AnalysePage, melody_300dpi, "melody-300")->Unit(benchmark::kMillisecond);

}  // namespace
