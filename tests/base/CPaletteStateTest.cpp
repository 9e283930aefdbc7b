/*
 * Checks how a palette state travels through the big-endian stream form: a filled state must come
 * back equal, an invalid one must shrink to a single byte, and blocks with unexpected counts must
 * be consumed without being accepted. The round-trip and damage tests start from SampleState and
 * its own Write output, while the count test assembles blocks by hand, because Write has no means
 * here of producing other counts. After a read, two results matter separately: whether the stream
 * is damaged and whether the state is valid.
 */
#include "base/CPaletteState.h"

#include <gtest/gtest.h>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "support/DamageHarness.h"

namespace corv {
namespace {

CPaletteState SampleState() {
    CPaletteState state;
    // Needed for the other fields to reach the stream at all, since an invalid state is written as
    // one zero byte.
    state.SetValid(true);
    state.SetEditMode(0x30BF58);
    // Tools 0 and 173 are the ends of the 174 flags, custom values 0 and 4 the ends of the five,
    // and sub-palette 17 the last of 18, so a loop that stops one early loses a value. The bar's
    // -40 must keep its sign.
    state.SetToolSelected(0, true);
    state.SetToolSelected(173, true);
    state.SetCustomValue(0, 7);
    state.SetCustomValue(4, 0xFFFF);
    state.SetBar(2, {true, -40, 1200});
    state.SetSubPalette(17, {true, 5, 6});
    return state;
}

// Builds a block with the given counts; every entry visible at (1, 2).
std::vector<std::uint8_t> BlockWithCounts(std::uint32_t tools, std::uint32_t customs, std::uint32_t bars,
                                          std::uint32_t subPalettes) {
    CDizWriteStream out;
    out.WriteBE(1, 1);
    out.WriteBE(0xABCD, 4);
    out.WriteBE(tools, 4);
    for (std::uint32_t i = 0; i < tools; ++i)
        out.WriteBE(1, 1);
    out.WriteBE(customs, 4);
    for (std::uint32_t i = 0; i < customs; ++i)
        out.WriteBE(9, 2);
    // Bars and sub-palettes share one layout: a four-byte count, then nine bytes per visible
    // entry, which are its flag and two coordinates.
    for (std::uint32_t count : {bars, subPalettes}) {
        out.WriteBE(count, 4);
        for (std::uint32_t i = 0; i < count; ++i) {
            out.WriteBE(1, 1);
            out.WriteBE(1, 4);
            out.WriteBE(2, 4);
        }
    }
    out.WriteBE(0x5A, 1);  // the field after the block
    return {out.Bytes().begin(), out.Bytes().end()};
}

TEST(CPaletteStateTest, ValidStateRoundTripsWithVisibleEntriesOnly) {
    // A hidden entry costs only its flag byte, and a visible one adds eight bytes of coordinates,
    // which makes 246 bytes in total.
    CDizWriteStream out;
    SampleState().Write(out);
    // present, mode, 174 flags, 5 x 16 bits, 25 entries of which two visible.
    EXPECT_EQ(out.Size(), 1 + 4 + 4 + 174 + 4 + 10 + 4 + 7 + 4 + 18 + 2 * 8);
    CDizReadStream in(out);
    CPaletteState read;
    read.Read(in);
    EXPECT_FALSE(in.IsDamaged());
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(read, SampleState());
}

TEST(CPaletteStateTest, InvalidStateIsOneZeroByte) {
    CDizWriteStream out;
    CPaletteState().Write(out);
    ASSERT_EQ(out.Size(), 1);
    EXPECT_EQ(out.Bytes()[0], 0);
    CDizReadStream in(out);
    // The target starts out valid, so the test fails if Read merely leaves the old state alone.
    CPaletteState read = SampleState();
    read.Read(in);
    EXPECT_FALSE(read.IsValid());
}

TEST(CPaletteStateTest, OtherCountsAreReadPastAndLeaveTheStateInvalid) {
    const struct {
        const char* name;
        std::uint32_t tools, customs, bars, subPalettes;
        bool valid;
    } cases[] = {
        {"expected counts", 174, 5, 7, 18, true},    {"more tools", 180, 5, 7, 18, false},
        {"no custom values", 174, 0, 7, 18, false},  {"fewer bars", 174, 5, 3, 18, false},
        {"more sub-palettes", 174, 5, 7, 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDizReadStream in(BlockWithCounts(c.tools, c.customs, c.bars, c.subPalettes));
        in.SetVersion(585);
        CPaletteState state;
        state.Read(in);
        EXPECT_EQ(state.IsValid(), c.valid);
        // The marker is found only if the reader used the counts in the block: with 180 tools it
        // must pass six more flags than a state holds.
        EXPECT_EQ(in.ReadBE(1), 0x5Au) << "the block was not read past exactly";
        EXPECT_FALSE(in.IsDamaged());
    }
}

TEST(CPaletteStateTest, HugeCountsOnlyDamageTheStream) {
    // Tool count 0xFFFFFFFF: skipping it would run far past the data.
    std::vector<std::uint8_t> bytes = {1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 1};
    CDizReadStream huge(bytes);
    CPaletteState state;
    state.Read(huge);
    EXPECT_TRUE(huge.IsDamaged());
    EXPECT_FALSE(state.IsValid());
}

TEST(CPaletteStateTest, DamagedBlocksNeverReadOutsideTheBuffer) {
    CDizWriteStream out;
    SampleState().Write(out);
    const std::vector<std::uint8_t> valid(out.Bytes().begin(), out.Bytes().end());
    const auto read = [](std::span<const std::uint8_t> bytes) {
        // The stream gets its own vector of just these bytes, so nothing of the full block lies
        // behind a cut one.
        CDizReadStream in(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        CPaletteState state;
        state.Read(in);
        return in.IsDamaged() ? test::ReadVerdict::Refused : test::ReadVerdict::Loaded;
    };
    test::ExpectTruncationsRefused(valid, read);
    test::RunSingleByteCorruptions(valid, read);
}

}  // namespace
}  // namespace corv
