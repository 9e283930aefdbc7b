/*
 * Tests a byte buffer that grows on demand and reads and writes MIDI file data at a cursor. The
 * cases cover how its capacity follows its length, chunk headers, fixed-size and variable-length
 * numbers, and loading and saving whole files. One rule runs through the read cases: a read that
 * cannot finish leaves the cursor where it was, so the same bytes can still be read another way.
 */
#include "midi/CMidiFileBuffer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <vector>

#include "support/TempFolder.h"

namespace corv {
namespace {

using testing::ElementsAreArray;

TEST(CMidiFileBufferTest, SetLengthKeepsTheArrayWithinHalfToFullCapacityAndDoublesWhenGrowing) {
    CMidiFileBuffer buffer;
    ASSERT_TRUE(buffer.SetLength(150));
    EXPECT_EQ(buffer.GetCapacity(), 150u);
    // Each step starts from the capacity the step before it left, so their order matters. 100 is
    // at least half of 150, so the array stays; 70 is below 75, so it shrinks to fit. 160 is more
    // than twice 70 and gets exactly 160, while 200 gets 2 * 160 = 320.
    const struct {
        std::int64_t length;
        std::size_t capacity;
    } steps[] = {{100, 150}, {70, 70}, {160, 160}, {200, 320}, {0, 0}, {1, 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.length);
        ASSERT_TRUE(buffer.SetLength(step.length));
        EXPECT_EQ(buffer.GetLength(), static_cast<std::size_t>(step.length));
        EXPECT_EQ(buffer.GetCapacity(), step.capacity);
    }
}

TEST(CMidiFileBufferTest, GrowingKeepsTheBytesAndTheCursor) {
    CMidiFileBuffer buffer;
    ASSERT_TRUE(buffer.WriteString("MThd"));
    ASSERT_TRUE(buffer.WriteUInt32BE(6));
    ASSERT_TRUE(buffer.SetLength(1000));
    EXPECT_EQ(buffer.GetOffset(), 8u);
    buffer.SetOffset(0);
    std::uint32_t length = 0;
    EXPECT_TRUE(buffer.ReadChunkHeader(CMidiFileBuffer::MakeTag("MThd"), length));
    EXPECT_EQ(length, 6u);
}

TEST(CMidiFileBufferTest, VariableLengthQuantitiesWriteAndReadBack) {
    // -5 is written as its low seven bits: 0xFB & 0x7F = 0x7B.
    const struct {
        std::int32_t value;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {0, {0x00}},
        {-5, {0x7B}},
        {127, {0x7F}},
        {128, {0x81, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        CMidiFileBuffer out;
        ASSERT_TRUE(out.WriteVarLen(c.value));
        EXPECT_THAT(out.GetBytes(), ElementsAreArray(c.bytes));
        // 0x7B reads back as 123, so a negative value has no round trip to check.
        if (c.value < 0)
            continue;
        CMidiFileBuffer in(c.bytes.size(), c.bytes.data());
        EXPECT_EQ(in.ReadVarLen(), static_cast<std::uint32_t>(c.value));
        EXPECT_EQ(in.GetRemaining(), 0u);
    }
}

TEST(CMidiFileBufferTest, ReadsThatWouldPassTheEndFailAndStayPut) {
    // A quantity cut off by the end, one longer than four bytes, a wrong chunk tag, a short string.
    const std::vector<std::uint8_t> cut = {0x81, 0x80};
    CMidiFileBuffer cutIn(cut.size(), cut.data());
    EXPECT_FALSE(cutIn.ReadVarLen());
    EXPECT_EQ(cutIn.GetOffset(), 0u);

    const std::vector<std::uint8_t> five = {0x81, 0x81, 0x81, 0x81, 0x01};
    CMidiFileBuffer fiveIn(five.size(), five.data());
    EXPECT_FALSE(fiveIn.ReadVarLen());
    EXPECT_EQ(fiveIn.GetOffset(), 0u);

    const std::vector<std::uint8_t> header = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    CMidiFileBuffer headerIn(header.size(), header.data());
    // 99 is a marker: a refused header must leave the caller's length untouched.
    std::uint32_t length = 99;
    EXPECT_FALSE(headerIn.ReadChunkHeader(CMidiFileBuffer::MakeTag("MTrk"), length));
    EXPECT_EQ(headerIn.GetOffset(), 0u);
    EXPECT_EQ(length, 99u);

    const std::vector<std::uint8_t> three = {'a', 'b', 'c'};
    CMidiFileBuffer threeIn(three.size(), three.data());
    EXPECT_EQ(threeIn.ReadString(4), "");
    EXPECT_EQ(threeIn.GetOffset(), 0u);
    // Three bytes are one too few, so 0 comes back; reading "abc" next shows that the cursor did
    // not move.
    EXPECT_EQ(threeIn.ReadUInt32LE(), 0u);
    EXPECT_EQ(threeIn.ReadString(3), "abc");

    const std::vector<std::uint8_t> little = {0x10, 0x00, 0x00, 0x00};
    CMidiFileBuffer littleIn(little.size(), little.data());
    EXPECT_EQ(littleIn.ReadUInt32LE(), 16u);
}

TEST(CMidiFileBufferTest, FilesAreReadWholeAndReplacedOnlyWhenComplete) {
    test::CTempFolder folder;
    const std::string path = (folder / "out.mid").string();
    CMidiFileBuffer out(path);
    ASSERT_TRUE(out.WriteString("MThd"));
    ASSERT_TRUE(out.WriteFile(true));
    // The temporary name must be gone once the write has succeeded.
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    CMidiFileBuffer in(path);
    ASSERT_TRUE(in.ReadFile());
    EXPECT_EQ(in.ReadString(4), "MThd");

    CMidiFileBuffer missing((folder / "none.mid").string());
    EXPECT_FALSE(missing.ReadFile());
    CMidiFileBuffer unwritable((folder / "no" / "such" / "folder.mid").string());
    // The byte gives the buffer content, so the missing parent folder is what makes the write
    // fail.
    ASSERT_TRUE(unwritable.WriteByte(1));
    EXPECT_FALSE(unwritable.WriteFile(true));
}

}  // namespace
}  // namespace corv
