// The recovery copy of a document: file numbers, the save triggers of each rule, the folder and the offer.

#include "model/CAutosaveFile.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace corv {
namespace {

struct TSettings : IAutosaveSettings {
    int last = 0, rule = CAutosaveFile::kRuleFirst, minutes = 10, edits = 30;
    int GetLastFileNumber() const override { return last; }
    void SetLastFileNumber(int number) override { last = number; }
    int GetSaveRule() const override { return rule; }
    int GetMinutes() const override { return minutes; }
    int GetEdits() const override { return edits; }
};

// Writes a small file where asked and counts the saves.
struct TDocument : IAutosaveDocument {
    int saves = 0;
    // Reports success without checking the write, so these tests don't cover a failed save.
    bool SaveCopyTo(const std::string& path) override {
        std::ofstream(path) << "copy " << ++saves;
        return true;
    }
};

// The two flags are the answers a test chooses, and the rest records the calls. An attempt to open
// is recorded even when it fails.
struct THost : IRecoveryHost {
    bool retrieve = true;
    bool opens = true;
    int asked = 0;
    std::vector<std::string> opened, kept;
    bool AskRetrieve() override {
        ++asked;
        return retrieve;
    }
    bool OpenRecovered(const std::string& path) override {
        opened.push_back(path);
        return opens;
    }
    void TellKeptAside(const std::string& path) override { kept.push_back(path); }
};

// CAutosaveFile and its recovery functions get the folder with a closing slash here, while
// GetAutosaveFolder gets the bare path.
std::string FolderOf(const test::CTempFolder& temp) {
    return temp.Path().string() + "/";
}

TEST(CAutosaveFileTest, FileNumbersFollowTheSettingAndWrap) {
    const struct {
        int last;
        int number;
        const char* name;
    } cases[] = {{0, 1, "recover0001.diz"}, {9999, 0, "recover0000.diz"}, {41, 42, "recover0042.diz"}};
    // One folder serves all the rows because no row saves: the number is taken and stored by the
    // constructor alone.
    test::CTempFolder temp;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSettings settings;
        settings.last = c.last;
        const CAutosaveFile file(settings, FolderOf(temp));
        EXPECT_EQ(file.GetFileNumber(), c.number);
        EXPECT_EQ(file.GetFileName(), c.name);
        EXPECT_EQ(settings.last, c.number);
    }
    // A recovery file still waiting keeps its number.
    std::ofstream(temp / "recover0001.diz") << "waiting";
    // The stored number is 0 again, so 1 would be next; its file exists, and the search moves on
    // to 2.
    TSettings settings;
    const CAutosaveFile next(settings, FolderOf(temp));
    EXPECT_EQ(next.GetFileNumber(), 2);
}

