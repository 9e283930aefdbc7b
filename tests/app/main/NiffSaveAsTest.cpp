// File > Save As with the NIFF type in the program: a score opened from a MusicXML file is written as a NIFF
// file that the independent walker accepts, and a file that cannot be written is reported naming the part and
// the reason, with the score left as it was.

#include "app/main/CCorvanelle4App.h"
#include "app/main/QuietDialogScript.h"
#include "app/shell/CommandIds.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace corv {
namespace {

namespace fs = std::filesystem;

// Saves as NIFF (the fifth type of the score's Save As list) to `savePath`, and keeps every message shown.
class CNiffSaveScript : public test::CQuietScript {
public:
    int MessageBox(const std::string& text, const std::string&, int) override {
        messages.push_back(text);
        return 1;
    }
    std::optional<std::string> SaveFileName(const std::string&, int& filterIndex) override {
        filterIndex = 5;
        return savePath;
    }
    std::optional<std::string> savePath;
    std::vector<std::string> messages;
};

int WalkStatus(const fs::path& file, std::string& output) {
    const std::string command = std::string(CORV_PYTHON3) + " " + CORV_NIFF_WALKER + " '" + file.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[1024];
    std::size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    return pclose(pipe);
}

TEST(NiffSaveAsTest, SaveAsNiffWritesAFileTheWalkerAcceptsAndReportsFailures) {
    test::CTempFolder folder;
    CNiffSaveScript script;
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_NE(app.OpenDocument(
                  (fs::path(CORV_TEST_DATA_DIR) / "interchange/musicxml/testsuite/01a-Pitches-Pitches.xml").string()),
              nullptr);

    const fs::path song = folder / "song.nif";
    script.savePath = song.string();
    ASSERT_TRUE(app.Router().Route(kCmdFileSaveAs));
    ASSERT_TRUE(fs::exists(song));
    std::string output;
    EXPECT_EQ(WalkStatus(song, output), 0) << output;
    EXPECT_TRUE(script.messages.empty());

    script.savePath = (folder / "missing" / "song.nif").string();
    app.Router().Route(kCmdFileSaveAs);
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_NE(script.messages[0].find("Part 1"), std::string::npos) << script.messages[0];
    EXPECT_NE(script.messages[0].find("missing"), std::string::npos) << script.messages[0];
    app.ExitInstance();
}

}  // namespace
}  // namespace corv
