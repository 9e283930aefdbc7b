// The MIDI track overview on a 500-bar model of sixteen tracks, eight eighth notes a bar on each track: drawing
// the whole model into an off-screen image as the view paints it (every bar visible), rebuilding the note boxes
// as a full refresh does, and one zoom step (the scales doubled about the centre and the picture drawn again).

#include "app/shell/MidiOverviewPainter.h"
#include "app/shell/MidiViewGeometry.h"
#include "midi/CMidiNote.h"
#include "midi/MidiTestModel.h"
#include "platform/gdi/qt/CQtDeviceContext.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using namespace corv;

constexpr int kBars = 500;
constexpr int kTracks = 16;

struct TModel {
    TModel() : model(kBars, kTracks) {
        for (int s = 0; s < kBars; ++s) {
            for (int t = 1; t <= kTracks; ++t) {
                CMidiMeasure& measure = model.Measure(s, t);
                for (int n = 0; n < 8; ++n) {
                    auto* note =
                        new CMidiNote(model.Midi().NewObjectId(), 36 + (t * 5 + n * 3 + s) % 60, 80, n * 60, 50);
                    note->SetOffsets(n * 60, n * 60);
                    note->SetDurations(50, 50);
                    measure.AddEvent(note);
                }
            }
        }
    }
    test::CMidiTestModel model;
};

TModel& Model() {
    // Text needs the toolkit's font database: an off-screen application for the whole run.
    static std::unique_ptr<QGuiApplication> qt = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "corv_midi_editor_bench";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
    static TModel model;
    return model;
}

// The whole model in view: sx at its least, rows a quarter of a pixel per unit.
CSize WholeClient(const CMidiViewScales& scales, const CMidiOverviewModel& rows) {
    return {scales.LabelWidth() + static_cast<int>(rows.Length() * scales.Sx()) + 1,
            scales.HeaderHeight() + static_cast<int>(rows.ContentHeight() * scales.Sy()) + 1};
}

void Draw(const CMidiViewScales& scales, const CMidiOverviewModel& rows, CSize client, QImage& image) {
    QPainter painter(&image);
    CQtDeviceContext dc(&painter);
    TMidiOverviewPaint paint;
    paint.scales = &scales;
    paint.rows = &rows;
    paint.part = &Model().model.Part();
    paint.client = client;
    DrawMidiOverview(dc, paint);
}

void BM_DrawWholeOverview(benchmark::State& state) {
    CMidiOverviewModel rows;
    rows.Rebuild(&Model().model.Part(), 1, false);
    CMidiViewScales scales;
    scales.SetSx(CMidiViewScales::kMinSx);
    const CSize client = WholeClient(scales, rows);
    QImage image(client.cx, client.cy, QImage::Format_RGB32);
    for (auto _ : state)
        Draw(scales, rows, client, image);
    state.counters["notes"] = rows.NoteRectCount();
    state.counters["pixels"] = static_cast<double>(client.cx) * client.cy;
}
BENCHMARK(BM_DrawWholeOverview)->Unit(benchmark::kMillisecond);

void BM_RebuildNoteBoxes(benchmark::State& state) {
    CMidiOverviewModel rows;
    for (auto _ : state) {
        rows.Rebuild(&Model().model.Part(), 1, false);
        benchmark::DoNotOptimize(rows.NoteRectCount());
    }
}
BENCHMARK(BM_RebuildNoteBoxes)->Unit(benchmark::kMillisecond);

// One zoom step on a window of 1600 x 1000 pixels: both scales doubled about the centre, then the picture drawn.
void BM_ZoomStep(benchmark::State& state) {
    CMidiOverviewModel rows;
    rows.Rebuild(&Model().model.Part(), 1, false);
    const CSize client{1600, 1000};
    QImage image(client.cx, client.cy, QImage::Format_RGB32);
    for (auto _ : state) {
        state.PauseTiming();
        CMidiViewScales scales;
        scales.SetScroll({20000, 0});
        state.ResumeTiming();
        scales.ZoomAbout(scales.Sx() * 2, scales.Sy() * 2, {client.cx / 2, client.cy / 2}, client);
        Draw(scales, rows, client, image);
    }
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond);

}  // namespace
