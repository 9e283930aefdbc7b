// File > Save As with the NIFF type in the program: a score opened from a MusicXML file is written as a NIFF
// file that the independent walker accepts, and a file that cannot be written is reported naming the part and
// the reason, with the score left as it was. File > Open of the written file brings the same notes back as a new
// score document; a damaged one is refused with its reason and leaves the open documents as they were.

#include "app/main/CCorvanelle4App.h"
#include "app/main/QuietDialogScript.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CommandIds.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "support/TempFolder.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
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
    std::optional<std::string> OpenFileName() override { return openPath; }
    std::optional<std::string> savePath;
    std::optional<std::string> openPath;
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
    // A first start on a new machine greets the user with a message; only what saving says counts here.
    script.messages.clear();

    const fs::path song = folder / "song.nif";
    script.savePath = song.string();
    ASSERT_TRUE(app.Router().Route(kCmdFileSaveAs));
    ASSERT_TRUE(fs::exists(song));
    std::string output;
    EXPECT_EQ(WalkStatus(song, output), 0) << output;
    EXPECT_TRUE(script.messages.empty()) << script.messages.front();

    script.savePath = (folder / "missing" / "song.nif").string();
    app.Router().Route(kCmdFileSaveAs);
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_NE(script.messages[0].find("Part 1"), std::string::npos) << script.messages[0];
    EXPECT_NE(script.messages[0].find("missing"), std::string::npos) << script.messages[0];
    app.ExitInstance();
}

// The notes of a score, bar by bar on each staff: value code, dots and staff steps of each chord, and each rest.
std::string Notes(const CScore& score) {
    std::string text;
    for (int p = 0; p < score.GetPartCount(); ++p) {
        const auto* part = dynamic_cast<const CPart*>(score.GetPart(p));
        for (int s = 0; part && s < part->GetSystemManager()->GetStaffCount(); ++s) {
            text += "staff " + std::to_string(s) + "\n";
            for (const CMeasure* measure : part->GetSystemManager()->GetStaff(s)->GetMeasures()) {
                if (!measure || !measure->IsShown())
                    continue;
                for (const CMeasureChunk* chunk : measure->GetChunks()) {
                    const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
                    for (int slot = 0; event && slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                        const CDurationChunk* d = event->GetVoiceChunk(slot);
                        if (const auto* chord = dynamic_cast<const CStemChunk*>(d)) {
                            text +=
                                "c" + std::to_string(chord->GetDurationCode()) + "." + std::to_string(chord->GetDots());
                            for (const CNoteChunk* note : chord->GetNotes())
                                text += " " + std::to_string((note->GetPitch() & 0xFFFF) - 0x8000);
                            text += ";";
                        } else if (d) {
                            text += "r" + std::to_string(d->GetDurationCode()) + ";";
                        }
                    }
                }
                text += "|\n";
            }
        }
    }
    return text;
}

TEST(NiffSaveAsTest, FileOpenOfASavedNiffFileBringsTheNotesBackAndRefusesADamagedOne) {
    test::CTempFolder folder;
    CNiffSaveScript script;
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    CCorvanelle4Doc* source = app.OpenDocument(
        (fs::path(CORV_TEST_DATA_DIR) / "interchange/musicxml/testsuite/01a-Pitches-Pitches.xml").string());
    ASSERT_NE(source, nullptr);
    const fs::path song = folder / "song.nif";
    script.savePath = song.string();
    ASSERT_TRUE(app.Router().Route(kCmdFileSaveAs));
    ASSERT_TRUE(fs::exists(song));
    // The notes as the file has them: the score as it stands once laid out for the export.
    const std::string notes = Notes(*source->GetScore());
    ASSERT_NE(notes.find("c"), std::string::npos);

    script.openPath = song.string();
    ASSERT_TRUE(app.Router().Route(kCmdFileOpen));
    ASSERT_EQ(app.CountDocuments(kDocKindScore), 2) << (script.messages.empty() ? "" : script.messages.back());
    CCorvanelle4Doc* opened = app.DocumentAt(1);
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened->GetScore(), nullptr);
    EXPECT_EQ(opened->GetPathName(), song.string());
    EXPECT_EQ(Notes(*opened->GetScore()), notes) << (script.messages.empty() ? "" : script.messages.back());
    EXPECT_GT(opened->GetScore()->GetPageCount(), 0);

    // A file cut short: refused with the file's name and why, nothing opened, the open documents untouched.
    std::vector<char> bytes;
    {
        std::ifstream in(song, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const fs::path cut = folder / "cut.nif";
    {
        std::ofstream out(cut, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
    }
    script.messages.clear();
    script.openPath = cut.string();
    app.Router().Route(kCmdFileOpen);
    EXPECT_EQ(app.CountDocuments(kDocKindScore), 2);
    ASSERT_EQ(script.messages.size(), 1u);
    EXPECT_NE(script.messages[0].find("cut.nif"), std::string::npos) << script.messages[0];
    EXPECT_NE(script.messages[0].find("size mismatch"), std::string::npos) << script.messages[0];
    EXPECT_EQ(Notes(*source->GetScore()), notes);
    EXPECT_EQ(Notes(*opened->GetScore()), notes);
    app.ExitInstance();
}

}  // namespace
}  // namespace corv
