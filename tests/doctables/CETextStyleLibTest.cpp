/*
 * Tests the text style library, a file with an eight-byte head followed by fixed 132-byte records.
 * Constructing a library loads the file, from the user folder or, if only that one exists, from
 * the program folder, and destroying it may save. For that reason many tests keep the library in
 * an inner block and look at the file only after the block has ended. Together they pin when the
 * file may be rewritten: after a clean load or an explicit change, but not after a failed load
 * alone.
 */
#include "doctables/CETextStyleLib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CDataFolders.h"
#include "platform/FileIo.h"
#include "support/DamageHarness.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

// Colour and flags have four different bytes each, so a wrong byte order shows up in the record:
// the lowest byte of 0x00112233 is 0x33.
tagETextStyle Style(const std::string& name, std::int32_t height) {
    tagETextStyle style;
    style.SetName(name);
    style.SetFaceName("Liberation Serif");
    style.lfHeight = height;
    style.lfWeight = 400;
    style.lfCharSet = 1;
    style.colour = 0x00112233;
    style.flags = 0x01020304;
    return style;
}

// "CTSL", version 0x01000000 little-endian, then the records.
std::vector<std::uint8_t> LibraryFile(int records) {
    // The head takes eight bytes, so a library of n records is 8 + 132 * n bytes long.
    std::vector<std::uint8_t> bytes = {'C', 'T', 'S', 'L', 0, 0, 0, 1};
    for (int i = 0; i < records; ++i) {
        std::uint8_t record[tagETextStyle::kRecordSize];
        // Number and height differ for each record: record 2 is "Style 2" with height -10 - 2 =
        // -12, which shows that the order was kept.
        Style("Style " + std::to_string(i), -10 - i).ToLittleEndian(record);
        bytes.insert(bytes.end(), record, record + sizeof record);
    }
    return bytes;
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes;
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and works only in
    // functions returning void.
    EXPECT_TRUE(ReadWholeFile(path, bytes));
    return bytes;
}

TEST(CETextStyleLibTest, RecordsAreLittleEndianAtFixedOffsets) {
    std::uint8_t record[tagETextStyle::kRecordSize] = {};
    Style("Hymn", -16).ToLittleEndian(record);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record)), "Hymn");
    // As a 32-bit number -16 is 0xFFFFFFF0, so the lowest byte F0 comes first at 64 and the
    // highest, FF, last at 67. The weight 400 is 0x0190 and is stored as 90 01.
    EXPECT_EQ(record[64], 0xF0);  // -16
    EXPECT_EQ(record[67], 0xFF);
    EXPECT_EQ(record[80], 0x90);  // 400
    EXPECT_EQ(record[81], 0x01);
    EXPECT_EQ(record[87], 1);
    // The face name starts at 92 and ends before the colour at 124, which leaves it 32 bytes
    // including the terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record + 92)), "Liberation Serif");
    EXPECT_EQ(record[124], 0x33);
    EXPECT_EQ(record[128], 0x04);
    tagETextStyle back;
    back.FromLittleEndian(record);
    EXPECT_TRUE(back == Style("Hymn", -16));
}

TEST(CETextStyleLibTest, WholeRecordsLoadAndTrailingBytesAreRefused) {
    // Locals are destroyed in reverse order, so the temporary folder has to be declared before the
    // library that may write into it on destruction.
    test::CTempFolder temp;
    const CDataFolders folders(temp / "user", temp / "program");
    std::filesystem::create_directories(temp / "user");
    const auto valid = LibraryFile(3);
    ASSERT_EQ(valid.size(), 8u + 132u * 3u);
    ASSERT_TRUE(WriteFileAtomically(temp / "user" / "Corvanel.tsl", valid));
    {
        CETextStyleLib library(folders);
        // No call to Load() is needed for this: the constructor has already read the file.
        EXPECT_EQ(library.GetSize(), 3);
        EXPECT_EQ(library.GetAt(2).GetName(), "Style 2");
        EXPECT_EQ(library.GetAt(2).lfHeight, -12);
        EXPECT_EQ(library.ToBytes(), valid);
        EXPECT_TRUE(library.Load());
    }
    EXPECT_EQ(ReadFile(temp / "user" / "Corvanel.tsl"), valid) << "a loaded library saves what it read";

    auto trailing = valid;
    // Ten bytes are less than a record, so the size no longer equals 8 + 132 * n.
    trailing.insert(trailing.end(), 10, 0xAB);
    ASSERT_TRUE(WriteFileAtomically(temp / "user" / "Corvanel.tsl", trailing));
    {
        CETextStyleLib library(folders);
        EXPECT_FALSE(library.Load());
        // The load reports failure, yet the three complete records stay available.
        EXPECT_EQ(library.GetSize(), 3);
    }
    EXPECT_EQ(ReadFile(temp / "user" / "Corvanel.tsl"), trailing) << "a failed load never rewrites the file";
}

