// The MIDI editor as the user reaches it: a MIDI file another program wrote opens in the MIDI window with its
// track overview; the notes are selected, snapped to eighths and their velocities halved through the menu's
// commands and the Velocity and Duration dialog; the file written afterwards holds what those edits promise
// (read back by midicsv), and every undo step gives the bytes of before.

#include "app/main/CCorvanelle4App.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QtTest/QTest>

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

#include "app/CommandOutput.h"
#include "app/main/CMainFrame.h"
#include "app/main/QuietDialogScript.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CommandIds.h"
#include "app/ui/CMidi2ScoreDialog.h"
#include "app/ui/CMidiBaseFrame.h"
#include "app/ui/CMidiConsole.h"
#include "app/ui/CMidiFileDialog.h"
#include "app/ui/CMidiNewView.h"
#include "app/ui/CTrPlDlg.h"
#include "app/ui/MidiEditorDialogs.h"
#include "app/ui/MidiRecordingDialogs.h"
#include "midi/CMidi.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiTrack.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

using test::RunCommand;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The script answers the Velocity and Duration dialog with the percentages it is given.
class CVelocityScript : public test::CQuietScript {
public:
    int ScoreDialog(CDialog& dialog) override {
        if (auto* paste = dynamic_cast<CMidiPasteDialog*>(&dialog))
            return AnswerPaste(*paste);
        if (auto* metronome = dynamic_cast<CMidiMetronomeDialog*>(&dialog))
            return AnswerMetronome(*metronome);
        if (auto* file = dynamic_cast<CMidiFileDialog*>(&dialog))
            return AnswerFile(*file);
        if (auto* selection = dynamic_cast<CMidiSelectionDialog*>(&dialog))
            return AnswerSelection(*selection);
        if (auto* system = dynamic_cast<CMidiSystemDialog*>(&dialog)) {
            ++dialogs;
            system->TempoEdit()->setText(QString::number(systemTempo));
            return 1;
        }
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
    // The offer to convert a pure MIDI document into a score: counted and declined.
    int MidiToScoreDialog(CDialog&) override {
        ++conversionsOffered;
        return 2;
    }

    // Select by time range and tracks: the range typed as measure:beat:tick, one track of the list chosen.
    int AnswerSelection(CMidiSelectionDialog& selection) {
        ++dialogs;
        CMidiSelectionValues& values = selection.Values();
        if (!values.TypeFrom(selectFrom) || !values.TypeTo(selectTo))
            return 2;
        for (int i = 0; i < static_cast<int>(values.Tracks().size()); ++i)
            values.SetTrackSelected(i, i == selectTrack);
        return 1;
    }

    // Paste Special: a typed "0" as count is taken back with a beep; then the count, position and mode given.
    int AnswerPaste(CMidiPasteDialog& paste) {
        ++dialogs;
        shownPosition = paste.PositionEdit()->text().toStdString();
        paste.show();
        paste.CountEdit()->setFocus();
        paste.CountEdit()->selectAll();
        QTest::keyClicks(paste.CountEdit(), QStringLiteral("0"));
        zeroCountReadsBack = paste.CountEdit()->text().toStdString();
        zeroCountBeeps = paste.CountCheck().Beeps();
        if (!pasteCount)
            return 2;
        paste.CountEdit()->setText(QString::number(pasteCount));
        paste.PositionEdit()->setText(QString::fromStdString(pastePosition));
        paste.Modes()->button(pasteMode)->click();
        return 1;
    }

    // The metronome: synchro start zeroes the pre-roll, the pre-roll's spin clears it again; the click keys name
    // drums on channel 10; a velocity typed; OK.
    int AnswerMetronome(CMidiMetronomeDialog& metronome) {
        ++dialogs;
        metronome.SynchroBox()->click();
        preRollWithSynchro = metronome.PreRollEdit()->text().toStdString();
        metronome.PreRollSpin()->triggerAction(QAbstractSlider::SliderSingleStepSub);
        synchroAfterSpin = metronome.SynchroBox()->isChecked();
        preRollAfterSpin = metronome.PreRollEdit()->text().toStdString();
        metronome.ChannelCombo()->setCurrentIndex(9);
        firstKeyName = metronome.FirstKeyCombo()->currentText().toStdString();
        secondKeyName = metronome.SecondKeyCombo()->currentText().toStdString();
        metronome.FirstVelocityEdit()->setText(QStringLiteral("100"));
        metronome.SecondKeyCombo()->setCurrentIndex(127 - 37);
        return 1;
    }

    // File settings: what it opened with, then 2/2, a tempo of 400 and 240 ticks a quarter.
    int AnswerFile(CMidiFileDialog& file) {
        ++dialogs;
        openedSignature = file.NumeratorCombo()->currentText().toStdString() + "/" +
                          file.DenominatorCombo()->currentText().toStdString();
        file.NumeratorCombo()->setCurrentIndex(1);
        file.DenominatorCombo()->setCurrentIndex(1);
        file.TempoEdit()->setText(QStringLiteral("400"));
        file.DivisionCombo()->setEditText(QStringLiteral("240"));
        return 1;
    }

    int velocity = 100;
    int duration = 100;
    int systemTempo = 120;
    int dialogs = 0;
    std::string openedSignature;
    std::string preRollWithSynchro;
    bool synchroAfterSpin = true;
    std::string preRollAfterSpin;
    std::string firstKeyName;
    std::string secondKeyName;
    int pasteCount = 0;  // 0: Cancel
    std::string pastePosition;
    int pasteMode = 0;
    std::string shownPosition;
    std::string zeroCountReadsBack;
    int zeroCountBeeps = 0;
    int newViews = 0;
    int newViewKind = -1;
    int conversionsOffered = 0;
    std::string selectFrom;
    std::string selectTo;
    int selectTrack = -1;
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

// Every sounding note of a file as midicsv reads it: its track, its start and end, its key and velocity, in the
// order of the file; the division goes to `division`.
struct TNote {
    int track;
    long on;
    long off;
    int key;
    int velocity;
    auto Tie() const { return std::tie(track, on, off, key, velocity); }
    bool operator<(const TNote& other) const { return Tie() < other.Tie(); }
    bool operator==(const TNote& other) const { return Tie() == other.Tie(); }
};

std::multiset<TNote> Notes(const fs::path& file, int& division) {
    std::multiset<TNote> notes;
    std::map<std::tuple<int, int, int>, std::vector<TNote>> sounding;  // (track, channel, key)
    std::istringstream lines(RunCommand("/usr/bin/midicsv '" + file.string() + "'"));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::stringstream in(line);
        for (std::string field; std::getline(in, field, ',');)
            fields.push_back(field.substr(field.find_first_not_of(' ')));
        if (fields.size() >= 6 && fields[2] == "Header")
            division = std::stoi(fields[5]);
        if (fields.size() < 6 || (fields[2] != "Note_on_c" && fields[2] != "Note_off_c"))
            continue;
        const int track = std::stoi(fields[0]);
        const long tick = std::stol(fields[1]);
        const auto key = std::make_tuple(track, std::stoi(fields[3]), std::stoi(fields[4]));
        const int velocity = std::stoi(fields[5]);
        if (fields[2] == "Note_on_c" && velocity > 0) {
            sounding[key].push_back({track, tick, -1, std::get<2>(key), velocity});
        } else if (!sounding[key].empty()) {
            TNote note = sounding[key].front();
            sounding[key].erase(sounding[key].begin());
            note.off = tick;
            notes.insert(note);
        }
    }
    return notes;
}

std::ostream& operator<<(std::ostream& out, const TNote& note) {
    return out << "track " << note.track << " key " << note.key << " " << note.on << ".." << note.off << " velocity "
               << note.velocity;
}

class MidiEditorAppTest : public testing::Test {
protected:
    MidiEditorAppTest() {
        old = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
        setenv("HOME", folder.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    }
    ~MidiEditorAppTest() override { old ? setenv("HOME", old->c_str(), 1) : unsetenv("HOME"); }

    // Lilypond engraves the test data's midi/`lyFile` in the test's folder, which writes the MIDI files it names.
    void Engrave(const std::string& lyFile) {
        RunCommand("cd '" + folder.Path().string() + "' && /usr/bin/lilypond -s '" CORV_TEST_DATA_DIR "/midi/" +
                   lyFile + "' 2>&1");
    }

    // File > Open of the MIDI file `file` in the started program; `frame`, its MIDI window (the first window), is
    // made the active one.
    void OpenMidiFile(CCorvanelle4App& app, const fs::path& file, CMidiBaseFrame*& frame) {
        script.openPath = file.string();
        ASSERT_TRUE(app.Router().Route(kCmdFileOpen));
        frame = dynamic_cast<CMidiBaseFrame*>(app.MainFrame()->MdiArea()->subWindowList().value(0));
        ASSERT_NE(frame, nullptr);
        app.MainFrame()->MdiArea()->setActiveSubWindow(frame);
    }

    // The document's Standard MIDI File written as `name` in the test's folder.
    fs::path WrittenMidi(CCorvanelle4Doc& document, const char* name) {
        const fs::path path = folder / name;
        EXPECT_TRUE(document.WriteMidiCopy(path.string(), 1));
        return path;
    }

    // Opens a file of the MusicXML test suite as a score and the MIDI window on its twin (Ctrl+I), made the
    // active window; null when either fails.
    CMidiBaseFrame* OpenScoreInMidiWindow(CCorvanelle4App& app, const char* suiteFile) {
        script.openPath = (fs::path(CORV_TEST_DATA_DIR) / "interchange/musicxml/testsuite" / suiteFile).string();
        if (!app.Router().Route(kCmdFileOpen) || !app.Router().Route(kCmdNewMidiView))
            return nullptr;
        CMidiBaseFrame* frame = nullptr;
        for (QMdiSubWindow* window : app.MainFrame()->MdiArea()->subWindowList())
            if (auto* midi = dynamic_cast<CMidiBaseFrame*>(window))
                frame = midi;
        if (frame)
            app.MainFrame()->MdiArea()->setActiveSubWindow(frame);
        return frame;
    }

    // The document's DIZ bytes, saved as `name` in the test's folder.
    std::string SavedDiz(CCorvanelle4Doc& document, const char* name) {
        const fs::path path = folder / name;
        EXPECT_TRUE(document.SaveAsType(path.string(), 0, false));
        return ReadBytes(path);
    }

    // The notes the document plays, read back from its Standard MIDI File written as `name`.
    std::multiset<TNote> PlayedNotes(CCorvanelle4Doc& document, const char* name) {
        int division = 0;
        return Notes(WrittenMidi(document, name), division);
    }

    // The first bar of the score's track copied and pasted over the third, `late` ticks after its start.
    void PasteFirstBarOverThird(CCorvanelle4App& app, CCorvanelle4Doc& document, std::int32_t late) {
        const std::int32_t bar = 4 * document.GetMidi()->GetDivision();
        document.GetMidi()->DeselectAll(true);
        document.GetMidi()->GetPart(0)->GetTrack(1)->SelectRange(0, bar - 1, 0xFFFFFFFFu);
        ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdCopy));
        document.GetMidi()->SetPlayStartTick(2 * bar + late);
        ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdPaste));
    }

    test::CTempFolder folder;
    CVelocityScript script;
    std::optional<std::string> old;
};

