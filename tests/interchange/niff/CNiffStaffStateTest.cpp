#include "interchange/niff/CNiffStaffState.h"

#include <gtest/gtest.h>

namespace corv {
namespace {

::testing::AssertionResult Is(TNiffRational value, std::int64_t num, std::int64_t den) {
    const TNiffRational r = value.Reduced();
    const TNiffRational e = TNiffRational{num, den}.Reduced();
    if (r.num == e.num && r.den == e.den)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << r.num << "/" << r.den << ", expected " << num << "/" << den;
}

TEST(CNiffStaffStateTest, DurationsOfValuesAndDots) {
    struct Case {
        int code, dots;
        bool rest;
        TNiffRational meter;
        std::int64_t num, den;
    };
    const Case cases[] = {
        {4, 0, false, {4, 4}, 1, 4},   {4, 1, false, {4, 4}, 3, 8}, {4, 2, false, {4, 4}, 7, 16},
        {2, 0, true, {3, 4}, 3, 4},    {2, 0, false, {3, 4}, 1, 1}, {1, 0, false, {3, 4}, 3, 2},
        {9, 0, false, {4, 4}, 1, 128}, {3, 1, true, {4, 4}, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " dots " << c.dots << " rest " << c.rest);
        EXPECT_TRUE(Is(CNiffStaffState::Duration(c.code, c.dots, c.rest, c.meter), c.num, c.den));
    }
}

TEST(CNiffStaffStateTest, EventTimeAdvancesByTheShortestOfTheColumnAndStopsAtTheMeter) {
    CNiffStaffState state;
    state.StartMeasure(1, 0, false);
    // A quarter after reset.
    state.BeginEvent(0);
    state.AdvanceDuration({1, 4});
    state.BeginEvent(0);
    EXPECT_TRUE(Is(state.EventTime(), 1, 4));
    // A half and a quarter in one column.
    state.AdvanceDuration({1, 2});
    state.AdvanceDuration({1, 4});
    state.BeginEvent(0);
    EXPECT_TRUE(Is(state.EventTime(), 1, 2));
    // An overfull measure: the slice after the last event carries the meter.
    state.AdvanceDuration({1, 1});
    state.BeginEvent(0);
    EXPECT_TRUE(Is(state.EventTime(), 1, 1));
    // An event at the measure's end lasts 0/1.
    state.AdvanceDuration({1, 4});
    EXPECT_TRUE(Is(state.CurrentDuration(), 0, 1));
    // The barline of bar 2 starts the next measure at one meter.
    state.BeginEvent(2);
    EXPECT_TRUE(Is(state.EventTime(), 1, 1));
    state.StartMeasure(2, 0, false);
    EXPECT_TRUE(Is(state.MeasureTime(), 2, 1));  // bar numbers count from 0 after reset
    EXPECT_TRUE(Is(state.EventTime(), 0, 1));
}

TEST(CNiffStaffStateTest, TripletNotesAdvanceByTwoThirdsOfTheirValue) {
    CNiffStaffState state;
    state.StartMeasure(1, 0, false);
    for (int note = 1; note <= 3; ++note) {
        state.BeginEvent(0);
        state.AdvanceDuration({1, 8});
        state.ScaleLastDuration(3, 2);
        EXPECT_TRUE(Is(state.LastDuration(), 1, 12));
    }
    state.BeginEvent(0);
    EXPECT_TRUE(Is(state.EventTime(), 1, 4));
}

TEST(CNiffStaffStateTest, MusicAfterEndingsStartsAtTheLaterEnd) {
    // Bar 1, then a first ending of two bars (2-3) and a second of one bar (4), then bar 5.
    CNiffStaffState state;
    state.StartMeasure(1, 0, false);
    state.StartMeasure(2, 1, false);  // the first ending starts at 2/1
    EXPECT_TRUE(Is(state.MeasureTime(), 2, 1));
    state.StartMeasure(4, 2, true);  // the first ends after two bars (4/1); the second starts back at 2/1
    EXPECT_TRUE(Is(state.MeasureTime(), 2, 1));
    state.StartMeasure(5, 0, true);  // the second ends at 3/1; the music goes on from the later end, 4/1
    EXPECT_TRUE(Is(state.MeasureTime(), 4, 1));
}

TEST(CNiffStaffStateTest, BarlineKindsAsLineSequences) {
    const std::vector<std::vector<std::uint8_t>> expected = {
        {1}, {1, 1}, {1, 2}, {2, 1}, {1, 2}, {1, 2, 1}, {2, 1}, {2, 1},
    };
    for (int kind = 1; kind <= 8; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(CNiffStaffState::BarlineLineTypes(kind), expected[kind - 1]);
    }
    EXPECT_EQ(CNiffStaffState::BarlineLineTypes(0), std::vector<std::uint8_t>{1});
}

TEST(CNiffStaffStateTest, LongPiecesStayExact) {
    // Thousands of measures of 7/8 with quintuplet sixteenths: times stay reduced and exact in 64 bits.
    CNiffStaffState state;
    state.SetMeter({7, 8});
    for (int bar = 1; bar <= 5000; ++bar) {
        state.BeginEvent(bar);
        state.StartMeasure(bar, 0, false);
        for (int n = 0; n < 5; ++n) {
            state.BeginEvent(0);
            state.AdvanceDuration({1, 16});
            state.ScaleLastDuration(5, 4);
        }
    }
    EXPECT_TRUE(Is(state.MeasureTime(), 5000 * 7, 8));
    state.BeginEvent(0);
    EXPECT_TRUE(Is(state.EventTime(), 1, 4));
}

}  // namespace
}  // namespace corv
