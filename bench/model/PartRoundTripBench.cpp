// Saving and loading a long part through its own records (what the clipboard and part cloning do), and
// building its grid: 8 staves by 400 systems with a key per staff and two time signatures.

#include <benchmark/benchmark.h>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/ScoreLoading.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {
namespace {

// Eight staves by 400 systems give 3200 measures, the number of items each benchmark here reports
// per iteration.
constexpr int kStaves = 8;
constexpr int kSystems = 400;

// Builds the grid in a fixed order: staves while there is one system, then the other systems, then
// the signatures, which need the finished grid to point into.
std::unique_ptr<CPart> BuildLongPart() {
    // The part takes id 1 and Init is given 2 to 6, so the counter is set to 6 to mark those as
    // used before NewId is first called.
    auto part = std::make_unique<CPart>(1);
    *part->GetIdCounter() = 6;
    part->Init(nullptr, 2, 3, 4, 5, 6);
    CSystemManager& manager = *part->GetSystemManager();
    // Starts at 1 because Init already leaves the first staff; seven more make eight. The system
    // loop below starts at 1 for the same reason.
    for (int s = 1; s < kStaves; ++s) {
        manager.CreateStaff(0, CStaff::kNormal, s);
        manager.CreateMeasuresForStaff(s);
    }
    for (int i = 1; i < kSystems; ++i)
        manager.CreateSystemAt(i, 2000);
    auto* common = new CTimeSignatureChunk(manager.NewId());
    common->AddSystem(manager.GetSystem(0), true);
    manager.ChainTimeSignatures();
    auto* threeFour = new CTimeSignatureChunk(manager.NewId());
    threeFour->SetSignature(3, 4, true);
    // The 3/4 signature covers systems 200 to 399. They are added one at a time and sorted once,
    // after the last.
    for (int i = kSystems / 2; i < kSystems; ++i)
        threeFour->AddSystem(manager.GetSystem(i), false);
    threeFour->SortSystems();
    for (CStaff* staff : manager.GetStaves()) {
        // Each staff gets its own key on its first measure, and the staff's key links are rebuilt
        // only once the key is in place.
        auto* key = new CKeySignatureChunk(manager.NewId());
        key->AddMeasure(staff->GetMeasure(0));
        staff->RelinkKeySignatures();
    }
    return part;
}

void BM_BuildGrid(benchmark::State& state) {
    // The returned part is a temporary, so destroying it is timed along with building it.
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildLongPart());
    state.SetItemsProcessed(state.iterations() * kStaves * kSystems);
}
BENCHMARK(BM_BuildGrid)->Unit(benchmark::kMillisecond);

void BM_SavePart(benchmark::State& state) {
    std::unique_ptr<CPart> part = BuildLongPart();
    for (auto _ : state) {
        // A new stream for every save, so no iteration appends to the bytes of the one before.
        CDizWriteStream out;
        part->Save(out, false);
        benchmark::DoNotOptimize(out.Size());
    }
    state.SetItemsProcessed(state.iterations() * kStaves * kSystems);
}
BENCHMARK(BM_SavePart)->Unit(benchmark::kMillisecond);

void BM_LoadPart(benchmark::State& state) {
    std::unique_ptr<CPart> part = BuildLongPart();
    CDizWriteStream out;
    part->Save(out, false);
    for (auto _ : state) {
        CDizReadStream in(out);
        std::vector<CScoreObject*> list;
        LoadChunkList(list, in);
        CScore holder;
        // The part is expected as the first record of the list; the cast gives null for any other
        // type.
        auto* loaded = dynamic_cast<CPart*>(list.front());
        // The holder owns the part from here on and frees it at the end of the iteration, inside
        // the timed loop. The raw pointer stays usable until then.
        holder.AddPart(std::unique_ptr<CPart>(loaded));
        loaded->AttachAfterLoad(holder);
        std::int32_t counter = 0;
        benchmark::DoNotOptimize(FinishLoad(list, counter));
    }
    state.SetItemsProcessed(state.iterations() * kStaves * kSystems);
}
BENCHMARK(BM_LoadPart)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corv
