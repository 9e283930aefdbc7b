// The score clipboard on a large selection: copying 100 bars of a 16-staff part (save of the marked records,
// read-back and the copy passes) and pasting them at the final barline of a score of the same shape, through
// a recorder without history.

#include <benchmark/benchmark.h>

#include <memory>

#include "base/COperationRecorder.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CScoreClipboard.h"
#include "model/CStaff.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "symbols/CRestChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

// Sixteen staves by 100 bars make 1600 measures, and with four rests in each, 6400 rests per
// document.
constexpr int kStaves = 16;
constexpr int kBars = 100;

// A document whose one part is kStaves by kBars, four quarter rests in every measure.
struct TScoreDocument {
    // Declared before the score, so the document exists when NextId first uses its counter and is
    // destroyed after the score that points to it.
    CStandaloneScoreDocument document;
    CScore score;
    // Not owned: the score holds the part, and this pointer is valid as long as the score keeps
    // it.
    CPart* part = nullptr;

    TScoreDocument() {
        score.SetDocument(&document);
        auto owned = std::make_unique<CPart>(NextId());
        part = owned.get();
        // The five ids are distinct, but C++ leaves the order of evaluating arguments open, so
        // which id goes to which parameter is not fixed.
        part->Init(&score, NextId(), NextId(), NextId(), NextId(), NextId());
        score.AddPart(std::move(owned));
        CSystemManager& manager = *part->GetSystemManager();
        for (int s = 1; s < kStaves; ++s) {
            manager.CreateStaff(0, CStaff::kNormal, s);
            manager.CreateMeasuresForStaff(s);
        }
        for (int i = 1; i < kBars; ++i)
            manager.CreateSystemAt(i, 2000);
        for (CSystem* system : manager.GetSystems()) {
            for (CMeasure* measure : system->GetMeasures()) {
                measure->SetShown(true);
                for (int beat = 0; beat < 4; ++beat) {
                    auto* event = new CVerticalEventChunk(NextId());
                    // The four beats stand at 0x1000, 0x2800, 0x4000 and 0x5800, evenly 0x1800
                    // apart.
                    event->SetPosition(0x1000 + 0x1800 * beat);
                    event->AttachToMeasure(*measure);
                    (new CRestChunk(NextId(), CDurationChunk::kQuarter, 0))->SetVerticalEvent(event);
                }
            }
        }
    }
    // Increments before returning, so an id is never handed out twice. The paste benchmark gives
    // its recorder the address of this same counter.
    TObjectId NextId() { return static_cast<TObjectId>(++document.m_counter); }
    void SelectAll() {
        // Marks every measure of the part first; the score counts its marked parts only
        // afterwards, when the marks are there to be counted.
        for (CSystem* system : part->GetSystemManager()->GetSystems()) {
            for (CMeasure* measure : system->GetMeasures())
                measure->SelectMeasure();
        }
        score.CountMarkedParts();
    }
};

void BM_CopyHundredBars(benchmark::State& state) {
    TScoreDocument source;
    source.SelectAll();
    CScoreClipboard clipboard;
    // The selection is made once, before the loop, so each copy relies on the previous one having
    // left the marks in place.
    for (auto _ : state)
        clipboard.CopySelection(*source.part, true, true);
    state.SetItemsProcessed(state.iterations() * kStaves * kBars);
}
BENCHMARK(BM_CopyHundredBars)->Unit(benchmark::kMillisecond);

void BM_PasteHundredBars(benchmark::State& state) {
    TScoreDocument source;
    source.SelectAll();
    CScoreClipboard clipboard;
    // The copy is made once and untimed; all iterations paste the same clipboard contents.
    clipboard.CopySelection(*source.part, true, true);
    for (auto _ : state) {
        state.PauseTiming();
        // Pasting changes the target, so every iteration needs a new one; otherwise the second
        // paste would meet a longer score. It is held by pointer so that it can be destroyed while
        // the clock is stopped.
        auto target = std::make_unique<TScoreDocument>();
        COperationRecorder recorder(nullptr, nullptr, &target->document.m_counter);
        CSystemManager& manager = *target->part->GetSystemManager();
        state.ResumeTiming();
        // The system count, 100, is one past the last index, 99, and so names the barline that
        // ends the score.
        clipboard.PasteAtBarline(manager, manager.GetSystemCount(), recorder, 0);
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kStaves * kBars);
}
BENCHMARK(BM_PasteHundredBars)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corv
