// Speed of text recognition: glyphs classified per second (features and the classifier tree), and a text
// line of 40 characters read through the whole recogniser. The glyphs are the golden crops of
// tests/data/ocr, held-out fonts at 200 to 600 dpi.
#include "ocr/CTextRecognizer.h"

#include "ocr/OcrTestSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace corv {
namespace {

// The golden crops of single characters, in manifest order.
std::vector<std::unique_ptr<CImage>> GoldenGlyphs() {
    std::vector<std::unique_ptr<CImage>> glyphs;
    for (const auto& crop : test::ReadGoldenManifest())
        if (crop.kind == "glyph")
            if (auto image = test::ReadGoldenCrop(crop))
                glyphs.push_back(std::move(image));
    return glyphs;
}

void BM_ClassifyGlyph(benchmark::State& state) {
    const auto glyphs = GoldenGlyphs();
    if (glyphs.empty()) {
        state.SkipWithError("no golden crops");
        return;
    }
    CTextRecognizerEngine engine;
    CVector features(kFeatureCount);
    std::size_t i = 0;
    for (auto _ : state) {
        const CImage& glyph = *glyphs[i++ % glyphs.size()];
        if (engine.ComputeGlyphFeatures(glyph, {0, 0, glyph.Width(), glyph.Height()}, 0, 0, features))
            benchmark::DoNotOptimize(engine.ClassifyFeatures(features));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.SetLabel("glyphs");
}
BENCHMARK(BM_ClassifyGlyph);

void BM_RecognizeLineOf40(benchmark::State& state) {
    auto glyphs = GoldenGlyphs();
    // Forty characters of the lowest resolution side by side on one baseline.
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const auto& a, const auto& b) { return a->Height() < b->Height(); });
    if (glyphs.size() < 40) {
        state.SkipWithError("too few golden crops");
        return;
    }
    glyphs.resize(40);
    int width = 0;
    int height = 0;
    for (const auto& g : glyphs) {
        width += g->Width();
        height = std::max(height, g->Height());
    }
    CImage line(width, height);
    line.Fill(0);
    int x = 0;
    for (const auto& g : glyphs) {
        line.Blit(x, height - g->Height(), *g);
        x += g->Width();
    }
    const auto dib = MakePageDib(line);
    std::size_t results = 0;
    for (auto _ : state) {
        CTextRecognizer recognizer;
        recognizer.RecognizeLines(dib, 0, 0, width, height);
        results = recognizer.GetResults().size();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 40);
    state.counters["results"] = static_cast<double>(results);
    state.SetLabel("characters in lines of 40");
}
BENCHMARK(BM_RecognizeLineOf40)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corv
