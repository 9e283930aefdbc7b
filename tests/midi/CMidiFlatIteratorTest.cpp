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

}  // namespace
}  // namespace corv
