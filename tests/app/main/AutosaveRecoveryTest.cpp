// Recovery copies left by a run that ended abnormally, offered at the next start as the user meets them: the
// program starts, the main window's posted recovery message asks once, and each copy opens untitled and modified
// (Yes) or is deleted (No). The copies themselves come from a child process editing a score that is killed with
// SIGKILL, and the main window's minute clock writes the copies of the open documents.

#include "app/main/CCorvanelle4App.h"
#include "app/main/CMainFrame.h"
#include "app/main/PrivateHome.h"
#include "app/main/RecoveryEdits.h"
#include "app/shell/CCheckedMessageBox.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CommandIds.h"
#include "app/ui/IDialogScript.h"
#include "base/CDizReadStream.h"
#include "model/CAutosaveFile.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace corv {
namespace {

namespace fs = std::filesystem;

const fs::path kSong = fs::path(CORV_TEST_DATA_DIR) / "app" / "song.diz";

bool Contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

// The user's answers: to the recovery question, to the reminder on a retrieved score, and the Save As name.
class CRecoveryScript : public IDialogScript {
public:
    int MessageBox(const std::string& text, const std::string&, int) override {
        messages.push_back(text);
        if (Contains(text, "ended abnormally")) {
            ++questions;
            return retrieve ? kIdYes : kIdNo;
        }
        if (Contains(text, "This is a retrieved file")) {
            ++reminders;
            return saveRetrieved ? kIdYes : kIdNo;
        }
        return 1;
    }
    int CheckedMessageBox(const std::string&, int&) override { return 0; }
    std::optional<std::string> SaveFileName(const std::string&, int& filterIndex) override {
        filterIndex = 1;
        return savePath;
    }
    std::optional<std::string> OpenFileName() override { return std::nullopt; }
    bool NewDocumentDialog() override { return true; }

