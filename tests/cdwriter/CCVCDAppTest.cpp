// The CD writer's settings file, temporary files, texts and the track list's row operations.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cdwriter/CCVCDApp.h"
#include "cdwriter/CCVCDTrackList.h"
#include "cdwriter/CdWriterTexts.h"
#include "support/TempFolder.h"

namespace corv::cdwriter {
namespace {

// An empty or missing file gives an empty string, so a failed save shows up in the comparison of
// the text.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CCVCDAppTest, DefaultsAreWrittenAndReadBackAndOtherKeysSurviveASave) {
    corv::test::CTempFolder folder;
    // The "config" folder is not created here, so SaveSettings has to make it before it can write
    // the file.
    const auto file = folder / "config" / "CVCD.ini";
    CCVCDApp app(file, "/opt/corvanelle/lib");
    app.drive = 3;
    app.askBeforeConversion = 0;
    // The two values changed above must be gone from the saved text. DiscImage is not written,
    // since no image is chosen.
    app.ResetSettings();
    ASSERT_TRUE(app.SaveSettings());
    EXPECT_EQ(ReadAll(file),
              "[Settings]\nDrive=0\nDirectory=/opt/corvanelle/lib\nShowDriveNotSupportedError=1\nShowNoDX8Error=1\n"
              "ShowM2WDisabled=1\nShowQuestionENFtoWAV=1\n");

    // A file another hand edited: values changed, an image chosen, another section and a damaged number.
    std::ofstream(file) << "[Other]\nDrive=9\n[Settings]\r\nDrive=2\nShowM2WDisabled=0\nShowNoDX8Error=x1\n"
                           "DiscImage=/tmp/out.cue\n";
    // Keys count only inside their own section, so the drive is 2 and not the 9 of [Other]. The
    // carriage return after the section name is tolerated, and the damaged "x1" leaves its setting
    // at 1.
    app.LoadSettings();
    EXPECT_EQ(app.drive, 2);
    EXPECT_EQ(app.showConversionDisabled, 0);
    EXPECT_EQ(app.showNoRenderer, 1);
    EXPECT_EQ(app.directory, "/opt/corvanelle/lib");
    EXPECT_EQ(app.discImage, "/tmp/out.cue");
    app.askBeforeConversion = 0;
    ASSERT_TRUE(app.SaveSettings());
    const std::string saved = ReadAll(file);
    // Saving replaces the program's own keys in the existing file and keeps foreign sections as
    // they are.
    EXPECT_NE(saved.find("[Other]\nDrive=9\n"), std::string::npos);
    EXPECT_NE(saved.find("DiscImage=/tmp/out.cue"), std::string::npos);
    EXPECT_NE(saved.find("ShowQuestionENFtoWAV=0"), std::string::npos);

    // An empty section gives the defaults.
    std::ofstream(file) << "[Settings]\n";
    // The object still holds drive 2 and a switched-off question from before, so loading has to
    // assign the default for each key it does not find.
    app.LoadSettings();
    EXPECT_EQ(app.drive, 0);
    EXPECT_EQ(app.showDriveNotSupported, 1);
    EXPECT_EQ(app.askBeforeConversion, 1);
    EXPECT_EQ(app.directory, "/opt/corvanelle/lib");
}

TEST(CCVCDAppTest, TemporaryFilesAreNewEmptyCvFiles) {
    // The call creates the file and does not just invent a name, so the names differ and the
    // caller has to delete both files.
    const std::string first = MakeTempFileName();
    const std::string second = MakeTempFileName();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::filesystem::path(first).filename().string().starts_with("CV_"));
    EXPECT_EQ(std::filesystem::path(first).extension(), ".tmp");
    EXPECT_EQ(std::filesystem::file_size(first), 0u);
    std::filesystem::remove(first);
    std::filesystem::remove(second);
}

