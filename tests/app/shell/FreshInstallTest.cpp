// A first start of a fresh install: the program installed by `cmake --install` into a scratch prefix (named by
// CORV_INSTALL_PREFIX, which the test's CTest fixture sets) and an empty user folder under fresh XDG folders.
// Everything the set-up dialogs offer must come from the installed data folder, each shipped file must read back
// through its own reader with the counts of the table it was written from, and nothing may be written into the
// program's folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/CNewEmfDlg.h"
#include "app/shell/DrumTrackDialogValues.h"
#include "app/shell/NewScoreBuilder.h"
#include "doctables/CDrumData.h"
#include "doctables/CETextStyleLib.h"
#include "doctables/CInstrumentTemplateTable.h"
#include "doctables/CSystemTemplateTable.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystemManager.h"
#include "platform/CDataFolders.h"
#include "properties/AppPropertyDeclarations.h"
#include "properties/IPropertiesOwner.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceTables = fs::path(CORV_SOURCE_DATA_DIR) / "tables";

// Every file under the folder with its size and time of last change: a write anywhere changes it.
std::map<std::string, std::string> Listing(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        std::ostringstream state;
        state << entry.is_directory();
        if (entry.is_regular_file())
            state << " " << entry.file_size() << " " << entry.last_write_time().time_since_epoch().count();
        files[fs::relative(entry.path(), folder).string()] = state.str();
    }
    return files;
}

// The lines of a source table that are neither blank nor comments.
std::vector<std::string> TableLines(const fs::path& table) {
    std::vector<std::string> lines;
    std::ifstream in(table);
    for (std::string line; std::getline(in, line);) {
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first != std::string::npos && line[first] != '#')
            lines.push_back(line.substr(first));
    }
    return lines;
}

// The application's settings as a first start has them.
struct CFirstStartSettings : IPropertiesOwner {
    CFirstStartSettings() { DeclareAppProperties(*this, {}); }
};

class FreshInstall : public testing::Test {
protected:
    void SetUp() override {
        const char* prefix = std::getenv("CORV_INSTALL_PREFIX");
        if (!prefix || !*prefix)
            GTEST_SKIP() << "runs under CTest, whose fixture installs the program first";
        m_prefix = prefix;
        m_program = m_prefix / "share" / "corvanelle";
        ASSERT_TRUE(fs::is_directory(m_program)) << m_program;
        m_before = Listing(m_prefix);
        ASSERT_EQ(setenv("XDG_DATA_HOME", (m_home / "data").c_str(), 1), 0);
        m_folders = std::make_unique<CDataFolders>(CDataFolders::ForUser(m_program));
    }

    void TearDown() override {
        if (m_prefix.empty())
            return;
        EXPECT_EQ(Listing(m_prefix), m_before) << "something was written into the installed program";
    }

    const CDataFolders& Folders() const { return *m_folders; }

    fs::path m_prefix;
    fs::path m_program;
    test::CTempFolder m_home;
    std::map<std::string, std::string> m_before;
    std::unique_ptr<CDataFolders> m_folders;
};

TEST_F(FreshInstall, TheInstalledProgramFindsItsDataBesideItAndTheUserFolderStartsEmpty) {
    // The program looks for its data in <prefix>/share/corvanelle, beside <prefix>/bin.
    EXPECT_TRUE(fs::is_regular_file(m_prefix / "bin" / "corvanelle"));
    for (const char* name : {CSystemTemplateTable::kFileName, "instemp.dat", CETextStyleLib::kFileName, "Templates",
                             CDrumData::kStyleFolder})
        EXPECT_TRUE(fs::exists(m_program / name)) << name;
    EXPECT_EQ(Folders().UserFolder().parent_path(), m_home / "data");
    EXPECT_FALSE(fs::exists(Folders().UserFolder()));
}

