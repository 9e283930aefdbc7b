/*
 * Checks how the desktop's default program for a MIME type is found and how its command line is
 * split into arguments. The fixture points the home and XDG variables into a temporary folder,
 * where SetDefault names an entry and WriteEntry supplies it, so the lookup sees the test's
 * desktop instead of the user's. Lookups that need xdg-mime are skipped where it is not installed;
 * the splitting test needs no desktop at all.
 */
#include "platform/desktop/DefaultApplication.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace corv {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMusicXml = "application/vnd.recordare.musicxml+xml";

// A desktop of the test's own: its settings name the default applications, its data folder holds their entries.
class DefaultApplicationTest : public testing::Test {
protected:
    // The variables belong to the whole process and are not put back; each test of the fixture
    // sets them anew to its own folder.
    DefaultApplicationTest() {
        setenv("HOME", folder.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
        // These two folders are never created, so no system-wide defaults or entries come into the
        // answer.
        setenv("XDG_CONFIG_DIRS", (folder / "etc").c_str(), 1);
        setenv("XDG_DATA_DIRS", (folder / "share").c_str(), 1);
        // With these set, xdg-mime may take the session for a particular desktop and ask that
        // desktop's own tools instead of reading the files written here.
        unsetenv("XDG_CURRENT_DESKTOP");
        unsetenv("KDE_FULL_SESSION");
        unsetenv("GNOME_DESKTOP_SESSION_ID");
        unsetenv("DESKTOP_SESSION");
        fs::create_directories(folder / "config");
        fs::create_directories(folder / "data" / "applications");
    }

    // Opening the file truncates it, so each call replaces the default before it. The stream is a
    // temporary and closes at the end of the statement, so the file is complete when the lookup
    // runs.
    void SetDefault(const std::string& entry) {
        std::ofstream(folder / "config" / "mimeapps.list") << "[Default Applications]\n"
                                                           << kMusicXml << "=" << entry << "\n";
    }
    void WriteEntry(const std::string& name, const std::string& text) {
        std::ofstream(folder / "data" / "applications" / name) << text;
    }

    test::CTempFolder folder;
};

bool HasXdgMime() {
    return std::system("command -v xdg-mime >/dev/null 2>&1") == 0;
}

// The entry holds three Exec lines, and only the plain one in the main group may win: the first is
// a translation, the last belongs to an action. The answer keeps its %f, since filling it in is
// the work of ExecArguments.
TEST_F(DefaultApplicationTest, TheDefaultEntrysCommandLineIsTheAnswer) {
    if (!HasXdgMime())
        GTEST_SKIP() << "xdg-utils is not installed";
    // The desktop passes over entries whose program is not there.
    const std::string notate = (folder / "notate").string();
    std::ofstream(notate) << "#!/bin/sh\n";
    // A newly written file is not executable, and the entry would be passed over without this.
    fs::permissions(notate, fs::perms::owner_all);
    WriteEntry("notate.desktop", "[Desktop Entry]\nType=Application\nName=Notate\nExec[de]=" + notate +
                                     " --deutsch %f\nExec=" + notate +
                                     " --import %f\nMimeType=application/vnd.recordare.musicxml+xml;\n"
                                     "[Desktop Action New]\nExec=" +
                                     notate + " --new\n");
    SetDefault("notate.desktop");
    EXPECT_EQ(FindDefaultApplicationCommand(kMusicXml), notate + " --import %f");
}

TEST_F(DefaultApplicationTest, NoDefaultOrAnEntryWithoutACommandIsNoProgram) {
    if (!HasXdgMime())
        GTEST_SKIP() << "xdg-utils is not installed";
    // No mimeapps.list exists yet at this point.
    EXPECT_EQ(FindDefaultApplicationCommand(kMusicXml), "") << "the desktop names none";
    SetDefault("missing.desktop");
    EXPECT_EQ(FindDefaultApplicationCommand(kMusicXml), "") << "named but not installed";
    WriteEntry("silent.desktop", "[Desktop Entry]\nType=Application\nName=Silent\n[Other]\nExec=/bin/false\n");
    SetDefault("silent.desktop");
    EXPECT_EQ(FindDefaultApplicationCommand(kMusicXml), "") << "only an Exec of another group";
}

TEST_F(DefaultApplicationTest, WithoutTheDesktopToolThereIsNoProgram) {
    const char* path = std::getenv("PATH");
    // Copied, because the setenv below may invalidate the pointer getenv gave.
    const std::string saved = path ? path : "";
    setenv("PATH", (folder / "empty").c_str(), 1);
    EXPECT_EQ(FindDefaultApplicationCommand(kMusicXml), "");
    // Tests that run later in this process need the real PATH to find their tools.
    setenv("PATH", saved.c_str(), 1);
}

// The file name holds a space, quotes, a semicolon and a command substitution; it must come
// through as one argument, unchanged.
TEST(DefaultApplicationExecTest, FieldCodesAndQuotingGiveOneArgumentForTheFile) {
    const std::string file = "/music/a \"b\"; $(touch x) c.musicxml";
    // In "notate --in=%f 100%% %i %c" the %f is filled in inside its word, %% becomes one percent
    // sign, and %i and %c vanish. The file is not added at the end as well, because a code has
    // already placed it. Broken quoting and an empty line both give an empty list.
    const struct {
        const char* name;
        const char* exec;
        std::vector<std::string> expected;
    } cases[] = {
        {"file code", "notate --import %f", {"notate", "--import", file}},
        {"list and URL codes", "notate %U", {"notate", file}},
        {"no code: the file comes last", "notate --new", {"notate", "--new", file}},
        {"quoted program with escapes",
         R"("/opt/my notate/run" "--title=\"A \$x\"" %f)",
         {"/opt/my notate/run", "--title=\"A $x\"", file}},
        {"code inside a word, %% and dropped codes", "notate --in=%f 100%% %i %c", {"notate", "--in=" + file, "100%"}},
        {"registered open command with a quoted program and \"%1\"",
         R"("/opt/my notate/run" "%1")",
         {"/opt/my notate/run", file}},
        {"\"%1%\" alike", R"("/opt/my notate/run" /open "%1%")", {"/opt/my notate/run", "/open", file}},
        {"broken quoting", "notate \"--import %f", {}},
        {"empty", "", {}},
    };
    for (const auto& row : cases)
        EXPECT_EQ(ExecArguments(row.exec, file), row.expected) << row.name;
}

}  // namespace
}  // namespace corv
