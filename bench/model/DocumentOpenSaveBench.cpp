// Opening and saving a recognised document of 10, 100 and 200 pages (support/RecognisedBook.h), recognised once
// per benchmark process on all processors. Opening is the document's path for DIZ files: the file read and
// loaded (records, links, fresh ids, pitches, pages); saving writes the loaded score back into a stream. The
// opens print "same_as_saved": 1 when saving the last opened document gives the bytes of the file it came from
// (the file was itself saved from a loaded document, so this is the save-load-save fixed point); the 100- and
// 200-page opens print "ratio_to_10_pages", their time over the 10-page open's (timed in the same benchmark), and
// "cpu_ratio_to_10_pages", the same ratio of the opening thread's processor time, which other programs running on
// a shared machine stretch much less than the wall-clock time.
//
// With CORV_DOCUMENT_BENCH_DIR set to a folder, the documents are kept there (book-<pages>.diz) and taken from
// there when present: a build before a change and one after it then open the same files, and "same_as_saved"
// says whether the later build saves them to the bytes the earlier one wrote.

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "platform/FileIo.h"
#include "support/RecognisedBook.h"

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace corv;

std::filesystem::path DocumentPath(int pages) {
    return std::filesystem::temp_directory_path() /
           ("corv-diz-bench-" + std::to_string(getpid()) + "-" + std::to_string(pages) + ".diz");
}

// The folder CORV_DOCUMENT_BENCH_DIR names, or empty.
std::filesystem::path KeptFolder() {
    const char* folder = std::getenv("CORV_DOCUMENT_BENCH_DIR");
    return folder && *folder ? std::filesystem::path(folder) : std::filesystem::path();
}

// The recognised document of `pages` pages, saved once per process into the temporary folder (or taken from the
// kept folder).
const std::filesystem::path& Document(int pages) {
    static std::map<int, std::filesystem::path> made;
    std::filesystem::path& path = made[pages];
    if (!path.empty())
        return path;
    const std::filesystem::path kept = KeptFolder();
    if (!kept.empty()) {
        path = kept / ("book-" + std::to_string(pages) + ".diz");
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error))
            return path;
    }
    CStandaloneScoreDocument document;
    CScore score;
    if (RecogniseBook(pages, 0, document, score)) {
        // Loaded once before it is kept: the first load lays the pages out and may even out what a line shows,
        // so only from the second save on is a save of the loaded document the file itself.
        CDizWriteStream first;
        score.Save(first, false);
        CDizReadStream in(first);
        CStandaloneScoreDocument loadedDocument;
        CScore loaded;
        if (loaded.LoadFromStream(&loadedDocument, in) == ScoreLoadStatus::Loaded) {
            if (kept.empty())
                path = DocumentPath(pages);
            CDizWriteStream out(path.string());
            loaded.Save(out, false);
            if (!out.SaveToFile())
                path.clear();
        } else {
            path.clear();
        }
    } else {
        path.clear();
    }
    static const bool cleanUp = [] {
        if (!KeptFolder().empty())
            return false;
        std::atexit([] {
            for (const int n : {10, 100, 200})
                std::filesystem::remove(DocumentPath(n));
        });
        return true;
    }();
    (void)cleanUp;
    return path;
}

// Opens the document as the program does; false when it does not load.
bool Open(const std::filesystem::path& path, CStandaloneScoreDocument& document, CScore& score) {
    CDizReadStream in(path.string());
    if (!in.LoadFile())
        return false;
    return score.LoadFromStream(&document, in) == ScoreLoadStatus::Loaded;
}

// Processor time of the calling thread, in seconds.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

struct TOpenTimes {
    double wall = 0;
    double cpu = 0;
};

// Both times of one open; zero when the document does not load.
TOpenTimes TimeOpen(const std::filesystem::path& path) {
    CStandaloneScoreDocument document;
    CScore score;
    const double cpuStart = ThreadSeconds();
    const auto start = std::chrono::steady_clock::now();
    const bool opened = Open(path, document, score);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = ThreadSeconds() - cpuStart;
    return opened ? TOpenTimes{seconds, cpu} : TOpenTimes{};
}

// The mean times of five opens of the 10-page document, each after `before`.
template <typename TBefore>
TOpenTimes TenPageOpens(TBefore before) {
    TOpenTimes sum;
    for (int i = 0; i < 5; ++i) {
        before();
        const TOpenTimes one = TimeOpen(Document(10));
        sum.wall += one.wall / 5;
        sum.cpu += one.cpu / 5;
    }
    return sum;
}

