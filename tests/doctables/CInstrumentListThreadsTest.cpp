// Instrument lists of recognition workers draw ids from the document's counter on several threads at once,
// together with the edit recorder: no id may be handed out twice.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "base/COperationRecorder.h"
#include "doctables/CInstrumentList.h"

namespace corv {
namespace {

// Every worker thread draws from its own list, so the counter is the one thing the threads share,
// and the load falls on how ids are taken from it.
TEST(CInstrumentListThreadsTest, ListsAndRecorderOnOneCounterNeverRepeatAnId) {
    constexpr int kWorkers = 4;
    constexpr int kIdsEach = 2000;
    std::int32_t counter = 100;
    std::vector<std::unique_ptr<CInstrumentList>> lists;
    for (int i = 0; i < kWorkers; ++i)
        lists.push_back(std::make_unique<CInstrumentList>(&counter));
    COperationRecorder recorder(nullptr, nullptr, &counter);
    std::vector<std::int32_t> recorderIds(kIdsEach);

    std::vector<std::thread> threads;
    for (int i = 0; i < kWorkers; ++i) {
        // The init-capture binds the list when the thread is made; capturing i by reference would
        // read a loop variable that changes meanwhile.
        threads.emplace_back([&list = *lists[static_cast<std::size_t>(i)]] {
            for (int n = 0; n < kIdsEach; ++n)
                list.CreateInstrument();
        });
    }
    threads.emplace_back([&] {
        for (auto& id : recorderIds)
            id = recorder.NewObjectId();
    });
    for (auto& thread : threads)
        thread.join();

    // The set drops duplicates, so a repeated id shows as a size below the total.
    std::set<std::int32_t> ids(recorderIds.begin(), recorderIds.end());
    for (const auto& list : lists) {
        for (const auto& instrument : list->Instruments())
            ids.insert(instrument->GetId());
    }
    // Five sources draw 2000 ids each, 10000 in all. The counter is raised before its value is
    // handed out, so from 100 the ids run from 101 to 10100 without a gap.
    const int total = (kWorkers + 1) * kIdsEach;
    EXPECT_EQ(static_cast<int>(ids.size()), total);
    EXPECT_EQ(*ids.begin(), 101);
    EXPECT_EQ(*ids.rbegin(), 100 + total);
    EXPECT_EQ(counter, 100 + total);
}

}  // namespace
}  // namespace corv
