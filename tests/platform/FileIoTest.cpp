/*
 * Pins down how files are read whole and replaced atomically: what a save keeps of the old file,
 * which targets and sources are refused, and what the error text says. Each test works in its own
 * temporary folder, and several count its entries at the end to show that no temporary file stays
 * behind. Tests that need files of other users skip themselves unless run as root.
 */
#include "platform/FileIo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string_view>

#include "support/PeakMemory.h"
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
    // The first call creates the file, this one replaces it.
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
    // Under the common umask 022 a new file would get 0644, so 0600 shows whether the old mode was
    // carried over.
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(WriteFileAtomically(path, Bytes("b")));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(FileIoTest, FailedWriteLeavesTheOldFileAlone) {
    test::CTempFolder folder;
    // The save does not create missing folders; it fails and names the path.
    const auto path = folder / "missing-folder" / "score.diz";
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(path, Bytes("x"), &error));
    EXPECT_NE(error.find("missing-folder"), std::string::npos) << error;

    // A target that is a folder can't be replaced; the folder survives and no temporary file is left.
    const auto folderTarget = folder / "a-folder";
    std::filesystem::create_directory(folderTarget);
    // The inner folder proves below that the target was not removed and made again.
    std::filesystem::create_directory(folderTarget / "inside");
    EXPECT_FALSE(WriteFileAtomically(folderTarget, Bytes("x"), &error));
    EXPECT_TRUE(std::filesystem::is_directory(folderTarget / "inside"));
    // The one entry is a-folder, so the failed save above did not create missing-folder either.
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
    // The limit is inclusive: 10 bytes are refused at 9 and accepted at 10.
    EXPECT_FALSE(ReadWholeFile(folder / "big", read, &error, 9));
    EXPECT_TRUE(ReadWholeFile(folder / "big", read, &error, 10));
}

