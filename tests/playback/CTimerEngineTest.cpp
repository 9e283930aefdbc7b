// The timer engine through the program's binding, on its virtual clock: records play at their exact times,
// the tempo map follows 0x88, 0x89 and 0x9D, 0x96 jumps, the channel commands filter and move, and a burst of
// played records gives one message until the program re-arms.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/TimerAbi.h"
#include "playback/CTimerLibrary.h"
#include "playback/TimerWords.h"
#include "playback/VirtualPlayer.h"

namespace corv {
namespace {

struct TPosted {
    std::uint32_t message;
    std::int64_t wParam;
    std::int64_t lParam;
};

class CTimerEngineTest : public testing::Test {
protected:
    void SetUp() override {
        m_sink.post = [](void* context, std::uint32_t message, std::int64_t wParam, std::int64_t lParam) {
            static_cast<CTimerEngineTest*>(context)->m_posted.push_back({message, wParam, lParam});
        };
        m_sink.context = this;
        ASSERT_TRUE(m_library.Load(test::TimerLibraryFolder(), &m_sink, nullptr));
        ASSERT_TRUE(m_library.UseVirtualClock(true));
        m_buffer = m_library.AllocCircularBuffer(4096);
        ASSERT_NE(m_buffer, 0u);
    }
    void TearDown() override {
        // The engine stays loaded from one test to the next and keeps the tempo slider: put it back at 100 %.
        m_library.MidiMessage(MakeKeyPairCommand(0x9D, 100, 100), -1);
        m_library.UseVirtualClock(false);
    }

    void Put(std::int32_t tick, std::uint32_t word, std::uint64_t reference = 0, std::uint32_t reverse = 0) {
        TTimerRecord record;
        record.tick = tick;
        record.word = word;
        record.reverseWord = reverse;
        record.forwardReference = reference;
        m_library.PutEvent(m_buffer, record);
    }
    void Start(std::int32_t tick = 0) {
        m_library.MidiMessage(MakeDivisionCommand(120), 1);
        m_library.MidiMessage(MakePortMessage(0x89, 500000), 0);
        ASSERT_NE(m_library.StartTimer(1, 2000, 500, -1, tick, &m_sink, m_buffer, 0, 1), 0u);
    }
    void Advance(int milliseconds) {
        for (int i = 0; i < milliseconds; ++i)
            m_library.AdvanceClock(1000);
    }
    // "time word" pairs of the channel words played.
    std::vector<std::pair<double, std::uint32_t>> Played() {
        std::vector<std::pair<double, std::uint32_t>> played;
        TCapturedWord words[512];
        while (const std::uint32_t count = m_library.TakeCapturedWords(words, 512)) {
            for (std::uint32_t i = 0; i < count; ++i)
                played.emplace_back(words[i].milliseconds, words[i].word);
        }
        return played;
    }
    int CountPosted(std::uint32_t message) const {
        int count = 0;
        for (const TPosted& posted : m_posted)
            count += posted.message == message ? 1 : 0;
        return count;
    }

