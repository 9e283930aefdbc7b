/*
 * The stream's byte layout is pinned down by writing headers, records, strings, blobs and id lists
 * into fresh streams and comparing the result with literal bytes. Numbers are stored most
 * significant byte first, and lengths take 16 bits. Data too long for such a length marks the
 * stream as failed; the mark lasts until SaveToFile, which then returns an error text and leaves
 * the old file alone. The saving tests work in a temporary folder and read the file back from
 * disk.
 */
#include "base/CDizWriteStream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/CDizReadStream.h"
#include "base/StringTable.h"
#include "platform/CodePage.h"
#include "platform/FileIo.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

std::vector<std::uint8_t> BytesOf(const CDizWriteStream& out) {
    return {out.Bytes().begin(), out.Bytes().end()};
}

// The first four bytes spell "DIZ " with its trailing space. The version follows in two bytes:
// 0x0249 is 2 * 256 + 73 = 585.
TEST(CDizWriteStreamTest, HeaderIsMagicAndVersion585) {
    CDizWriteStream out;
    out.WriteHeader();
    EXPECT_THAT(BytesOf(out), ElementsAre(0x44, 0x49, 0x5A, 0x20, 0x02, 0x49));
}

TEST(CDizWriteStreamTest, WriteBEAppendsLowOrderBytesMostSignificantFirst) {
    const struct {
        int n;
        std::vector<std::uint8_t> bytes;
    } cases[] = {{4, {0x12, 0x34, 0x56, 0x78}}, {2, {0x56, 0x78}}, {1, {0x78}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        CDizWriteStream out;
        out.WriteBE(0x12345678, c.n);
        EXPECT_EQ(BytesOf(out), c.bytes);
    }
}

// The length counts the whole record, not just the body: 4 bytes of kind, 2 of length and 4 of id
// give 0x0A for an empty one. A two-byte body makes it 12, whose low byte sits at index 5.
TEST(CDizWriteStreamTest, RecordIsKindLengthIdAndBody) {
    CDizWriteStream out;
    out.BeginChunk(MakeKind("meas"), 0x01020304);
    out.EndChunk();
    EXPECT_THAT(BytesOf(out), ElementsAre('m', 'e', 'a', 's', 0x00, 0x0A, 0x01, 0x02, 0x03, 0x04));

    CDizWriteStream withBody;
    withBody.BeginChunk(MakeKind("note"), 7);
    withBody.WriteBE(0xAABB, 2);
    withBody.EndChunk();
    EXPECT_EQ(withBody.Bytes()[5], 12);
    EXPECT_FALSE(withBody.IsRecordOpen());
}

// The 16-bit length counts bytes after conversion, not characters or source bytes. The single byte
// E9 in code page 1252 becomes C3 A9, so its length is 2; the two-byte kana becomes three bytes.
// The code byte is 3 whatever the source code page was.
TEST(CDizWriteStreamTest, StringsAreStoredAsUtf8WithCodeByte3) {
    const struct {
        const char* name;
        std::string text;
        int code;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty", "", kTextCodeWindows1252, {0x03, 0x00, 0x00}},
        {"e acute from 1252", "\xE9", kTextCodeWindows1252, {0x03, 0x00, 0x02, 0xC3, 0xA9}},
        {"utf-8 unchanged", "\xC3\xA9", kTextCodeUtf8, {0x03, 0x00, 0x02, 0xC3, 0xA9}},
        {"kana from 932", "\x82\xA0", kTextCodeShiftJis, {0x03, 0x00, 0x03, 0xE3, 0x81, 0x82}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDizWriteStream out;
        out.WriteString(c.text, c.code);
        EXPECT_EQ(BytesOf(out), c.bytes);
    }
}

// The two lengths count different things: a blob's is in bytes, an id list's in ids. Two ids
// therefore store 0, 2 and then eight bytes, four for each id.
TEST(CDizWriteStreamTest, BlobsAndIdListsCarryA16BitLength) {
    CDizWriteStream out;
    const std::uint8_t blob[] = {9, 8, 7};
    out.WriteBlob(blob, 3);
    const std::uint32_t ids[] = {1, 0x01000000};
    out.WriteIdList(ids);
    EXPECT_THAT(BytesOf(out), ElementsAreArray<std::uint8_t>({0, 3, 9, 8, 7, 0, 2, 0, 0, 0, 1, 1, 0, 0, 0}));
}

TEST(CDizWriteStreamTest, WritingUpToTheCapacityDoublesIt) {
    CDizWriteStream out;
    EXPECT_EQ(out.Capacity(), CDizWriteStream::kInitialCapacity);
    // Stops one four-byte write short of the capacity, so that the next write is the one that
    // lands exactly on it. Growth comes on reaching the capacity, not on passing it.
    for (int i = 0; i < CDizWriteStream::kInitialCapacity / 4 - 1; ++i)
        out.WriteBE(0xDEADBEEF, 4);
    EXPECT_EQ(out.Capacity(), CDizWriteStream::kInitialCapacity);
    out.WriteBE(0xDEADBEEF, 4);  // size + 4 reaches the capacity
    EXPECT_EQ(out.Size(), CDizWriteStream::kInitialCapacity);
    EXPECT_EQ(out.Capacity(), 2 * CDizWriteStream::kInitialCapacity);
    EXPECT_EQ(out.Bytes()[out.Size() - 1], 0xEF);
    EXPECT_EQ(out.Bytes()[0], 0xDE);

    // A single large string grows the buffer as often as needed.
    CDizWriteStream big;
    // Four strings of 60000 bytes, each with 3 bytes in front, come to 240012 bytes, while each
    // one stays below the 65535 limit of its length field.
    const std::string text(60000, 'x');
    for (int i = 0; i < 4; ++i)
        big.WriteString(text, kTextCodeUtf8);
    EXPECT_LT(big.Size(), big.Capacity());
    EXPECT_FALSE(big.Failed());
}

TEST(CDizWriteStreamTest, OverlongLengthsFailTheSaveInsteadOfWrapping) {
    test::CTempFolder folder;
    const auto path = folder / "song.diz";
    ASSERT_TRUE(WriteFileAtomically(path, std::vector<std::uint8_t>{'o', 'l', 'd'}));

    // 0x10000 is the smallest count that 16 bits cannot hold; cut to 16 bits it would be stored as
    // 0.
    const std::string tooLong(0x10000, 'a');
    const std::vector<std::uint8_t> bigBlob(0x10000);
    const std::vector<std::uint32_t> manyIds(0x10000);
    const struct {
        const char* name;
        void (*write)(CDizWriteStream&, const std::string&, const std::vector<std::uint8_t>&,
                      const std::vector<std::uint32_t>&);
    } cases[] = {
        {"string",
         [](CDizWriteStream& o, const std::string& s, const auto&, const auto&) { o.WriteString(s, kTextCodeUtf8); }},
        {"blob",
         [](CDizWriteStream& o, const std::string&, const auto& b, const auto&) { o.WriteBlob(b.data(), b.size()); }},
        {"id list", [](CDizWriteStream& o, const std::string&, const auto&, const auto& ids) { o.WriteIdList(ids); }},
        {"record",
         [](CDizWriteStream& o, const std::string&, const auto&, const auto&) {
             o.BeginChunk(MakeKind("text"), 1);
             // No single write here is too long: 0x4000 writes of 4 bytes add up to a body of
             // 0x10000 bytes, which is more than the record's length field can tell.
             for (int i = 0; i < 0x4000; ++i)
                 o.WriteBE(0, 4);
             o.EndChunk();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDizWriteStream out(path.string());
        out.WriteHeader();
        c.write(out, tooLong, bigBlob, manyIds);
        EXPECT_TRUE(out.Failed());
        EXPECT_EQ(out.ErrorId(), kStrFieldTooLong);
        std::string error;
        EXPECT_FALSE(out.SaveToFile(&error));
        EXPECT_EQ(error, GetString(kStrFieldTooLong));
        std::vector<std::uint8_t> onDisk;
        ASSERT_TRUE(ReadWholeFile(path, onDisk));
        EXPECT_EQ(onDisk, (std::vector<std::uint8_t>{'o', 'l', 'd'})) << "the previous file must survive";
    }

    // The longest string that can be framed is accepted.
    CDizWriteStream longest;
    longest.WriteString(std::string(0xFFFF, 'b'), kTextCodeUtf8);
    EXPECT_FALSE(longest.Failed());
}

TEST(CDizWriteStreamTest, SaveToFileWritesTheBytesAndReplacesTheOldFile) {
    test::CTempFolder folder;
    const auto path = folder / "score.diz";
    for (int round = 0; round < 2; ++round) {
        CDizWriteStream out(path.string());
        out.WriteHeader();
        // The round number is the record id, so the second file differs from the first and a file
        // left over from round 0 would fail the comparison.
        out.BeginChunk(MakeKind("part"), static_cast<std::uint32_t>(round));
        out.EndChunk();
        ASSERT_TRUE(out.SaveToFile());
        std::vector<std::uint8_t> onDisk;
        ASSERT_TRUE(ReadWholeFile(path, onDisk));
        EXPECT_EQ(onDisk, BytesOf(out));
    }
    CDizWriteStream nowhere((folder / "no" / "such" / "folder.diz").string());
    std::string error;
    EXPECT_FALSE(nowhere.SaveToFile(&error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace corv
