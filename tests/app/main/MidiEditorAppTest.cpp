// The MIDI editor as the user reaches it: a MIDI file another program wrote opens in the MIDI window with its
// track overview; the notes are selected, snapped to eighths and their velocities halved through the menu's
// commands and the Velocity and Duration dialog; the file written afterwards holds what those edits promise
// (read back by midicsv), and every undo step gives the bytes of before.

#include "app/main/CCorvanelle4App.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/main/CMainFrame.h"
#include "app/main/QuietDialogScript.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CommandIds.h"
#include "app/ui/CMidiBaseFrame.h"
#include "app/ui/CMidiConsole.h"
#include "app/ui/CMidiNewView.h"
#include "app/ui/CTrPlDlg.h"
#include "app/ui/MidiEditorDialogs.h"
#include "midi/CMidi.h"
#include "midi/CMidiPart.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

std::string RunCommand(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, read);
        pclose(pipe);
    }
    return out;
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The script answers the Velocity and Duration dialog with the percentages it is given.
class CVelocityScript : public test::CQuietScript {
public:
    int ScoreDialog(CDialog& dialog) override {
        if (auto* choice = dynamic_cast<CMidiNewView*>(&dialog)) {
            ++newViews;
            newViewKind = choice->KindCombo()->currentIndex();
            return 1;
        }
        auto* percentages = dynamic_cast<CMidiVelocityDurationDialog*>(&dialog);
        if (!percentages)
            return 2;
        ++dialogs;
        percentages->VelocityEdit()->setText(QString::number(velocity));
        percentages->DurationEdit()->setText(QString::number(duration));
        return 1;
    }
    std::optional<std::string> OpenFileName() override { return openPath; }

    int velocity = 100;
    int duration = 100;
    int dialogs = 0;
    int newViews = 0;
    int newViewKind = -1;
    std::optional<std::string> openPath;
};

struct TNoteOn {
    int track;
    long tick;
    int key;
    int velocity;
};

// The division and the sounding note-ons of a file as midicsv reads it.
std::vector<TNoteOn> NoteOns(const fs::path& file, int& division) {
    std::vector<TNoteOn> notes;
    std::istringstream lines(RunCommand("/usr/bin/midicsv '" + file.string() + "'"));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::stringstream in(line);
        for (std::string field; std::getline(in, field, ',');)
            fields.push_back(field.substr(field.find_first_not_of(' ')));
        if (fields.size() >= 6 && fields[2] == "Header")
            division = std::stoi(fields[5]);
        if (fields.size() >= 6 && fields[2] == "Note_on_c" && std::stoi(fields[5]) > 0)
            notes.push_back({std::stoi(fields[0]), std::stol(fields[1]), std::stoi(fields[4]), std::stoi(fields[5])});
    }
    return notes;
}

