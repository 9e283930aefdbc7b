/*
 * Checks how paths are split and how the program, user data and documents folders are found. The
 * split cases are plain table rows. The data folder cases hand two literal roots to a
 * CDataFolders. The documents case depends on process-wide environment variables, so it rewrites
 * them and puts them back before it ends.
 */
#include "settings/FolderPaths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/CDataFolders.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

TEST(FolderPathsTest, FolderAndFileNameOfPath) {
    const struct {
        const char* path;
        const char* folderWith;
        const char* folderWithout;
        const char* fileName;
    } rows[] = {
        {"/music/scores/a.diz", "/music/scores/", "/music/scores", "a.diz"},
        {"a.diz", "", "", "a.diz"},
        {"/a.diz", "/", "", "a.diz"},
        {"C:\\music/scores\\a.diz", "C:\\music/", "C:\\music", "a.diz"},
        {"/music/", "/music/", "/music", ""},
    };
    // Without its slash, the folder of "/a.diz" is empty, just like that of a bare "a.diz"; only
    // the form with the slash tells the root apart.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(GetFolderOfPath(row.path, true), row.folderWith);
        EXPECT_EQ(GetFolderOfPath(row.path, false), row.folderWithout);
        EXPECT_EQ(GetFileNameOfPath(row.path), row.fileName);
    }
}

TEST(FolderPathsTest, ProgramAndUserFoldersComeFromTheDataFolders) {
    // One root is given without a trailing slash and the other with one; both must come out with
    // exactly one slash before the appended name.
    const CDataFolders folders("/home/ann/.local/share/Corvanelle", "/usr/share/corvanelle/");
    EXPECT_EQ(GetUserDataFolderPath(folders, "a.dat"), "/home/ann/.local/share/Corvanelle/a.dat");
    EXPECT_EQ(GetUserDataFolderPath(folders, ""), "/home/ann/.local/share/Corvanelle/");
    EXPECT_EQ(GetProgramFolderPath(folders, "Style"), "/usr/share/corvanelle/Style");
    EXPECT_EQ(GetProgramFolder(folders), "/usr/share/corvanelle/");

    // The real folder differs per machine, so only its form is checked. The ASSERT has to come
    // first because back() on an empty string is undefined.
    const std::string programFile = GetProgramFileFolder();
    ASSERT_FALSE(programFile.empty());
    EXPECT_EQ(programFile.back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(programFile));
}

TEST(FolderPathsTest, DocumentsFolderIsCreatedWhenMissing) {
    test::CTempFolder home;
    const char* oldHome = std::getenv("HOME");
    // The text is copied because a later setenv or unsetenv may invalidate the pointer from
    // getenv.
    const std::string savedHome = oldHome ? oldHome : "";
    const char* oldXdg = std::getenv("XDG_DOCUMENTS_DIR");
    const std::string savedXdg = oldXdg ? oldXdg : "";
    unsetenv("XDG_DOCUMENTS_DIR");
    setenv("HOME", home.Path().c_str(), 1);
    const std::string documents = GetMyDocumentsFolder();
    // The checks up to the restore are EXPECTs, so a failure still reaches the lines that put the
    // environment back.
    EXPECT_EQ(documents, (home / "Documents").string() + "/");
    EXPECT_TRUE(std::filesystem::is_directory(home / "Documents"));
    setenv("HOME", "relative", 1);
    EXPECT_EQ(GetMyDocumentsFolder(), "");
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
    // No else branch is needed, as the variable was already unset above.
    if (oldXdg)
        setenv("XDG_DOCUMENTS_DIR", savedXdg.c_str(), 1);
}

}  // namespace
}  // namespace corv