    CTimerLibrary m_library;
    TTimerSink m_sink;
    std::vector<TPosted> m_posted;
    std::uint32_t m_buffer = 0;
};

constexpr std::uint32_t NoteOn(int key, int channel = 0) {
    return 0x90u | static_cast<std::uint32_t>(channel) | static_cast<std::uint32_t>(key) << 8 | 100u << 16;
}
constexpr std::uint32_t NoteOff(int key, int channel = 0) {
    return 0x80u | static_cast<std::uint32_t>(channel) | static_cast<std::uint32_t>(key) << 8;
}

TEST_F(CTimerEngineTest, RecordsPlayAtTheirTimesAndFollowTempoChanges) {
    // 120 ticks a quarter at 500000 us: 240 ticks a second. A tempo record at tick 240 halves the speed.
    Put(0, NoteOn(60));
    Put(120, NoteOff(60));
    Put(240, MakePortMessage(0x89, 1000000));
    Put(240, NoteOn(62));
    Put(360, NoteOff(62));
    Start();
    Advance(2000);
    const auto played = Played();
    ASSERT_EQ(played.size(), 4u);
    EXPECT_DOUBLE_EQ(played[0].first, 0.0);
    EXPECT_DOUBLE_EQ(played[1].first, 500.0);
    EXPECT_DOUBLE_EQ(played[2].first, 1000.0);
    EXPECT_DOUBLE_EQ(played[3].first, 2000.0) << "120 ticks at a second a quarter";
    EXPECT_EQ(played[3].second, NoteOff(62));
}

TEST_F(CTimerEngineTest, TheTempoSliderScalesAndAHeldTempoIgnoresTempoRecords) {
    Put(0, NoteOn(60));
    Put(240, MakePortMessage(0x89, 250000));
    Put(480, NoteOff(60));
    Start();
    m_library.MidiMessage(MakeKeyPairCommand(0x9D, 200, 100), -1);  // twice as fast
    m_library.MidiMessage(MakePortMessage(0x89, 500000), -1);       // the user holds 120 beats a minute
    Advance(1500);
    const auto played = Played();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_DOUBLE_EQ(played[1].first, 1000.0) << "480 ticks at 480 a second; the tempo record changed nothing";
}

TEST_F(CTimerEngineTest, AJumpRecordGoesOnAtItsTick) {
    Put(0, NoteOn(60));
    Put(240, MakeJumpWord(0), 0, MakeJumpWord(0));
    Put(0, NoteOff(60));
    Put(120, NoteOn(64));
    Start();
    Advance(2000);
    const auto played = Played();
    ASSERT_EQ(played.size(), 3u);
    EXPECT_DOUBLE_EQ(played[1].first, 1000.0) << "the jump to tick 0 keeps the time it was reached";
    EXPECT_DOUBLE_EQ(played[2].first, 1500.0);
}

TEST_F(CTimerEngineTest, ChannelCommandsSilenceFixTransposeAndMove) {
    m_library.MidiMessage(MakeChannelCommand(0x81, 0, 1, 0x80), 0);         // channel 1 silenced
    m_library.MidiMessage(MakeChannelCommand(0x81, 0, 2, 0x04 | 0x02), 0);  // channel 2: pan and volume fixed
    m_library.MidiMessage(MakeChannelCommand(0x82, 0, 3, -2), 0);           // channel 3 two semitones down
    Put(0, NoteOn(60, 1));
    Put(0, 0xB2u | 10u << 8 | 20u << 16);
    Put(0, 0xB2u | 7u << 8 | 20u << 16);
    Put(0, 0xB2u | 11u << 8 | 20u << 16);
    Put(0, NoteOn(60, 3));
    Put(10, NoteOff(60, 3));
    Start();
    Advance(100);
    const auto played = Played();
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[0].second, 0xB2u | 11u << 8 | 20u << 16) << "only the expression controller passes";
    EXPECT_EQ(played[1].second, NoteOn(58, 3));
    EXPECT_EQ(played[2].second, NoteOff(58, 3));

    // The move takes channel 3's transposition to channel 4; a note sounding on the old key is still released.
    m_library.ClearCircularBuffer(m_buffer);
    m_library.MidiMessage(MakeKeyPairCommand(0x9C, MakeChannelKey(0, 3), MakeChannelKey(0, 4)), 0);
    Put(0, NoteOn(60, 4));
    Put(0, NoteOn(60, 3));
    Start();
    Advance(10);
    const auto moved = Played();
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].second, NoteOn(58, 4));
    EXPECT_EQ(moved[1].second, NoteOn(60, 3));
}

