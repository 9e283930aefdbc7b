// The equal-time order of MIDI events: what it puts first, and that it is a strict weak ordering that agrees
// with every pair the intended rule decides one way.

#include "model/MidiEventOrder.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace corv {
namespace {

TMidiEventSortKey Event(std::uint8_t status, std::int32_t controller = 0, std::int32_t value = 0) {
    return {status, static_cast<std::uint8_t>(status == 0xFF ? controller : 0), controller, value};
}

// The rule as first written: a note-off and a program change each come before the other, and a pedal change
// against another controller is ordered one way only. Used to check agreement where it is one-sided.
bool WrittenRule(const TMidiEventSortKey& a, const TMidiEventSortKey& b) {
    if (b.status == 0xFF && b.metaType == 47)
        return true;
    if ((a.status & 0xF0) == 0x80 && (b.status & 0xF0) != 0x80)
        return true;
    if ((a.status & 0xF0) == 0xC0)
        return true;
    return (a.status & 0xF0) == 0xB0 && (b.status & 0xF0) == 0xB0 && a.controller == 64 && a.value < b.value;
}

TEST(MidiEventOrderTest, NoteOffsProgramsPedalsOthersEndOfTrack) {
    const std::vector<TMidiEventSortKey> inOrder = {
        Event(0x80), Event(0xC3), Event(0xB0, 64, 0), Event(0xB0, 64, 127), Event(0x90), Event(0xFF, 47),
    };
    for (std::size_t i = 0; i + 1 < inOrder.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(EqualTimeBefore(inOrder[i], inOrder[i + 1]));
        EXPECT_FALSE(EqualTimeBefore(inOrder[i + 1], inOrder[i]));
    }
    // Other events at one time keep their order.
    EXPECT_FALSE(EqualTimeBefore(Event(0x90), Event(0xFF, 3)));
    EXPECT_FALSE(EqualTimeBefore(Event(0xFF, 3), Event(0x90)));
    // Without the pedal clause a pedal change ranks with the other events.
    EXPECT_FALSE(EqualTimeBefore(Event(0xB0, 64, 0), Event(0x90), false));
    EXPECT_FALSE(EqualTimeBefore(Event(0x90), Event(0xB0, 64, 0), false));
}

TEST(MidiEventOrderTest, RandomEventsFormAStrictWeakOrderingThatKeepsTheOneSidedPairs) {
    std::mt19937 random(42);
    const std::uint8_t statuses[] = {0x80, 0x90, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0, 0xFF};
    auto make = [&] {
        const std::uint8_t status = statuses[random() % 8];
        const auto controller = static_cast<std::int32_t>(random() % 3 == 0 ? 64 : random() % 128);
        return TMidiEventSortKey{status, static_cast<std::uint8_t>(random() % 2 ? 47 : 3), controller,
                                 static_cast<std::int32_t>(random() % 4 * 42)};
    };
    for (const bool pedal : {true, false}) {
        for (int round = 0; round < 3000; ++round) {
            const TMidiEventSortKey a = make(), b = make(), c = make();
            auto before = [&](const TMidiEventSortKey& x, const TMidiEventSortKey& y) {
                return EqualTimeBefore(x, y, pedal);
            };
            auto same = [&](const TMidiEventSortKey& x, const TMidiEventSortKey& y) {
                return !before(x, y) && !before(y, x);
            };
            ASSERT_FALSE(before(a, a));
            ASSERT_FALSE(before(a, b) && before(b, a));
            if (before(a, b) && before(b, c)) {
                ASSERT_TRUE(before(a, c));
            }
            if (same(a, b) && same(b, c)) {
                ASSERT_TRUE(same(a, c));
            }
            if (pedal && WrittenRule(a, b) && !WrittenRule(b, a)) {
                ASSERT_TRUE(before(a, b));
            }
        }
    }
}

}  // namespace
}  // namespace corv