class MidiEditorAppTest : public testing::Test {
protected:
    MidiEditorAppTest() {
        old = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
        setenv("HOME", folder.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    }
    ~MidiEditorAppTest() override { old ? setenv("HOME", old->c_str(), 1) : unsetenv("HOME"); }

    test::CTempFolder folder;
    CVelocityScript script;
    std::optional<std::string> old;
};

TEST_F(MidiEditorAppTest, AFileOpensInTheMidiWindowAndItsEditsSaveAndUndoExactly) {
    if (!fs::exists("/usr/bin/lilypond") || !fs::exists("/usr/bin/midicsv"))
        GTEST_SKIP() << "lilypond or midicsv is not installed";
    RunCommand("cd '" + folder.Path().string() +
               "' && /usr/bin/lilypond -s '" CORV_TEST_DATA_DIR "/midi/tiny.ly' 2>&1");
    const fs::path source = folder / "tiny-duo.midi";
    ASSERT_TRUE(fs::exists(source));

    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    script.openPath = source.string();
    ASSERT_TRUE(app.Router().Route(kCmdFileOpen));
    ASSERT_EQ(app.CountDocuments(kDocKindMidi), 1);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    auto* frame = dynamic_cast<CMidiBaseFrame*>(app.MainFrame()->MdiArea()->subWindowList().value(0));
    ASSERT_NE(frame, nullptr) << "a MIDI document opens in the MIDI window";
    app.MainFrame()->MdiArea()->setActiveSubWindow(frame);
    CMidiOverView& view = frame->View();
    ASSERT_EQ(view.GetPart(), document.GetMidi()->GetPart(0));
    EXPECT_GT(view.Rows().NoteRectCount(), 0);
    frame->resize(900, 500);
    QApplication::processEvents();
    const QImage picture = view.Grab();
    EXPECT_GT(picture.width(), 100);
    if (const char* shot = std::getenv("CORV_MIDI_EDITOR_SCREENSHOT"))
        picture.save(QString::fromUtf8(shot));

    auto save = [&](const char* name) {
        const fs::path path = folder / name;
        EXPECT_TRUE(document.WriteMidiCopy(path.string(), 1));
        return path;
    };
    const fs::path original = save("original.mid");
    int division = 0;
    const std::vector<TNoteOn> before = NoteOns(original, division);
    ASSERT_GT(division, 0);
    ASSERT_FALSE(before.empty());

    // Select All, snap to eighths, velocities to 50 %.
    ASSERT_TRUE(app.Router().Route(57642));
    EXPECT_FALSE(app.Router().Update(22465).IsEnabled() && !document.GetMidi()->GetPart(0)->HasSelection());
    ASSERT_TRUE(app.Router().Route(22404));
    const fs::path snapped = save("snapped.mid");
    ASSERT_TRUE(app.Router().Update(22465).IsEnabled());
    script.velocity = 50;
    ASSERT_TRUE(app.Router().Route(22465));
    EXPECT_EQ(script.dialogs, 1);
    const fs::path scaled = save("scaled.mid");

    int scaledDivision = 0;
    const std::vector<TNoteOn> after = NoteOns(scaled, scaledDivision);
    EXPECT_EQ(scaledDivision, division);
    ASSERT_EQ(after.size(), before.size());
    const int eighth = division / 2;
    std::multimap<std::pair<int, int>, int> expected;  // (track, key) -> velocity
    for (const TNoteOn& note : before)
        expected.emplace(std::make_pair(note.track, note.key), std::clamp((note.velocity + 1) / 2, 1, 127));
    for (const TNoteOn& note : after) {
        SCOPED_TRACE("track " + std::to_string(note.track) + " key " + std::to_string(note.key));
        EXPECT_EQ(note.tick % eighth, 0) << "on the eighths' grid";
        auto found = expected.equal_range({note.track, note.key});
        auto match = std::find_if(found.first, found.second, [&](const auto& e) { return e.second == note.velocity; });
        ASSERT_NE(match, found.second) << "velocity " << note.velocity << " is not half of a note's";
        expected.erase(match);
    }

    // Each undo gives the bytes of before.
    ASSERT_TRUE(app.Router().Route(kCmdEditUndo));
    EXPECT_EQ(ReadBytes(save("undo1.mid")), ReadBytes(snapped));
    ASSERT_TRUE(app.Router().Route(kCmdEditUndo));
    EXPECT_EQ(ReadBytes(save("undo2.mid")), ReadBytes(original));
    app.ExitInstance();
}

// The MIDI window's Playback Console command opens the console on the document, with a row per track; the
// command again closes it and, for a pure MIDI document, offers the conversion to a score (answered Cancel here).
// A score opened from MusicXML: Ctrl+I offers the overview and opens the MIDI window on the score's twin; Select
// All and 50 % velocity there change the score itself (the saved document, opened again, plays the halved
// velocities), and undo gives the saved document's bytes back.
TEST_F(MidiEditorAppTest, OnAScoreTheVelocityStepChangesTheScoreAndUndoGivesTheSavedBytesBack) {
    if (!fs::exists("/usr/bin/midicsv"))
        GTEST_SKIP() << "midicsv is not installed";
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    script.openPath =
        (fs::path(CORV_TEST_DATA_DIR) / "interchange/musicxml/testsuite/01a-Pitches-Pitches.xml").string();
    ASSERT_TRUE(app.Router().Route(kCmdFileOpen));
    ASSERT_EQ(app.CountDocuments(kDocKindScore), 1);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    ASSERT_TRUE(app.Router().Route(kCmdNewMidiView));
    EXPECT_EQ(script.newViews, 1);
    EXPECT_EQ(script.newViewKind, CMidiNewView::kOverview) << "Ctrl+I offers the overview";
    CMidiBaseFrame* frame = nullptr;
    for (QMdiSubWindow* window : app.MainFrame()->MdiArea()->subWindowList())
        if (auto* midi = dynamic_cast<CMidiBaseFrame*>(window))
            frame = midi;
    ASSERT_NE(frame, nullptr) << "the chosen view opens";
    app.MainFrame()->MdiArea()->setActiveSubWindow(frame);
    CMidiOverView& view = frame->View();

    auto saveDiz = [&](const char* name) {
        const fs::path path = folder / name;
        EXPECT_TRUE(document.SaveAsType(path.string(), 0, false));
        return path;
    };
    auto velocities = [&](CCorvanelle4Doc& of, const char* name) {
        const fs::path path = folder / name;
        EXPECT_TRUE(of.WriteMidiCopy(path.string(), 1));
        int division = 0;
        std::multiset<std::pair<int, int>> found;  // (key, velocity)
        for (const TNoteOn& note : NoteOns(path, division))
            found.emplace(note.key, note.velocity);
        return found;
    };
    const std::string before = ReadBytes(saveDiz("before.diz"));
    const auto played = velocities(document, "before.mid");
    ASSERT_FALSE(played.empty());

    ASSERT_TRUE(app.Router().Route(57642));
    ASSERT_TRUE(view.GetPart()->HasSelection());
    script.velocity = 50;
    ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdVelocityDuration));
    EXPECT_EQ(script.dialogs, 1);
    const fs::path scaled = saveDiz("scaled.diz");
    EXPECT_TRUE(ReadBytes(scaled) != before) << "the score holds the new velocities";
    {
        // The saved score, opened again, plays the halved velocities.
        CCorvanelle4App other(&script);
        ASSERT_TRUE(other.InitInstance({}));
        ASSERT_NE(other.OpenDocument(scaled.string()), nullptr);
        std::multiset<std::pair<int, int>> expected;
        for (const auto& [key, velocity] : played)
            expected.emplace(key, std::clamp((velocity + 1) / 2, 1, 127));
        EXPECT_EQ(velocities(*other.DocumentAt(0), "reopened.mid"), expected);
        other.ExitInstance();
    }
    ASSERT_TRUE(document.Undo());
    EXPECT_TRUE(ReadBytes(saveDiz("undone.diz")) == before) << "undo gives the saved bytes back";
}

