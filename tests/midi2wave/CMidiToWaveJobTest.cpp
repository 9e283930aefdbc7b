// Save as WAV through the converter: each result code gives its message and icon and removes a failed WAVE file,
// a missing or damaged converter library is told, and the temporary MIDI file is gone after every outcome, down
// to a document saved as WAVE whose name and folders stay as they were.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CMidiFileInterchange.h"
#include "app/shell/CMidiToWaveJob.h"
#include "app/shell/CommandIds.h"
#include "app/shell/IDocumentHost.h"
#include "base/StringTable.h"
#include "midi2wave/MelodyFile.h"
#include "support/TempFolder.h"
#include "support/WindowlessDocumentHost.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

struct TShown {
    std::string text;
    std::string caption;
    std::optional<EMessageIcon> icon;
};

CMidiToWaveJob::TShowMessage Recorder(std::vector<TShown>& shown) {
    return [&shown](const std::string& text, const std::string& caption, std::optional<EMessageIcon> icon) {
        shown.push_back({text, caption, icon});
    };
}

// A converter that writes something and answers the code the test chose.
int g_code = 0;
int FakeConvert(const char*, const char* wave, const char*) {
    std::ofstream(wave) << "RIFF";
    return g_code;
}

std::string Prefix(int id) {
    const std::string text(GetString(id));
    return text.substr(0, text.find("%s"));
}

TEST(CMidiToWaveJobTest, EachResultGivesItsMessageAndAFailedFileIsRemoved) {
    test::CTempFolder folder;
    const std::string wave = (folder / "song.wav").string();
    struct TCase {
        int code;
        int stringId;  // 0: no message
        std::optional<EMessageIcon> icon;
    };
    const TCase cases[] = {
        {0, 0, std::nullopt},         {1, 391, EMessageIcon::Stop}, {2, 391, EMessageIcon::Stop},
        {3, 392, EMessageIcon::Stop}, {4, 393, EMessageIcon::Stop}, {5, 393, EMessageIcon::Stop},
        {6, 394, std::nullopt},       {7, 0, std::nullopt},         {12, 0, std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.code);
        g_code = c.code;
        std::vector<TShown> shown;
        CMidiToWaveJob job((folder / "song.mid").string(), wave);
        EXPECT_EQ(job.Convert(FakeConvert, Recorder(shown)), c.code);
        EXPECT_EQ(fs::exists(wave), c.code == 0);
        if (c.stringId == 0) {
            EXPECT_TRUE(shown.empty());
            continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text.rfind(Prefix(c.stringId), 0), 0u) << shown[0].text;
        EXPECT_NE(shown[0].text.find(wave), std::string::npos) << shown[0].text;
        EXPECT_EQ(shown[0].caption, "MIDI to WAVE conversion");
        EXPECT_EQ(shown[0].icon, c.icon);
    }
}

TEST(CMidiToWaveJobTest, AMissingOrDamagedConverterIsToldAndTheMidiFileStillGoes) {
    test::CTempFolder folder;
    struct TCase {
        std::string libraryFolder;
        std::string expected;
    };
    const TCase cases[] = {
        {(folder / "nowhere").string(), "libcorvm2w.so is missing."},
        {"lib/corvanelle", "libcorvm2w.so is missing."},  // relative: never looked up
        {CORV_M2W_NO_EXPORT_FOLDER, "libcorvm2w.so is corrupted."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.libraryFolder);
        test::WriteMelodyFile(folder / "temp.mid");
        std::vector<TShown> shown;
        CMidiToWaveJob job((folder / "temp.mid").string(), (folder / "song.wav").string());
        EXPECT_EQ(job.Run(c.libraryFolder, Recorder(shown)), -1);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text.rfind(c.expected, 0), 0u) << shown[0].text;
        EXPECT_EQ(shown[0].icon, EMessageIcon::Stop);
        EXPECT_FALSE(fs::exists(folder / "temp.mid"));
        EXPECT_FALSE(fs::exists(folder / "song.wav"));
    }

    // The real converter on a damaged file: the reading error, no WAVE file, no MIDI file.
    std::ofstream(folder / "temp.mid") << "MThd";
    std::vector<TShown> shown;
    CMidiToWaveJob job((folder / "temp.mid").string(), (folder / "song.wav").string());
    EXPECT_EQ(job.Run(CORV_M2W_FOLDER, Recorder(shown)), 2);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.rfind("Error during reading MIDI file:", 0), 0u) << shown[0].text;
    EXPECT_FALSE(fs::exists(folder / "temp.mid"));
    EXPECT_FALSE(fs::exists(folder / "song.wav"));
}

// Points the temporary folder at a folder of the test while it lives.
class CTemporaryFolderOverride {
public:
    explicit CTemporaryFolderOverride(const fs::path& folder) {
        if (const char* old = ::getenv("TMPDIR"))
            m_old = old;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~CTemporaryFolderOverride() {
        if (m_old)
            ::setenv("TMPDIR", m_old->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    CTemporaryFolderOverride(const CTemporaryFolderOverride&) = delete;
    CTemporaryFolderOverride& operator=(const CTemporaryFolderOverride&) = delete;

private:
    std::optional<std::string> m_old;
};

TEST(CMidiToWaveJobTest, ADocumentIsSavedAsWaveAndKeepsItsName) {
    test::CTempFolder folder;
    fs::create_directory(folder / "tmp");
    test::WriteMelodyFile(folder / "melody.mid");
    test::CWindowlessDocumentHost host((folder / "settings.ini").string());
    test::CNoOtherFormats others;
    CMidiFileInterchange interchange(others);
    CCorvanelle4Doc document(host, interchange);
    ASSERT_TRUE(document.OnOpenDocument((folder / "melody.mid").string()));
    const std::string name = document.GetPathName();

    std::vector<TShown> shown;
    {
        CTemporaryFolderOverride temporary(folder / "tmp");
        EXPECT_TRUE(SaveWaveByConverter(document, host.RequestFlags(), (folder / "melody.wav").string(),
                                        CORV_M2W_FOLDER, Recorder(shown)));
    }
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(document.GetPathName(), name);
    EXPECT_EQ(host.RequestFlags() & RequestFlags::kQuiet, 0u);
    EXPECT_TRUE(fs::is_empty(folder / "tmp"));  // the temporary MIDI file is gone

    SF_INFO info{};
    SNDFILE* file = sf_open((folder / "melody.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_GT(static_cast<double>(info.frames) / 44100.0, 1.9);
    sf_close(file);

    // A WAVE file that cannot be created is told, and the temporary MIDI file goes all the same.
    {
        CTemporaryFolderOverride temporary(folder / "tmp");
        EXPECT_FALSE(SaveWaveByConverter(document, host.RequestFlags(), (folder / "none" / "x.wav").string(),
                                         CORV_M2W_FOLDER, Recorder(shown)));
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text.rfind("Error during writing WAVE file:", 0), 0u) << shown[0].text;
    EXPECT_TRUE(fs::is_empty(folder / "tmp"));
}

}  // namespace
}  // namespace corv
