/*
 * Checks a measure's stored fields, its staff-line geometry and its list of chunks. Records are
 * built field by field with the fixture writer and read into a measure or chunk through
 * ReadFirstRecord, so the order and width of the writes must match what the reader expects. Chunks
 * are loaded on their own and then offered to the measure through LinkByKind, which takes them by
 * the measure id in their own record. Only the head-width test takes measures from a grid part;
 * the other tests use free-standing ones.
 */
#include "model/CMeasure.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/CMeasureChunk.h"
#include "model/CPart.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "model/GridRecordReader.h"
#include "model/RecordRoundTrip.h"
#include "support/CDizFixtureWriter.h"
#include "support/ScoreGridInvariants.h"

namespace corv {
namespace {

using test::CDizFixtureWriter;

// A "meas" record as a file of the given version holds it: space above 1000, below 1100, staff space 500,
// low position 0x87FF000, bottom-line step 0x8001, 4 lines, mask 2, hidden, repeat-last.
std::vector<std::uint8_t> MeasureFixture(int version) {
    CDizFixtureWriter file(version);
    file.BeginRecord("meas", 7).BE(3, 4).BE(4, 4).BE(0, 4).BE(1000, 4).BE(1100, 4).BE(500, 2);
    // BESince writes its field only when the fixture's version has reached the first argument, so
    // older records are shorter and the reader must supply a default instead of consuming the
    // bytes that follow.
    file.BESince(518, 0x87FF000, 4).BESince(576, 0x8001, 4).BESince(576, 4, 4).BESince(580, 2, 4);
    file.BE(0xFFFF, 2);  // no source image
    // The shown flag is 0 and the repeat-last flag 1; the last field is a chunk count of 0, so no
    // ids follow.
    file.BE(0, 1).BE(1, 1).BE(0, 2);
    return file.EndRecord().Result();
}

TEST(CMeasureTest, RecordFieldsFollowTheFileVersion) {
    // The versions sit on the thresholds: 517 still lacks the low position that 518 holds, 576 is
    // the first with step and line count, and 579 still lacks the mask that 580 brings.
    const struct {
        int version;
        std::int32_t low, step, lines;
        std::uint32_t mask;
    } cases[] = {
        {517, CMeasure::kDefaultLowPosition, 0x8000, 5, 0},
        {518, 0x87FF000, 0x8000, 5, 0},
        {576, 0x87FF000, 0x8001, 4, 0},
        {579, 0x87FF000, 0x8001, 4, 0},
        {580, 0x87FF000, 0x8001, 4, 2},
        {585, 0x87FF000, 0x8001, 4, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        CMeasure measure(7);
        ASSERT_TRUE(test::ReadFirstRecord(MeasureFixture(c.version), measure));
        EXPECT_EQ(measure.GetParam(0), 1000);
        EXPECT_EQ(measure.GetParam(1), 1100);
        EXPECT_EQ(measure.GetParam(2), 500);
        EXPECT_EQ(measure.GetParam(3), c.low);
        // Parameter numbers do not follow the record: the step is stored before the line count,
        // yet it is parameter 5 and the count parameter 4.
        EXPECT_EQ(measure.GetParam(5), c.step);
        EXPECT_EQ(measure.GetParam(4), c.lines);
        EXPECT_EQ(static_cast<std::uint32_t>(measure.GetParam(6)), c.mask);
        EXPECT_FALSE(measure.IsShown());
        EXPECT_TRUE(measure.IsRepeatLast());
        EXPECT_FALSE(measure.GetSourceImageRect().HasImage());
        test::ExpectStableRewrite(measure, 7);
    }
}

TEST(CMeasureTest, NewMeasureSavesAndLoadsItsConstructionValues) {
    CMeasure original(9);
    CDizWriteStream out;
    out.WriteHeader();
    original.Save(out, false);
    CMeasure loaded(9);
    ASSERT_TRUE(test::ReadFirstRecord({out.Bytes().begin(), out.Bytes().end()}, loaded));
    // Listed by parameter number, so the table needs an entry for each index below kParamCount.
    const std::int32_t expected[] = {2286, 2286, 609, 0x87FF900, 5, 0x8000, 0};
    for (int p = 0; p < CMeasure::kParamCount; ++p)
        EXPECT_EQ(loaded.GetParam(p), expected[p]) << "parameter " << p;
    EXPECT_TRUE(loaded.IsShown());
    EXPECT_FALSE(loaded.IsRepeatLast());
    EXPECT_EQ(loaded.GetParam(7), 0);
}

TEST(CMeasureTest, HeadWidthInPositionUnits) {
    std::unique_ptr<CPart> part = test::MakeGridPart(1, 2);
    const CSystemManager& manager = *part->GetSystemManager();
    // 609 x 9 / 8 = 685 page units over the nominal width, times 0x8000, truncated.
    EXPECT_EQ(manager.GetSystem(0)->GetMeasure(0)->GetHeadWidthPosition(), 2104);
    // 685 x 0x8000 is 22446080, and over a nominal width of 2000 that truncates to 11223. The same
    // head takes a larger share of a narrower bar.
    EXPECT_EQ(manager.GetSystem(1)->GetMeasure(0)->GetHeadWidthPosition(), 11223);
    // Without a system there is no width to divide by and no barline to find; both calls must cope
    // with that.
    CMeasure alone(1);
    EXPECT_EQ(alone.GetHeadWidthPosition(), 0);
    EXPECT_EQ(alone.GetBarline(true), nullptr);
}

TEST(CMeasureTest, LineCountsKeepTheLinesCentred) {
    // Neighbouring lines are two steps apart, so the bottom line moves one step from 0x8000 for
    // each line fewer or more than five: three lines give 0x8002, six give 0x7FFF. Two lines are
    // stored as three with the middle one masked out (bit 1), which leaves 2 visible.
    const struct {
        std::int32_t count, lines, step;
        std::int32_t mask;
        int visible;
    } cases[] = {{2, 3, 0x8002, 2, 2}, {1, 1, 0x8004, 0, 1}, {5, 5, 0x8000, 0, 5}, {6, 6, 0x7FFF, 0, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        CMeasure measure(1);
        measure.SetStaffLineCount(c.count);
        EXPECT_EQ(measure.GetParam(4), c.lines);
        EXPECT_EQ(measure.GetParam(5), c.step);
        EXPECT_EQ(measure.GetParam(6), c.mask);
        EXPECT_EQ(measure.GetVisibleLineCount(), c.visible);
    }
}

// A chunk whose record names measure 7 at position 100.
std::unique_ptr<CMeasureChunk> LoadedChunk(TObjectId id, TObjectId measureId) {
    CDizFixtureWriter file(585);
    file.BeginRecord("text", id).BE(measureId, 4).BE(100, 4);
    auto chunk = std::make_unique<CMeasureChunk>(MakeKind("text"), id);
    test::ReadFirstRecord(file.EndRecord().Result(), *chunk);
    return chunk;
}

TEST(CMeasureTest, ChunksAreListedOnceAndOnlyByTheMeasureTheyName) {
    CDizFixtureWriter file(585);
    file.BeginRecord("meas", 7).BE(3, 4).BE(4, 4).BE(0, 4).BE(1000, 4).BE(1100, 4).BE(500, 2);
    file.BE(0, 4).BE(0x8000, 4).BE(5, 4).BE(0, 4).BE(0xFFFF, 2).BE(1, 1).BE(0, 1);
    // The count is 3 and the ids are 20, 21 and 20 again, so the list holds both a duplicate and a
    // chunk whose own record names another measure.
    file.BE(3, 2).BE(20, 4).BE(21, 4).BE(20, 4);
    CMeasure measure(7);
    ASSERT_TRUE(test::ReadFirstRecord(file.EndRecord().Result(), measure));

    std::unique_ptr<CMeasureChunk> own = LoadedChunk(20, 7);
    std::unique_ptr<CMeasureChunk> foreign = LoadedChunk(21, 8);
    // The second call for the same chunk must add nothing, and 21 must be turned away although the
    // measure's record lists it, because its own record names measure 8.
    measure.LinkByKind(own.get());
    measure.LinkByKind(own.get());
    measure.LinkByKind(foreign.get());
    ASSERT_EQ(measure.GetChunks().size(), 1u);
    EXPECT_EQ(measure.GetChunks()[0], own.get());
    EXPECT_EQ(measure.FindChunkById(20), own.get());
    EXPECT_EQ(measure.FindFirstChunkOfKind(MakeKind("text")), own.get());
    EXPECT_EQ(measure.FindNextChunkOfKind(own.get(), 0), nullptr);
    // A chunk outside the list has no successor, so the search must end with null rather than
    // start from the front.
    EXPECT_EQ(measure.FindNextChunkOfKind(foreign.get(), 0), nullptr);
    EXPECT_FALSE(measure.HoldsOnlyAnchors());
    // The measure owns what it lists.
    own.release();
}

}  // namespace
}  // namespace corv