TEST_F(MidiEditorAppTest, ThePlaybackConsoleCommandOpensTheConsoleOnTheMidiDocumentAndClosesIt) {
    if (!fs::exists("/usr/bin/lilypond"))
        GTEST_SKIP() << "lilypond is not installed";
    RunCommand("cd '" + folder.Path().string() +
               "' && /usr/bin/lilypond -s '" CORV_TEST_DATA_DIR "/midi/tiny.ly' 2>&1");
    const fs::path source = folder / "tiny-duo.midi";
    ASSERT_TRUE(fs::exists(source));

    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    script.openPath = source.string();
    ASSERT_TRUE(app.Router().Route(kCmdFileOpen));
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    auto* frame = dynamic_cast<CMidiBaseFrame*>(app.MainFrame()->MdiArea()->subWindowList().value(0));
    ASSERT_NE(frame, nullptr);
    app.MainFrame()->MdiArea()->setActiveSubWindow(frame);

    ASSERT_TRUE(app.Router().Route(CMidiConsole::kCmdPlaybackConsole));
    CMidiConsole* console = CMidiConsole::Instance();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->Document(), &document);
    EXPECT_EQ(console->TrackPane()->Strips().size(), 2u) << "violin and cello";
    QApplication::processEvents();
    if (const char* shot = std::getenv("CORV_CONSOLE_SCREENSHOT"))
        console->grab().save(QString::fromUtf8(shot));

    ASSERT_TRUE(app.Router().Route(CMidiConsole::kCmdPlaybackConsole));
    EXPECT_EQ(CMidiConsole::Instance(), nullptr) << "the command toggles";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(app.CountDocuments(kDocKindMidi), 1) << "the conversion was offered and declined";
}

