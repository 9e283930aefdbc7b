#include "midi/CMidiFlatIterator.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "midi/CMidiTrackIterator.h"
#include "midi/MidiIteratorTestPiece.h"

namespace corv {
namespace {

using test::CIteratorPiece;
using TWalk = std::vector<std::string>;

TWalk Walk(CMidiFlatIterator& iterator) {
    TWalk walk;
    while (iterator.Step())
        walk.push_back(CIteratorPiece::Describe(iterator.GetPosition(), iterator.GetTime(0)));
    return walk;
}

TEST(CMidiFlatIteratorTest, AModelWithoutPartsHasNothingToWalk) {
    CMidi midi;
    CMidiFlatIterator iterator(true, midi, true);
    EXPECT_EQ(iterator.GetIteratorCount(), 0);
    EXPECT_FALSE(iterator.Step());
    EXPECT_TRUE(iterator.IsAtEnd());
    EXPECT_EQ(iterator.GetTime(0), std::numeric_limits<std::int32_t>::max());
}

TEST(CMidiFlatIteratorTest, TracksMergeByTimeThenTrackNumber) {
    CIteratorPiece piece;
    CMidiFlatIterator forward(true, piece.Model().Midi(), true);
    // An event at the very end of bar 2 (y) comes before the events at the start of bar 3.
    EXPECT_EQ(Walk(forward), (TWalk{"a@0", "x@0", "b@580", "y@959", "c@960", "z@960"}));

    CMidiFlatIterator backward(false, piece.Model().Part(), nullptr);
    EXPECT_EQ(Walk(backward), (TWalk{"z@960", "c@960", "y@959", "b@580", "x@0", "a@0"}));
}

TEST(CMidiFlatIteratorTest, ARepeatGivesOneJumpMarkerPerPartAndThenEveryTrackAgain) {
    CIteratorPiece piece;
    CMidiFlatIterator iterator(true, piece.Model().Part(), piece.Repeat());
    EXPECT_EQ(Walk(iterator), (TWalk{"a@0", "x@0", "b@580", "y@959", "|@960", "a@960", "x@960", "b@1540", "y@1919",
                                     "c@1920", "z@1920"}));
}

TEST(CMidiFlatIteratorTest, TurningAroundAfterTheEndDeliversTheLastEventFirst) {
    CIteratorPiece piece;
    CMidiFlatIterator iterator(true, piece.Model().Part(), piece.Repeat());
    Walk(iterator);
    iterator.SetDirection(false);
    ASSERT_TRUE(iterator.Step());
    EXPECT_EQ(CIteratorPiece::Describe(iterator.GetPosition(), iterator.GetTime(0)), "z@1920");
}

TEST(CMidiFlatIteratorTest, ASeekStartsEveryTrackAtTheTick) {
    CIteratorPiece piece;
    CMidiFlatIterator iterator(true, piece.Model().Part(), piece.Repeat());
    iterator.Seek(0, 1000);
    EXPECT_EQ(Walk(iterator), (TWalk{"b@1540", "y@1919", "c@1920", "z@1920"}));
}

TEST(CMidiFlatIteratorTest, ASeekInTheOtherDirectionWalksBackFromTheTick) {
    CIteratorPiece piece;
    CMidiFlatIterator iterator(true, piece.Model().Part(), piece.Repeat());
    Walk(iterator);
    // Turned round from its end, the walk starts just before the tick (in the second play of the first bar),
    // whatever it did before.
    iterator.SeekInDirection(false, 0, 1540);
    EXPECT_FALSE(iterator.IsForward());
    EXPECT_EQ(Walk(iterator), (TWalk{"x@960", "a@960", "|@960", "y@959", "b@580", "x@0", "a@0"}));
    iterator.SeekInDirection(true, 0, 1540);
    EXPECT_EQ(Walk(iterator), (TWalk{"b@1540", "y@1919", "c@1920", "z@1920"}));
}

TEST(CMidiFlatIteratorTest, ASeekByScoreTimeStartsAtTheFirstPlayOfThatBar) {
    CIteratorPiece piece;
    CMidiFlatIterator iterator(true, piece.Model().Part(), piece.Repeat());
    // Tick 580 of the written bars lies in bar 2: the walk goes on from its first play, through the repeat.
    iterator.SeekScoreTime(0, 580);
    EXPECT_EQ(Walk(iterator),
              (TWalk{"b@580", "y@959", "|@960", "a@960", "x@960", "b@1540", "y@1919", "c@1920", "z@1920"}));
    // Tick 1000 of the written bars lies in bar 3 after its events, and bar 3 is played once, last; as a played
    // time the same tick lies in the repeat of bar 1.
    iterator.SeekScoreTime(0, 1000);
    EXPECT_EQ(Walk(iterator), TWalk{});
    iterator.Seek(0, 1000);
    EXPECT_EQ(Walk(iterator), (TWalk{"b@1540", "y@1919", "c@1920", "z@1920"}));
}

TEST(CMidiFlatIteratorTest, AnAddedTrackJoinsAtTheTimeOfThePosition) {
    CIteratorPiece piece;
    CMidiFlatIterator iterator(true, std::vector<CMidiTrack*>{&piece.Model().Track(1)}, false);
    ASSERT_TRUE(iterator.Step());
    ASSERT_TRUE(iterator.Step());
    iterator.AddTrack(piece.Model().Track(2));
    EXPECT_EQ(iterator.GetIteratorCount(), 2);
    // The position stays where it was; the new track's events before it are not played.
    EXPECT_EQ(CIteratorPiece::Describe(iterator.GetPosition(), iterator.GetTime(0)), "b@580");
    EXPECT_EQ(Walk(iterator), (TWalk{"y@959", "c@960", "z@960"}));

    // A walk that has not started yet stays before its start and still begins with the first event.
    CMidiFlatIterator fresh(true, std::vector<CMidiTrack*>{&piece.Model().Track(2)}, false);
    fresh.AddTrack(piece.Model().Track(1));
    EXPECT_TRUE(fresh.IsBeforeStart());
    EXPECT_EQ(Walk(fresh), (TWalk{"a@0", "x@0", "b@580", "y@959", "c@960", "z@960"}));
}

TEST(CMidiFlatIteratorTest, ATrackAddedToARepeatWalkSharesItsPartsPlayOrder) {
    CIteratorPiece piece;
    CMidiFlatIterator iterator(true, piece.Model().Part(), piece.Repeat());
    ASSERT_TRUE(iterator.RemoveTrack(piece.Model().Track(2)));
    iterator.AddTrack(piece.Model().Track(2));
    EXPECT_EQ(Walk(iterator), (TWalk{"a@0", "x@0", "b@580", "y@959", "|@960", "a@960", "x@960", "b@1540", "y@1919",
                                     "c@1920", "z@1920"}));
}

TEST(CMidiFlatIteratorTest, ARemovedTrackLeavesTheWalkOnTheNextEvent) {
    CIteratorPiece piece;
    CMidiFlatIterator iterator(true, piece.Model().Part(), nullptr);
    ASSERT_TRUE(iterator.Step());
    ASSERT_EQ(CIteratorPiece::Describe(iterator.GetPosition(), iterator.GetTime(0)), "a@0");
    EXPECT_TRUE(iterator.RemoveTrack(piece.Model().Track(1)));
    EXPECT_EQ(CIteratorPiece::Describe(iterator.GetPosition(), iterator.GetTime(0)), "x@0");
    EXPECT_EQ(Walk(iterator), (TWalk{"y@959", "z@960"}));
    EXPECT_FALSE(iterator.RemoveTrack(piece.Model().Track(1)));
}

TEST(CMidiFlatIteratorTest, ASkippedEventIsPassedByTheTrackStandingOnIt) {
    CIteratorPiece piece;
    CMidiFlatIterator iterator(true, piece.Model().Part(), nullptr);
    ASSERT_TRUE(iterator.Step());
    // x waits behind a at tick 0: skipping it leaves a current and drops x from the walk.
    iterator.SkipEvent(piece.Model().Measure(0, 2).GetEvent(0));
    EXPECT_EQ(CIteratorPiece::Describe(iterator.GetPosition(), iterator.GetTime(0)), "a@0");
    EXPECT_EQ(Walk(iterator), (TWalk{"b@580", "y@959", "c@960", "z@960"}));

    // Skipping the current event moves the position on.
    CMidiFlatIterator again(true, piece.Model().Part(), nullptr);
    ASSERT_TRUE(again.Step());
    again.SkipEvent(again.GetPosition().event);
    EXPECT_EQ(CIteratorPiece::Describe(again.GetPosition(), again.GetTime(0)), "x@0");
}

}  // namespace
}  // namespace corv