TEST_F(MidiEditorAppTest, AFileOpensInTheMidiWindowAndItsEditsSaveAndUndoExactly) {
    if (!fs::exists("/usr/bin/lilypond") || !fs::exists("/usr/bin/midicsv"))
        GTEST_SKIP() << "lilypond or midicsv is not installed";
    Engrave("tiny.ly");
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

    auto save = [&](const char* name) { return WrittenMidi(document, name); };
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
    CMidiBaseFrame* frame = OpenScoreInMidiWindow(app, "01a-Pitches-Pitches.xml");
    ASSERT_NE(frame, nullptr) << "the chosen view opens";
    ASSERT_EQ(app.CountDocuments(kDocKindScore), 1);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    EXPECT_EQ(script.newViews, 1);
    EXPECT_EQ(script.newViewKind, CMidiNewView::kOverview) << "Ctrl+I offers the overview";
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

// The MIDI window on a score's twin (a piano staff read from MusicXML): its caption names the shown part and
// follows the page commands; the bass staff's notes cut there leave the score and undo from the MIDI window
// gives the saved document's bytes of before; Delete Track on the treble staff's track removes that staff from
// the score, and undo brings the staff with its note back.
TEST_F(MidiEditorAppTest, OnAScoreCutAndDeleteTrackChangeTheScoreAndUndoGivesEachSavedDocumentBack) {
    if (!fs::exists("/usr/bin/midicsv"))
        GTEST_SKIP() << "midicsv is not installed";
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    CMidiBaseFrame* frame = OpenScoreInMidiWindow(app, "43a-PianoStaff.xml");
    ASSERT_NE(frame, nullptr);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    CMidiOverView& view = frame->View();

    // The part's name shows in the caption once the window shows the part again.
    const QString caption = frame->windowTitle();
    dynamic_cast<CPart*>(document.GetScore()->GetPart(0))->SetName("Piano");
    ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdNextPage));
    EXPECT_EQ(frame->windowTitle(), caption) << "no part shown, no part named";
    ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdNextPage));
    EXPECT_EQ(frame->windowTitle(), caption + QStringLiteral(" : Piano"));

    auto saveDiz = [&](const char* name) {
        const fs::path path = folder / name;
        EXPECT_TRUE(document.SaveAsType(path.string(), 0, false));
        return ReadBytes(path);
    };
    auto keys = [&](const char* name) {
        const fs::path path = folder / name;
        EXPECT_TRUE(document.WriteMidiCopy(path.string(), 1));
        int division = 0;
        std::multiset<int> found;
        for (const TNote& note : Notes(path, division))
            found.insert(note.key);
        return found;
    };
    auto staves = [&] {
        const auto* part = dynamic_cast<const CPart*>(document.GetScore()->GetPart(0));
        return part ? part->GetSystemManager()->GetStaffCount() : -1;
    };
    // A score read from MusicXML is laid out at its first edit; laid out now, the bytes saved before are those
    // an undo can give back.
    document.GetScore()->Repaginate();
    const std::string before = saveDiz("before.diz");
    ASSERT_EQ(keys("before.mid"), (std::multiset<int>{47, 65})) << "F4 above, B2 below";
    ASSERT_EQ(staves(), 2);

    view.SelectTrack(2);
    ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdCut));
    const std::string cut = saveDiz("cut.diz");
    EXPECT_EQ(keys("cut.mid"), (std::multiset<int>{65})) << "the score lost the bass staff's note";
    ASSERT_TRUE(app.Router().Route(kCmdEditUndo));
    EXPECT_TRUE(saveDiz("cut-undone.diz") == before) << "undoing the cut gives the saved bytes back";
    ASSERT_TRUE(app.Router().Route(kCmdEditRedo));
    EXPECT_TRUE(saveDiz("cut-redone.diz") == cut);

    view.SelectTrack(1);
    ASSERT_TRUE(app.Router().Update(CMidiOverView::kCmdDeleteTrack).IsEnabled());
    ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdDeleteTrack));
    EXPECT_EQ(staves(), 1) << "the treble staff went with its track";
    const std::string deleted = saveDiz("deleted.diz");
    EXPECT_EQ(document.GetMidi()->GetPart(0)->GetTrackCount(false), 2);
    view.SelectTrack(1);
    EXPECT_FALSE(app.Router().Update(CMidiOverView::kCmdDeleteTrack).IsEnabled()) << "the last staff stays";

    // The staff and its note come back, and the layout the deletion changed with them: undo gives the saved
    // bytes of before (the treble staff's going once showed the hidden bass bar for good), redo those after.
    ASSERT_TRUE(app.Router().Route(kCmdEditUndo));
    EXPECT_EQ(staves(), 2);
    EXPECT_TRUE(saveDiz("delete-undone.diz") == cut) << "undoing Delete Track gives the saved bytes back";
    EXPECT_EQ(keys("delete-undone.mid"), (std::multiset<int>{65}));
    EXPECT_EQ(document.GetMidi()->GetPart(0)->GetTrackCount(false), 3);
    ASSERT_TRUE(app.Router().Route(kCmdEditRedo));
    EXPECT_EQ(staves(), 1);
    EXPECT_TRUE(saveDiz("delete-redone.diz") == deleted);
    app.ExitInstance();
}