void OpenDocument(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const std::filesystem::path& path = Document(pages);
    if (path.empty()) {
        state.SkipWithError("the document could not be made");
        return;
    }
    double total = 0;
    double totalCpu = 0;
    // The last open's document, kept for the save below: each open follows only the close of the one before, as
    // the 10-page opens it is compared with do, and no save's buffers sit between two timed opens.
    std::unique_ptr<CStandaloneScoreDocument> document;
    std::unique_ptr<CScore> score;
    for (auto _ : state) {
        score.reset();
        document.reset();
        document = std::make_unique<CStandaloneScoreDocument>();
        score = std::make_unique<CScore>();
        const double cpuStart = ThreadSeconds();
        const auto start = std::chrono::steady_clock::now();
        if (!Open(path, *document, *score)) {
            state.SkipWithError("the document does not load");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        totalCpu += ThreadSeconds() - cpuStart;
        state.SetIterationTime(seconds);
        total += seconds;
    }
    // Every open reads the same file the same way, so the last one's save stands for all of them.
    bool same = false;
    if (score) {
        CDizWriteStream out;
        score->Save(out, false);
        std::vector<std::uint8_t> file;
        same = ReadWholeFile(path.string(), file, nullptr) &&
               std::equal(file.begin(), file.end(), out.Bytes().begin(), out.Bytes().end());
    }
    score.reset();
    document.reset();
    const double mean = total / static_cast<double>(state.iterations());
    const double meanCpu = totalCpu / static_cast<double>(state.iterations());
    state.counters["pages"] = pages;
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    state.counters["same_as_saved"] = same ? 1 : 0;
    state.counters["cpu_ms"] = meanCpu * 1e3;
    if (pages > 10) {
        const TOpenTimes ten = TenPageOpens([] {});
        state.counters["ratio_to_10_pages"] = mean / ten.wall;
        state.counters["cpu_ratio_to_10_pages"] = meanCpu / ten.cpu;
    }
}

// Writes through more memory than the processor caches hold, so that what the last open left in them is gone.
void EvictCaches() {
    static std::vector<std::uint8_t> sweep(512u << 20);
    static std::uint8_t round = 0;
    ++round;
    for (std::size_t at = 0; at < sweep.size(); at += 64)
        sweep[at] = round;
    benchmark::DoNotOptimize(sweep.data());
}

// Each open starts with caches that hold none of the document, as a user's open after other work does. The
// repeated opens above keep a small document in the caches from one open to the next, which a large one never
// fits; here both pay the same, and "ratio_to_10_pages" compares them on that footing.
void OpenDocumentCold(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const std::filesystem::path& path = Document(pages);
    if (path.empty()) {
        state.SkipWithError("the document could not be made");
        return;
    }
    double total = 0;
    double totalCpu = 0;
    for (auto _ : state) {
        EvictCaches();
        const TOpenTimes times = TimeOpen(path);
        if (times.wall == 0) {
            state.SkipWithError("the document does not load");
            return;
        }
        state.SetIterationTime(times.wall);
        total += times.wall;
        totalCpu += times.cpu;
    }
    const double meanCpu = totalCpu / static_cast<double>(state.iterations());
    state.counters["pages"] = pages;
    state.counters["cpu_ms"] = meanCpu * 1e3;
    if (pages > 10) {
        const TOpenTimes ten = TenPageOpens(EvictCaches);
        state.counters["ratio_to_10_pages"] = total / static_cast<double>(state.iterations()) / ten.wall;
        state.counters["cpu_ratio_to_10_pages"] = meanCpu / ten.cpu;
    }
}

void SaveDocument(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    const std::filesystem::path& path = Document(pages);
    CStandaloneScoreDocument document;
    CScore score;
    if (path.empty() || !Open(path, document, score)) {
        state.SkipWithError("the document could not be made");
        return;
    }
    for (auto _ : state) {
        CDizWriteStream out;
        score.Save(out, false);
        benchmark::DoNotOptimize(out.Size());
    }
    state.counters["pages"] = pages;
}

BENCHMARK(OpenDocument)->Arg(10)->Arg(100)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(OpenDocumentCold)->Arg(10)->Arg(100)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SaveDocument)->Arg(10)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
