/*
 * Checks two helpers: the reader of a counted table of 16-bit pairs, and the comparison of text
 * styles. The table tests feed hand-made bytes through a stream, then look at the result, the
 * count, the entries and the stream position together, because a refused table must still leave
 * the stream at a known place. The style test changes one field at a time and compares with an
 * untouched style.
 */
#include "app/helpers/SharedOperations.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/properties/TLogFont.h"
#include "base/CDizReadStream.h"
#include "support/DamageHarness.h"

namespace corv {
namespace {

using TEntry = std::array<std::int16_t, 3>;

TEST(SharedOperationsTest, LegacyPairTableReadsPairsAndKeepsTheThirdValue) {
    // Big-endian values: a count of 3, then the pairs (1, 2), (-2, 4) and (5, 6). The last byte
    // lies beyond the table and must stay unread, so the position ends at 2 + 3 * 4 = 14.
    std::vector<std::uint8_t> bytes = {0, 3, 0, 1, 0, 2, 0xFF, 0xFE, 0, 4, 0, 5, 0, 6, 0xAA};
    std::array<TEntry, 4> storage{};
    // Filled with sevens so that a write to a third value or to the unused fourth entry would
    // show.
    for (auto& entry : storage)
        entry = {7, 7, 7};
    TLegacyPairTable table{0, storage};
    CDizReadStream in(bytes);
    EXPECT_TRUE(ReadLegacyPairTable(table, in));
    EXPECT_EQ(table.count, 3);
    EXPECT_EQ(in.Position(), 14) << "count and six 16-bit values";
    EXPECT_EQ(storage[0], (TEntry{1, 2, 7}));
    EXPECT_EQ(storage[1], (TEntry{-2, 4, 7}));
    EXPECT_EQ(storage[2], (TEntry{5, 6, 7}));
    EXPECT_EQ(storage[3], (TEntry{7, 7, 7}));
}

TEST(SharedOperationsTest, LegacyPairTableIsBoundedByItsStorageAndTheStream) {
    {
        // 0xFFFF reads as -1: the count is kept as it is, no entry is read and the table still
        // loads.
        const std::vector<std::uint8_t> negative = {0xFF, 0xFF, 1, 2};
        std::array<TEntry, 1> storage{};
        TLegacyPairTable table{0, storage};
        CDizReadStream in(negative);
        EXPECT_TRUE(ReadLegacyPairTable(table, in));
        EXPECT_EQ(table.count, -1);
        EXPECT_EQ(in.Position(), 2);
    }
    {
        // Two entries for a storage of one: the count is cut to 1 and the result is false, yet all
        // 2 + 2 * 4 = 10 bytes are consumed.
        const std::vector<std::uint8_t> tooMany = {0, 2, 0, 1, 0, 2, 0, 3, 0, 4, 0x55};
        std::array<TEntry, 1> storage{};
        TLegacyPairTable table{0, storage};
        CDizReadStream in(tooMany);
        EXPECT_FALSE(ReadLegacyPairTable(table, in));
        EXPECT_EQ(table.count, 1);
        EXPECT_EQ(storage[0], (TEntry{1, 2, 0}));
        EXPECT_EQ(in.Position(), 10) << "the entries that do not fit are stepped over";
    }
    // The count and both pairs fill these ten bytes exactly, so each of the ten shorter lengths, 0
    // to 9, cuts something off.
    const std::vector<std::uint8_t> valid = {0, 2, 0, 1, 0, 2, 0, 3, 0, 4};
    const test::TReader read = [](std::span<const std::uint8_t> bytes) {
        std::array<TEntry, 2> storage{};
        TLegacyPairTable table{0, storage};
        CDizReadStream in(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        return ReadLegacyPairTable(table, in) ? test::ReadVerdict::Loaded : test::ReadVerdict::Refused;
    };
    EXPECT_EQ(test::ExpectTruncationsRefused(valid, read), static_cast<int>(valid.size()));
    test::RunSingleByteCorruptions(valid, read);
}

// A text style record with the fields the comparison reads.
struct TStyle {
    char name[64] = "Lyric";
    TLogFont font = DefaultLogFont();
    // Not zero, so that the colour row below makes a real change by setting 0.
    std::uint32_t colour = 0xFF0000;
    std::uint32_t flags = 0;
};

TEST(SharedOperationsTest, EqualTextStylesComparesOnlyTheFieldsThatMakeAStyle) {
    const TStyle base;
    const struct {
        const char* change;
        void (*apply)(TStyle&);
        bool equal;
    } rows[] = {
        {"nothing", [](TStyle&) {}, true},
        {"weight", [](TStyle& s) { s.font.weight = 700; }, true},
        {"strike-out", [](TStyle& s) { s.font.strikeOut = 1; }, true},
        {"character set", [](TStyle& s) { s.font.charSet = 2; }, true},
        {"name case", [](TStyle& s) { s.name[0] = 'l'; }, false},
        {"face", [](TStyle& s) { s.font.SetFace("Arial"); }, false},
        {"height", [](TStyle& s) { s.font.height = 12; }, false},
        {"width", [](TStyle& s) { s.font.width = 3; }, false},
        {"italic", [](TStyle& s) { s.font.italic = 1; }, false},
        {"underline", [](TStyle& s) { s.font.underline = 1; }, false},
        {"colour", [](TStyle& s) { s.colour = 0; }, false},
        {"flags", [](TStyle& s) { s.flags = 1; }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.change);
        // A fresh style for each row keeps one change from carrying over into the next comparison.
        TStyle other;
        row.apply(other);
        EXPECT_EQ(EqualTextStyles(base, other), row.equal);
    }
}

}  // namespace
}  // namespace corv