// On a score's twin, the first bar copied and pasted over the third an eighth's third late: the score plays
// more notes; undo gives the saved bytes of before, redo those of the paste. (The paste
// once recorded its end-of-track move in the twin, which the score's rebuild replaces, so its undo failed.)
TEST_F(MidiEditorAppTest, OnAScorePasteChangesTheScoreAndUndoAndRedoGiveEachSavedDocumentBack) {
    if (!fs::exists("/usr/bin/midicsv"))
        GTEST_SKIP() << "midicsv is not installed";
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_NE(OpenScoreInMidiWindow(app, "01a-Pitches-Pitches.xml"), nullptr);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    auto saveDiz = [&](const char* name) { return SavedDiz(document, name); };
    auto notes = [&](const char* name) { return PlayedNotes(document, name); };
    document.GetScore()->Repaginate();  // laid out as after a first edit, see the cut test above
    const std::string before = saveDiz("before.diz");
    const std::multiset<TNote> played = notes("before.mid");

    PasteFirstBarOverThird(app, document, document.GetMidi()->GetDivision() / 6);  // an eighth's third late
    ASSERT_FALSE(HasFatalFailure());
    const std::string pasted = saveDiz("pasted.diz");
    EXPECT_TRUE(pasted != before) << "the score holds the pasted notes";
    EXPECT_GT(notes("pasted.mid").size(), played.size());

    ASSERT_TRUE(app.Router().Route(kCmdEditUndo));
    EXPECT_TRUE(saveDiz("paste-undone.diz") == before) << "undoing the paste gives the saved bytes back";
    ASSERT_TRUE(app.Router().Route(kCmdEditRedo));
    EXPECT_TRUE(saveDiz("paste-redone.diz") == pasted);
    app.ExitInstance();
}

