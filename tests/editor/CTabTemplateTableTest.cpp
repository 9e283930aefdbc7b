// Tablature templates in their two files: the user's copy over the shipped one, names with blanks, damaged
// lines, empty and missing files, and a failed save that keeps the user's file.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/CTabTemplateTable.h"
#include "support/TempFolder.h"

namespace corv::test {
namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CTabTemplateTableTest, UserTemplatesReplaceShippedOnesAndOnlyTheyAreWritten) {
    CTempFolder folder;
    const fs::path shipped = folder / "program.dat";
    const fs::path user = folder / "user.dat";
    WriteText(shipped, "Guitar 6 64 59 55 50 45 40\nBass 4 43 38 33 28\n");
    WriteText(user, "Bass 5 43 38 33 28 23\n");
    CTabTemplateTable table;
    table.Load(shipped.string(), user.string());
    ASSERT_EQ(table.Entries().size(), 2u);
    const auto* bass = table.Find("Bass");
    ASSERT_NE(bass, nullptr);
    EXPECT_EQ(bass->count, 5);
    EXPECT_FALSE(bass->builtIn);
    EXPECT_TRUE(table.Find("Guitar")->builtIn);

    // A display name with blanks is written with underscores and read back with blanks.
    table.Store("Drop D 7", {64, 59, 55, 50, 45, 38, 33}, 7);
    ASSERT_TRUE(table.WriteUserCopy(user.string()));
    EXPECT_EQ(ReadText(user), "Bass 5 43 38 33 28 23\nDrop_D_7 7 64 59 55 50 45 38 33\n");
    CTabTemplateTable back;
    back.Load(shipped.string(), user.string());
    ASSERT_NE(back.Find("Drop D 7"), nullptr);
    EXPECT_EQ(back.Find("Drop D 7")->pitches, (std::vector<int>{64, 59, 55, 50, 45, 38, 33}));
    EXPECT_EQ(back.Match({64, 59, 55, 50, 45, 38, 33, 64}, 7), "Drop D 7");
    EXPECT_EQ(back.Match({64, 59, 55, 50, 45, 40}, 6), "Guitar");
    EXPECT_EQ(back.Match({64, 59, 55, 50, 45, 41}, 6), "");
}

TEST(CTabTemplateTableTest, DamagedLinesAreSkippedAndEmptyOrMissingFilesAddNothing) {
    CTempFolder folder;
    const fs::path user = folder / "user.dat";
    WriteText(user,
              "Zero 0\n"
              "TooMany 21 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21\n"
              "Huge 99999999999999999999 1\n"
              "BadKey 2 64 300\n"
              "Good 3 64 59 55\n"
              "Short 4 64 59");
    CTabTemplateTable table;
    table.Read(user.string(), false);
    ASSERT_EQ(table.Entries().size(), 1u);
    EXPECT_NE(table.Find("Good"), nullptr);

    const fs::path empty = folder / "empty.dat";
    WriteText(empty, "");
    CTabTemplateTable fromEmpty;
    fromEmpty.Load(empty.string(), empty.string());
    CTabTemplateTable fromMissing;
    fromMissing.Load((folder / "none.dat").string(), (folder / "none.dat").string());
    EXPECT_TRUE(fromEmpty.Entries().empty());
    EXPECT_TRUE(fromMissing.Entries().empty());
}

TEST(CTabTemplateTableTest, SavingReplacesTheUsersFileWholeOrNotAtAll) {
    CTempFolder folder;
    const fs::path user = folder / "user.dat";
    WriteText(user, "Mine 4 67 62 57 52\n");
    CTabTemplateTable table;
    table.Read(user.string(), false);
    table.Store("Other", {60}, 1);
    // A target that cannot be replaced (here a folder) is reported and left alone.
    const fs::path blocked = folder / "blocked";
    fs::create_directories(blocked / "inside");
    EXPECT_FALSE(table.WriteUserCopy(blocked.string()));
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
    ASSERT_TRUE(table.WriteUserCopy(user.string()));
    EXPECT_EQ(ReadText(user), "Mine 4 67 62 57 52\nOther 1 60\n");
    // No temporary file stays beside it.
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

// The templates the program ships: every line of the file reads as a template, and the guitar's standard tuning is
// the one a new custom tablature starts with.
TEST(CTabTemplateTableTest, TheShippedTemplatesAllRead) {
    const fs::path shipped = fs::path(CORV_SOURCE_DATA_DIR) / CTabTemplateTable::kFileName;
    std::istringstream lines(ReadText(shipped));
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        count += line.empty() ? 0 : 1;
    CTabTemplateTable table;
    table.Load(shipped.string(), "");
    EXPECT_EQ(static_cast<int>(table.Entries().size()), count);
    for (const auto& [name, entry] : table.Entries()) {
        EXPECT_TRUE(entry.builtIn) << name;
        EXPECT_EQ(static_cast<int>(entry.pitches.size()), entry.count) << name;
    }
    EXPECT_EQ(table.Match({76, 71, 67, 62, 57, 52}, 6), "Guitar standard");
}

}  // namespace
}  // namespace corv::test
