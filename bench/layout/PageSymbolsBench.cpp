// Laying out and drawing the symbols of a dense page: the layout boxes of every chord, note, rest and sign of the
// page built in the score's pool (given back and built again each time), and the whole page drawn through its
// boxes onto a picture. The page is the one with the most boxes of a recognised ten-page book.

#include <benchmark/benchmark.h>

#include "layout/CLayoutPool.h"
#include "layout/CScorePage.h"
#include "layout/CScorePainter.h"
#include "layout/ViewMode.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "platform/gdi/qt/CImageSurface.h"
#include "platform/gdi/qt/QtGuiRuntime.h"
#include "support/RecognisedBook.h"

#include <cstdlib>
#include <memory>

namespace corv {
namespace {

struct TBook {
    CStandaloneScoreDocument document;
    CScore score;
    CScorePage* densest = nullptr;
    std::size_t boxes = 0;
};

// Recognised once for all runs.
TBook& Book() {
    static std::unique_ptr<TBook> book = [] {
        auto made = std::make_unique<TBook>();
        made->score.SetDocument(&made->document);
        if (!RecogniseBook(10, 0, made->document, made->score))
            std::abort();
        for (int i = 0; i < made->score.GetPageCount(); ++i) {
            CScorePage* page = made->score.GetPageAt(i);
            page->BuildLayoutBoxes(made->score.GetLayoutBoxPool());
            std::size_t count = 0;
            for (int l = 0; l < page->GetLineCount(); ++l)
                for (int s = 0; s < page->GetLine(l)->GetStaffCount(); ++s)
                    count += page->GetLine(l)->GetStaff(s)->GetLayoutBoxIndices().size();
            if (count > made->boxes) {
                made->boxes = count;
                made->densest = page;
            }
        }
        return made;
    }();
    return *book;
}

void BM_BuildPageLayoutBoxes(benchmark::State& state) {
    TBook& book = Book();
    for (auto _ : state)
        book.densest->BuildLayoutBoxes(book.score.GetLayoutBoxPool());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(book.boxes));
    state.counters["boxes"] = static_cast<double>(book.boxes);
}
BENCHMARK(BM_BuildPageLayoutBoxes)->Unit(benchmark::kMicrosecond);

void BM_DrawDensePage(benchmark::State& state) {
    LoadMusicFont(CORV_TEST_DATA_DIR "/../../data/fonts/bravura/Bravura.otf");
    TBook& book = Book();
    CScorePainter painter(&book.score.GetTextStyles().Styles());
    painter.SetZoom(2.5);
    painter.ResetLayout(static_cast<std::uint32_t>(ViewMode::Printing));
    book.densest->RegisterLayout(painter);
    painter.ComputeTypicalSpace();
    book.densest->BuildLayoutBoxes(book.score.GetLayoutBoxPool());
    CImageSurface image(painter.Scale(book.densest->GetWidth()), painter.Scale(book.densest->GetHeight()));
    const CPart* part = book.densest->GetPart();
    for (auto _ : state) {
        painter.SetDocument(part ? part->GetDocumentProperties() : nullptr);
        painter.Begin(&image.DeviceContext(), true, true);
        book.densest->Draw(painter, part ? part->GetDocumentProperties() : nullptr);
        painter.End();
        benchmark::DoNotOptimize(image.Pixel(0, 0));
    }
    state.counters["boxes"] = static_cast<double>(book.boxes);
}
BENCHMARK(BM_DrawDensePage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corv