// On a score's twin, the first bar pasted late over the third, snapped to eighths and its velocities halved: the
// score plays the first bar's notes once more, the snap brings every note onto the grid and leaves the bars after
// the pasted one alone, the score plays the halved velocities, and each undo gives the saved bytes of before. The
// pasted notes sound over the third bar's own notes, so the rebuilt bar gives them a voice of their own (once they were
// built over the sounding notes of voice 0, and the snap then lost or misplaced them). A row takes how late the bar is
// pasted and how far from that tick a note may sound (what the score can write).
TEST_F(MidiEditorAppTest, OnAScorePasteAndSnapChangeTheScoreAndUndoGivesEachSavedDocumentBack) {
    if (!fs::exists("/usr/bin/midicsv"))
        GTEST_SKIP() << "midicsv is not installed";
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    ASSERT_NE(OpenScoreInMidiWindow(app, "01a-Pitches-Pitches.xml"), nullptr);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    auto saveDiz = [&](const char* name) { return SavedDiz(document, name); };
    auto notes = [&](const char* name) { return PlayedNotes(document, name); };
    document.GetScore()->Repaginate();  // laid out as after a first edit, see the cut test above
    const std::string before = saveDiz("before.diz");
    const std::multiset<TNote> played = notes("before.mid");
    ASSERT_FALSE(played.empty());
    const std::int32_t division = document.GetMidi()->GetDivision();
    const std::int32_t bar = 4 * division;
    std::size_t firstBar = 0;
    for (const TNote& note : played)
        firstBar += note.on < bar ? 1 : 0;
    std::multiset<long> untouched;  // the notes after the pasted bar stay where they were
    for (const TNote& note : played)
        if (note.on >= 3 * bar)
            untouched.insert(note.on);

    struct TCase {
        const char* name;
        std::int32_t late;
        std::int32_t offBy;  // how far from the pasted tick a note may sound: what the score can write
    };
    // Off the eighths' grid, so that the snap has work; the score writes nothing shorter than a 64th.
    const TCase cases[] = {
        {"a sixteenth late", division / 4, 0},
        {"an eighth's third late", division / 6, division / 32},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        PasteFirstBarOverThird(app, document, c.late);
        ASSERT_FALSE(HasFatalFailure());
        const std::string pasted = saveDiz("pasted.diz");
        EXPECT_TRUE(pasted != before) << "the score holds the pasted notes";
        const std::multiset<TNote> afterPaste = notes("pasted.mid");
        EXPECT_EQ(afterPaste.size(), played.size() + firstBar) << "the first bar's notes once more";
        for (const TNote& note : played) {
            if (note.on >= bar)
                continue;
            const long on = note.on + 2 * bar + c.late;
            EXPECT_TRUE(
                std::any_of(afterPaste.begin(), afterPaste.end(),
                            [&](const TNote& n) { return std::abs(n.on - on) <= c.offBy && n.key == note.key; }))
                << "pasted at " << on << ": " << note;
        }
        std::multiset<long> kept;
        for (const TNote& note : afterPaste)
            if (note.on >= 3 * bar)
                kept.insert(note.on);
        EXPECT_EQ(kept, untouched) << "a note tied over the bar line starts nothing in the next bar";
        ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdSelectAll));
        ASSERT_TRUE(app.Router().Route(22404));
        const std::multiset<TNote> afterSnap = notes("snapped.mid");
        for (const TNote& note : afterSnap)
            EXPECT_EQ(note.on % (division / 2), 0) << note;
        std::multiset<long> stayed;
        for (const TNote& note : afterSnap)
            if (note.on >= 3 * bar)
                stayed.insert(note.on);
        EXPECT_EQ(stayed, untouched);
        const std::string snapped = saveDiz("snapped.diz");

        // Velocities halved: the score plays each snapped note at half its velocity.
        script.velocity = 50;
        ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdSelectAll));
        ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdVelocityDuration));
        std::multiset<TNote> halved;
        for (TNote note : afterSnap) {
            note.velocity = std::clamp((note.velocity + 1) / 2, 1, 127);
            halved.insert(note);
        }
        EXPECT_EQ(notes("scaled.mid"), halved);

        ASSERT_TRUE(app.Router().Route(kCmdEditUndo));
        EXPECT_TRUE(saveDiz("velocity-undone.diz") == snapped);
        ASSERT_TRUE(app.Router().Route(kCmdEditUndo));
        EXPECT_TRUE(saveDiz("snap-undone.diz") == pasted);
        ASSERT_TRUE(app.Router().Route(kCmdEditUndo));
        EXPECT_TRUE(saveDiz("paste-undone.diz") == before);
    }
    app.ExitInstance();
}

