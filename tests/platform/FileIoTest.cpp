#include "platform/FileIo.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "support/TempFolder.h"

namespace corv {
namespace {

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(FileIoTest, WritesAndReadsBack) {
    test::CTempFolder folder;
    const auto path = folder / "score.diz";
    ASSERT_TRUE(WriteFileAtomically(path, Bytes("first")));
    ASSERT_TRUE(WriteFileAtomically(path, Bytes("second version")));
    std::vector<std::uint8_t> read;
    ASSERT_TRUE(ReadWholeFile(path, read));
    EXPECT_EQ(read, Bytes("second version"));
    // Nothing but the target is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(FileIoTest, ReplacingKeepsThePermissionsOfTheOldFile) {
    test::CTempFolder folder;
    const auto path = folder / "shared.diz";
    ASSERT_TRUE(WriteFileAtomically(path, Bytes("a")));
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(WriteFileAtomically(path, Bytes("b")));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(FileIoTest, FailedWriteLeavesTheOldFileAlone) {
    test::CTempFolder folder;
    const auto path = folder / "missing-folder" / "score.diz";
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(path, Bytes("x"), &error));
    EXPECT_NE(error.find("missing-folder"), std::string::npos) << error;

    // A target that is a folder can't be replaced; the folder survives and no temporary file is left.
    const auto folderTarget = folder / "a-folder";
    std::filesystem::create_directory(folderTarget);
    std::filesystem::create_directory(folderTarget / "inside");
    EXPECT_FALSE(WriteFileAtomically(folderTarget, Bytes("x"), &error));
    EXPECT_TRUE(std::filesystem::is_directory(folderTarget / "inside"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(FileIoTest, ReadRefusesMissingFoldersAndOversizedFiles) {
    test::CTempFolder folder;
    std::vector<std::uint8_t> read;
    std::string error;
    EXPECT_FALSE(ReadWholeFile(folder / "absent.diz", read, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(ReadWholeFile(folder.Path(), read, &error));
    ASSERT_TRUE(WriteFileAtomically(folder / "big", Bytes("0123456789")));
    EXPECT_FALSE(ReadWholeFile(folder / "big", read, &error, 9));
    EXPECT_TRUE(ReadWholeFile(folder / "big", read, &error, 10));
}

}  // namespace
}  // namespace corv
