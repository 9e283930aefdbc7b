// How fast hostile page files are answered: files of a few hundred bytes to a few kilobytes that declare pages of
// gigabytes (strips sharing their bytes, forty pages sharing one strip, PDF pages of 6740 x 6740 points). Each is
// refused, or read one page at a time, within the page budget.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imaging/ImagePages.h"
#include "imaging/PdfToTiff.h"
#include "imaging/RasterDiagnostics.h"
#include "platform/FileIo.h"

namespace corv {
namespace {

std::filesystem::path Data(const char* name) {
    return std::filesystem::path(CORV_TEST_DATA_DIR) / "imaging" / name;
}

std::vector<std::uint8_t> Bytes(const char* name) {
    std::vector<std::uint8_t> bytes;
    ReadWholeFile(Data(name), bytes);
    return bytes;
}

void Quiet() {
    SetRasterErrorCallback([](const char*, const char*) {});
    SetRasterMessageCallback([](const char*, int, const char*) {});
}

void BM_RefuseOverlappingStrips(benchmark::State& state) {
    Quiet();
    const std::vector<std::uint8_t> file = Bytes("overlapping-strips.tif");
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadImagePages(file, nullptr, false, nullptr));
}
BENCHMARK(BM_RefuseOverlappingStrips)->Unit(benchmark::kMillisecond);

// Reads pages of 128 MB until the budget is spent, then refuses the file.
void BM_RefuseSharedStripPages(benchmark::State& state) {
    Quiet();
    const std::vector<std::uint8_t> file = Bytes("shared-strip-pages.tif");
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadImagePages(file, nullptr, true, nullptr));
}
BENCHMARK(BM_RefuseSharedStripPages)->Unit(benchmark::kMillisecond);

// The last of the forty pages, without decoding the others.
void BM_ReadLastSharedStripPage(benchmark::State& state) {
    Quiet();
    const std::vector<std::uint8_t> file = Bytes("shared-strip-pages.tif");
    for (auto _ : state) {
        RasterImage page;
        int count = 0;
        benchmark::DoNotOptimize(ReadImagePage(file, 39, page, count));
    }
}
BENCHMARK(BM_ReadLastSharedStripPage)->Unit(benchmark::kMillisecond);

void BM_RefuseHugePdfPages(benchmark::State& state) {
    Quiet();
    const auto tiff = std::filesystem::temp_directory_path() / "corv-bench-huge-mediabox.tif";
    for (auto _ : state)
        benchmark::DoNotOptimize(ConvertPdfToTiff(Data("huge-mediabox-10.pdf"), tiff, nullptr));
}
BENCHMARK(BM_RefuseHugePdfPages)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corv