// The MIDI window's caption is the document's and the shown part's name: a part named anew shows once the window
// pages back to it; with no part shown the caption names none; a second window on the document keeps its own.
TEST_F(MidiEditorAppTest, TheWindowsCaptionNamesTheShownPart) {
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    CMidiBaseFrame* frame = OpenScoreInMidiWindow(app, "01a-Pitches-Pitches.xml");
    ASSERT_NE(frame, nullptr);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    auto* part = dynamic_cast<CPart*>(document.GetScore()->GetPart(0));
    ASSERT_NE(part, nullptr);
    const QString named = frame->windowTitle();
    const std::string partName = part->GetName();
    if (!partName.empty()) {
        EXPECT_TRUE(named.endsWith(QString::fromStdString(" : " + partName))) << named.toStdString();
    }

    part->SetName("Flute");
    ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdNextPage));
    ASSERT_EQ(frame->View().GetPart(), nullptr);
    const QString plain = frame->windowTitle();
    EXPECT_FALSE(plain.contains(QStringLiteral(" : "))) << plain.toStdString();
    ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdNextPage));
    EXPECT_EQ(frame->windowTitle(), plain + QStringLiteral(" : Flute"));

    // A second MIDI window, paged past the part: it names none, the first still names the flute.
    ASSERT_TRUE(app.Router().Route(kCmdNewMidiView));
    CMidiBaseFrame* second = nullptr;
    for (QMdiSubWindow* window : app.MainFrame()->MdiArea()->subWindowList())
        if (auto* midi = dynamic_cast<CMidiBaseFrame*>(window); midi && midi != frame)
            second = midi;
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->windowTitle().endsWith(QStringLiteral(" : Flute"))) << second->windowTitle().toStdString();
    app.MainFrame()->MdiArea()->setActiveSubWindow(second);
    ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdNextPage));
    EXPECT_FALSE(second->windowTitle().contains(QStringLiteral(" : "))) << second->windowTitle().toStdString();
    EXPECT_TRUE(frame->windowTitle().endsWith(QStringLiteral(" : Flute"))) << frame->windowTitle().toStdString();
    app.ExitInstance();
}

// A double click in the header band of the MIDI window on a score opens the system dialog on the bar; OK lays the
// score's part out again, and undo gives the saved document's bytes back.
TEST_F(MidiEditorAppTest, OnAScoreTheSystemDialogLaysThePartOutAgain) {
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    CMidiBaseFrame* frame = OpenScoreInMidiWindow(app, "01a-Pitches-Pitches.xml");
    ASSERT_NE(frame, nullptr);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    CMidiOverView& view = frame->View();
    document.GetScore()->Repaginate();  // laid out as after a first edit, see the cut test above
    const std::string before = SavedDiz(document, "before.diz");
    const std::int32_t laidOut = document.GetScore()->GetChangeCounter();

    script.systemTempo = 100;
    const int y = view.Scales().HeaderHeight() / 2;
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, QPoint(view.Scales().TickToX(10), y));
    ASSERT_EQ(script.dialogs, 1);
    EXPECT_NE(document.GetScore()->GetChangeCounter(), laidOut) << "the part is laid out again";
    EXPECT_TRUE(document.IsModified());
    ASSERT_TRUE(app.Router().Route(kCmdEditUndo));
    EXPECT_TRUE(SavedDiz(document, "undone.diz") == before);
    app.ExitInstance();
}

// Two MIDI documents, the playback console on the first and following the active document: activating the
// second one's MIDI window moves the console there without offering the first document's conversion; another
// window of the same document leaves the console as it is.
TEST_F(MidiEditorAppTest, TheConsoleFollowsTheDocumentWhoseMidiWindowBecomesActive) {
    if (!fs::exists("/usr/bin/lilypond"))
        GTEST_SKIP() << "lilypond is not installed";
    Engrave("tiny.ly");
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    QMdiArea& area = *app.MainFrame()->MdiArea();
    std::vector<CMidiBaseFrame*> frames;
    for (const char* name : {"tiny-duo.midi", "tiny-melody.midi"}) {
        script.openPath = (folder / name).string();
        ASSERT_TRUE(app.Router().Route(kCmdFileOpen));
        auto* frame = dynamic_cast<CMidiBaseFrame*>(area.subWindowList().value(static_cast<int>(frames.size())));
        ASSERT_NE(frame, nullptr);
        frames.push_back(frame);
    }
    ASSERT_EQ(app.CountDocuments(kDocKindMidi), 2);
    CCorvanelle4Doc* first = frames[0]->View().GetDocument();
    CCorvanelle4Doc* second = frames[1]->View().GetDocument();
    area.setActiveSubWindow(frames[0]);
    ASSERT_TRUE(app.Router().Route(CMidiConsole::kCmdPlaybackConsole));
    ASSERT_NE(CMidiConsole::Instance(), nullptr);
    ASSERT_EQ(CMidiConsole::Instance()->Document(), first);

    area.setActiveSubWindow(frames[1]);
    QApplication::processEvents();
    ASSERT_NE(CMidiConsole::Instance(), nullptr);
    EXPECT_EQ(CMidiConsole::Instance()->Document(), second);
    EXPECT_EQ(script.conversionsOffered, 0) << "moving on offers no conversion";
    EXPECT_EQ(app.CountDocuments(kDocKindMidi), 2);

    CMidiConsole* console = CMidiConsole::Instance();
    ASSERT_TRUE(app.Router().Route(kCmdNewMidiView));  // a second window of the second document
    CMidiBaseFrame* another = nullptr;
    for (QMdiSubWindow* window : area.subWindowList())
        if (auto* midi = dynamic_cast<CMidiBaseFrame*>(window); midi && midi != frames[0] && midi != frames[1])
            another = midi;
    ASSERT_NE(another, nullptr);
    ASSERT_EQ(another->View().GetDocument(), second);
    area.setActiveSubWindow(frames[1]);
    area.setActiveSubWindow(another);
    EXPECT_EQ(CMidiConsole::Instance(), console) << "the same document: the console stays";
    app.ExitInstance();
}

TEST_F(MidiEditorAppTest, ThePlaybackConsoleCommandOpensTheConsoleOnTheMidiDocumentAndClosesIt) {
    if (!fs::exists("/usr/bin/lilypond"))
        GTEST_SKIP() << "lilypond is not installed";
    Engrave("tiny.ly");
    const fs::path source = folder / "tiny-duo.midi";
    ASSERT_TRUE(fs::exists(source));

    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    CMidiBaseFrame* frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenMidiFile(app, source, frame));
    CCorvanelle4Doc& document = *app.DocumentAt(0);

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
    Engrave("tiny.ly");
    const fs::path source = folder / "tiny-duo.midi";
    ASSERT_TRUE(fs::exists(source));

    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    CMidiBaseFrame* frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenMidiFile(app, source, frame));
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    auto save = [&](const char* name) { return WrittenMidi(document, name); };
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
    Engrave("tiny.ly");
    const fs::path source = folder / "tiny-duo.midi";
    ASSERT_TRUE(fs::exists(source));

    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    CMidiBaseFrame* frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenMidiFile(app, source, frame));
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    auto save = [&](const char* name) { return WrittenMidi(document, name); };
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

