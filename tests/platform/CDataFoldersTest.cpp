/*
 * Tests the pair of folders behind the program's data: reading prefers the user's copy, writing
 * goes to the user's folder alone, and names that lead outside are refused. The files are made in
 * a temporary folder. Two tests also change XDG_DATA_HOME and HOME, which belong to the whole
 * process, to see how the user's folder is chosen.
 */
#include "platform/CDataFolders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/UserHome.h"

#include "support/TempFolder.h"

namespace corv {
namespace {

// The parent folders come first, since opening a stream for writing does not create them.
void Touch(const std::filesystem::path& path) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << "x";
}

TEST(CDataFoldersTest, ReadsTheUsersCopyFirstAndWritesOnlyToTheUser) {
    test::CTempFolder temp;
    const CDataFolders folders(temp / "user", temp / "program");
    Touch(temp / "program" / "Corvanel.tsl");
    Touch(temp / "program" / "instemp.dat");
    Touch(temp / "user" / "instemp.dat");

    // One file exists in the program folder alone, one in both and one in neither.
    EXPECT_EQ(folders.FindForReading("Corvanel.tsl"), temp / "program" / "Corvanel.tsl");
    EXPECT_EQ(folders.FindForReading("instemp.dat"), temp / "user" / "instemp.dat");
    EXPECT_EQ(folders.FindForReading("SysTempl.dat"), std::nullopt);

    const auto target = folders.PathForWriting("Templates/mine.diz");
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(*target, temp / "user" / "Templates" / "mine.diz");
    // Asking for the path already makes the missing subfolder, so the caller can open the file at
    // once.
    EXPECT_TRUE(std::filesystem::is_directory(temp / "user" / "Templates"));
}

TEST(CDataFoldersTest, NamesThatLeaveTheFoldersAreRefused) {
    test::CTempFolder temp;
    const CDataFolders folders(temp / "user", temp / "program");
    // This file really exists one level above both folders, so a plain join of "../secret" would
    // find it. The second name goes down one level and up two, which ends at the same place.
    Touch(temp / "secret");
    for (const char* name : {"../secret", "a/../../secret", "/etc/passwd", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(folders.FindForReading(name), std::nullopt);
        std::string error;
        EXPECT_EQ(folders.PathForWriting(name, &error), std::nullopt);
        EXPECT_FALSE(error.empty());
    }
}

TEST(CDataFoldersTest, UserFolderFollowsXdgDataHome) {
    test::CTempFolder temp;
    ::setenv("XDG_DATA_HOME", temp.Path().c_str(), 1);
    EXPECT_EQ(CDataFolders::ForUser("/opt/corv").UserFolder(), temp / "Corvanelle");
    ::unsetenv("XDG_DATA_HOME");
}

TEST(CDataFoldersTest, WithoutAHomeUserDataNeverGoesToASharedFolder) {
    // Copied before the environment changes, because the pointer from getenv may not survive that.
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::unsetenv("XDG_DATA_HOME");
    passwd* user = ::getpwuid(::getuid());
    ASSERT_TRUE(user && user->pw_dir);
    // Also a copy: a later password lookup may overwrite the record getpwuid returned.
    const std::filesystem::path home = user->pw_dir;
    ::unsetenv("HOME");
    // Results are collected while HOME is altered and compared after it has been set again.
    const auto unset = UserHomeFolder();
    const auto unsetFolder = CDataFolders::ForUser("/opt/corv").UserFolder();
    ::setenv("HOME", "relative/home", 1);
    const auto relative = UserHomeFolder();
    const auto relativeFolder = CDataFolders::ForUser("/opt/corv").UserFolder();
    ::setenv("HOME", "/home/someone", 1);
    const auto absolute = UserHomeFolder();
    ::setenv("HOME", savedHome.c_str(), 1);
    EXPECT_EQ(unset, home) << "the password database's home";
    EXPECT_EQ(relative, home) << "not a path relative to the current folder";
    EXPECT_EQ(absolute, std::filesystem::path("/home/someone"));
    EXPECT_EQ(unsetFolder, home / ".local" / "share" / "Corvanelle");
    EXPECT_EQ(relativeFolder, home / ".local" / "share" / "Corvanelle");

    // Folders without a user's folder read the program's files and refuse to write, saying why.
    test::CTempFolder temp;
    Touch(temp / "program" / "Corvanel.tsl");
    const CDataFolders programOnly({}, temp / "program");
    EXPECT_EQ(programOnly.FindForReading("Corvanel.tsl"), temp / "program" / "Corvanel.tsl");
    std::string error;
    EXPECT_FALSE(programOnly.PathForWriting("Corvanel.tsl", &error));
    EXPECT_NE(error.find("HOME"), std::string::npos) << error;
}

}  // namespace
}  // namespace corv
