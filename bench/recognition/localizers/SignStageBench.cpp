// The whole page road as a worker runs it: a bilevel page in recognition form through every stage, the sign
// stage included, into a page score of its own (a fresh score and builder per page, closed afterwards), on a
// dense and a sparse page at 300 and at 600 dpi: the time a worker spends on one page. Reading the file is left
// out (the page is read once); the merge into the document and the finish of the whole score are too.
// Then the clef passes alone over a page's staves (every stave's start, every stave's length after its start
// clef): the share of that time the clefs take. Then the glyph dispatcher's run of the sign stage alone (the
// spaces between the staves cut into boxes, each offered to the dynamics and pedal matcher, then the pairs). Then
// the long-symbol search alone over a page's staves (slurs, ties and hairpins from every long run).

#include "imaging/CGear.h"
#include "model/CScore.h"
#include "recognition/driver/CPageRecognizer.h"
#include "recognition/driver/CScoreBuilder.h"
#include "recognition/localizers/CGlyphDispatcher.h"
#include "recognition/localizers/CLongSymbolLocalizer.h"
#include "recognition/localizers/CPageLocalizer.h"
#include "recognition/localizers/CSignStage.h"
#include "recognition/notes/CClefFinder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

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

// The whole page road on the tuplets page, where every beamed group and bracket has its number read: the text
// recogniser's calls per page (one per box read) are counted.
void TupletPageToScore(benchmark::State& state, const char* name) {
    const std::string path = std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".tif";
    CGear gear;
    gear.LoadPage(path, 1, nullptr);
    CPageRecognizer recognizer;
    CSignStage stage;
    recognizer.SetSignStage(&stage);
    stage.Localizer().LongSymbols().ClearNumberReadings();
    std::int64_t pages = 0;
    for (auto _ : state) {
        CScore score;
        CScoreBuilder builder(score, true);
        builder.AddPart();
        recognizer.SetScoreBuilder(&builder, path, 1);
        recognizer.RecognizePage(*gear.Image(), false);
        recognizer.SetScoreBuilder(nullptr);
        builder.ClosePart();
        ++pages;
    }
    state.counters["number readings per page"] =
        pages > 0 ? static_cast<double>(stage.Localizer().LongSymbols().NumberReadings()) / pages : 0;
}

BENCHMARK_CAPTURE(TupletPageToScore, tuplets_300dpi, "tuplets-300")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TupletPageToScore, tuplets_600dpi, "tuplets-600")->Unit(benchmark::kMillisecond);

// A corpus page through the page stages, as the passes after them find it.
struct TAnalysedPage {
    explicit TAnalysedPage(const char* name) {
        gear.LoadPage(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".tif", 1, nullptr);
        recognizer.RecognizePage(*gear.Image(), false);
    }

    CGear gear;
    CPageRecognizer recognizer;
};

void ClefPassesOfPage(benchmark::State& state, const char* name) {
    TAnalysedPage page(name);
    CPageRecognizer& recognizer = page.recognizer;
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

void GlyphDispatcherOfPage(benchmark::State& state, const char* name) {
    TAnalysedPage page(name);
    CPageRecognizer& recognizer = page.recognizer;
    const TSystemTable table = recognizer.Systems();
    CPageLocalizer localizer;
    int boxes = 0;
    int marks = 0;
    for (auto _ : state) {
        localizer.SetPageImage(&recognizer.Image());
        CGlyphDispatcher dispatcher(recognizer.Image(), table, localizer, true);
        dispatcher.SetFlags(CGlyphDispatcher::kDriverRun);
        dispatcher.Run();
        boxes = static_cast<int>(dispatcher.Boxes().size());
        marks = 0;
        for (const CSymbol* verifier : localizer.Verifiers())
            marks += verifier->GetCount();
        localizer.Clear();
    }
    state.counters["boxes"] = boxes;
    state.counters["marks"] = marks;
}

BENCHMARK_CAPTURE(GlyphDispatcherOfPage, dense_300dpi, "dense-300")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GlyphDispatcherOfPage, dynamics_600dpi, "dynpiano-600")->Unit(benchmark::kMillisecond);

// The long-symbol search over the runs of a page as the page stages leave them, every stave's parameters set up
// from its line spacing as the sign stage sets them.
void LongSymbolsOfPage(benchmark::State& state, const char* name) {
    TAnalysedPage page(name);
    CPageRecognizer& recognizer = page.recognizer;
    const TSystemTable table = recognizer.Systems();
    CPageLocalizer localizer;
    int arcs = 0;
    for (auto _ : state) {
        for (int i = 0; i < table.count; ++i) {
            const TStaveEntry& entry = table.entries[i];
            const int d = entry.samples[0].y[4] - entry.samples[0].y[0];
            localizer.SetStaveGeometry(i, entry, recognizer.BitmapDesc(), ((d + 16) >> 5) + ((d + 2) >> 2),
                                       ((d + 8) >> 4) + ((d + 2) >> 2));
        }
        localizer.LongSymbols().Localize(recognizer.Image(), table);
        arcs = static_cast<int>(localizer.LongSymbols().Arcs().size());
        localizer.Clear();
    }
    state.counters["staves"] = table.count;
    state.counters["candidates"] = arcs;
}

BENCHMARK_CAPTURE(LongSymbolsOfPage, dense_300dpi, "dense-300")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LongSymbolsOfPage, piano_600dpi, "piano-600")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LongSymbolsOfPage, longsyms_300dpi, "longsyms-300")->Unit(benchmark::kMillisecond);

// The final passes over a page's runs as the page stages leave them (without the erasure of the located symbols,
// so every glyph of the page is offered): the dispatcher's run with the rest recogniser and the mark settling.
void FinalPassesOfPage(benchmark::State& state, const char* name) {
    TAnalysedPage page(name);
    CPageRecognizer& recognizer = page.recognizer;
    const TSystemTable table = recognizer.Systems();
    CPageLocalizer localizer;
    int rests = 0;
    for (auto _ : state) {
        localizer.SetPageImage(&recognizer.Image());
        localizer.RunFinalPasses(recognizer.Image(), table, {});
        rests = localizer.Rests().GetCount();
        localizer.Clear();
    }
    state.counters["rests"] = rests;
}

BENCHMARK_CAPTURE(FinalPassesOfPage, dense_300dpi, "dense-300")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FinalPassesOfPage, restkinds_300dpi, "restkinds-300")->Unit(benchmark::kMillisecond);

}  // namespace