// The MIDI editor's edits one after another on a file lilypond wrote (editor.ly: the violin starts bars 1 and 2
// with eighth triplets): the violin's first two bars are selected by range and cut, pasted at bar 5, every note
// is snapped to eighths and its velocity halved. The saved file, read by midicsv, holds exactly the notes those
// steps promise: the violin's triplets four bars later, every start on the nearest eighth (a half falls back),
// every length lengthened to whole eighths, every velocity half of before. Each of the four undos saves the bytes
// of the file before its step.
TEST_F(MidiEditorAppTest, CutPasteSnapAndVelocityOnALilypondFileSaveTheExpectedNotesAndUndoStepByStep) {
    if (!fs::exists("/usr/bin/lilypond") || !fs::exists("/usr/bin/midicsv"))
        GTEST_SKIP() << "lilypond or midicsv is not installed";
    Engrave("editor.ly");
    const fs::path source = folder / "editor-duet.midi";
    ASSERT_TRUE(fs::exists(source));

    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    CMidiBaseFrame* frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenMidiFile(app, source, frame));
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    auto save = [&](const char* name) { return WrittenMidi(document, name); };
    const fs::path original = save("original.mid");
    int division = 0;
    const std::multiset<TNote> before = Notes(original, division);
    ASSERT_EQ(division, 384);
    int fileDivision = 0;
    ASSERT_EQ(before, Notes(source, fileDivision)) << "the copy written holds the file's notes";
    const long bar = 4L * division;
    const long eighth = division / 2;
    const int violin = 2;  // the file's second track chunk

    // Bars 1 and 2 of the violin (the track list's second entry after the conductor track), up to the last tick
    // before bar 3: the range's end counts.
    script.selectFrom = "1:1:0000";
    script.selectTo = "2:4:0383";
    script.selectTrack = 1;
    ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdSelectByRange));
    ASSERT_EQ(script.dialogs, 1);
    ASSERT_TRUE(app.Router().Update(CMidiOverView::kCmdCut).IsEnabled());
    ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdCut));
    const fs::path cut = save("cut.mid");
    document.GetMidi()->SetPlayStartTick(static_cast<std::int32_t>(4 * bar));
    ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdPaste));
    const fs::path pasted = save("pasted.mid");
    ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdSelectAll));
    ASSERT_TRUE(app.Router().Route(22404));  // snap to eighths
    const fs::path snapped = save("snapped.mid");
    script.velocity = 50;
    ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdVelocityDuration));
    const fs::path scaled = save("scaled.mid");

    std::multiset<TNote> expected;
    for (TNote note : before) {
        if (note.track == violin && note.on < 2 * bar) {
            note.on += 4 * bar;
            note.off += 4 * bar;
        }
        const long length = note.off - note.on;
        const long remainder = note.on % eighth;
        note.on += remainder > eighth / 2 ? eighth - remainder : -remainder;
        note.off = note.on + (length + eighth - 1) / eighth * eighth;
        note.velocity = std::clamp((note.velocity + 1) / 2, 1, 127);
        expected.insert(note);
    }
    int scaledDivision = 0;
    const std::multiset<TNote> after = Notes(scaled, scaledDivision);
    EXPECT_EQ(scaledDivision, division);
    EXPECT_EQ(after, expected);
    // The triplets did move: the file is not already on the grid.
    EXPECT_EQ(Notes(pasted, scaledDivision).count({violin, 4 * bar + 128, 4 * bar + 256, 74, 94}), 1u);
    EXPECT_EQ(after.count({violin, 4 * bar + eighth, 4 * bar + 2 * eighth, 74, 47}), 1u) << "d'' of the triplet";

    const std::pair<const char*, fs::path> steps[] = {
        {"velocities", snapped}, {"snap", pasted}, {"paste", cut}, {"cut", original}};
    for (const auto& [step, bytesBefore] : steps) {
        SCOPED_TRACE(std::string("undoing the ") + step);
        ASSERT_TRUE(app.Router().Route(kCmdEditUndo));
        EXPECT_EQ(ReadBytes(save("undone.mid")), ReadBytes(bytesBefore));
    }
    app.ExitInstance();
}