// Select All, Copy, then Paste at the bar after the piece's end: the saved file holds every note twice, the copy
// two bars later, and one undo gives the bytes of before.
TEST_F(MidiEditorAppTest, CopyAndPasteInTheMidiWindowRepeatTheNotesAndUndoGivesTheFileBack) {
    if (!fs::exists("/usr/bin/lilypond") || !fs::exists("/usr/bin/midicsv"))
        GTEST_SKIP() << "lilypond or midicsv is not installed";
    RunCommand("cd '" + folder.Path().string() +
               "' && /usr/bin/lilypond -s '" CORV_TEST_DATA_DIR "/midi/tiny.ly' 2>&1");
    const fs::path source = folder / "tiny-duo.midi";
    ASSERT_TRUE(fs::exists(source));

    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    script.openPath = source.string();
    ASSERT_TRUE(app.Router().Route(kCmdFileOpen));
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    auto* frame = dynamic_cast<CMidiBaseFrame*>(app.MainFrame()->MdiArea()->subWindowList().value(0));
    ASSERT_NE(frame, nullptr);
    app.MainFrame()->MdiArea()->setActiveSubWindow(frame);
    auto save = [&](const char* name) {
        const fs::path path = folder / name;
        EXPECT_TRUE(document.WriteMidiCopy(path.string(), 1));
        return path;
    };
    const fs::path original = save("original.mid");
    int division = 0;
    const std::vector<TNoteOn> before = NoteOns(original, division);
    ASSERT_FALSE(before.empty());

    EXPECT_FALSE(app.Router().Update(CMidiOverView::kCmdPaste).IsEnabled()) << "nothing copied yet";
    ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdSelectAll));
    ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdCopy));
    const std::int32_t twoBars = 2 * 4 * division;
    document.GetMidi()->SetPlayStartTick(twoBars);
    ASSERT_TRUE(app.Router().Update(CMidiOverView::kCmdPaste).IsEnabled());
    ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdPaste));

    int pastedDivision = 0;
    const std::vector<TNoteOn> after = NoteOns(save("pasted.mid"), pastedDivision);
    ASSERT_EQ(after.size(), 2 * before.size());
    std::multiset<std::tuple<int, long, int>> expected;
    for (const TNoteOn& note : before) {
        expected.emplace(note.track, note.tick, note.key);
        expected.emplace(note.track, note.tick + twoBars, note.key);
    }
    std::multiset<std::tuple<int, long, int>> found;
    for (const TNoteOn& note : after)
        found.emplace(note.track, note.tick, note.key);
    EXPECT_EQ(found, expected);

    ASSERT_TRUE(app.Router().Route(kCmdEditUndo));
    EXPECT_EQ(ReadBytes(save("undone.mid")), ReadBytes(original));
    app.ExitInstance();
}

// The violin's track (both bars) cut and pasted at bar 5: the saved file holds the violin's notes four bars
// later and the cello's where they were; undoing the paste and the cut saves the bytes of before each.
TEST_F(MidiEditorAppTest, ATrackCutAndPastedAtBarFiveMovesItsNotesAndUndoGivesEachFileBack) {
    if (!fs::exists("/usr/bin/lilypond") || !fs::exists("/usr/bin/midicsv"))
        GTEST_SKIP() << "lilypond or midicsv is not installed";
    RunCommand("cd '" + folder.Path().string() +
               "' && /usr/bin/lilypond -s '" CORV_TEST_DATA_DIR "/midi/tiny.ly' 2>&1");
    const fs::path source = folder / "tiny-duo.midi";
    ASSERT_TRUE(fs::exists(source));

    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    script.openPath = source.string();
    ASSERT_TRUE(app.Router().Route(kCmdFileOpen));
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    auto* frame = dynamic_cast<CMidiBaseFrame*>(app.MainFrame()->MdiArea()->subWindowList().value(0));
    ASSERT_NE(frame, nullptr);
    app.MainFrame()->MdiArea()->setActiveSubWindow(frame);
    auto save = [&](const char* name) {
        const fs::path path = folder / name;
        EXPECT_TRUE(document.WriteMidiCopy(path.string(), 1));
        return path;
    };
    const fs::path original = save("original.mid");
    int division = 0;
    const std::vector<TNoteOn> before = NoteOns(original, division);
    ASSERT_FALSE(before.empty());
    const int violin = 2;  // the file's second track chunk: slot 1 after the conductor track

    EXPECT_FALSE(app.Router().Update(CMidiOverView::kCmdCut).IsEnabled()) << "nothing selected yet";
    frame->View().SelectTrack(1);
    ASSERT_TRUE(app.Router().Update(CMidiOverView::kCmdCut).IsEnabled());
    ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdCut));
    const fs::path cut = save("cut.mid");
    const std::int32_t barFive = 4 * 4 * division;
    document.GetMidi()->SetPlayStartTick(barFive);
    ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdPaste));

    int pastedDivision = 0;
    std::multiset<std::tuple<int, long, int>> expected;
    for (const TNoteOn& note : before)
        expected.emplace(note.track, note.tick + (note.track == violin ? barFive : 0), note.key);
    std::multiset<std::tuple<int, long, int>> found;
    for (const TNoteOn& note : NoteOns(save("pasted.mid"), pastedDivision))
        found.emplace(note.track, note.tick, note.key);
    EXPECT_EQ(found, expected);

    ASSERT_TRUE(app.Router().Route(kCmdEditUndo));
    EXPECT_EQ(ReadBytes(save("paste-undone.mid")), ReadBytes(cut));
    ASSERT_TRUE(app.Router().Route(kCmdEditUndo));
    EXPECT_EQ(ReadBytes(save("cut-undone.mid")), ReadBytes(original));
    app.ExitInstance();
}

}  // namespace
}  // namespace corv
