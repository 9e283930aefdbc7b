// Opening a NIFF file of at least 100 pages: a two-staff part of eighth notes beamed by half bars with a slur over
// each bar on the upper staff and half-note chords on the lower one, laid out and written by the NIFF export into a
// temporary file; the benchmark reads the file back into a new part (CNiffImport::Import, what File > Open of a
// ".nif" runs). Counters: "pages" of the file, "bars" it was made of, "file_kb", and "per_bar_us", the time of one
// import per bar.

#include "base/COperationRecorder.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "interchange/musicxml/MusicXmlFixtures.h"
#include "interchange/musicxml/ScoreBuilder.h"
#include "interchange/niff/CDIZ_FIN.h"
#include "interchange/niff/CNiffImport.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CStemChunk.h"

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace corv;

// Writes the file of `bars` bars; its page count goes to `pages`.
bool WriteFile(const std::string& path, int bars, int& pages) {
    test::CScoreBuilder b;
    b.AddPart(2, bars);
    CSystemManager* manager = static_cast<CPart&>(*b.Score().GetPart(0)).GetSystemManager();
    // Bars as wide as a printed page gives eight eighths, some five to a line.
    for (int bar = 0; bar < bars; ++bar)
        manager->GetSystem(bar)->SetWidth(12000);
    // The source is built bar after bar, as an importer builds it; its pitches are worked out once at the end
    // rather than over the whole staff at every clef.
    std::optional<CBarAppendPass> pass;
    pass.emplace(manager);
    std::optional<CPitchDeferralPass> pitches;
    pitches.emplace(*manager);
    b.Clef(1, 0, 2);
    for (int bar = 0; bar < bars; ++bar) {
        // A clef in every bar, as a recognised page has one per line: the pitches of a bar are found from the
        // clef before it.
        if (bar > 0) {
            b.Clef(0, bar, 1);
            b.Clef(1, bar, 2);
        }
        std::vector<CDurationChunk*> half;
        std::vector<CDurationChunk*> all;
        for (int n = 0; n < 8; ++n) {
            half.push_back(
                &b.Chord(0, bar, test::Beat(n / 2) + (n % 2) * 0x1000, test::kEighth, {test::Treble(n % 7)}));
            all.push_back(half.back());
            if (n % 4 == 3) {
                b.Beam(0, half);
                half.clear();
            }
        }
        b.Slur(0, *all.front(), *all.back());
        b.Chord(1, bar, test::Beat(0), test::kHalf, {test::Treble(-4), test::Treble(-2)});
        b.Chord(1, bar, test::Beat(2), test::kHalf, {test::Treble(-3)});
    }
    pitches.reset();
    pass.reset();
    b.Score().GetInstrumentTemplates().AddTemplate();
    b.Finish();
    b.Score().Repaginate();
    pages = b.Score().GetPageCount();
    CDIZ_FIN exporter(b.Score());
    return exporter.ExportParts(path) == CDIZ_FIN::kWritten;
}

void BM_OpenHundredPages(benchmark::State& state) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("corv-niff-bench-" + std::to_string(getpid()) + ".nif")).string();
    // A file of a few pages gives the bars a page holds; the file is made once with enough bars for a hundred.
    int pages = 0;
    const int sample = static_cast<int>(state.range(0));
    if (!WriteFile(path, sample, pages) || pages < 1) {
        state.SkipWithError("the NIFF export failed");
        return;
    }
    int bars = static_cast<int>(std::int64_t{sample} * 101 / pages + 1);
    if (!WriteFile(path, bars, pages) || pages < 100) {
        state.SkipWithError("the NIFF export did not write a file of 100 pages");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        CStandaloneScoreDocument document;
        CScore score;
        score.SetDocument(&document);
        COperationRecorder recorder(nullptr, nullptr, document.GetIdCounter());
        recorder.SetTargetScore(&score);
        CNiffImport importer(score);
        if (importer.Import(path, recorder) != 1)
            state.SkipWithError(importer.Error().text.c_str());
        benchmark::DoNotOptimize(score);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    std::error_code ignored;
    state.counters["file_kb"] = static_cast<double>(std::filesystem::file_size(path, ignored)) / 1024;
    std::filesystem::remove(path, ignored);
    state.counters["pages"] = pages;
    state.counters["bars"] = bars;
    state.counters["per_bar_us"] = seconds * 1e6 / static_cast<double>(state.iterations()) / bars;
}
BENCHMARK(BM_OpenHundredPages)->Arg(240)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