    bool retrieve = true;
    bool saveRetrieved = false;
    std::optional<std::string> savePath;
    int questions = 0;
    int reminders = 0;
    std::vector<std::string> messages;
};

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs the application's events until `done` answers true or `milliseconds` have passed.
bool PumpUntil(const std::function<bool()>& done, int milliseconds = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The score of a recovery file as the program loads it; null when it does not load.
std::unique_ptr<CScore> LoadCopy(const fs::path& path, CStandaloneScoreDocument& document) {
    CDizReadStream in(path.string(), &document);
    if (!in.LoadFile())
        return nullptr;
    auto score = std::make_unique<CScore>();
    if (score->LoadFromStream(&document, in) != ScoreLoadStatus::Loaded)
        return nullptr;
    return score;
}

// A private home, settings and data folder for every test; the recovery copies go to the data folder's
// "Corvanelle/Autosave", as the program keeps them.
class AutosaveRecoveryTest : public testing::Test {
protected:
    AutosaveRecoveryTest() {
        fs::create_directories(folder / "data" / "Corvanelle");
        autosave = CAutosaveFile::GetAutosaveFolder((folder / "data" / "Corvanelle").string()).value_or("");
    }

    // Waits until the offer is over: no recovery file is left but the open documents' own copies, or the
    // application has `documents` documents and nothing more happens.
    void WaitForOffer(CCorvanelle4App& app, int documents) {
        PumpUntil([&] { return app.CountDocuments(kDocKindScore) >= documents; });
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    test::CTempFolder folder;
    std::string autosave;  // ends with '/'
    CRecoveryScript script;

private:
    test::CPrivateHome m_home{folder};
};

TEST_F(AutosaveRecoveryTest, YesOpensEveryLeftCopyUntitledAndModifiedAndTouchesNothingElse) {
    ASSERT_FALSE(autosave.empty());
    fs::copy_file(kSong, fs::path(autosave) / "recover0003.diz");
    fs::copy_file(kSong, fs::path(autosave) / "recover0007.diz");
    std::ofstream(fs::path(autosave) / "notes.txt") << "mine";
    fs::create_directory(fs::path(autosave) / "recover0009.diz");  // a folder of that name is no copy
    {
        CCorvanelle4App app(&script);
        ASSERT_TRUE(app.InitInstance({}));
        WaitForOffer(app, 2);
        EXPECT_EQ(script.questions, 1) << "asked once for the run";
        EXPECT_EQ(script.reminders, 2);
        ASSERT_EQ(app.CountDocuments(kDocKindScore), 2);
        for (int index = 0; index < 2; ++index) {
            SCOPED_TRACE(index);
            CCorvanelle4Doc& document = *app.DocumentAt(index);
            EXPECT_TRUE(document.IsRetrieved());
            EXPECT_TRUE(document.IsModified());
            EXPECT_EQ(document.GetPathName(), "");
            EXPECT_EQ(document.GetTitle(), "Untitled");
            ASSERT_NE(document.GetScore(), nullptr);
            EXPECT_EQ(document.GetScore()->GetTitle(), "Song");
            // The retrieved score keeps a copy of its own at once, under a number no waiting file had.
            ASSERT_NE(document.GetAutosaveFile(), nullptr);
            EXPECT_TRUE(fs::exists(document.GetAutosaveFile()->GetPath()));
        }
        EXPECT_FALSE(fs::exists(fs::path(autosave) / "recover0003.diz"));
        EXPECT_FALSE(fs::exists(fs::path(autosave) / "recover0007.diz"));
        EXPECT_TRUE(app.GetSettingString(CCorvanelle4Doc::kSettingLastDizFile).empty())
            << "a recovery file is not the last score the user opened";
        app.ExitInstance();
    }
    // Closing the retrieved documents deleted their copies; the user's file and the folder stay.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(autosave))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"notes.txt", "recover0009.diz"}));
    EXPECT_EQ(ReadText(fs::path(autosave) / "notes.txt"), "mine");
}

TEST_F(AutosaveRecoveryTest, NoDeletesTheOfferedCopyAndAsksAgainAtTheNextStart) {
    ASSERT_FALSE(autosave.empty());
    fs::copy_file(kSong, fs::path(autosave) / "recover0003.diz");
    fs::copy_file(kSong, fs::path(autosave) / "recover0007.diz");
    script.retrieve = false;
    {
        CCorvanelle4App app(&script);
        ASSERT_TRUE(app.InitInstance({}));
        PumpUntil([&] { return script.questions > 0; });
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(script.questions, 1);
        EXPECT_EQ(app.CountDocuments(kDocKindScore | kDocKindMidi), 0);
        EXPECT_FALSE(fs::exists(fs::path(autosave) / "recover0003.diz")) << "the declined copy";
        EXPECT_TRUE(fs::exists(fs::path(autosave) / "recover0007.diz")) << "waits for the next start";
        app.ExitInstance();
    }
    script.retrieve = true;
    CCorvanelle4App again(&script);
    ASSERT_TRUE(again.InitInstance({}));
    WaitForOffer(again, 1);
    EXPECT_EQ(script.questions, 2);
    ASSERT_EQ(again.CountDocuments(kDocKindScore), 1);
    EXPECT_TRUE(again.DocumentAt(0)->IsRetrieved());
    EXPECT_FALSE(fs::exists(fs::path(autosave) / "recover0007.diz"));
    again.ExitInstance();
}

// A damaged copy is renamed aside and the user told where; the next copy still opens, and Save As of it writes
// the file the user names.
TEST_F(AutosaveRecoveryTest, ACopyThatCannotBeOpenedIsKeptAsideAndTheNextOneOffered) {
    ASSERT_FALSE(autosave.empty());
    std::ofstream(fs::path(autosave) / "recover0002.diz") << "DIZ damaged beyond reading";
    fs::copy_file(kSong, fs::path(autosave) / "recover0005.diz");
    script.saveRetrieved = true;
    const fs::path saved = folder / "Retrieved.diz";
    script.savePath = saved.string();
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    WaitForOffer(app, 1);
    const fs::path kept = fs::path(autosave) / "recover0002.diz.kept";
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_EQ(ReadText(kept), "DIZ damaged beyond reading");
    bool told = false;
    for (const std::string& message : script.messages)
        told = told || Contains(message, kept.string().c_str());
    EXPECT_TRUE(told) << "the user learns where the copy was kept";
    EXPECT_FALSE(fs::exists(fs::path(autosave) / "recover0005.diz"));
    ASSERT_EQ(app.CountDocuments(kDocKindScore), 1);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    EXPECT_EQ(script.reminders, 1);
    EXPECT_EQ(document.GetPathName(), saved.string()) << "Save As on the reminder's Yes";
    EXPECT_FALSE(document.IsModified());
    CStandaloneScoreDocument reader;
    EXPECT_NE(LoadCopy(saved, reader), nullptr);
    app.ExitInstance();
}

TEST_F(AutosaveRecoveryTest, TheMainWindowsMinuteClockTicksEveryOpenDocument) {
    ASSERT_FALSE(autosave.empty());
    fs::copy_file(kSong, folder / "A.diz");
    fs::copy_file(kSong, folder / "B.diz");
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({EStartCommand::OpenFile, (folder / "A.diz").string()}));
    ASSERT_NE(app.OpenDocument((folder / "B.diz").string()), nullptr);
    ASSERT_EQ(app.CountDocuments(kDocKindScore), 2);
    app.SetPrefInt(0x70, CAutosaveFile::kRuleMinutes);
    app.SetPrefInt(0x74, 2);
    QTimer* clock = app.MainFrame()->MinuteTimer();
    ASSERT_NE(clock, nullptr);
    EXPECT_TRUE(clock->isActive());
    EXPECT_EQ(clock->interval(), 60000);

    std::vector<fs::path> copies;
    for (int index = 0; index < 2; ++index) {
        ASSERT_NE(app.DocumentAt(index)->GetAutosaveFile(), nullptr);
        copies.emplace_back(app.DocumentAt(index)->GetAutosaveFile()->GetPath());
    }
    EXPECT_NE(copies[0], copies[1]);
    // Minutes pass quickly: the second tick saves both documents, the first saves neither.
    clock->setInterval(200);
    QElapsedTimer timer;
    timer.start();
    PumpUntil([&] { return fs::exists(copies[0]) || fs::exists(copies[1]); });
    EXPECT_GE(timer.elapsed(), 300) << "not on the first tick";
    clock->stop();
    PumpUntil([&] { return fs::exists(copies[0]) && fs::exists(copies[1]); }, 2000);
    for (int index = 0; index < 2; ++index) {
        SCOPED_TRACE(index);
        EXPECT_TRUE(fs::exists(copies[static_cast<std::size_t>(index)]));
        CStandaloneScoreDocument reader;
        const auto copy = LoadCopy(copies[static_cast<std::size_t>(index)], reader);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetTitle(), "Song");
        EXPECT_FALSE(app.DocumentAt(index)->IsModified()) << "a copy leaves the document as it was";
    }
    EXPECT_EQ(app.DocumentAt(0)->GetPathName(), (folder / "A.diz").string());
    app.ExitInstance();
    EXPECT_FALSE(fs::exists(copies[0]));
    EXPECT_FALSE(fs::exists(copies[1]));
}

// The autosave child: a score document edited as the program edits it, in a process of its own.
class CChild {
public:
    CChild(const fs::path& autosaveFolder, const fs::path& settings, const fs::path& dump, int edits, bool everyEdit) {
        QStringList arguments = {
            QString::fromStdString(kSong.string()), QString::fromStdString(autosaveFolder.string()),
            QString::fromStdString(settings.string()), QString::fromStdString(dump.string()), QString::number(edits)};
        if (everyEdit)
            arguments << QStringLiteral("every-edit");
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(CORV_AUTOSAVE_CHILD), arguments);
    }
    ~CChild() {
        if (m_process.state() != QProcess::NotRunning)
            KillHard();
    }
    // The child's next line of output; empty when it ended or said nothing for a minute.
    std::string ReadLine() {
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(60000))
                return {};
        return m_process.readLine().trimmed().toStdString();
    }
    // SIGKILL: no handler, no clean-up, no flush of anything.
    bool KillHard() {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGKILL);
        m_process.waitForFinished(10000);
        return m_process.exitStatus() == QProcess::CrashExit;
    }