// Paste Special through the MIDI window on a file another program wrote: Select All and Copy, then the dialog,
// which opens at the marker in measure:beat:tick and takes a typed "0" count back with a beep. Cancel changes
// nothing; OK pastes as chosen, which the saved file shows, and one undo gives the bytes of before. The
// repetitions follow each other by the content's length, from its first event's start to its last one's (here
// one bar: the last bar holds one chord), and an insert moves what follows by that length times the count.
TEST_F(MidiEditorAppTest, PasteSpecialPastesAsTheDialogSaysAndOneUndoGivesTheFileBack) {
    if (!fs::exists("/usr/bin/lilypond") || !fs::exists("/usr/bin/midicsv"))
        GTEST_SKIP() << "lilypond or midicsv is not installed";
    Engrave("tiny.ly");
    const fs::path source = folder / "tiny-duo.midi";
    ASSERT_TRUE(fs::exists(source));

    using TNotes = std::multiset<std::tuple<int, long, int>>;
    const struct {
        const char* name;
        int count;
        const char* position;  // measure:beat:tick
        int mode;
        // The notes after the paste from the notes before, the length a repetition takes and a bar's.
        TNotes (*expected)(const std::vector<TNoteOn>& before, long length, long bar);
    } cases[] = {
        {"merged twice after the end", 2, "3:1:0000", 0,
         [](const std::vector<TNoteOn>& before, long length, long bar) {
             TNotes notes;
             for (const TNoteOn& note : before)
                 for (long shift : {0L, 2 * bar, 2 * bar + length})
                     notes.emplace(note.track, note.tick + shift, note.key);
             return notes;
         }},
        {"inserted at the second bar", 1, "2:1:0000", 2,
         [](const std::vector<TNoteOn>& before, long length, long bar) {
             TNotes notes;
             for (const TNoteOn& note : before) {
                 notes.emplace(note.track, note.tick < bar ? note.tick : note.tick + length, note.key);
                 notes.emplace(note.track, note.tick + bar, note.key);
             }
             return notes;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCorvanelle4App app(&script);
        ASSERT_TRUE(app.InitInstance({}));
        CMidiBaseFrame* frame = nullptr;
        ASSERT_NO_FATAL_FAILURE(OpenMidiFile(app, source, frame));
        CCorvanelle4Doc& document = *app.DocumentAt(0);
        auto save = [&](const char* name) { return WrittenMidi(document, name); };
        const fs::path original = save("original.mid");
        int division = 0;
        const std::vector<TNoteOn> before = NoteOns(original, division);
        ASSERT_FALSE(before.empty());
        const long bar = 4L * division;

        ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdSelectAll));
        ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdCopy));
        document.GetMidi()->SetPlayStartTick(static_cast<std::int32_t>(bar));
        script.dialogs = 0;
        script.pasteCount = 0;
        ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdPasteSpecial));
        EXPECT_EQ(script.dialogs, 1);
        EXPECT_EQ(script.shownPosition, "2:1:0000") << "the dialog opens at the marker";
        EXPECT_EQ(script.zeroCountReadsBack, "1");
        EXPECT_EQ(script.zeroCountBeeps, 1);
        EXPECT_EQ(ReadBytes(save("cancelled.mid")), ReadBytes(original));

        script.pasteCount = c.count;
        script.pastePosition = c.position;
        script.pasteMode = c.mode;
        ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdPasteSpecial));
        int pastedDivision = 0;
        TNotes found;
        for (const TNoteOn& note : NoteOns(save("pasted.mid"), pastedDivision))
            found.emplace(note.track, note.tick, note.key);
        long first = before.front().tick;
        for (const TNoteOn& note : before)
            first = std::min(first, note.tick);
        ASSERT_EQ(first, 0);
        // The copy sounds for its two bars (the last one a whole-note chord): a repetition follows the one before
        // after both bars, and an insert moves what follows by both.
        EXPECT_EQ(found, c.expected(before, 2 * bar, bar));

        ASSERT_TRUE(app.Router().Route(kCmdEditUndo));
        EXPECT_EQ(ReadBytes(save("undone.mid")), ReadBytes(original));
        app.ExitInstance();
    }
}

// The "MIDI To DIZ" dialog drives the conversion of a file another program wrote: it opens with None checked
// and the grids disabled, and the split by channel disabled for a format-1 file; unchecking None and choosing
// "1/8 Triplet" draws the duration grid along and shows tuplets, "1/8" takes both back to straight eighths; OK
// with two measures per system gives a new score laid out two measures a line.
class CMidiToScoreScript : public test::CQuietScript {
public:
    int MidiToScoreDialog(CDialog& dialog) override {
        auto* options = dynamic_cast<CMidi2ScoreDialog*>(&dialog);
        if (!options)
            return 2;
        ++dialogs;
        openedWithNone = options->NoneBox()->isChecked() && !options->NoteOnCombo()->isEnabled() &&
                         options->NoteOnCombo()->currentText() == QStringLiteral("1/128") &&
                         options->DurationCombo()->currentText() == QStringLiteral("1/128");
        byChannelEnabled = options->ByChannelBox()->isEnabled();
        options->NoneBox()->click();
        options->NoteOnCombo()->setCurrentIndex(5);
        tripletDuration = options->DurationCombo()->currentText().toStdString();
        tupletsShown = options->TupletsBox()->isChecked();
        options->NoteOnCombo()->setCurrentIndex(4);
        straightDuration = options->DurationCombo()->currentText().toStdString();
        options->MeasuresCombo()->setCurrentIndex(2);
        eighth = options->GetNoteOnGrid();
        return 1;
    }
    std::optional<std::string> OpenFileName() override { return openPath; }

    std::optional<std::string> openPath;
    int dialogs = 0;
    bool openedWithNone = false;
    bool byChannelEnabled = true;
    std::string tripletDuration;
    bool tupletsShown = false;
    std::string straightDuration;
    std::int32_t eighth = 0;
};

TEST_F(MidiEditorAppTest, TheMidiToScoreDialogsChoicesConvertAFileIntoANewScore) {
    if (!fs::exists("/usr/bin/lilypond"))
        GTEST_SKIP() << "lilypond is not installed";
    Engrave("tiny.ly");
    const fs::path source = folder / "tiny-melody.midi";
    ASSERT_TRUE(fs::exists(source));

    CMidiToScoreScript options;
    CCorvanelle4App app(&options);
    ASSERT_TRUE(app.InitInstance({}));
    options.openPath = source.string();
    ASSERT_TRUE(app.Router().Route(kCmdFileOpen));
    ASSERT_EQ(app.CountDocuments(kDocKindMidi), 1);
    const std::int32_t division = app.DocumentAt(0)->GetMidi()->GetDivision();
    ASSERT_TRUE(app.Router().Route(kCmdConvertMidiToScore));
    EXPECT_EQ(options.dialogs, 1);
    EXPECT_TRUE(options.openedWithNone);
    EXPECT_FALSE(options.byChannelEnabled) << "a format-1 file has its tracks already";
    EXPECT_EQ(options.tripletDuration, "1/8 Triplet");
    EXPECT_TRUE(options.tupletsShown);
    EXPECT_EQ(options.straightDuration, "1/8");
    EXPECT_EQ(options.eighth, division / 2);

    ASSERT_EQ(app.CountDocuments(kDocKindScore), 1);
    CCorvanelle4Doc* score = app.DocumentAt(0)->GetScore() ? app.DocumentAt(0) : app.DocumentAt(1);
    ASSERT_NE(score->GetScore(), nullptr);
    const auto* part = dynamic_cast<const CPart*>(score->GetScore()->GetPart(0));
    ASSERT_NE(part, nullptr);
    ASSERT_EQ(part->GetSystemManager()->GetSystemCount(), 4);
    ASSERT_GT(part->GetPageCount(), 0);
    const CSystemLayout* firstLine = part->FindLineBySystemIndex(0);
    ASSERT_NE(firstLine, nullptr);
    EXPECT_EQ(part->FindLineBySystemIndex(1), firstLine) << "two measures a line";
    EXPECT_NE(part->FindLineBySystemIndex(2), firstLine);
    app.ExitInstance();
}