TEST(CAutosaveFileTest, RulesDecideWhichTicksSave) {
    // 90 operations at 30 give 3 saves, and 25 ticks at 10 give 2 with five ticks left over. Under
    // kRuleFirst both count: 60 / 30 + 10 / 10 = 3.
    const struct {
        const char* name;
        int rule, minutes, edits;
        int operations, ticks;
        int saves;
    } cases[] = {
        {"edits every 30th", CAutosaveFile::kRuleEdits, 10, 30, 90, 25, 3},
        {"minutes every 10th", CAutosaveFile::kRuleMinutes, 10, 30, 90, 25, 2},
        {"whichever first: both", CAutosaveFile::kRuleFirst, 10, 30, 60, 10, 3},
        {"never", CAutosaveFile::kRuleNever, 10, 30, 300, 300, 0},
        {"N of 0 is never", CAutosaveFile::kRuleFirst, 0, 0, 300, 300, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTempFolder temp;
        TSettings settings;
        settings.rule = c.rule;
        settings.minutes = c.minutes;
        settings.edits = c.edits;
        // Declared before the file that is given its address, so it is destroyed after it.
        TDocument document;
        CAutosaveFile file(settings, FolderOf(temp));
        file.SetDocument(&document);
        for (int i = 0; i < c.operations; ++i)
            file.OnOperation();
        for (int i = 0; i < c.ticks; ++i)
            file.OnTimer();
        EXPECT_EQ(document.saves, c.saves);
        EXPECT_EQ(std::filesystem::exists(file.GetPath()), c.saves > 0);
        // No temporary file may remain beside the copy, whether or not a save took place.
        EXPECT_FALSE(std::filesystem::exists(file.GetPath() + ".tmp"));
        // In the rows without a save there is no file to remove, and Delete must cope with that
        // too.
        file.Delete();
        EXPECT_TRUE(CAutosaveFile::FindRecoveryFiles(FolderOf(temp)).empty()) << "a normal close leaves no file";
    }
}

TEST(CAutosaveFileTest, TheFolderIsPrivateAndNeverALink) {
    test::CTempFolder temp;
    const auto folder = CAutosaveFile::GetAutosaveFolder(temp.Path().string());
    ASSERT_TRUE(folder);
    struct stat info {};
    // lstat looks at the entry itself, where stat would follow a link and report its target. The
    // mask leaves only the permission bits.
    ASSERT_EQ(::lstat((temp / "Autosave").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A mode that is only too wide is narrowed.
    ::chmod((temp / "Autosave").c_str(), 0755);
    ASSERT_TRUE(CAutosaveFile::GetAutosaveFolder(temp.Path().string()));
    ASSERT_EQ(::lstat((temp / "Autosave").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A link in the folder's place is refused.
    test::CTempFolder other;
    // The link leads to a real folder, so the refusal can only be due to the link and not to a
    // missing target.
    std::filesystem::create_directory(other / "elsewhere");
    std::filesystem::create_directory_symlink(other / "elsewhere", other / "Autosave");
    EXPECT_FALSE(CAutosaveFile::GetAutosaveFolder(other.Path().string()));
}

TEST(CAutosaveFileTest, RecoveryOffersOnlyItsOwnFiles) {
    test::CTempFolder temp;
    const std::string folder = FolderOf(temp);
    // The name fits the pattern but the entry is a directory; recover12.diz is a plain file but
    // lacks the four digits.
    std::filesystem::create_directory(temp / "recover0003.diz");  // a folder of that name
    std::ofstream(temp / "notes.txt") << "not ours";
    std::ofstream(temp / "recover12.diz") << "wrong name";
    EXPECT_FALSE(CAutosaveFile::AnyRecoveryFile(folder)) << "sub-folders and other files offer nothing";

    std::ofstream(temp / "recover0001.diz") << "one";
    std::ofstream(temp / "recover0002.diz") << "two";
    THost host;
    host.opens = false;
    std::optional<bool> answer;
    // The first can't be opened: kept aside and the user told; the second is offered next.
    EXPECT_TRUE(CAutosaveFile::OfferRecovery(folder, host, answer));
    ASSERT_EQ(host.kept.size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(host.kept[0]));
    host.opens = true;
    // The answer kept from the first call spares the question. The file that would not open is not
    // tried again, so two calls make two openings, and the file opened successfully is removed.
    EXPECT_FALSE(CAutosaveFile::OfferRecovery(folder, host, answer));
    EXPECT_EQ(host.asked, 1) << "the question is asked once per run";
    EXPECT_EQ(host.opened.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(temp / "recover0002.diz"));
    EXPECT_TRUE(std::filesystem::exists(temp / "notes.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(temp / "recover0003.diz"));
}

TEST(CAutosaveFileTest, DecliningDeletesTheOfferedFileOnly) {
    test::CTempFolder temp;
    const std::string folder = FolderOf(temp);
    std::ofstream(temp / "recover0001.diz") << "one";
    std::ofstream(temp / "recover0002.diz") << "two";
    THost host;
    host.retrieve = false;
    std::optional<bool> answer;
    EXPECT_FALSE(CAutosaveFile::OfferRecovery(folder, host, answer));
    EXPECT_TRUE(host.opened.empty());
    EXPECT_FALSE(std::filesystem::exists(temp / "recover0001.diz"));
    // The refusal covers the one file offered, the lowest number; the other stays in the folder.
    EXPECT_TRUE(std::filesystem::exists(temp / "recover0002.diz"));
}

}  // namespace
}  // namespace corv
