#include "platform/CDataFolders.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/TempFolder.h"

namespace corv {
namespace {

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

    EXPECT_EQ(folders.FindForReading("Corvanel.tsl"), temp / "program" / "Corvanel.tsl");
    EXPECT_EQ(folders.FindForReading("instemp.dat"), temp / "user" / "instemp.dat");
    EXPECT_EQ(folders.FindForReading("SysTempl.dat"), std::nullopt);

    const auto target = folders.PathForWriting("Templates/mine.diz");
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(*target, temp / "user" / "Templates" / "mine.diz");
    EXPECT_TRUE(std::filesystem::is_directory(temp / "user" / "Templates"));
}

TEST(CDataFoldersTest, NamesThatLeaveTheFoldersAreRefused) {
    test::CTempFolder temp;
    const CDataFolders folders(temp / "user", temp / "program");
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

}  // namespace
}  // namespace corv