TEST(CdWriterTextsTest, GermanTextsAndEllipsis) {
    // The language is a global setting, so it is switched back below before the English texts are
    // checked. CdText looks a text up by id, UiText by its English wording, which it returns
    // unchanged when German is off.
    SetGerman(true);
    EXPECT_EQ(CdText(kTxtSettings), "Einstellungen");
    EXPECT_EQ(CdText(kTxtCaption), "Corvanelles CD-Brenner");
    EXPECT_EQ(UiText("Burn last track and Finalize CD"), "Letzten Titel brennen und CD abschließen");
    SetGerman(false);
    EXPECT_EQ(UiText("Burn last track and Finalize CD"), "Burn last track and Finalize CD");
    EXPECT_EQ(CdTextWith(kTxtAlreadyListed, "/a.wav"), "File:\n  /a.wav\nis already on the list");

    // One pixel per byte: the shortened text and "..." fit with the offset.
    const auto width = [](const std::string& text) { return static_cast<int>(text.size()); };
    EXPECT_EQ(ShortenWithEllipsis("short", 20, 4, width), "short");
    // The limit of 20 less the offset of 4 leaves 16 bytes: 13 of the name and three dots.
    EXPECT_EQ(ShortenWithEllipsis("a-rather-long-file-name.wav", 20, 4, width), "a-rather-long...");
    // No room is left here at all, yet a text that has to be shortened still gives the three dots.
    EXPECT_EQ(ShortenWithEllipsis("long", 3, 4, width), "...");
    EXPECT_EQ(ShortenWithEllipsis("", 0, 4, width), "");
    // A multi-byte character is dropped whole.
    EXPECT_EQ(ShortenWithEllipsis("abcdé-xyz", 12, 4, width), "abcd...");
}

std::unique_ptr<CCVCDTrackItem> Item(const std::string& path) {
    return std::make_unique<CCVCDTrackItem>(path);
}

std::string Paths(const CCVCDTrackList& list) {
    std::string text;
    for (const std::string& path : list.Paths())
        text += path + " ";
    return text;
}

// The selection belongs to the items and not to the row numbers: it has to follow them through
// every move and sort, because RemoveSelected acts on it at the end.
TEST(CCVCDTrackListTest, MoveSortAndRemoveKeepItemsWithTheirSelection) {
    CCVCDTrackList list;
    for (const char* path : {"/b", "/a", "/D", "/c"})
        list.Append(Item(path));
    list.Select(1, true);
    list.Select(2, true);
    EXPECT_TRUE(list.CanMoveUp());
    list.MoveUp();
    EXPECT_EQ(Paths(list), "/a /D /b /c ");
    EXPECT_TRUE(list.IsSelected(0) && list.IsSelected(1) && !list.IsSelected(2));
    // The first row selected: nothing above it to pass.
    EXPECT_FALSE(list.CanMoveUp());
    // A move that is not possible must be harmless even when the caller has not asked CanMoveUp.
    list.MoveUp();
    EXPECT_EQ(Paths(list), "/a /D /b /c ");
    list.MoveDown();
    EXPECT_EQ(Paths(list), "/b /a /D /c ");

    // Case-sensitive: "/D" sorts before the lower-case paths.
    list.SortByPath();
    // Each call sorts in the other direction, the first one here descending and the second
    // ascending. "/D" and "/a" are still the selected items afterwards and now stand in rows 0 and
    // 1.
    EXPECT_EQ(Paths(list), "/c /b /a /D ");
    list.SortByPath();
    EXPECT_EQ(Paths(list), "/D /a /b /c ");
    EXPECT_TRUE(list.IsSelected(0) && list.IsSelected(1));

    EXPECT_TRUE(list.Contains("/a"));
    EXPECT_FALSE(list.Contains("/A"));
    list.RemoveSelected();
    EXPECT_EQ(Paths(list), "/b /c ");
    EXPECT_EQ(list.SelectedCount(), 0);
}

}  // namespace
}  // namespace corv::cdwriter