// The metronome dialog from the Playback menu on an open MIDI file: what the user chose is in the program's
// settings afterwards, all eleven of them, and the recording reads them from there.
TEST_F(MidiEditorAppTest, TheMetronomeDialogWritesTheRecordingSettings) {
    if (!fs::exists("/usr/bin/lilypond"))
        GTEST_SKIP() << "lilypond is not installed";
    Engrave("tiny.ly");
    const fs::path source = folder / "tiny-duo.midi";
    ASSERT_TRUE(fs::exists(source));
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    script.openPath = source.string();
    ASSERT_TRUE(app.Router().Route(kCmdFileOpen));
    ASSERT_EQ(app.CountDocuments(kDocKindMidi), 1);
    // Channel 1 first: the keys are named as notes until channel 10 is chosen.
    app.SetSettingInt(CMidiMetronomeValues::kSettingChannel, 0);

    ASSERT_TRUE(app.Router().Update(kCmdMetronomeSettings).IsEnabled());
    ASSERT_TRUE(app.Router().Route(kCmdMetronomeSettings));
    EXPECT_EQ(script.dialogs, 1);
    EXPECT_EQ(script.preRollWithSynchro, "0");
    EXPECT_FALSE(script.synchroAfterSpin);
    EXPECT_EQ(script.preRollAfterSpin, "1");
    EXPECT_EQ(script.firstKeyName, "Closed Hi Hat") << "channel 10 plays drums";
    EXPECT_EQ(script.secondKeyName, "Closed Hi Hat");

    using Values = CMidiMetronomeValues;
    EXPECT_TRUE(app.GetSettingBool(Values::kSettingClicksWhileRecording));
    EXPECT_TRUE(app.GetSettingBool(Values::kSettingFirstClickOn));
    EXPECT_TRUE(app.GetSettingBool(Values::kSettingSecondClickOn));
    EXPECT_FALSE(app.GetSettingBool(Values::kSettingSynchroStart));
    EXPECT_EQ(app.GetSettingInt(Values::kSettingPreRoll), 1);
    EXPECT_EQ(app.GetSettingInt(Values::kSettingFirstKey), 42);
    EXPECT_EQ(app.GetSettingInt(Values::kSettingSecondKey), 37);
    EXPECT_EQ(app.GetSettingInt(Values::kSettingFirstVelocity), 100);
    EXPECT_EQ(app.GetSettingInt(Values::kSettingSecondVelocity), 90);
    EXPECT_EQ(app.GetSettingInt(Values::kSettingChannel), 9);
    EXPECT_EQ(app.GetSettingInt(Values::kSettingPort), 0);
    app.ExitInstance();
}

// The MIDI window's File Settings on a file another program wrote: the dialog shows the first bar's 4/4; OK
// gives 2/2, 400 beats a minute and 240 ticks a quarter, which the saved file holds (read by midicsv), and one
// undo gives the file of before (the same events at the same ticks: the ends of a chord's notes may come back
// in another order).
TEST_F(MidiEditorAppTest, FileSettingsChangeTheFirstBarTempoAndDivisionInOneUndoStep) {
    if (!fs::exists("/usr/bin/lilypond") || !fs::exists("/usr/bin/midicsv"))
        GTEST_SKIP() << "lilypond or midicsv is not installed";
    Engrave("tiny.ly");
    const fs::path source = folder / "tiny-duo.midi";
    ASSERT_TRUE(fs::exists(source));
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    CMidiBaseFrame* frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenMidiFile(app, source, frame));
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    const fs::path original = folder / "original.mid";
    ASSERT_TRUE(document.WriteMidiCopy(original.string(), 1));

    ASSERT_TRUE(app.Router().Update(CMidiOverView::kCmdGlobalSettings).IsEnabled());
    ASSERT_TRUE(app.Router().Route(CMidiOverView::kCmdGlobalSettings));
    EXPECT_EQ(script.dialogs, 1);
    EXPECT_EQ(script.openedSignature, "4/4");
    const fs::path changed = folder / "changed.mid";
    ASSERT_TRUE(document.WriteMidiCopy(changed.string(), 1));
    const std::string csv = RunCommand("/usr/bin/midicsv '" + changed.string() + "'");
    const std::size_t header = csv.find("Header");
    ASSERT_NE(header, std::string::npos);
    const std::string headerLine = csv.substr(header, csv.find('\n', header) - header);
    EXPECT_EQ(headerLine.substr(headerLine.rfind(',') + 2), "240") << headerLine;
    EXPECT_NE(csv.find("Time_signature, 2, 1"), std::string::npos) << csv;
    EXPECT_NE(csv.find("Tempo, 150000"), std::string::npos) << csv;

    ASSERT_TRUE(app.Router().Route(kCmdEditUndo));
    const fs::path undone = folder / "undone.mid";
    ASSERT_TRUE(document.WriteMidiCopy(undone.string(), 1));
    auto sortedLines = [](const fs::path& file) {
        std::multiset<std::string> lines;
        std::istringstream in(RunCommand("/usr/bin/midicsv '" + file.string() + "'"));
        for (std::string line; std::getline(in, line);)
            lines.insert(line);
        return lines;
    };
    EXPECT_EQ(sortedLines(undone), sortedLines(original));
    EXPECT_EQ(ReadBytes(undone).size(), ReadBytes(original).size());
    app.ExitInstance();
}

}  // namespace
}  // namespace corv
