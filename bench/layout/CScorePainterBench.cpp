// The painter's hot paths: turning staff positions into device y (every symbol's Draw does it for each of its
// parts), and drawing music glyphs onto an image through the glyph map and the QPainter device.

#include <benchmark/benchmark.h>

#include "layout/CScorePainter.h"
#include "platform/gdi/qt/CImageSurface.h"
#include "platform/gdi/qt/QtGuiRuntime.h"

namespace corv {
namespace {

void BM_StaffPosToY(benchmark::State& state) {
    std::vector<tagETextStyle> styles;
    CScorePainter painter(&styles);
    painter.SetZoom(12.5);
    painter.ResetLayout(1);
    int keys[4][40];
    for (int page = 0; page < 4; ++page) {
        painter.AddPage(&keys[page][0] + 1000, 7560, 10692, 720, 720, 720, 720, 0, 0, false);
        for (int staff = 0; staff < 40; ++staff) {
            TStaffRegistration r;
            r.key = &keys[page][staff];
            r.staffNumber = staff % 2;
            r.gapAbove = 200;
            r.gapBelow = 200;
            r.firstInSystem = staff % 2 == 0;
            r.lastInSystem = staff % 2 == 1;
            painter.AddStaff(r);
        }
    }
    int object = 0;
    for (auto _ : state) {
        painter.SetCurrentObject(&keys[object % 4][object % 40]);
        ++object;
        int sum = 0;
        for (int step = 0x7FF0; step < 0x8018; ++step)
            sum += painter.StaffPosToY(step << 8 | 0x80);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_StaffPosToY);

void BM_DrawNoteheadsOnImage(benchmark::State& state) {
    LoadMusicFont(CORV_TEST_DATA_DIR "/../../data/fonts/bravura/Bravura.otf");
    CImageSurface image(2000, 400);
    CMusicFontCache cache;
    cache.SetDevice(&image.DeviceContext(), 15, 15, 100);
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            cache.DrawNoteheadGlyph(10 + i * 19, 100 + (i % 9) * 8, 0, false, i % 3 == 0, 1);
    }
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_DrawNoteheadsOnImage);

}  // namespace
}  // namespace corv