TEST(FileIoTest, PathsThatAreNotRegularFilesAreRefusedWithoutWaiting) {
    test::CTempFolder folder;
    // A FIFO with no writer made the open wait for ever.
    const auto fifo = folder / "score.diz";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::uint8_t> read;
    std::string error;
    // If the open waited for a writer, this call would hang the test instead of failing it.
    EXPECT_FALSE(ReadWholeFile(fifo, read, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    // A device is not a folder.
    EXPECT_FALSE(ReadWholeFile("/dev/null", read, &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    // The two refusals must stay distinct: a device is reported as no regular file, a folder as a
    // directory.
    EXPECT_EQ(error.find("directory"), std::string::npos) << error;
    EXPECT_FALSE(ReadWholeFile(folder.Path(), read, &error));
    EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
}

TEST(FileIoTest, TheMagicIsCheckedBeforeTheFileIsRead) {
    test::CTempFolder folder;
    constexpr std::string_view kMagics[] = {"DIZ ", "DIZX"};
    ASSERT_TRUE(WriteFileAtomically(folder / "a.diz", Bytes("DIZX and the rest")));
    std::vector<std::uint8_t> read;
    // The size limit is the largest signed 32-bit value, so in this test the magic alone decides.
    ASSERT_TRUE(ReadWholeFile(folder / "a.diz", read, nullptr, 0x7FFFFFFF, kMagics));
    EXPECT_EQ(read, Bytes("DIZX and the rest"));
    std::string error;
    // The first two texts are shorter than a magic, the third differs from both in its last byte,
    // and the fourth has the letters reversed.
    for (const char* text : {"", "DI", "DIZY and more", "ZID "}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(WriteFileAtomically(folder / "b.diz", Bytes(text)));
        EXPECT_FALSE(ReadWholeFile(folder / "b.diz", read, &error, 0x7FFFFFFF, kMagics));
        EXPECT_NE(error.find("not a file of the expected kind"), std::string::npos) << error;
    }
    // A file of 1.5 GB (sparse) that is no document is refused without being read into memory.
    const auto big = folder / "big.diz";
    { std::ofstream(big) << "PK"; }
    // 3 << 29 is 1,610,612,736 bytes, below the limit of 2,147,483,647, so the size can't be the
    // reason for the refusal. The wide type is needed because the value would overflow a 32-bit
    // int.
    std::filesystem::resize_file(big, std::uintmax_t{3} << 29);
    const std::int64_t growth =
        test::PeakGrowthMegabytes([&] { EXPECT_FALSE(ReadWholeFile(big, read, &error, 0x7FFFFFFF, kMagics)); });
    // Reading the file whole would add about 1536 MB; the margin leaves room for small
    // allocations.
    EXPECT_LT(growth, 32);
}

// The permission bits of a file.
mode_t ModeOf(const std::filesystem::path& path) {
    struct stat info {};
    // ASSERT can't be used in a function that returns a value. If stat fails, the zeroed record
    // gives mode 0.
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST(FileIoTest, NewFilesTakeTheModeTheUmaskAllows) {
    test::CTempFolder folder;
    for (const mode_t mask : {mode_t{077}, mode_t{022}, mode_t{002}}) {
        SCOPED_TRACE(mask);
        // The umask belongs to the whole process, so it is set back before the assertion below can
        // leave the test.
        const mode_t saved = ::umask(mask);
        // Each mask gets its own name, since an existing file would pass on its old mode instead.
        const auto path = folder / ("new-" + std::to_string(mask) + ".diz");
        const bool written = WriteFileAtomically(path, Bytes("x"));
        ::umask(saved);
        ASSERT_TRUE(written);
        // Mask 022 gives 0644, 077 gives 0600 and 002 gives 0664.
        EXPECT_EQ(ModeOf(path), 0666 & ~mask);
    }
}

TEST(FileIoTest, SavingOverASymbolicLinkWritesTheFileItNames) {
    test::CTempFolder folder;
    std::filesystem::create_directory(folder / "real");
    const auto real = folder / "real" / "score.diz";
    ASSERT_TRUE(WriteFileAtomically(real, Bytes("old")));
    // An absolute link, a relative one, and a link to a link.
    std::filesystem::create_symlink(real, folder / "absolute.diz");
    // A relative target counts from the folder that holds the link, not from the current folder.
    std::filesystem::create_symlink("real/score.diz", folder / "relative.diz");
    std::filesystem::create_symlink("relative.diz", folder / "twice.diz");
    for (const char* link : {"absolute.diz", "relative.diz", "twice.diz"}) {
        SCOPED_TRACE(link);
        // The contents are the link's own name, so what an earlier round wrote can't pass for this
        // one.
        ASSERT_TRUE(WriteFileAtomically(folder / link, Bytes(link)));
        // Renaming the new file onto the link's own path would have turned the link into a regular
        // file.
        EXPECT_TRUE(std::filesystem::is_symlink(folder / link));
        std::vector<std::uint8_t> read;
        ASSERT_TRUE(ReadWholeFile(real, read));
        EXPECT_EQ(read, Bytes(link));
    }
    // A link whose file does not exist yet makes it; a loop of links is refused.
    std::filesystem::create_symlink("real/new.diz", folder / "dangling.diz");
    ASSERT_TRUE(WriteFileAtomically(folder / "dangling.diz", Bytes("new")));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "real" / "new.diz"));
    std::filesystem::create_symlink("loop-b", folder / "loop-a");
    std::filesystem::create_symlink("loop-a", folder / "loop-b");
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(folder / "loop-a", Bytes("x"), &error));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "loop-a"));
}

