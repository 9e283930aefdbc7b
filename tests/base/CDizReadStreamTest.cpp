/*
 * Checks reading of the Diz format, mostly by writing bytes with the writer and reading them back,
 * from memory or from a file held a piece at a time. ReadHeader comes first and sets the version,
 * which decides how texts are stored; BeginRecord and EndRecord then frame each record's body. Bad
 * input does not stop a reader: a read that cannot be met gives zeros or empty values and leaves a
 * damage mark for the caller to check at the end. ThreeRecords serves the framing tests and
 * LongRecords the file tests, where a file stream must match a memory stream over the same bytes.
 */
#include "base/CDizReadStream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/CDizWriteStream.h"
#include "base/DizFormat.h"
#include "platform/CodePage.h"
#include "support/DamageHarness.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

using testing::ElementsAre;

TEST(CDizReadStreamTest, ReadsWhatTheWriterWrote) {
    CDizWriteStream out;
    out.WriteHeader();
    out.WriteBE(0x12345678, 4);
    out.WriteBE(0xFFFE, 2);
    out.WriteBE(0x80, 1);
    out.WriteString("Sonate", kTextCodeUtf8);
    const std::uint8_t blob[] = {1, 2, 3};
    out.WriteBlob(blob, 3);
    const std::uint32_t ids[] = {5, 6};
    out.WriteIdList(ids);

    CDizReadStream in(std::vector<std::uint8_t>(out.Bytes().begin(), out.Bytes().end()));
    in.ReadHeader();
    EXPECT_EQ(in.GetMagic(), kDizMagic);
    EXPECT_EQ(in.GetVersion(), 585);
    EXPECT_EQ(in.ReadBE(4), 0x12345678u);
    // FF FE must come back with its sign, as -2 and not 65534, when the target is a signed 16-bit
    // integer.
    std::int16_t signedShort = 0;
    in.ReadBE(signedShort, 2);
    EXPECT_EQ(signedShort, -2);
    std::uint8_t byte = 0;
    in.ReadBE(byte, 1);
    EXPECT_EQ(byte, 0x80);
    EXPECT_EQ(in.ReadString(kTextCodeUtf8), "Sonate");
    // The buffer is larger than the blob, so the result 3 is the stored length and not the size
    // offered.
    std::uint8_t blobBack[8] = {};
    EXPECT_EQ(in.ReadBlob(blobBack, sizeof blobBack), 3);
    EXPECT_THAT(std::vector<std::uint8_t>(blobBack, blobBack + 3), ElementsAre(1, 2, 3));
    std::vector<std::uint32_t> idsBack;
    in.ReadIdList(idsBack);
    EXPECT_THAT(idsBack, ElementsAre(5u, 6u));
    // Being exactly at the end shows that each read took as many bytes as its write had made.
    EXPECT_TRUE(in.AtEnd());
    EXPECT_FALSE(in.IsDamaged());
}

TEST(CDizReadStreamTest, TextWrittenIn1252ReadsBackIn1252) {
    CDizWriteStream out;
    out.WriteString("caf\xE9", kTextCodeWindows1252);
    CDizReadStream in(out);
    EXPECT_EQ(in.ReadString(kTextCodeWindows1252), "caf\xE9");
    // A second reader starts at the beginning again. The text carries its code page, so asking for
    // UTF-8 converts the single byte E9 to C3 A9.
    CDizReadStream again(out);
    EXPECT_EQ(again.ReadString(kTextCodeUtf8), "caf\xC3\xA9");
}