TEST(CETextStyleLibTest, AWrongHeadGivesAnEmptyLibraryThatIsNotSavedUnlessChanged) {
    test::CTempFolder temp;
    const CDataFolders folders(temp / "user", temp / "program");
    std::filesystem::create_directories(temp / "user");
    auto wrongVersion = LibraryFile(2);
    // The version bytes 0, 0, 0, 1 become 1, 0, 0, 0, which is 1 and no longer 0x01000000.
    wrongVersion[4] = 1;  // version 1 in little-endian order
    wrongVersion[7] = 0;
    ASSERT_TRUE(WriteFileAtomically(temp / "user" / "Corvanel.tsl", wrongVersion));
    {
        CETextStyleLib library(folders);
        EXPECT_EQ(library.GetSize(), 0);
        EXPECT_FALSE(library.Load());
    }
    EXPECT_EQ(ReadFile(temp / "user" / "Corvanel.tsl"), wrongVersion);

    {
        CETextStyleLib library(folders);
        // Nothing calls Save() here; the end of the block writes the file because the library was
        // changed.
        library.Add(Style("Added", -20));
    }
    const auto saved = ReadFile(temp / "user" / "Corvanel.tsl");
    // Head plus one record: the two records under the wrong head are not carried over.
    EXPECT_EQ(saved.size(), 8u + 132u) << "an explicit change is saved";
}

TEST(CETextStyleLibTest, TheProgramCopyIsReadAndTheFirstSaveMakesTheUsersCopy) {
    test::CTempFolder temp;
    const CDataFolders folders(temp / "user", temp / "program");
    // Only the program folder is created, so the save has to make the user folder itself.
    std::filesystem::create_directories(temp / "program");
    const auto shipped = LibraryFile(2);
    ASSERT_TRUE(WriteFileAtomically(temp / "program" / "Corvanel.tsl", shipped));
    {
        CETextStyleLib library(folders);
        EXPECT_EQ(library.GetSize(), 2);
        // The path for saving points to the user folder even though the records came from the
        // program copy.
        EXPECT_EQ(library.GetTextStyleLibraryUserPath(), temp / "user" / "Corvanel.tsl");
    }
    EXPECT_EQ(ReadFile(temp / "user" / "Corvanel.tsl"), shipped);
    EXPECT_EQ(ReadFile(temp / "program" / "Corvanel.tsl"), shipped);
}

TEST(CETextStyleLibTest, NameOf63CharactersSurvivesTheFile) {
    test::CTempFolder temp;
    const CDataFolders folders(temp / "user", temp / "program");
    {
        CETextStyleLib library(folders);
        // With its terminator a name of 63 characters fills the 64 bytes in front of the height
        // exactly.
        library.Add(Style(std::string(63, 'q'), -9));
        ASSERT_TRUE(library.Save());
    }
    // A second library reads the name from the file and not from the memory of the first.
    CETextStyleLib library(folders);
    ASSERT_EQ(library.GetSize(), 1);
    EXPECT_EQ(library.GetAt(0).GetName(), std::string(63, 'q'));
}

TEST(CETextStyleLibTest, DamagedFilesNeverReadOutside) {
    test::CTempFolder temp;
    const CDataFolders folders(temp / "user", temp / "program");
    // One library serves all damaged inputs, so each read also starts from whatever the previous
    // one left behind.
    CETextStyleLib library(folders);
    const auto valid = LibraryFile(3);
    const test::TReader read = [&](std::span<const std::uint8_t> bytes) {
        return library.ReadBytes(bytes) ? test::ReadVerdict::Loaded : test::ReadVerdict::Refused;
    };
    // A cut between records can't be told from a shorter library.
    test::ExpectTruncationsRefused(valid, read, {8, 8 + 132, 8 + 264});
    test::RunSingleByteCorruptions(valid, read);
    library.RemoveAll();  // nothing to save from this test
}

}  // namespace
}  // namespace corv
