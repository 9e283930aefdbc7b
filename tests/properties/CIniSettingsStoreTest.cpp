/*
 * Exercises the INI settings store on real files in a temporary folder. Values are written through
 * one store object and then checked in the file's text or through a second object, which plays the
 * next start of the program. Some tests look at the disk while the writing store is still alive,
 * so a write has to be complete when the call returns. An existing file that could not be read is
 * moved aside by the first write instead of being replaced. The default path tests change
 * environment variables for the whole process and put the earlier values back.
 */
#include "properties/CIniSettingsStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/TempFolder.h"

namespace corv {
namespace {

// Returns the file's bytes unchanged. A file that can't be opened gives an empty string, so a
// missing file shows up as a failed comparison.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the whole file. The temporary stream is closed at the end of the statement, so a store
// can open the path straight afterwards.
void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(CIniSettingsStoreTest, ValuesSurviveARestartAndTheFileReadsAsIni) {
    test::CTempFolder folder;
    // The two inner folders are not created here; the first write has to make them.
    const auto path = folder / "config" / "Corvanelle" / "Corvanelle.ini";
    const std::uint8_t bytes[] = {0x00, 0x7F, 0xFF, 0x10};
    {
        CIniSettingsStore store(path);
        EXPECT_TRUE(store.WriteNumber("Settings", "40", 1));
        // The argument is 4294967271 as an unsigned number, but the file shows -25: numbers are
        // written as signed and read back to the same 32 bits.
        EXPECT_TRUE(store.WriteNumber("Settings", "d2", static_cast<std::uint32_t>(-25)));
        // The line break and the backslash must be escaped to keep the entry on one line. The
        // equals sign needs no escape, because only the first one on a line ends the key.
        EXPECT_TRUE(store.WriteText("Settings", "93", "line one\nback\\slash = x"));
        EXPECT_TRUE(store.WriteBinary("ControlBars", "Palettes", bytes));
        // A second write to a key replaces its value in place: 40 stays the first entry of its
        // section.
        EXPECT_TRUE(store.WriteNumber("Settings", "40", 0));
    }
    EXPECT_EQ(FileText(path),
              "[Settings]\n40=0\nd2=-25\n93=line one\\nback\\\\slash = x\n\n[ControlBars]\nPalettes=007fff10\n");

    CIniSettingsStore again(path);
    EXPECT_EQ(again.ReadNumber("Settings", "40"), 0u);
    EXPECT_EQ(static_cast<std::int32_t>(again.ReadNumber("Settings", "d2").value()), -25);
    EXPECT_EQ(again.ReadText("Settings", "93"), "line one\nback\\slash = x");
    EXPECT_THAT(again.ReadBinary("ControlBars", "Palettes").value(), testing::ElementsAreArray(bytes));
    EXPECT_FALSE(again.ReadNumber("Settings", "41"));
    EXPECT_FALSE(again.ReadNumber("Other", "40"));
}

TEST(CIniSettingsStoreTest, DamagedValuesReadAsAbsent) {
    test::CTempFolder folder;
    const auto path = folder / "s.ini";
    // The value big is one above the largest unsigned 32-bit number, and low is one below the
    // smallest signed one. The comment, the line without an equals sign and the CR LF endings must
    // not disturb the entries around them.
    WriteText(path,
              "; edited by hand\r\n[Settings]\r\nword=abc\r\nbig=4294967296\r\nlow=-2147483649\r\ntop=4294967295\r\n"
              "odd=abc\r\nbadhex=zz\r\nspaced = 12 \r\nnokey\r\n");
    CIniSettingsStore store(path);
    // One text can be valid both ways. The value of top is a number and also ten hex digits, five
    // bytes; big is too large for a number but still makes five bytes; abc has three digits, which
    // is no whole number of bytes.
    const struct {
        const char* key;
        bool number;
        bool binary;
    } rows[] = {
        {"word", false, false}, {"big", false, true},     {"low", false, false},  {"top", true, true},
        {"odd", false, false},  {"badhex", false, false}, {"spaced", true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(store.ReadNumber("Settings", row.key).has_value(), row.number);
        EXPECT_EQ(store.ReadBinary("Settings", row.key).has_value(), row.binary);
    }
    EXPECT_EQ(store.ReadNumber("Settings", "top"), 0xFFFFFFFFu);
    // Spaces around the key and the value are not part of either.
    EXPECT_EQ(store.ReadNumber("Settings", "spaced"), 12u);
}

TEST(CIniSettingsStoreTest, LinesEndingInSeveralReturnsReadTheSameBeforeAndAfterAWrite) {
    // Found by fuzzing: "word=abc\r\r\n" read as "abc\r" and, once any setting was written, as "abc"; and a
    // section line ending so was not a section.
    test::CTempFolder folder;
    const auto path = folder / "s.ini";
    WriteText(path, "[Settings]\r\r\nword=abc\r\r\n40=7\r\r\r\n");
    {
        CIniSettingsStore store(path);
        EXPECT_EQ(store.ReadText("Settings", "word"), "abc");
        EXPECT_EQ(store.ReadNumber("Settings", "40"), 7u);
        // Writing to another section still rewrites the file, so the values checked below have
        // been through both reading and writing.
        EXPECT_TRUE(store.WriteText("Other", "key", "value"));
    }
    const CIniSettingsStore again(path);
    EXPECT_EQ(again.ReadText("Settings", "word"), "abc");
    EXPECT_EQ(again.ReadNumber("Settings", "40"), 7u);
    EXPECT_EQ(again.ReadText("Other", "key"), "value");
}

TEST(CIniSettingsStoreTest, AnOversizedFileIsNotReadAndNamesThatBreakLinesAreRefused) {
    test::CTempFolder folder;
    const auto path = folder / "s.ini";
    // The filler alone is as long as the limit, so the 16 bytes before it take the file over. It
    // is an ordinary comment line, which leaves the size as the only reason not to read the file.
    WriteText(path, "[Settings]\n40=1\n" + std::string(CIniSettingsStore::kMaxFileBytes, ';'));
    CIniSettingsStore store(path);
    EXPECT_FALSE(store.ReadNumber("Settings", "40"));

    // Written out, each of these names would read back as something else: the equals sign ends a
    // key, the bracket ends a section name, and the line break starts a new entry.
    EXPECT_FALSE(store.WriteNumber("Settings", "a=b", 1));
    EXPECT_FALSE(store.WriteNumber("Set]tings", "a", 1));
    EXPECT_FALSE(store.WriteNumber("Settings", "a\nb", 1));
    EXPECT_FALSE(store.WriteText("Settings", "long", std::string(CIniSettingsStore::kMaxValueBytes + 1, 'x')));
}

// Twenty long values would make a file the next start cannot read, and that start's first write would move
// every setting aside: the value that would pass the limit is refused, and everything accepted reads back.
TEST(CIniSettingsStoreTest, EveryAcceptedValueReadsBackAtTheNextStart) {
    test::CTempFolder folder;
    const auto path = folder / "s.ini";
    int accepted = 0;
    {
        CIniSettingsStore store(path);
        ASSERT_TRUE(store.WriteNumber("Settings", "40", 5));
        // Together these are 1,200,000 bytes. Some are accepted, so the length of a single value
        // is not what stops the others. Each value repeats its own letter, a to t, so a mix-up
        // would show.
        for (int i = 0; i < 20; ++i)
            accepted += store.WriteText("Settings", "long" + std::to_string(i), std::string(60000, 'a' + i)) ? 1 : 0;
        EXPECT_LT(accepted, 20);
        EXPECT_GT(accepted, 0);
        EXPECT_FALSE(store.ReadText("Settings", "long19")) << "the refused value is not kept in memory either";
        EXPECT_TRUE(store.WriteNumber("Settings", "41", 6)) << "short values still fit";
    }
    CIniSettingsStore next(path);
    EXPECT_EQ(next.ReadNumber("Settings", "40"), 5u);
    EXPECT_EQ(next.ReadNumber("Settings", "41"), 6u);
    // Later entries are never shorter than earlier ones, so once one is refused the rest are too.
    // The accepted ones are therefore long0 up to accepted - 1.
    for (int i = 0; i < accepted; ++i)
        EXPECT_EQ(next.ReadText("Settings", "long" + std::to_string(i)), std::string(60000, 'a' + i)) << i;
    // A file is moved aside only when something is written, so the check below needs this write
    // first.
    ASSERT_TRUE(next.WriteNumber("Settings", "42", 7));
    EXPECT_FALSE(std::filesystem::exists(folder / "s.ini.unreadable"));
}

TEST(CIniSettingsStoreTest, AFileThatCouldNotBeReadIsKeptAsideNotOverwritten) {
    test::CTempFolder folder;
    const auto path = folder / "s.ini";
    const std::string original = "[Settings]\n40=1\n" + std::string(CIniSettingsStore::kMaxFileBytes, ';');
    WriteText(path, original);
    {
        CIniSettingsStore store(path);
        // The write succeeds although nothing could be read; the new file starts with this value
        // alone.
        ASSERT_TRUE(store.WriteNumber("Settings", "41", 7));
    }
    EXPECT_EQ(FileText(folder / "s.ini.unreadable"), original);
    CIniSettingsStore reopened(path);
    EXPECT_EQ(reopened.ReadNumber("Settings", "41"), 7u);

    // A file that was read is simply rewritten: nothing is set aside.
    ASSERT_TRUE(reopened.WriteNumber("Settings", "42", 8));
    // Removed so that the check below would notice a new one.
    std::filesystem::remove(folder / "s.ini.unreadable");
    ASSERT_TRUE(reopened.WriteNumber("Settings", "43", 9));
    EXPECT_FALSE(std::filesystem::exists(folder / "s.ini.unreadable"));
}

TEST(CIniSettingsStoreTest, EveryUnreadableFileKeptAsideIsKept) {
    test::CTempFolder folder;
    const auto path = folder / "s.ini";
    const std::string damaged = "[Settings]\n" + std::string(CIniSettingsStore::kMaxFileBytes, ';');
    for (const char* aside : {"s.ini.unreadable", "s.ini.unreadable-2", "s.ini.unreadable-3"}) {
        SCOPED_TRACE(aside);
        // The name added at the end makes each damaged file different, which shows that every one
        // landed under its own name.
        WriteText(path, damaged + aside);
        // A new store for each round, because it is on opening that the file is found to be
        // unreadable.
        CIniSettingsStore store(path);
        ASSERT_TRUE(store.WriteNumber("Settings", "41", 7));
        EXPECT_EQ(FileText(folder / aside), damaged + aside);
    }
    EXPECT_EQ(FileText(folder / "s.ini.unreadable"), damaged + "s.ini.unreadable") << "the first is still there";
}

TEST(CIniSettingsStoreTest, ASettingsFileThatIsAFifoDoesNotHangStartUp) {
    test::CTempFolder folder;
    const auto path = folder / "s.ini";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    CIniSettingsStore store(path);  // would wait for a writer for ever if the FIFO were opened for reading
    EXPECT_FALSE(store.ReadNumber("Settings", "41"));
    ASSERT_TRUE(store.WriteNumber("Settings", "41", 7));
    // Still a FIFO, so it was renamed and not copied; copying would have meant opening it for
    // reading.
    EXPECT_TRUE(std::filesystem::is_fifo(folder / "s.ini.unreadable"));
    EXPECT_EQ(CIniSettingsStore(path).ReadNumber("Settings", "41"), 7u);
}

TEST(CIniSettingsStoreTest, WithoutAHomeTheSettingsNeverGoToASharedFolder) {
    // Copied into strings, because the pointers from getenv may not outlive the changes to the
    // environment below.
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    const std::string savedXdg = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    ::unsetenv("XDG_CONFIG_HOME");
    passwd* user = ::getpwuid(::getuid());
    ASSERT_TRUE(user && user->pw_dir);
    // Built at once, since getpwuid returns shared storage that a later call, perhaps inside
    // DefaultPath, may overwrite.
    const std::filesystem::path expected =
        std::filesystem::path(user->pw_dir) / ".config" / "Corvanelle" / "Corvanelle.ini";
    ::unsetenv("HOME");
    const auto unset = CIniSettingsStore::DefaultPath();
    ::setenv("HOME", "relative/home", 1);
    const auto relative = CIniSettingsStore::DefaultPath();
    ::setenv("HOME", savedHome.c_str(), 1);
    if (!savedXdg.empty())
        ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    EXPECT_EQ(unset, expected);
    // A relative HOME counts as none, as it would make the place of the settings depend on the
    // current folder.
    EXPECT_EQ(relative, expected);
    EXPECT_TRUE(relative.is_absolute());

    // A store with no path (no home at all) keeps its settings in memory and writes no file.
    CIniSettingsStore memoryOnly{std::filesystem::path()};
    // False says that nothing reached the disk, yet the value is kept for this run. A value
    // refused for its size, by contrast, is not kept.
    EXPECT_FALSE(memoryOnly.WriteNumber("Settings", "41", 7));
    EXPECT_EQ(memoryOnly.ReadNumber("Settings", "41"), 7u);
}

TEST(CIniSettingsStoreTest, DefaultPathFollowsXdgConfigHome) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The copy is what gets restored; the pointer itself serves later only to tell a variable that
    // was set from one that was not.
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    EXPECT_EQ(CIniSettingsStore::DefaultPath(), std::filesystem::path("/tmp/cfg/Corvanelle/Corvanelle.ini"));
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace corv