// In a sticky folder everybody may write, a link is followed only when it is the user's own or the folder
// owner's, as the kernel does: another user could plant one there to make our save write where it points.
TEST(FileIoTest, ALinkAnotherUserPlantedInASharedFolderIsNotFollowed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user needs root";
    // Three different owners take part: root, who runs the test, the folder's owner and a third
    // user.
    constexpr uid_t kFolderOwner = 65534;
    constexpr uid_t kStranger = 65533;
    test::CTempFolder folder;
    const auto shared = folder / "shared";
    std::filesystem::create_directory(shared);
    ASSERT_EQ(::chown(shared.c_str(), kFolderOwner, kFolderOwner), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    // Lies outside the shared folder and exists only if a save went through the link.
    const auto victim = folder / "planted.diz";
    struct TCase {
        const char* name;
        uid_t linkOwner;
        bool followed;
    };
    for (const TCase& c : {TCase{"stranger.diz", kStranger, false}, TCase{"own.diz", ::geteuid(), true},
                           TCase{"owners.diz", kFolderOwner, true}}) {
        SCOPED_TRACE(c.name);
        // Without this, the file from a followed link would still be there in the next case.
        std::filesystem::remove(victim);
        std::filesystem::create_symlink(victim, shared / c.name);
        // lchown changes the link itself; chown would follow it to a file that does not exist yet.
        ASSERT_EQ(::lchown((shared / c.name).c_str(), c.linkOwner, c.linkOwner), 0);
        std::string error;
        EXPECT_EQ(WriteFileAtomically(shared / c.name, Bytes("x"), &error), c.followed) << error;
        EXPECT_EQ(std::filesystem::exists(victim), c.followed);
        // A refused save must not replace the link with a file either.
        EXPECT_TRUE(std::filesystem::is_symlink(shared / c.name));
        if (!c.followed) {
            EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
        }
    }
    // The same stranger's link in a folder that is not sticky is an ordinary link of the user's own folder.
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    // The link of the first case is used again, so the missing sticky bit is what changes the
    // outcome.
    std::filesystem::remove(victim);
    EXPECT_TRUE(WriteFileAtomically(shared / "stranger.diz", Bytes("x")));
}

// Renaming over a file needs write permission on its folder, not on the file, so the save has to
// check the file's mode itself. There is no skip for root, whom an ordinary access check would let
// through.
TEST(FileIoTest, AReadOnlyFileIsNotReplaced) {
    test::CTempFolder folder;
    const auto path = folder / "finished.diz";
    ASSERT_TRUE(WriteFileAtomically(path, Bytes("keep me")));
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(path, Bytes("over"), &error));
    EXPECT_NE(error.find("finished.diz"), std::string::npos) << error;
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    std::vector<std::uint8_t> read;
    ASSERT_TRUE(ReadWholeFile(path, read));
    EXPECT_EQ(read, Bytes("keep me"));
    EXPECT_EQ(ModeOf(path), 0444u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(FileIoTest, AReplacedFileKeepsItsOwner) {
    test::CTempFolder folder;
    const auto path = folder / "shared.diz";
    ASSERT_TRUE(WriteFileAtomically(path, Bytes("a")));
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    // The chown is tried only as root, and a failure of it also skips the test.
    if (::geteuid() != 0 || ::chown(path.c_str(), 65534, 65534) != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    ASSERT_TRUE(WriteFileAtomically(path, Bytes("b")));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // A replacement created by root would belong to root, so the old owner and group must be put
    // on it.
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
}

// A file name may have 255 bytes on common Linux file systems. A temporary name built by
// lengthening the target's would pass that: 250 plus 6 more is already 256.
TEST(FileIoTest, NamesUpToTheFileNameLimitCanBeSaved) {
    test::CTempFolder folder;
    for (const std::size_t length : {std::size_t{248}, std::size_t{250}, std::size_t{255}}) {
        SCOPED_TRACE(length);
        // The extension takes 4 of the bytes, so length 255 means 251 letters before it.
        const auto path = folder / (std::string(length - 4, 'n') + ".diz");
        std::string error;
        EXPECT_TRUE(WriteFileAtomically(path, Bytes("long"), &error)) << error;
        EXPECT_TRUE(WriteFileAtomically(path, Bytes("again"), &error)) << error;
        std::vector<std::uint8_t> read;
        ASSERT_TRUE(ReadWholeFile(path, read));
        EXPECT_EQ(read, Bytes("again"));
    }
    // Three lengths, three files: both creating and replacing cleaned up after themselves.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 3);
}

}  // namespace
}  // namespace corv
