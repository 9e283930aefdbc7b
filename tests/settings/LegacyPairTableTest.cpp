/*
 * Checks the reader of a table stored as a 16-bit count followed by pairs of big-endian signed
 * 16-bit values. The table only refers to storage that the caller supplies, so the reader must
 * respect both that size and the end of the stream. The last part replays one valid record through
 * the damage harness, cut short and with bytes altered.
 */
#include "settings/LegacyPairTable.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/CDizReadStream.h"
#include "support/DamageHarness.h"

namespace corv {
namespace {

using TEntry = std::array<std::int16_t, 3>;

TEST(LegacyPairTableTest, LegacyPairTableReadsPairsAndKeepsTheThirdValue) {
    std::vector<std::uint8_t> bytes = {0, 3, 0, 1, 0, 2, 0xFF, 0xFE, 0, 4, 0, 5, 0, 6, 0xAA};
    std::array<TEntry, 4> storage{};
    // The 7s show what the reader leaves alone: the third value of each entry it fills, and the
    // whole fourth entry.
    for (auto& entry : storage)
        entry = {7, 7, 7};
    TLegacyPairTable table{0, storage};
    CDizReadStream in(bytes);
    EXPECT_TRUE(ReadLegacyPairTable(table, in));
    EXPECT_EQ(table.count, 3);
    // 2 + 3 * 4 = 14, so the trailing 0xAA stays unread.
    EXPECT_EQ(in.Position(), 14) << "count and six 16-bit values";
    EXPECT_EQ(storage[0], (TEntry{1, 2, 7}));
    EXPECT_EQ(storage[1], (TEntry{-2, 4, 7}));
    EXPECT_EQ(storage[2], (TEntry{5, 6, 7}));
    EXPECT_EQ(storage[3], (TEntry{7, 7, 7}));
}

TEST(LegacyPairTableTest, LegacyPairTableIsBoundedByItsStorageAndTheStream) {
    {
        // 0xFFFF is a count of -1. It is kept as read and counts as success, but no pair is
        // consumed.
        const std::vector<std::uint8_t> negative = {0xFF, 0xFF, 1, 2};
        std::array<TEntry, 1> storage{};
        TLegacyPairTable table{0, storage};
        CDizReadStream in(negative);
        EXPECT_TRUE(ReadLegacyPairTable(table, in));
        EXPECT_EQ(table.count, -1);
        EXPECT_EQ(in.Position(), 2);
    }
    {
        const std::vector<std::uint8_t> tooMany = {0, 2, 0, 1, 0, 2, 0, 3, 0, 4, 0x55};
        std::array<TEntry, 1> storage{};
        TLegacyPairTable table{0, storage};
        CDizReadStream in(tooMany);
        // The count of 2 exceeds the single entry of storage: the call fails, the count drops to
        // 1, and the position still reaches 2 + 2 * 4 = 10, so whatever follows can be read.
        EXPECT_FALSE(ReadLegacyPairTable(table, in));
        EXPECT_EQ(table.count, 1);
        EXPECT_EQ(storage[0], (TEntry{1, 2, 0}));
        EXPECT_EQ(in.Position(), 10) << "the entries that do not fit are stepped over";
    }
    const std::vector<std::uint8_t> valid = {0, 2, 0, 1, 0, 2, 0, 3, 0, 4};
    const test::TReader read = [](std::span<const std::uint8_t> bytes) {
        // Two entries match the count in the valid record, so a refused truncation is due to the
        // stream and not to the storage.
        std::array<TEntry, 2> storage{};
        TLegacyPairTable table{0, storage};
        CDizReadStream in(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        return ReadLegacyPairTable(table, in) ? test::ReadVerdict::Loaded : test::ReadVerdict::Refused;
    };
    // Ten bytes have ten shorter prefixes, from 0 to 9 bytes, and each must be refused.
    EXPECT_EQ(test::ExpectTruncationsRefused(valid, read), static_cast<int>(valid.size()));
    test::RunSingleByteCorruptions(valid, read);
}

}  // namespace
}  // namespace corv