TEST(CDizReadStreamTest, StringsBeforeVersion583HaveNoCodeByte) {
    // Length 2, then two Windows-1252 bytes.
    const std::vector<std::uint8_t> bytes = {0x00, 0x02, 0xE9, 0x65};
    CDizReadStream old(bytes);
    old.SetVersion(582);
    // Without a code byte the text is taken as Windows-1252, so E9 becomes C3 A9. The literal is
    // split because the e would otherwise count as another hex digit of the escape.
    EXPECT_EQ(old.ReadString(kTextCodeUtf8),
              "\xC3\xA9"
              "e");
    EXPECT_TRUE(old.AtEnd());
    EXPECT_FALSE(old.IsDamaged());

    CDizReadStream coded(bytes);
    coded.SetVersion(583);  // the 00 is now a code byte, and 02 E9 a length past the end
    // 0x02E9 asks for 745 bytes where only the 65 is left.
    coded.ReadString(kTextCodeUtf8);
    EXPECT_TRUE(coded.IsDamaged());
}

TEST(CDizReadStreamTest, ReaderMadeFromWriterHasVersion585WithoutHeader) {
    CDizWriteStream out;
    out.BeginChunk(MakeKind("text"), 1);
    out.WriteString("x", kTextCodeUtf8);
    out.EndChunk();
    // A reader made from a writer starts with the current magic and version, so the records can
    // begin at byte 0. Calling ReadHeader here would eat the first bytes of the record.
    CDizReadStream in(out);
    EXPECT_EQ(in.GetMagic(), kDizMagic);
    EXPECT_EQ(in.GetVersion(), 585);
    EXPECT_EQ(in.Position(), 0);
    TDizRecord record;
    ASSERT_TRUE(in.BeginRecord(record));
    EXPECT_EQ(in.ReadString(kTextCodeUtf8), "x");
}

