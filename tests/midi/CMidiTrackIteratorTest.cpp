/*
 * Walks a track's events with an iterator, forward and backward, with and without a repeat, and
 * compares the sequence of positions and times. An iterator stands before its first position until
 * Step is called, and Step returns false once the walk is over. Seek and SetDirection put it back
 * into that state, so a fresh walk can follow either of them.
 */
#include "midi/CMidiTrackIterator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi/MidiIteratorTestPiece.h"

namespace corv {
namespace {

using test::CIteratorPiece;
using TWalk = std::vector<std::string>;

// Runs the iterator to its end and leaves it there, so a caller needs Seek or SetDirection before
// walking it again. Position and time are read only after a successful Step.
TWalk Walk(CMidiTrackIterator& iterator) {
    TWalk walk;
    while (iterator.Step())
        walk.push_back(CIteratorPiece::Describe(iterator.GetPosition(), iterator.GetTime(0)));
    return walk;
}

TEST(CMidiTrackIteratorTest, WalksTheStoredOrderBothWays) {
    CIteratorPiece piece;
    CMidiTrackIterator forward(true, &piece.Model().Track(1), nullptr);
    EXPECT_TRUE(forward.IsBeforeStart());
    EXPECT_EQ(Walk(forward), (TWalk{"a@0", "b@580", "c@960"}));
    EXPECT_TRUE(forward.IsAtEnd());
    EXPECT_FALSE(forward.Step());

    CMidiTrackIterator backward(false, &piece.Model().Track(1), nullptr);
    EXPECT_EQ(Walk(backward), (TWalk{"c@960", "b@580", "a@0"}));
}

TEST(CMidiTrackIteratorTest, ARepeatPlaysItsBarsTwiceAfterAJumpMarkerInBothDirections) {
    CIteratorPiece piece;
    CMidiTrackIterator forward(true, &piece.Model().Track(1), piece.Repeat());
    // The second pass lies 960 ticks later, so b moves from 580 to 1540, and c, which follows the
    // repeat, moves from 960 to 1920. The jump marker stands between the passes at 960.
    EXPECT_EQ(Walk(forward), (TWalk{"a@0", "b@580", "|@960", "a@960", "b@1540", "c@1920"}));

    // Backward from the end, the last entry's events come at ticks from the start of that entry.
    CMidiTrackIterator backward(false, &piece.Model().Track(1), piece.Repeat());
    EXPECT_EQ(Walk(backward), (TWalk{"c@1920", "b@1540", "a@960", "|@960", "b@580", "a@0"}));
}

TEST(CMidiTrackIteratorTest, SeeksStartFromTheFirstPositionAtOrAfterTheTick) {
    CIteratorPiece piece;
    const struct {
        const char* name;
        bool forward;
        std::int64_t tick;
        TWalk walk;
    } cases[] = {
        {"rewind", true, 0, {"a@0", "b@580", "|@960", "a@960", "b@1540", "c@1920"}},
        {"negative rewinds", true, -5, {"a@0", "b@580", "|@960", "a@960", "b@1540", "c@1920"}},
        // The second entry starts at 480 with no event before the target: its first event comes next.
        {"start of the second entry", true, 480, {"b@580", "|@960", "a@960", "b@1540", "c@1920"}},
        {"inside the repeat", true, 1000, {"b@1540", "c@1920"}},
        {"backward from the repeat", false, 1000, {"a@960", "|@960", "b@580", "a@0"}},
        {"backward rewind", false, 0, {"c@1920", "b@1540", "a@960", "|@960", "b@580", "a@0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMidiTrackIterator iterator(c.forward, &piece.Model().Track(1), piece.Repeat());
        // A target of 0 or less restarts the walk, which for a backward iterator means the far
        // end. At 1000 the two directions part: forward goes on to b@1540, backward to a@960.
        iterator.Seek(0, c.tick);
        EXPECT_TRUE(iterator.IsBeforeStart());
        EXPECT_EQ(Walk(iterator), c.walk);
    }
}

TEST(CMidiTrackIteratorTest, TurningAroundAtTheEndRestartsFromTheFarEnd) {
    CIteratorPiece piece;
    CMidiTrackIterator iterator(true, &piece.Model().Track(2), nullptr);
    EXPECT_EQ(Walk(iterator), (TWalk{"x@0", "y@959", "z@960"}));
    iterator.SetDirection(false);
    EXPECT_TRUE(iterator.IsBeforeStart());
    ASSERT_TRUE(iterator.Step());
    EXPECT_EQ(CIteratorPiece::Describe(iterator.GetPosition(), iterator.GetTime(0)), "z@960");
    // The turn starts a new walk, so its first step has no system behind it, although the forward
    // walk had passed several events.
    EXPECT_EQ(iterator.GetPreviousSystem(), nullptr);
}

}  // namespace
}  // namespace corv