private:
    QProcess m_process;
};

TEST_F(AutosaveRecoveryTest, AChildKilledAfterItsSeventyFifthEditLeavesTheCopyOfEditSixty) {
    ASSERT_FALSE(autosave.empty());
    const fs::path dump = folder / "after60.txt";
    {
        // Default preferences: a copy every 30 edits (and every 10 minutes).
        CChild child(autosave, folder / "child.ini", dump, 75, false);
        ASSERT_EQ(child.ReadLine(), "75");
        ASSERT_TRUE(child.KillHard());
    }
    ASSERT_EQ(CAutosaveFile::FindRecoveryFiles(autosave), std::vector<std::string>{"recover0001.diz"});
    const std::string expected = ReadText(dump);
    ASSERT_TRUE(Contains(expected, "title Edit 60\n")) << expected;

    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    WaitForOffer(app, 1);
    EXPECT_EQ(script.questions, 1);
    ASSERT_EQ(app.CountDocuments(kDocKindScore), 1);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    EXPECT_EQ(document.GetTitle(), "Untitled");
    EXPECT_TRUE(document.IsModified());
    ASSERT_NE(document.GetScore(), nullptr);
    EXPECT_EQ(test::DumpRecoveryModel(*document.GetScore()), expected);
    app.ExitInstance();
}

// Killed at random moments while it writes a copy after every edit, the child always leaves one whole copy that
// loads: a copy is written beside and renamed over, never written in place.
TEST_F(AutosaveRecoveryTest, KillsDuringAutosavesAlwaysLeaveACompleteCopy) {
    ASSERT_FALSE(autosave.empty());
    constexpr int kRuns = 16;
    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> delay(0, 40);
    int caughtWriting = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE(run);
        {
            CChild child(autosave, folder / "child.ini", folder / "unused.txt", 0, true);
            ASSERT_EQ(child.ReadLine(), "ready");
            std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
            ASSERT_TRUE(child.KillHard());
        }
        const std::vector<std::string> copies = CAutosaveFile::FindRecoveryFiles(autosave);
        ASSERT_EQ(copies.size(), 1u);
        CStandaloneScoreDocument reader;
        const auto copy = LoadCopy(fs::path(autosave) / copies[0], reader);
        ASSERT_NE(copy, nullptr) << copies[0];
        EXPECT_TRUE(copy->GetTitle().starts_with("Edit ")) << copy->GetTitle();
        // Anything beside the copy is the temporary file of a write the kill interrupted.
        bool interrupted = false;
        for (const auto& entry : fs::directory_iterator(autosave)) {
            interrupted = interrupted || entry.path().filename() != copies[0];
            fs::remove(entry.path());
        }
        caughtWriting += interrupted ? 1 : 0;
    }
    std::printf("[ figures ] %d kills during autosaves, %d of them while a copy was being written\n", kRuns,
                caughtWriting);
}

}  // namespace
}  // namespace corv