TEST_F(FreshInstall, EveryTypeOfTheNewDocumentDialogBuildsAScoreWithTheShippedTemplatesAndStyles) {
    const CSystemTemplateTable table(Folders());
    ASSERT_EQ(table.GetCount(), CNewEmfDlg::kTypeCount);
    CInstrumentTemplateTable shipped;
    ASSERT_TRUE(shipped.LoadShippedFile(Folders()));
    EXPECT_EQ(shipped.GetCount(), static_cast<int>(TableLines(kSourceTables / "instruments.txt").size()));

    CFirstStartSettings settings;
    struct TRow {
        int type;
        int customStaves;  // the custom type's remembered staves per system
    };
    std::vector<TRow> rows;
    for (int type = 0; type < CNewEmfDlg::kCustomType; ++type)
        rows.push_back({type, 0});
    rows.push_back({CNewEmfDlg::kCustomType, 1});
    rows.push_back({CNewEmfDlg::kCustomType, 2});
    for (const TRow& row : rows) {
        SCOPED_TRACE(testing::Message() << CNewEmfDlg::TypeName(row.type) << " " << row.customStaves);
        if (row.customStaves != 0)
            settings.SetSettingInt(CNewEmfDlg::kSettingStavesPerSystem, row.customStaves);
        CNewEmfDlg dialog(table, &settings, kPaperLetter, kPortrait);
        dialog.InitDialog();
        ASSERT_EQ(dialog.ListTexts().size(), static_cast<std::size_t>(CNewEmfDlg::kTypeCount));
        dialog.OnSystemTypeChosen(row.type);
        dialog.OnOk();
        ASSERT_EQ(dialog.Choice().settings.systemType, row.type);

        CStandaloneScoreDocument document;
        CScore score;
        score.SetDocument(&document);
        std::string error;
        ASSERT_TRUE(BuildNewScore(score, &document, dialog.Choice(), table, Folders(), &error)) << error;
        ASSERT_EQ(score.GetPartCount(), 1);
        const auto* part = dynamic_cast<const CPart*>(score.GetPart(0));
        ASSERT_NE(part, nullptr);
        const int staves = row.customStaves != 0 ? row.customStaves : table.GetAt(row.type).staffCount;
        EXPECT_EQ(part->GetSystemManager()->GetStaffCount(), staves);
        EXPECT_EQ(score.GetInstrumentTemplates().GetCount(), shipped.GetCount());
        ASSERT_GE(score.GetTextStyles().GetSize(), CETextStyleMgr::kFixedStyleCount);
        CETextStyleMgr fixed;
        for (int i = 0; i < CETextStyleMgr::kFixedStyleCount; ++i)
            EXPECT_EQ(score.GetTextStyles().GetAt(i).GetName(), fixed.GetAt(i).GetName());
    }
}

TEST_F(FreshInstall, TheStyleLibraryShowsTheShippedStylesAndEveryDrumStyleLoads) {
    {
        const CETextStyleLib library(Folders());
        const std::vector<std::string> lines = TableLines(kSourceTables / "text-styles.txt");
        ASSERT_EQ(library.GetSize(), static_cast<int>(lines.size()));
        for (int i = 0; i < library.GetSize(); ++i)
            EXPECT_EQ(lines[static_cast<std::size_t>(i)].rfind(library.GetAt(i).GetName() + " ", 0), 0u)
                << library.GetAt(i).GetName();
    }  // the library keeps the user's copy from here on: in the user's folder, not the program's
    EXPECT_TRUE(fs::is_regular_file(Folders().UserFolder() / CETextStyleLib::kFileName));

    // The hits of each style in the source table.
    std::map<std::string, std::size_t> hits;
    std::string style;
    for (const std::string& line : TableLines(kSourceTables / "drum-styles.txt")) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "style")
            words >> style;
        else
            ++hits[style];
    }
    std::set<std::string> loaded;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_program / CDrumData::kStyleFolder)) {
        CDrumData drums;
        drums.SetNameFromFileName(entry.path().filename().string());
        SCOPED_TRACE(drums.GetName());
        ASSERT_TRUE(drums.Load(Folders()));
        EXPECT_EQ(drums.GetEvents().size(), hits[drums.GetName()]);
        EXPECT_NE(GetDrumStyleKindName(drums.GetKind()), "Unknown");
        loaded.insert(drums.GetName());
    }
    EXPECT_EQ(loaded.size(), hits.size());
}

// The Automatic Drum Track dialog's style list on a first start: the user's folder holds no style yet, so the
// list is the shipped styles, each once with the beats and bars of its file.
TEST_F(FreshInstall, TheDrumTrackDialogListsTheShippedStylesOnAnEmptyUserFolder) {
    ASSERT_FALSE(fs::exists(Folders().UserFolder() / CDrumData::kStyleFolder));
    std::set<std::string> shipped;
    for (const fs::directory_entry& entry : fs::directory_iterator(m_program / CDrumData::kStyleFolder))
        shipped.insert(entry.path().stem().string());
    ASSERT_FALSE(shipped.empty());
    const std::vector<TDrumStyleRow> rows = SortedDrumStyleRows(ListDrumStyleFiles(Folders()));
    std::set<std::string> listed;
    for (const TDrumStyleRow& row : rows) {
        SCOPED_TRACE(row.name);
        CDrumData style;
        style.SetName(row.name);
        ASSERT_TRUE(style.Load(Folders(), false));
        EXPECT_EQ(row.beats, style.GetBeatsPerMeasure());
        EXPECT_EQ(row.measures, style.GetMeasuresPerPattern());
        EXPECT_EQ(row.kind, style.GetKind());
        EXPECT_TRUE(listed.insert(row.name).second);
    }
    EXPECT_EQ(listed, shipped);
}

}  // namespace
}  // namespace corv