TEST_F(CTimerEngineTest, ABurstGivesOneMessageUntilReArmed) {
    for (std::uint64_t reference = 1; reference <= 10; ++reference)
        Put(0, NoteOn(60), reference);
    Start();
    Advance(5);
    EXPECT_EQ(CountPosted(TimerMessages::kTakenEvent), 1);
    EXPECT_EQ(m_posted.front().lParam, 1) << "the first record taken";
    m_library.SetPending_WM_TAKENEVENT(m_buffer);
    ASSERT_EQ(CountPosted(TimerMessages::kTakenEvent), 2) << "re-arming reports the last record taken since";
    EXPECT_EQ(m_posted.back().lParam, 10);
    Advance(5);
    m_library.SetPending_WM_TAKENEVENT(m_buffer);
    EXPECT_EQ(CountPosted(TimerMessages::kTakenEvent), 2) << "nothing new was taken";
    // Periods: one, then no other until re-armed.
    Advance(50);
    EXPECT_EQ(CountPosted(TimerMessages::kPeriod), 1);
    m_library.SetPending_WM_PERIOD(m_buffer);
    Advance(20);
    EXPECT_EQ(CountPosted(TimerMessages::kPeriod), 2);
}

// The engine goes on posting after a sink's owner (a playback object) has gone, while the library stays loaded:
// once released, the sink gets nothing more, and the next sink handed over gets the messages.
TEST_F(CTimerEngineTest, ASinkWhoseOwnerHasGoneGetsNoMoreMessages) {
    struct TOwner {
        TTimerSink sink;
        int posted = 0;
    };
    auto owner = std::make_unique<TOwner>();
    owner->sink.context = owner.get();
    owner->sink.post = [](void* context, std::uint32_t, std::int64_t, std::int64_t) {
        ++static_cast<TOwner*>(context)->posted;
    };
    for (std::uint64_t reference = 1; reference <= 3; ++reference)
        Put(0, NoteOn(60), reference);
    m_library.MidiMessage(MakeDivisionCommand(120), 1);
    ASSERT_NE(m_library.StartTimer(1, 2000, 500, -1, 0, &owner->sink, m_buffer, 0, 1), 0u);
    Advance(5);
    EXPECT_GT(owner->posted, 0);
    m_library.ReleaseSink(&owner->sink);
    owner.reset();
    m_library.SetPending_WM_PERIOD(m_buffer);
    m_library.SetPending_WM_TAKENEVENT(m_buffer);
    Advance(100);  // under the address checker a message reaching the freed owner stops the test here

    const std::size_t before = m_posted.size();
    m_library.GoToTime(0, &m_sink, m_buffer);
    m_library.SetPending_WM_PERIOD(m_buffer);
    Advance(100);
    EXPECT_GT(m_posted.size(), before);
}

TEST_F(CTimerEngineTest, AnEmptyBufferAsksForMoreAndBackwardPlaysReverseWords) {
    Put(0, NoteOn(60), 0, NoteOff(60));
    Start();
    Advance(5);
    EXPECT_EQ(CountPosted(TimerMessages::kPlayEnd), 1);
    // Scrubbing: armed, not running; the records between the positions play at the move, backward by their
    // reverse words.
    m_library.StopTimer();
    Played();
    ASSERT_NE(m_library.SetTimerData(1, 2000, 500, -1, 480, &m_sink, m_buffer, 0, 1), 0u);
    m_library.CBufSetDir(m_buffer, -1);
    Put(300, NoteOff(62), 0, NoteOn(62));
    Put(200, NoteOn(60), 0, NoteOff(60));
    m_library.GoToTime(100, &m_sink, m_buffer);
    const auto played = Played();
    ASSERT_EQ(played.size(), 2u);
    EXPECT_EQ(played[0].second, NoteOn(62));
    EXPECT_EQ(played[1].second, NoteOff(60));
}

TEST_F(CTimerEngineTest, TheSynthesizerRendersTheNoteInTime) {
    Put(0, NoteOn(69));
    Put(120, NoteOff(69));
    Start();
    Advance(1000);
    std::vector<float> audio(2 * 44100);
    ASSERT_EQ(m_library.TakeAudio(audio.data(), 44100), 44100u);
    auto energy = [&audio](int from, int to) {
        double sum = 0;
        for (int i = from; i < to; ++i)
            sum += static_cast<double>(audio[2 * static_cast<std::size_t>(i)]) * audio[2 * static_cast<std::size_t>(i)];
        return sum;
    };
    EXPECT_GT(energy(0, 22050), 10 * energy(33075, 44100)) << "the note sounds for its half second, then decays";
}

}  // namespace
}  // namespace corv
