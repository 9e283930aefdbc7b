// A recognition run over a 10-page multi-page TIFF (corpus pages of melody, piano and choir music at 300 dpi),
// with one worker and with one per hardware thread: pages per second, and the speed-up of all workers over one
// in the "speedup" counter of the all-workers run.

#include "imaging/CGear.h"
#include "imaging/ImagePages.h"
#include "model/CScore.h"
#include "recognition/driver/CRecognitionRun.h"
#include "recognition/driver/IRecognitionQuestions.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace corv;

constexpr int kPages = 10;

class CNoQuestions : public IRecognitionQuestions {
public:
    LowResolutionChoice AskLowResolution(const std::string&) override { return LowResolutionChoice::Continue; }
    RescaleChoice AskRescale(const std::string&) override { return RescaleChoice::DoNotRescale; }
    PageFailedChoice AskPageFailed(const std::string&) override { return PageFailedChoice::Continue; }
};

// The ten-page file, written once per benchmark process into the temporary folder.
const std::filesystem::path& TenPageTiff() {
    static const std::filesystem::path path = [] {
        const std::filesystem::path file =
            std::filesystem::temp_directory_path() / ("corv-run-bench-" + std::to_string(getpid()) + ".tif");
        std::filesystem::remove(file);
        const char* pages[] = {"melody-300", "piano-300", "choir-300", "dense-300", "repeats-300"};
        for (int i = 0; i < kPages; ++i) {
            CGear gear;
            gear.LoadPage(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + pages[i % 5] + ".tif", 1, nullptr);
            gear.Save(file, kSaveTiffGroup4, i > 0);
        }
        std::atexit([] {
            std::filesystem::remove(std::filesystem::temp_directory_path() /
                                    ("corv-run-bench-" + std::to_string(getpid()) + ".tif"));
        });
        return file;
    }();
    return path;
}

double RunSeconds(int workers) {
    std::vector<std::unique_ptr<CGear>> gears;
    std::vector<TRecogItem> items;
    for (int page = 1; page <= kPages; ++page) {
        gears.push_back(std::make_unique<CGear>());
        items.push_back(TRecogItem{gears.back().get(), TenPageTiff(), page, false});
    }
    CNoQuestions questions;
    CRecognitionRun run(items, questions, nullptr, workers, true);
    CScore score;
    std::int32_t counter = 0;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = run.RecognizeAll(score, counter);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(ok);
    return seconds;
}

void RecognizeTenPages(benchmark::State& state) {
    const int workers = static_cast<int>(state.range(0));
    double total = 0;
    for (auto _ : state) {
        const double seconds = RunSeconds(workers);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.SetItemsProcessed(state.iterations() * kPages);
    state.counters["pages_per_second"] = benchmark::Counter(static_cast<double>(state.iterations() * kPages) / total);
    state.counters["workers"] = workers;
    if (workers > 1) {
        const double one = RunSeconds(1);
        state.counters["speedup"] = one / (total / static_cast<double>(state.iterations()));
    }
}

BENCHMARK(RecognizeTenPages)
    ->Arg(1)
    ->Arg(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
