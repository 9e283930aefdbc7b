// The timer engine on the real clock, its sequencer thread against the test's thread: records taken over two
// seconds are reported within 10 ms of their times. Runs under ThreadSanitizer too (label "threaded").

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/TimerAbi.h"
#include "playback/CTimerLibrary.h"
#include "playback/TimerWords.h"
#include "playback/VirtualPlayer.h"

namespace corv {
namespace {

using TClock = std::chrono::steady_clock;

// ThreadSanitizer slows every thread several times over: there the times are only checked loosely.
#if defined(__SANITIZE_THREAD__)
constexpr double kLatenessLimit = 50.0;
#else
constexpr double kLatenessLimit = 10.0;
#endif

struct TReports {
    std::mutex lock;
    std::vector<std::pair<std::int64_t, TClock::time_point>> taken;  // reference, arrival
    int playEnds = 0;
};

TEST(RealClockTest, RecordsAreTakenWithinTenMillisecondsOverTwoSeconds) {
    TReports reports;
    TTimerSink sink;
    sink.context = &reports;
    sink.post = [](void* context, std::uint32_t message, std::int64_t, std::int64_t lParam) {
        auto* into = static_cast<TReports*>(context);
        std::lock_guard<std::mutex> hold(into->lock);
        if (message == TimerMessages::kTakenEvent)
            into->taken.emplace_back(lParam, TClock::now());
        else if (message == TimerMessages::kPlayEnd)
            ++into->playEnds;
    };
    CTimerLibrary library;
    ASSERT_TRUE(library.Load(test::TimerLibraryFolder(), &sink, nullptr));
    const std::uint32_t buffer = library.AllocCircularBuffer(4096);
    // A record every 24 ticks (100 ms at 240 ticks a second) for two seconds.
    constexpr int kRecords = 21;
    for (int i = 0; i < kRecords; ++i) {
        TTimerRecord record;
        record.tick = 24 * i;
        record.word = 0x90u | 60u << 8 | 1u << 16;
        record.forwardReference = static_cast<std::uint64_t>(i + 1);
        library.PutEvent(buffer, record);
    }
    library.MidiMessage(MakeDivisionCommand(120), 1);
    library.MidiMessage(MakePortMessage(0x89, 500000), 0);
    // The engine starts its clock once the sound card is open, just before it answers.
    ASSERT_NE(library.StartTimer(1, 2000, 500, -1, 0, &sink, buffer, 0, 1), 0u);
    const TClock::time_point start = TClock::now();
    std::size_t handled = 0;
    while (TClock::now() - start < std::chrono::milliseconds(2300)) {
        std::size_t count = 0;
        {
            std::lock_guard<std::mutex> hold(reports.lock);
            count = reports.taken.size();
        }
        if (count > handled) {
            handled = count;
            library.SetPending_WM_TAKENEVENT(buffer);  // the program's answer re-arms the report
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    library.StopTimer();
    std::lock_guard<std::mutex> hold(reports.lock);
    ASSERT_EQ(reports.taken.size(), static_cast<std::size_t>(kRecords));
    double worst = 0;
    for (const auto& [reference, arrival] : reports.taken) {
        const double expected = 100.0 * static_cast<double>(reference - 1);
        const double actual = std::chrono::duration<double, std::milli>(arrival - start).count();
        worst = std::max(worst, std::abs(actual - expected));
    }
    std::printf("largest lateness of a record over 2 s: %.2f ms\n", worst);
    EXPECT_LT(worst, kLatenessLimit);
    EXPECT_GE(reports.playEnds, 1) << "the emptied buffer asked for more";
}

}  // namespace
}  // namespace corv