TEST(CDizReadStreamTest, ReadStringToBufferAlwaysTerminates) {
    // fieldSize counts the terminating zero: Violin has 6 letters, so a field of 6 keeps 5 of
    // them, and a field of 8 keeps 7 letters of Contrabassoon.
    const struct {
        const char* name;
        std::string stored;  // utf-8 text as written
        int fieldSize;
        int wanted;
        std::string field;
    } cases[] = {
        {"fits", "Flute", 16, kTextCodeUtf8, "Flute"},
        {"exactly the field size", "Violin", 6, kTextCodeUtf8, "Violi"},
        {"longer than the field", "Contrabassoon", 8, kTextCodeUtf8, "Contrab"},
        {"converted when it fits", "F\xC3\xBCr", 8, kTextCodeWindows1252, "F\xFCr"},
        {"empty", "", 4, kTextCodeWindows1252, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDizWriteStream out;
        out.WriteString(c.stored, kTextCodeUtf8);
        // A marker behind the text, to show that the reader passes all of the stored text even
        // when the field takes only part of it.
        out.WriteBE(0x4142, 2);
        CDizReadStream in(out);
        std::vector<char> field(static_cast<std::size_t>(c.fieldSize) + 1, '#');  // one guard byte
        in.ReadStringToBuffer(field.data(), c.fieldSize, c.wanted);
        // The text is taken up to the first zero. As the field was filled with # signs, a missing
        // terminator would show as extra characters.
        EXPECT_EQ(std::string(field.data()), c.field);
        EXPECT_EQ(field[static_cast<std::size_t>(c.fieldSize)], '#') << "wrote past the field";
        EXPECT_EQ(in.ReadBE(2), 0x4142u) << "must advance past the whole stored text";
    }
}

TEST(CDizReadStreamTest, BlobLongerThanTheBufferIsDamage) {
    CDizWriteStream out;
    const std::uint8_t blob[] = {1, 2, 3, 4, 5};
    out.WriteBlob(blob, 5);
    out.WriteBE(0x99, 1);
    CDizReadStream in(out);
    std::uint8_t small[3] = {};
    // The result is the stored length, 5, though only 3 bytes are copied. The position still moves
    // past all five, so the 0x99 behind the blob reads correctly and only the damage mark tells of
    // the loss.
    EXPECT_EQ(in.ReadBlob(small, 3), 5);
    EXPECT_THAT(small, ElementsAre(1, 2, 3));
    EXPECT_EQ(in.ReadBE(1), 0x99u);
    EXPECT_TRUE(in.IsDamaged());
}

TEST(CDizReadStreamTest, ReadsPastTheEndGiveZerosAndMarkDamage) {
    // Too few bytes for each case below. An integer of 4 bytes finds 3 and gives 0, not the
    // partial 0x010203; a text takes 01 as its code byte and 0x0203 = 515 as its length.
    const std::vector<std::uint8_t> bytes = {0x01, 0x02, 0x03};
    const struct {
        const char* name;
        void (*read)(CDizReadStream&);
    } cases[] = {
        {"integer", [](CDizReadStream& in) { EXPECT_EQ(in.ReadBE(4), 0u); }},
        {"bytes",
         [](CDizReadStream& in) {
             std::uint8_t buffer[8];
             // Filled beforehand so that the zeros must come from ReadBytes. All 8 have to be
             // zero, even the first 3, for which the stream had bytes.
             std::memset(buffer, 0xAA, sizeof buffer);
             in.ReadBytes(buffer, 8);
             EXPECT_THAT(buffer, testing::Each(0));
         }},
        {"string", [](CDizReadStream& in) { EXPECT_EQ(in.ReadString(kTextCodeUtf8), ""); }},
        {"id list",
         [](CDizReadStream& in) {
             // Starts with an entry, so that an empty result proves the failed read cleared the
             // caller's vector.
             std::vector<std::uint32_t> ids{7};
             in.ReadIdList(ids);
             EXPECT_TRUE(ids.empty());
         }},
        {"id count", [](CDizReadStream& in) { EXPECT_EQ(in.ReadIdCount(), 0); }},
        {"byte vector",
         [](CDizReadStream& in) {
             std::vector<std::uint8_t> v{7};
             in.ReadByteVector(v);
             EXPECT_TRUE(v.empty());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDizReadStream in(bytes);
        // There is no header to read, so the version is set by hand; it decides whether a text has
        // a code byte.
        in.SetVersion(585);
        c.read(in);
        EXPECT_TRUE(in.IsDamaged());
        // A failed read moves to the end instead of staying put, so later reads fail as well and
        // do not pick up bytes from the middle of something.
        EXPECT_EQ(in.Position(), in.Size());
    }
}

// Three records: a short one, one whose reader will read too little, one whose reader will read too much.
std::vector<std::uint8_t> ThreeRecords() {
    // The header takes 6 bytes and each record has 10 bytes before its body. With bodies of 1, 6
    // and 1 bytes the records start at 6, 17 and 33 and the stream ends at 44; the offsets used in
    // the tests below depend on this.
    CDizWriteStream out;
    out.WriteHeader();
    out.BeginChunk(MakeKind("aaaa"), 1);
    out.WriteBE(0x11, 1);
    out.EndChunk();
    out.BeginChunk(MakeKind("bbbb"), 2);
    out.WriteBE(0x22222222, 4);
    out.WriteBE(0x2222, 2);
    out.EndChunk();
    out.BeginChunk(MakeKind("cccc"), 3);
    out.WriteBE(0x33, 1);
    out.EndChunk();
    return {out.Bytes().begin(), out.Bytes().end()};
}

TEST(CDizReadStreamTest, BodyReadersThatStopEarlyOrReadTooFarDoNotShiftTheNextRecord) {
    CDizReadStream in(ThreeRecords());
    in.ReadHeader();
    std::vector<std::uint32_t> ids;
    TDizRecord record;
    int body = 0;
    while (in.BeginRecord(record)) {
        ids.push_back(record.id);
        if (record.kind == MakeKind("aaaa"))
            in.ReadBE(4);  // reads 3 bytes into the next record
        else if (record.kind == MakeKind("bbbb"))
            in.ReadBE(1);  // leaves 5 bytes unread
        else
            body = static_cast<int>(in.ReadBE(1));
        // EndRecord must go to the end of the record wherever the body reader stopped. After the
        // first body it goes back from 20 to 17; after the second it goes forward from 28 to 33.
        in.EndRecord(record);
    }
    EXPECT_THAT(ids, ElementsAre(1u, 2u, 3u));
    EXPECT_EQ(body, 0x33);
    // Reading into the next record is not damage by itself, since the bytes were there.
    EXPECT_FALSE(in.IsDamaged());
}

TEST(CDizReadStreamTest, RecordLengthBelowTenStillAdvances) {
    std::vector<std::uint8_t> bytes = ThreeRecords();
    // Byte 5 of a record is the low byte of its length, which counts the 10 bytes before the body.
    // The true length is 11; a length of 3 would put the next record inside this one's own frame.
    bytes[6 + 5] = 3;  // first record's length: 3
    CDizReadStream in(bytes);
    in.ReadHeader();
    TDizRecord record;
    int records = 0;
    // The limit of 100 makes a reader that stays in place fail the test instead of hanging it.
    while (in.BeginRecord(record) && records < 100) {
        ++records;
        in.EndRecord(record);
    }
    EXPECT_LT(records, 100);
    EXPECT_TRUE(in.IsDamaged());
}

TEST(CDizReadStreamTest, FramingReportsEveryTruncationAndSurvivesCorruption) {
    const std::vector<std::uint8_t> valid = ThreeRecords();
    const auto read = [](std::span<const std::uint8_t> bytes) {
        CDizReadStream in(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        in.ReadHeader();
        TDizRecord record;
        while (in.BeginRecord(record)) {
            // The bodies hold plain integers, so reading them as a text and an id list meets
            // senseless lengths. That is wanted: whatever the body reads do, the loop has to come
            // to an end.
            std::string text = in.ReadString(kTextCodeUtf8);
            std::vector<std::uint32_t> ids;
            in.ReadIdList(ids);
            in.EndRecord(record);
        }
        // The damage mark alone is not enough, because a changed magic leaves the records
        // themselves readable.
        const bool headerOk = in.GetMagic() == kDizMagic;
        return headerOk && !in.IsDamaged() ? test::ReadVerdict::Loaded : test::ReadVerdict::Refused;
    };
    // Cuts between whole records look like a shorter file at this level.
    const std::set<std::size_t> cleanCuts = {6, 17, 33};
    // The allowed cuts fall after the header (6), the first record (17) and the second (33). A cut
    // anywhere else splits the header or a record and must be refused.
    test::ExpectTruncationsRefused(valid, read, cleanCuts);
    test::RunSingleByteCorruptions(valid, read);
}

TEST(CDizReadStreamTest, LoadFileReadsTheWholeFileAndReportsMissingOnes) {
    test::CTempFolder folder;
    CDizWriteStream out((folder / "a.diz").string());
    out.WriteHeader();
    ASSERT_TRUE(out.SaveToFile());

    CDizReadStream in((folder / "a.diz").string());
    ASSERT_TRUE(in.LoadFile());
    EXPECT_EQ(in.Size(), 6);
    EXPECT_EQ(in.GetPath(), (folder / "a.diz").string());

    CDizReadStream missing((folder / "b.diz").string());
    std::string error;
    EXPECT_FALSE(missing.LoadFile(&error));
    EXPECT_FALSE(error.empty());

    // On Linux a folder can be opened like a file and fails only when it is read, so this takes a
    // different path from the missing file.
    CDizReadStream aFolder(folder.Path().string());
    error.clear();
    EXPECT_FALSE(aFolder.LoadFile(&error));
    EXPECT_NE(error.find("Cannot read"), std::string::npos);
}

// A document of records large enough that a file stream holds only a piece of it at a time: texts of up to
// 30 kB, so that integers, texts, id lists and blobs all cross the pieces' edges somewhere.
std::vector<std::uint8_t> LongRecords() {
    CDizWriteStream out;
    out.WriteHeader();
    for (std::uint32_t i = 0; i < 40; ++i) {
        out.BeginChunk(MakeKind("long"), i + 1);
        // The lengths jump about so that the fields do not line up with the pieces: 0, 7919,
        // 15838, 23757, then 31676 - 30000 = 1676. Staying below 30000 also keeps them within a
        // text's two-byte length.
        out.WriteString(std::string((i * 7919) % 30000, static_cast<char>('a' + i % 26)), kTextCodeUtf8);
        std::vector<std::uint32_t> ids;
        // Record i gets 3 * i ids counted from i * 1000: none for the first, 2000 to 2005 for the
        // third.
        for (std::uint32_t k = 0; k < i * 3; ++k)
            ids.push_back(i * 1000 + k);
        out.WriteIdList(ids);
        const std::uint8_t blob[] = {static_cast<std::uint8_t>(i), 0x5A, 0xA5, static_cast<std::uint8_t>(i * 3)};
        // Blob lengths run from 0 to 4, so the empty blob is covered and the reader's buffer of 4
        // is never too small.
        out.WriteBlob(blob, i % 5);
        // A closing value that differs per record; if any field before it was read with a wrong
        // length, this one comes out wrong.
        out.WriteBE(0xC0DE0000 + i, 4);
        out.EndChunk();
    }
    return {out.Bytes().begin(), out.Bytes().end()};
}

// Everything a reader of LongRecords takes from the stream, with the position and the damage after each record,
// and then reads at places picked at random, as the legacy reader goes back to a block it has passed.
std::vector<std::string> ReadLongRecords(CDizReadStream& in) {
    // Everything goes into one list of strings, so that two streams can be compared with a single
    // check and a difference shows where it began.
    std::vector<std::string> trace;
    in.ReadHeader();
    trace.push_back(std::to_string(in.GetMagic()) + " " + std::to_string(in.GetVersion()));
    TDizRecord record;
    while (in.BeginRecord(record)) {
        trace.push_back(std::to_string(record.id) + " at " + std::to_string(record.start));
        trace.push_back(in.ReadString(kTextCodeUtf8));
        std::vector<std::uint32_t> ids;
        in.ReadIdList(ids);
        for (const std::uint32_t id : ids)
            trace.push_back(std::to_string(id));
        // Zeroed for each record, so that the places a short blob does not fill give the same text
        // for every stream.
        std::uint8_t blob[4] = {};
        const int length = in.ReadBlob(blob, 4);
        trace.push_back(std::to_string(length) + ":" + std::to_string(blob[0]) + "," + std::to_string(blob[3]));
        trace.push_back(std::to_string(in.ReadBE(4)));
        in.EndRecord(record);
        trace.push_back(std::to_string(in.Position()) + (in.IsDamaged() ? " damaged" : ""));
    }
    // The places go back as well as forward. Nine bytes from 65530 run over the edge at 65536, and
    // nine from 131070 over the one at 131072. In the shorter files some places lie beyond the
    // end, where both streams must still agree.
    for (const int place : {6, 70000, 3, 65530, 131070, 200000, 1}) {
        in.SetPosition(place);
        std::uint8_t bytes[9] = {};
        in.ReadBytes(bytes, 9);
        trace.push_back(std::to_string(in.Position()) + ": " + std::to_string(in.ReadBE(2)) + " " +
                        std::to_string(bytes[0]) + " " + std::to_string(bytes[8]));
    }
    trace.push_back(std::to_string(in.Size()) + (in.IsDamaged() ? " damaged" : ""));
    return trace;
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // Opening for output empties an existing file, so one name can serve for each size in turn.
    // The file is closed on return, before a reader opens it.
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(CDizReadStreamTest, AFileReadInPiecesReadsAsItsBytesInMemory) {
    const std::vector<std::uint8_t> whole = LongRecords();
    // Four pieces of 65536 are 262144 bytes, which leaves room for the cut at 200001 and for the
    // reads at chosen places, none of which may pass the end of the whole file.
    ASSERT_GT(whole.size(), 4u * 65536);
    test::CTempFolder folder;
    // The whole file and files cut inside a record, right at and beside a piece's edge, and one byte short.
    for (const std::size_t size : {whole.size(), std::size_t{65535}, std::size_t{65536}, std::size_t{65539},
                                   std::size_t{200001}, whole.size() - 1}) {
        SCOPED_TRACE(size);
        const std::vector<std::uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        WriteFile(folder / "long.diz", bytes);
        CDizReadStream fromFile((folder / "long.diz").string());
        ASSERT_TRUE(fromFile.LoadFile());
        EXPECT_EQ(fromFile.Size(), static_cast<int>(size));
        CDizReadStream inMemory(bytes);
        EXPECT_EQ(ReadLongRecords(fromFile), ReadLongRecords(inMemory));
        // Only the whole file ends between records and holds all the places read, so each shorter
        // one must be marked damaged.
        EXPECT_EQ(fromFile.IsDamaged(), size != whole.size());
    }
}

TEST(CDizReadStreamTest, AFileThatShrinksWhileReadEndsWhereItsBytesEnd) {
    const std::vector<std::uint8_t> whole = LongRecords();
    test::CTempFolder folder;
    WriteFile(folder / "long.diz", whole);
    CDizReadStream in((folder / "long.diz").string());
    ASSERT_TRUE(in.LoadFile());
    // The file is cut after LoadFile has accepted it, so the size the stream took at first is now
    // too large.
    std::filesystem::resize_file(folder / "long.diz", 100000);
    in.ReadHeader();
    TDizRecord record;
    int records = 0;
    while (in.BeginRecord(record)) {
        ++records;
        in.ReadString(kTextCodeUtf8);
        in.EndRecord(record);
    }
    EXPECT_GT(records, 1);
    EXPECT_TRUE(in.IsDamaged());
    // The stream lowers its size to the bytes it really found, so its position and end agree
    // again.
    EXPECT_EQ(in.Size(), 100000);
    EXPECT_EQ(in.Position(), in.Size());
    in.SetPosition(99998);
    // The last two bytes that remain can still be read, high byte first, although the stream is
    // already damaged; the byte after them is 0.
    EXPECT_EQ(in.ReadBE(2), (std::uint32_t{whole[99998]} << 8) | whole[99999]);
    EXPECT_EQ(in.ReadBE(1), 0u);
}

TEST(CDizReadStreamTest, EveryStreamStartsWithTheBuiltInDrumMaps) {
    CDizReadStream in;
    // Map 4 (five lines), slot 8 is the bottom line: the closed hi-hat layout puts key 46 there.
    EXPECT_EQ(in.DrumKeyMaps()[4 * 25 + 8], 46);
}

TEST(CDizReadStreamTest, AReleasedStreamKeepsItsStateAndReadsNothing) {
    CDizWriteStream out;
    out.WriteHeader();
    out.WriteIdList(std::vector<std::uint32_t>{5, 6});
    CDizReadStream in(std::vector<std::uint8_t>(out.Bytes().begin(), out.Bytes().end()));
    in.ReadHeader();
    // Takes only the count and leaves the two ids unread, so the stream is not at its end when its
    // bytes are released.
    EXPECT_EQ(in.ReadIdCount(), 2);
    in.ReleaseBytes();
    EXPECT_EQ(in.Size(), 0);
    EXPECT_TRUE(in.AtEnd());
    // Releasing is not damage; only a later attempt to read is, as the last check shows. The magic
    // and version stay available in between.
    EXPECT_FALSE(in.IsDamaged());
    EXPECT_EQ(in.GetMagic(), kDizMagic);
    EXPECT_EQ(in.GetVersion(), kDizVersion);
    EXPECT_EQ(in.ReadBE(4), 0u);
    EXPECT_TRUE(in.IsDamaged());
}

}  // namespace
}  // namespace corv
