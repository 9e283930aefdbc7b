// The cost of one re-layout of a page line through the box pool: release every box of the staff entries and
// build them again, as the layout does after each edit.

#include <benchmark/benchmark.h>

#include <vector>

#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"

namespace corv {
namespace {

void BM_RelayoutBoxes(benchmark::State& state) {
    const int boxes = static_cast<int>(state.range(0));
    CLayoutBoxPool pool;
    std::vector<int> listed;
    listed.reserve(static_cast<std::size_t>(boxes));
    for (auto _ : state) {
        for (int index : listed) {
            pool[index].Detach();
            pool.Free(index);
        }
        listed.clear();
        for (int i = 0; i < boxes; ++i) {
            const int index = pool.Alloc();
            pool[index].SetRect(nullptr, i * 40, 0x8800000, i * 40 + 30, 0x8801000, i);
            listed.push_back(index);
        }
        benchmark::DoNotOptimize(listed.data());
    }
    state.SetItemsProcessed(state.iterations() * boxes);
}
BENCHMARK(BM_RelayoutBoxes)->Arg(1000)->Arg(5000);

}  // namespace
}  // namespace corv
