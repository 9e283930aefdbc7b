// The Playback menu's document commands as the user reaches them, on the real timer engine moved by hand on its
// virtual clock with its capture sink: Play/Pause on a score sounds its notes in order at their times, Stop
// rewinds, Play/Pause moves playback from another document; a recording armed with Record New Track takes input
// played into the engine's record buffer, and Stop (or Play/Pause) puts it on the beat grid in one edit that the
// score follows; a split recording opens two MIDI windows sharing the main window, the second on top.

#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/main/CCorvanelle4App.h"
#include "app/main/CMainFrame.h"
#include "app/main/JukeboxWindows.h"
#include "app/main/MenuActions.h"
#include "app/main/ProgressCanceller.h"
#include "app/main/QuietDialogScript.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CommandIds.h"
#include "app/shell/CommandLine.h"
#include "app/shell/MidiToScoreConverter.h"
#include "app/ui/CCommandRouter.h"
#include "app/ui/CDIZFrame.h"
#include "app/ui/CMidiBaseFrame.h"
#include "editor/CScoreEditor.h"
#include "layout/CStaffLayout.h"
#include "midi/CMidi.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiQuantizer.h"
#include "midi/CMidiTrack.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "playback/CJukebox.h"
#include "playback/CMidiDeviceManager.h"
#include "playback/CMidiPlayController.h"
#include "playback/CMidiPlayback.h"
#include "playback/CMidiRecorder.h"
#include "playback/CTimerLibrary.h"
#include "playback/JackInputs.h"
#include "playback/RepeatScore.h"
#include "support/JackServer.h"
#include "support/TempFolder.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"
#include "view/CCorvanelle4View.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

// The new-track dialog answers with the tracks it is given.
class CRecordScript : public test::CQuietScript {
public:
    bool MidiNewTrack(bool, int& channel, int& firstTrack, int& secondTrack) override {
        channel = 2;
        firstTrack = first;
        secondTrack = second;
        return true;
    }
    std::optional<std::string> OpenFileName() override { return openPath; }
    int MessageBox(const std::string& text, const std::string&, int) override {
        messages.push_back(text);
        return 1;
    }
    bool MidiToScoreOptions(TMidiToScoreOptions& options) override {
        ++conversionDialogs;
        options.noteOnGridItem = 4;  // eighths
        options.secondGridItem = 4;
        return convert;
    }
    int first = 0;
    int second = -1;
    std::optional<std::string> openPath;
    bool convert = true;
    int conversionDialogs = 0;
    std::vector<std::string> messages;
};

// "on 69 @0" or "off 69 @500" for a note word of the channel; empty for other words.
std::string NoteWord(const TCapturedWord& captured, double origin) {
    const std::uint32_t kind = captured.word & 0xF0u;
    if (kind != 0x80 && kind != 0x90)
        return {};
    const bool on = kind == 0x90 && (captured.word >> 16 & 0x7F) != 0;
    return std::string(on ? "on " : "off ") + std::to_string(captured.word >> 8 & 0x7F) + " @" +
           std::to_string(static_cast<int>(captured.milliseconds - origin + 0.5));
}

// Note chains of a track: "key@start+length".
std::vector<std::string> NotesOf(CMidiTrack& track) {
    std::vector<std::string> notes;
    for (int m = 0; m < track.GetMeasureCount(); ++m)
        for (CMidiTrackEvent* event : track.GetMeasure(m)->GetEvents())
            if (auto* note = dynamic_cast<CMidiNote*>(event); note && !note->GetTiePrevious())
                notes.push_back(std::to_string(note->GetKey()) + "@" + std::to_string(note->GetTime()) + "+" +
                                std::to_string(note->GetTieChainLength(0)));
    return notes;
}

// Whether a track of the model plays the melody of mido_melody.py, in beats (start, length): 60 (0, 1), 62 (1, 1),
// 64 (2, 2), 65 (4, 1/2), 67 (4 1/2, 1 1/2).
bool PlaysTheMelody(CMidi& midi) {
    const std::int32_t q = midi.GetDivision();
    const std::vector<std::string> melody = {"60@0+" + std::to_string(q),
                                             "62@" + std::to_string(q) + "+" + std::to_string(q),
                                             "64@" + std::to_string(2 * q) + "+" + std::to_string(2 * q),
                                             "65@" + std::to_string(4 * q) + "+" + std::to_string(q / 2),
                                             "67@" + std::to_string(4 * q + q / 2) + "+" + std::to_string(3 * q / 2)};
    for (int p = 0; p < midi.GetPartCount(); ++p)
        for (int t = 0; t < midi.GetPart(p)->GetTrackCount(false); ++t)
            if (NotesOf(*midi.GetPart(p)->GetTrack(t)) == melody)
                return true;
    return false;
}

bool HasMido() {
    return std::system("/usr/bin/python3 -c 'import mido' >/dev/null 2>&1") == 0;
}

// mido_melody.py's melody written as the Standard MIDI File `file`, with the script's `options`; the script's exit
// status.
int WriteMelody(const fs::path& file, const std::string& options = "") {
    std::string command = "/usr/bin/python3 '" CORV_TEST_DATA_DIR "/app/mido_melody.py' '" + file.string() + "'";
    if (!options.empty())
        command += " " + options;
    return std::system(command.c_str());
}

std::string FileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives the engine its real clock back when a test ends; made after the program, so it goes first.
struct TVirtualClock {
    CCorvanelle4App& app;
    ~TVirtualClock() {
        if (app.Playback() && app.Playback()->IsTimerLibraryLoaded())
            app.Playback()->Library().UseVirtualClock(false);
    }
};

class DocumentPlaybackAppTest : public testing::Test {
protected:
    DocumentPlaybackAppTest() {
        old = std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
        setenv("HOME", folder.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
    }
    ~DocumentPlaybackAppTest() override { old ? setenv("HOME", old->c_str(), 1) : unsetenv("HOME"); }

    // The program with the repeat score open, its engine on the virtual clock; false when there is no engine.
    bool Start(CCorvanelle4App& app) {
        const fs::path source = folder / "Repeat.diz";
        if (!test::CRepeatScore().Save(source) || !app.InitInstance({EStartCommand::OpenFile, source.string()}))
            return false;
        if (!app.Playback() || !app.Playback()->IsTimerLibraryLoaded())
            return false;
        app.Playback()->Library().UseVirtualClock(true);
        TakeWords(app);
        return app.CountDocuments(kDocKindScore) == 1;
    }
    void Advance(CCorvanelle4App& app, int milliseconds) {
        app.Playback()->PumpMessages();
        for (int i = 0; i < milliseconds; ++i) {
            app.Playback()->Library().AdvanceClock(1000);
            app.Playback()->PumpMessages();
        }
    }
    // Played in through the recorder's buffer while the model records: a note (64) seven ticks after the second
    // beat, held for most of a beat.
    void PlayInANote(CCorvanelle4App& app, CMidi& model) {
        const std::int32_t quarter = model.GetDivision();
        CMidiRecorder& recorder = *app.Playback()->GetPlayController(model)->Recorder();
        for (const auto& [tick, word] : std::vector<std::pair<std::int32_t, std::uint32_t>>{
                 {quarter + 7, 0x644090u}, {2 * quarter - 20, 0x004080u}}) {
            TTimerRecord record;
            record.tick = tick;
            record.word = word;
            app.Playback()->Library().PutEvent(recorder.RecordBuffer(), record);
        }
    }
    std::vector<TCapturedWord> TakeWords(CCorvanelle4App& app) {
        std::vector<TCapturedWord> words;
        TCapturedWord chunk[256];
        while (const std::uint32_t count = app.Playback()->Library().TakeCapturedWords(chunk, 256))
            words.insert(words.end(), chunk, chunk + count);
        return words;
    }

    test::CTempFolder folder;
    CRecordScript script;
    std::optional<std::string> old;
};

TEST_F(DocumentPlaybackAppTest, PlayPauseSoundsTheScoreAndStopRewinds) {
    CCorvanelle4App app(&script);
    TVirtualClock clock{app};
    if (!Start(app))
        GTEST_SKIP() << "no timer engine";
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    CMidi& model = *document.GetMidi();
    ASSERT_TRUE(app.Router().Update(kCmdPlaybackPlayPause).IsEnabled());
    ASSERT_TRUE(app.Router().Route(kCmdPlaybackPlayPause));
    ASSERT_TRUE(app.Playback()->IsPlaying());
    int elapsed = 0;
    while (app.Playback()->IsPlaying() && elapsed < 8000) {
        Advance(app, 1);
        ++elapsed;
    }
    // 4/4 at 120 beats a minute: the walk of each part through its repeat, on a channel of its own.
    const std::vector<std::string> walk = {"on 69 @0",    "off 69 @500",  "on 71 @1000", "off 71 @2000",
                                           "on 69 @2000", "off 69 @2500", "on 71 @3000", "off 71 @5000",
                                           "on 72 @5000", "off 72 @6000"};
    std::map<int, std::vector<std::string>> byChannel;
    double origin = -1;
    for (const TCapturedWord& captured : TakeWords(app)) {
        const std::uint32_t kind = captured.word & 0xF0u;
        if ((kind == 0x90 || kind == 0x80) && origin < 0)
            origin = captured.milliseconds;
        const std::string note = NoteWord(captured, origin);
        if (!note.empty())
            byChannel[static_cast<int>(captured.word & 0x0F)].push_back(note);
    }
    ASSERT_EQ(byChannel.size(), static_cast<std::size_t>(test::CRepeatScore::kParts));
    for (const auto& [channel, notes] : byChannel)
        EXPECT_EQ(notes, walk) << "channel " << channel;

    // Part-way, Stop rewinds to the start.
    ASSERT_TRUE(app.Router().Route(kCmdPlaybackPlayPause));
    Advance(app, 1500);
    CMidiPlayController& controller = *app.Playback()->GetPlayController(model);
    EXPECT_GT(controller.CurrentTick(), 0);
    TakeWords(app);
    ASSERT_TRUE(app.Router().Route(kCmdPlaybackStop));
    EXPECT_FALSE(app.Playback()->IsPlaying());
    EXPECT_TRUE(controller.IsAtRest());
    // Stop lets the sustain pedal go on every channel that played.
    std::set<int> released;
    for (const TCapturedWord& captured : TakeWords(app))
        if ((captured.word & 0xFFFFF0u) == 0x0040B0u)
            released.insert(static_cast<int>(captured.word & 0x0F));
    for (const auto& [channel, notes] : byChannel)
        EXPECT_EQ(released.count(channel), 1u) << "channel " << channel;
    app.ExitInstance();
}

// A head the user adds to a chord, and a note put into the staff, are heard at once, as the editor asks: the
// program's auditioner plays the new note's key through the playback at velocity 85, and the shell's timer ends it
// after half the note's length.
TEST_F(DocumentPlaybackAppTest, ANoteTheUserEntersIsHeard) {
    CCorvanelle4App app(&script);
    TVirtualClock clock{app};
    if (!Start(app))
        GTEST_SKIP() << "no timer engine";
    auto* frame = dynamic_cast<CDIZFrame*>(app.MainFrame()->MdiArea()->activeSubWindow());
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CCorvanelle4View*>(frame->Splitter().Pane(frame->Splitter().PaneCount() - 1));
    ASSERT_NE(view, nullptr);
    CScoreEditor* editor = view->GetEditor();
    ASSERT_NE(editor, nullptr);
    // The C5 half note that ends the first part.
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    CStaff* staff =
        dynamic_cast<CPart&>(document.GetScore()->GetPart(0)->GetPartObject()).GetSystemManager()->GetStaff(0);
    CStemChunk* chord = nullptr;
    for (CMeasureChunk* chunk : staff->GetMeasure(1)->GetChunks())
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
            if (auto* stem = dynamic_cast<CStemChunk*>(event->GetVoiceChunk(0)))
                chord = stem;
    ASSERT_NE(chord, nullptr);
    ASSERT_EQ(chord->GetNotes().size(), 1U);
    TakeWords(app);

    // E5 over it.
    ASSERT_NE(editor->AddNotehead(*chord, 0x88007), nullptr);
    std::vector<std::string> heard;
    for (const TCapturedWord& captured : TakeWords(app))
        if ((captured.word & 0xF0u) == 0x90)
            heard.push_back(std::to_string(captured.word >> 8 & 0x7F) + " v" +
                            std::to_string(captured.word >> 16 & 0x7F));
    EXPECT_EQ(heard, std::vector<std::string>{"76 v85"});
    ASSERT_NE(app.Playback()->AuditionedNote(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&app] { return app.Playback()->AuditionedNote() == nullptr; }, 5000))
        << "the audition timer ends the note";
    std::vector<std::uint32_t> ended;
    for (const TCapturedWord& captured : TakeWords(app))
        if ((captured.word & 0xF0u) == 0x80)
            ended.push_back(captured.word >> 8 & 0x7F);
    EXPECT_EQ(ended, std::vector<std::uint32_t>{76});

    // A quarter B4 put into the first line is heard the same way.
    const CStaffLayout* row = editor->GetCurrentStaff();
    ASSERT_NE(row, nullptr);
    editor->InsertNoteEvent((row->GetLeftX() + row->GetRightX()) / 2, 4, 0x88004, 0, false, false, false);
    heard.clear();
    for (const TCapturedWord& captured : TakeWords(app))
        if ((captured.word & 0xF0u) == 0x90)
            heard.push_back(std::to_string(captured.word >> 8 & 0x7F) + " v" +
                            std::to_string(captured.word >> 16 & 0x7F));
    EXPECT_EQ(heard, std::vector<std::string>{"71 v85"});
    app.ExitInstance();
}

// A score file the project ships, opened and played as the user does (File > Open, Playback > Play/Pause): the
// notes sound with the file's pitches, in its order and at its times, 4/4 at the default 120 beats a minute. The
// file's chords: F4 A4 C5 dotted quarter, A4 C5 G5 eighth, A4 F4 C5 twice as quarters; then A4 F4 with E5, F5 as
// quarters and D5 as a half.
TEST_F(DocumentPlaybackAppTest, PlayPauseOnAShippedScoreSoundsItsNotesAtTheirTimes) {
    CCorvanelle4App app(&script);
    TVirtualClock clock{app};
    ASSERT_TRUE(app.InitInstance({}));
    script.openPath =
        (fs::path(CORV_TEST_DATA_DIR) / "interchange/musicxml/testsuite/21c-Chords-ThreeNotesDuration.xml").string();
    QAction* open = test::MenuAction(app.MainFrame()->menuBar(), kCmdFileOpen);
    ASSERT_NE(open, nullptr);
    open->trigger();
    ASSERT_EQ(app.CountDocuments(kDocKindScore), 1);
    if (!app.Playback() || !app.Playback()->IsTimerLibraryLoaded())
        GTEST_SKIP() << "no timer engine";
    app.Playback()->Library().UseVirtualClock(true);
    TakeWords(app);

    QAction* playPause = test::MenuAction(app.MainFrame()->menuBar(), kCmdPlaybackPlayPause);
    ASSERT_NE(playPause, nullptr);
    app.Router().UpdateActions();
    ASSERT_TRUE(playPause->isEnabled());
    playPause->trigger();
    ASSERT_TRUE(app.Playback()->IsPlaying());
    int elapsed = 0;
    while (app.Playback()->IsPlaying() && elapsed < 8000) {
        Advance(app, 1);
        ++elapsed;
    }
    EXPECT_FALSE(app.Playback()->IsPlaying()) << "playback ends with the piece";

    // Each note as "key@on-off" in milliseconds from the first note-on, in the order the note-ons sounded.
    std::vector<std::string> played;
    std::map<int, std::size_t> sounding;
    std::vector<double> onTimes;
    double origin = -1;
    for (const TCapturedWord& captured : TakeWords(app)) {
        const std::uint32_t kind = captured.word & 0xF0u;
        if (kind != 0x80 && kind != 0x90)
            continue;
        const int key = static_cast<int>(captured.word >> 8 & 0x7F);
        const bool on = kind == 0x90 && (captured.word >> 16 & 0x7F) != 0;
        if (origin < 0)
            origin = captured.milliseconds;
        const int at = static_cast<int>(captured.milliseconds - origin + 0.5);
        if (on) {
            sounding[key] = played.size();
            played.push_back(std::to_string(key) + "@" + std::to_string(at));
            onTimes.push_back(captured.milliseconds);
        } else if (const auto found = sounding.find(key); found != sounding.end()) {
            played[found->second] += "-" + std::to_string(at);
            sounding.erase(found);
        }
    }
    EXPECT_TRUE(sounding.empty()) << "every note is released";
    EXPECT_TRUE(std::is_sorted(onTimes.begin(), onTimes.end()));
    // Within a chord the order of the keys is not the file's to say: compare each onset's keys as a set.
    std::map<int, std::multiset<std::string>> byOnset;
    for (const std::string& note : played)
        byOnset[std::stoi(note.substr(note.find('@') + 1))].insert(note);
    const std::map<int, std::multiset<std::string>> expected = {
        {0, {"65@0-750", "69@0-750", "72@0-750"}},
        {750, {"69@750-1000", "72@750-1000", "79@750-1000"}},
        {1000, {"65@1000-1500", "69@1000-1500", "72@1000-1500"}},
        {1500, {"65@1500-2000", "69@1500-2000", "72@1500-2000"}},
        {2000, {"65@2000-2500", "69@2000-2500", "76@2000-2500"}},
        {2500, {"65@2500-3000", "69@2500-3000", "77@2500-3000"}},
        {3000, {"65@3000-4000", "69@3000-4000", "74@3000-4000"}},
    };
    EXPECT_EQ(byOnset, expected);
    app.ExitInstance();
}

// The jukebox plays its list through each document's own play command on the real playback: two shipped scores
// with a damaged file between them. The playback reports each start and stop in turn, the floating window shows
// what plays and what comes next, the damaged file is passed over without a message, and every document the
// jukebox opened is closed when the list ends.
TEST_F(DocumentPlaybackAppTest, TheJukeboxPlaysItsListAndSkipsADamagedFile) {
    CCorvanelle4App app(&script);
    TVirtualClock clock{app};
    ASSERT_TRUE(app.InitInstance({}));
    if (!app.Playback() || !app.Playback()->IsTimerLibraryLoaded())
        GTEST_SKIP() << "no timer engine";
    app.Playback()->Library().UseVirtualClock(true);
    const fs::path suite = fs::path(CORV_TEST_DATA_DIR) / "interchange/musicxml/testsuite";
    const fs::path one = folder / "one.xml";
    const fs::path broken = folder / "broken.diz";
    const fs::path three = folder / "three.xml";
    fs::copy_file(suite / "43a-PianoStaff.xml", one);              // F4 over B2, a whole bar
    fs::copy_file(suite / "41a-MultiParts-Partorder.xml", three);  // C4, E4, G4, B4 in four parts
    std::ofstream(broken, std::ios::binary) << "CORV\x01 this is not a score";

    CJukebox& jukebox = app.GetJukebox();
    ASSERT_TRUE(jukebox.SetPause(0));
    for (const fs::path& path : {one, broken, three})
        jukebox.AddFile(path.string());
    std::vector<std::string> playback;
    std::set<int> keys;
    app.Playback()->AddListener(900, [&](std::uint32_t message, std::int64_t wParam, std::int64_t) {
        if (message == CMidiPlayback::kListenerStarted)
            playback.push_back("started " + std::to_string(wParam));
        else if (message == CMidiPlayback::kListenerStopped)
            playback.push_back("stopped");
    });
    std::vector<std::set<int>> keysPlayed;
    app.Playback()->AddListener(901, [&](std::uint32_t message, std::int64_t, std::int64_t) {
        if (message == CMidiPlayback::kListenerStopped)
            keysPlayed.push_back(std::exchange(keys, {}));
    });

    script.messages.clear();  // the first start's greeting
    app.ShowJukebox();
    CJukeboxFloating* window = nullptr;
    for (QDialog* dialog : app.MainFrame()->findChildren<QDialog*>())
        if (auto* floating = dynamic_cast<CJukeboxFloating*>(dialog))
            window = floating;
    ASSERT_NE(window, nullptr);
    std::vector<std::string> shown;
    QObject::connect(window->NowPlaying(), &QLineEdit::textChanged,
                     [&shown](const QString& text) { shown.push_back("now " + text.toStdString()); });
    QObject::connect(window->NextUp(), &QLineEdit::textChanged,
                     [&shown](const QString& text) { shown.push_back("next " + text.toStdString()); });
    int elapsed = 0;
    while ((shown.empty() || shown.back() != "now ----") && elapsed < 10000) {
        QApplication::processEvents();
        Advance(app, 1);
        for (const TCapturedWord& captured : TakeWords(app))
            if ((captured.word & 0xF0u) == 0x90 && (captured.word >> 16 & 0x7F) != 0)
                keys.insert(static_cast<int>(captured.word >> 8 & 0x7F));
        ++elapsed;
    }
    QApplication::processEvents();

    EXPECT_EQ(playback, (std::vector<std::string>{"started 1", "stopped", "started 1", "stopped"}));
    EXPECT_EQ(keysPlayed, (std::vector<std::set<int>>{{47, 65}, {60, 64, 67, 71}}));
    // "Next up" names the file after the one playing, damaged or not; playback passes over it.
    EXPECT_EQ(shown,
              (std::vector<std::string>{"now one.xml", "next broken.diz", "now three.xml", "next ----", "now ----"}));
    EXPECT_EQ(script.messages, std::vector<std::string>{}) << "the damaged file is skipped without a message";
    EXPECT_EQ(app.CountDocuments(kDocKindScore), 0);
    EXPECT_FALSE(app.IsJukeboxPlaying());
    app.Playback()->RemoveListener(900);
    app.Playback()->RemoveListener(901);
    app.ExitInstance();
}

TEST_F(DocumentPlaybackAppTest, PlayPauseMovesPlaybackFromAnotherDocument) {
    CCorvanelle4App app(&script);
    TVirtualClock clock{app};
    if (!Start(app))
        GTEST_SKIP() << "no timer engine";
    CCorvanelle4Doc& first = *app.DocumentAt(0);
    const fs::path second = folder / "Second.diz";
    ASSERT_TRUE(test::CRepeatScore().Save(second));
    script.openPath = second.string();
    ASSERT_TRUE(app.Router().Route(kCmdFileOpen));
    ASSERT_EQ(app.CountDocuments(kDocKindScore), 2);
    CCorvanelle4Doc* other = app.DocumentAt(0) == &first ? app.DocumentAt(1) : app.DocumentAt(0);
    first.OnPlayPause();
    ASSERT_EQ(app.Playback()->GetAttachedModel(), first.GetMidi());
    other->OnPlayPause();
    EXPECT_TRUE(app.Playback()->IsPlaying());
    EXPECT_EQ(app.Playback()->GetAttachedModel(), other->GetMidi());
    other->OnStop();
    app.ExitInstance();
}

// Recorded into the first staff of the score: Stop puts the note on the beat in one edit after the recording's
// own, and the score takes it (the twin, rebuilt from the score, plays it).
TEST_F(DocumentPlaybackAppTest, ARecordingIntoAScoreIsQuantisedInOneEditAndTheScoreFollows) {
    CCorvanelle4App app(&script);
    TVirtualClock clock{app};
    if (!Start(app))
        GTEST_SKIP() << "no timer engine";
    app.SetSettingInt(CMidiPlayback::kSettingCountIn, 0);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    CMidi& model = *document.GetMidi();
    EXPECT_TRUE(app.Router().Update(kCmdRecordNewTrack).IsEnabled());
    EXPECT_TRUE(app.Router().Update(kCmdStepTimeRecording).IsEnabled());

    script.first = 0;
    document.OnRecord();
    ASSERT_NE(document.GetRecordView(), nullptr);
    CMidiTrack& track = *model.GetPart(0)->GetTrack(1);
    const std::vector<std::string> written = NotesOf(track);
    ASSERT_EQ(written.size(), 3u);

    ASSERT_TRUE(app.Router().Route(kCmdPlaybackPlayPause));
    ASSERT_TRUE(app.Playback()->IsRecording());
    const std::int32_t quarter = model.GetDivision();
    PlayInANote(app, model);
    Advance(app, 10);
    const int edits = document.GetHistory().GetUndoCount();
    ASSERT_TRUE(app.Router().Route(kCmdPlaybackStop));
    QApplication::processEvents();
    EXPECT_FALSE(app.Playback()->IsRecording());
    EXPECT_EQ(document.GetRecordView(), nullptr) << "disarmed after the recording";
    // The recording, quantised and brought into the score, is one edit. The note stands on the beat, a quarter
    // long.
    EXPECT_EQ(document.GetHistory().GetUndoCount(), edits + 1);
    std::vector<std::string> expected = written;
    expected.insert(expected.begin() + 1, "64@" + std::to_string(quarter) + "+" + std::to_string(quarter));
    EXPECT_EQ(NotesOf(track), expected);
    // Undo takes the note out of the score and the twin follows; redo brings it back.
    ASSERT_TRUE(document.Undo());
    EXPECT_EQ(NotesOf(track), written);
    EXPECT_EQ(document.GetHistory().GetUndoCount(), edits);
    ASSERT_TRUE(document.Redo());
    EXPECT_EQ(NotesOf(track), expected);
    app.ExitInstance();
}

// Record New Track on a score adds a staff "new track" and arms it; what is played in reaches that staff when
// the recording stops, so the saved document holds it, and undoing the two edits (the staff, and the recording
// brought into it) gives the document back byte for byte.
TEST_F(DocumentPlaybackAppTest, RecordNewTrackOnAScoreKeepsTheRecordingInTheNewStaff) {
    CCorvanelle4App app(&script);
    TVirtualClock clock{app};
    if (!Start(app))
        GTEST_SKIP() << "no timer engine";
    app.SetSettingInt(CMidiPlayback::kSettingCountIn, 0);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    CMidi& model = *document.GetMidi();
    CScore& score = *document.GetScore();
    const CPaletteState palette = *document.GetPaletteState();
    // Played once first: playback hands channels out to the score's instruments, which no edit records.
    ASSERT_TRUE(app.Router().Route(kCmdPlaybackPlayPause));
    Advance(app, 5);
    ASSERT_TRUE(app.Router().Route(kCmdPlaybackStop));
    const fs::path before = folder / "Before.diz";
    ASSERT_TRUE(document.OnSaveDocument(before.string()));
    auto staffCount = [&score] { return dynamic_cast<CPart&>(*score.GetPart(0)).GetSystemManager()->GetStaffCount(); };
    const int staves = staffCount();
    const int tracks = model.GetPart(0)->GetTrackCount(false);

    ASSERT_TRUE(app.Router().Update(kCmdRecordNewTrack).IsEnabled());
    ASSERT_TRUE(app.Router().Route(kCmdRecordNewTrack));
    ASSERT_NE(document.GetRecordView(), nullptr);
    ASSERT_EQ(staffCount(), staves + 1);
    ASSERT_EQ(model.GetPart(0)->GetTrackCount(false), tracks + 1);
    EXPECT_EQ(app.Router().Update(kCmdRecordNewTrack).Check(), 1);
    CMidiTrack& track = *model.GetPart(0)->GetTrack(tracks);
    EXPECT_EQ(track.GetName(), "new track");

    ASSERT_TRUE(app.Router().Route(kCmdPlaybackPlayPause));
    ASSERT_TRUE(app.Playback()->IsRecording());
    const std::int32_t quarter = model.GetDivision();
    PlayInANote(app, model);
    Advance(app, 10);
    ASSERT_TRUE(app.Router().Route(kCmdPlaybackStop));
    QApplication::processEvents();
    EXPECT_FALSE(app.Playback()->IsRecording());
    const std::vector<std::string> recorded = {"64@" + std::to_string(quarter) + "+" + std::to_string(quarter)};
    EXPECT_EQ(NotesOf(track), recorded);

    // Saved and opened again: the new staff plays the note.
    const fs::path after = folder / "After.diz";
    ASSERT_TRUE(document.OnSaveDocument(after.string()));
    {
        CCorvanelle4App reader(&script);
        ASSERT_TRUE(reader.InitInstance({EStartCommand::OpenFile, after.string()}));
        ASSERT_EQ(reader.CountDocuments(kDocKindScore), 1);
        CMidi& reread = *reader.DocumentAt(0)->GetMidi();
        ASSERT_EQ(reread.GetPart(0)->GetTrackCount(false), tracks + 1);
        EXPECT_EQ(NotesOf(*reread.GetPart(0)->GetTrack(tracks)), recorded);
        reader.ExitInstance();
    }

    for (int edit = 0; edit < 2; ++edit)
        ASSERT_TRUE(document.Undo()) << "edit " << edit;
    // The palette the document saves is the state of the windows, which opening the record window changed.
    *document.GetPaletteState() = palette;
    const fs::path undone = folder / "Undone.diz";
    ASSERT_TRUE(document.OnSaveDocument(undone.string()));
    EXPECT_TRUE(FileBytes(undone) == FileBytes(before)) << "undo did not give the document back";
    app.ExitInstance();
}

// Real input into a score: another program plays a phrase into the MIDI input (a port on a JACK server of the
// test's own) while Record New Track records. After Stop the phrase stands in the new staff as quarters on the
// beats it was played on. Echo, on from the start, shows when the input's connection carries messages and when
// each message of the phrase has been taken in.
TEST_F(DocumentPlaybackAppTest, APhrasePlayedIntoAnInputIsRecordedIntoTheScore) {
    if (const std::string why = test::SharedJackServerUnavailable(); !why.empty())
        GTEST_SKIP() << why;
    auto keyboard = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "corvscore");
    keyboard->openVirtualPort("phrase");
    const int device = test::InputDeviceOf("corvscore");
    ASSERT_GE(device, 0) << "the phrase's port is listed as an input";
    ASSERT_LT(device, 32);

    CCorvanelle4App app(&script);
    TVirtualClock clock{app};
    if (!Start(app))
        GTEST_SKIP() << "no timer engine";
    app.SetSettingInt(CMidiPlayback::kSettingCountIn, 0);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    CMidi& model = *document.GetMidi();
    // Played once first: playback hands channels out to the score's instruments.
    ASSERT_TRUE(app.Router().Route(kCmdPlaybackPlayPause));
    Advance(app, 5);
    ASSERT_TRUE(app.Router().Route(kCmdPlaybackStop));
    ASSERT_NE(app.Playback()->DeviceManager(), nullptr);
    app.Playback()->DeviceManager()->SetInputMask(1u << device);
    ASSERT_TRUE(app.Playback()->StartEchoIfEnabled());
    ASSERT_TRUE(test::WaitUntilConnected("corvscore:phrase")) << "the input never connected to the phrase's port";
    // A listed connection may still drop the first message: a controller is played until it is echoed.
    TakeWords(app);
    bool heard = false;
    for (int attempt = 0; attempt < 100 && !heard; ++attempt) {
        std::vector<unsigned char> volume = {0xB0, 7, 100};
        keyboard->sendMessage(&volume);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (const TCapturedWord& captured : TakeWords(app))
            heard = heard || (captured.word & 0xFFFFu) == 0x07B0u;
    }
    ASSERT_TRUE(heard) << "nothing played into the input came through";

    const int tracks = model.GetPart(0)->GetTrackCount(false);
    ASSERT_TRUE(app.Router().Route(kCmdRecordNewTrack));
    ASSERT_TRUE(app.Router().Route(kCmdPlaybackPlayPause));
    ASSERT_TRUE(app.Playback()->IsRecording());
    // Three quarters from the second beat at 120 beats a minute, each let go a little before the next beat.
    struct TPlayed {
        int at;  // milliseconds
        std::vector<unsigned char> message;
    };
    const std::vector<TPlayed> phrase = {{500, {0x90, 60, 100}}, {960, {0x80, 60, 0}},   {1000, {0x90, 62, 90}},
                                         {1460, {0x80, 62, 0}},  {1500, {0x90, 64, 80}}, {1960, {0x80, 64, 0}}};
    // The server hands a message over on its own time, later still on a busy machine. The test's clock stands
    // still until the message's echo comes back: the input echoes and records a message under one lock, so the
    // echo proves the recording took it in at the moment it was played.
    TakeWords(app);
    auto playUntilEchoed = [&](std::vector<unsigned char> message) {
        const std::uint32_t sent = message[0] | static_cast<std::uint32_t>(message[1]) << 8;
        keyboard->sendMessage(&message);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Advance(app, 0);
            for (const TCapturedWord& captured : TakeWords(app))
                if ((captured.word & 0xFFFFu) == sent)
                    return true;
        }
        return false;
    };
    std::size_t next = 0;
    for (int elapsed = 0; elapsed < 1990; ++elapsed) {
        for (; next < phrase.size() && phrase[next].at <= elapsed; ++next)
            ASSERT_TRUE(playUntilEchoed(phrase[next].message)) << "message " << next << " never came through";
        Advance(app, 1);
    }
    Advance(app, 1);
    ASSERT_TRUE(app.Router().Route(kCmdPlaybackStop));
    QApplication::processEvents();
    EXPECT_FALSE(app.Playback()->IsRecording());
    app.Playback()->StopEcho();

    ASSERT_EQ(model.GetPart(0)->GetTrackCount(false), tracks + 1);
    // "key@start+length" of a quarter on a beat.
    const std::int32_t quarter = model.GetDivision();
    auto onBeat = [quarter](int key, int beat) {
        return std::to_string(key) + "@" + std::to_string(beat * quarter) + "+" + std::to_string(quarter);
    };
    EXPECT_EQ(NotesOf(*model.GetPart(0)->GetTrack(tracks)),
              (std::vector<std::string>{onBeat(60, 1), onBeat(62, 2), onBeat(64, 3)}));
    app.ExitInstance();
}

// Play/Pause on a paused model goes on where it paused, or, from an active MIDI window, from the position marker
// set there.
TEST_F(DocumentPlaybackAppTest, PlayPauseFromAMidiWindowGoesOnFromItsMarker) {
    CCorvanelle4App app(&script);
    TVirtualClock clock{app};
    if (!Start(app))
        GTEST_SKIP() << "no timer engine";
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    CMidi& model = *document.GetMidi();
    const std::int32_t marker = 3 * model.GetDivision();
    QMdiArea& area = *app.MainFrame()->MdiArea();
    for (const bool fromMidiWindow : {false, true}) {
        SCOPED_TRACE(fromMidiWindow ? "from a MIDI window" : "from the score window");
        if (fromMidiWindow) {
            ASSERT_TRUE(app.Router().Route(kCmdOpenKaraokeView));
            ASSERT_NE(dynamic_cast<CMidiBaseFrame*>(area.activeSubWindow()), nullptr);
        }
        ASSERT_TRUE(app.Router().Route(kCmdPlaybackPlayPause));
        Advance(app, 300);
        ASSERT_TRUE(app.Router().Route(kCmdPlaybackPlayPause));
        ASSERT_FALSE(app.Playback()->IsPlaying());
        CMidiPlayController& controller = *app.Playback()->GetPlayController(model);
        const std::int32_t paused = controller.ScorePosition();
        ASSERT_GT(paused, 0);
        ASSERT_LT(paused, marker);
        model.SetPlayStartTick(marker);
        ASSERT_TRUE(app.Router().Route(kCmdPlaybackPlayPause));
        EXPECT_EQ(controller.ScorePosition(), fromMidiWindow ? marker : paused);
        ASSERT_TRUE(app.Router().Route(kCmdPlaybackRewind));
    }
    app.ExitInstance();
}

// The MIDI menu's Toggle Shuttle switches the program's shuttle on; Play/Pause on an armed recording switches it
// off again through the main window and takes the position the shuttle left waiting as the start.
TEST_F(DocumentPlaybackAppTest, PlayPauseOnAnArmedRecordingSwitchesTheShuttleOff) {
    CCorvanelle4App app(&script);
    TVirtualClock clock{app};
    if (!Start(app))
        GTEST_SKIP() << "no timer engine";
    app.SetSettingInt(CMidiPlayback::kSettingCountIn, 0);
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    CMidi& model = *document.GetMidi();
    ASSERT_TRUE(app.Router().Route(kCmdRecordNewTrack));
    ASSERT_NE(document.GetRecordView(), nullptr);
    QAction* shuttle = test::MenuAction(app.MainFrame()->menuBar(), kCmdToggleShuttle);
    ASSERT_NE(shuttle, nullptr);
    app.Router().UpdateActions();
    shuttle->trigger();
    app.Router().UpdateActions();
    ASSERT_TRUE(shuttle->isChecked());

    CMidiPlayController& controller = *app.Playback()->GetPlayController(model);
    const std::int32_t position = 2 * model.GetDivision();
    controller.SetPlayPosition(position);
    controller.SetWaitForSync(true);
    ASSERT_TRUE(app.Router().Route(kCmdPlaybackPlayPause));
    EXPECT_TRUE(app.Playback()->IsRecording());
    app.Router().UpdateActions();
    EXPECT_FALSE(shuttle->isChecked());
    EXPECT_FALSE(controller.IsWaitingForSync());
    EXPECT_EQ(model.GetPlayStartTick(), position);
    ASSERT_TRUE(app.Router().Route(kCmdPlaybackStop));
    EXPECT_FALSE(app.Playback()->IsRecording());
    app.ExitInstance();
}

// The shuttle in a MIDI window: with Toggle Shuttle on, a press in the grid starts playback driven from the
// window at the tick under the pointer, dragging moves the position, and the release stops playback where the
// drag left it. A plain click with the shuttle off only sets the marker.
TEST_F(DocumentPlaybackAppTest, TheShuttlePlaysFromThePointerFollowsTheDragAndStopsThere) {
    CCorvanelle4App app(&script);
    TVirtualClock clock{app};
    if (!Start(app))
        GTEST_SKIP() << "no timer engine";
    CMidi& model = *app.DocumentAt(0)->GetMidi();
    ASSERT_TRUE(app.Router().Route(kCmdOpenKaraokeView));
    auto* frame = dynamic_cast<CMidiBaseFrame*>(app.MainFrame()->MdiArea()->activeSubWindow());
    ASSERT_NE(frame, nullptr);
    CMidiOverView& view = frame->View();
    const int y = view.Scales().HeaderHeight() + 20;
    const int press = view.Scales().TickToX(2 * model.GetDivision());
    const int drag = view.Scales().TickToX(3 * model.GetDivision());

    view.MouseDown({press, y});
    view.MouseUp({press, y});
    EXPECT_FALSE(app.Playback()->IsPlaying()) << "the shuttle is off";

    ASSERT_TRUE(app.Router().Route(kCmdToggleShuttle));
    ASSERT_TRUE(app.Router().Update(kCmdToggleShuttle).Check() == 1);
    view.MouseDown({press, y});
    ASSERT_TRUE(app.Playback()->IsPlaying());
    CMidiPlayController& controller = *app.Playback()->GetPlayController(model);
    EXPECT_TRUE(controller.IsWaitingForSync()) << "the position comes from the mouse";
    EXPECT_EQ(controller.ScorePosition(), view.Scales().XToTick(press));
    view.MouseMove({drag, y});
    EXPECT_EQ(controller.ScorePosition(), view.Scales().XToTick(drag));
    view.MouseUp({drag, y});
    EXPECT_FALSE(app.Playback()->IsPlaying());
    EXPECT_EQ(controller.ScorePosition(), view.Scales().XToTick(drag)) << "it stops where the drag left it";
    app.ExitInstance();
}

TEST_F(DocumentPlaybackAppTest, ASplitRecordingSharesTheMainWindowAndPlayPauseEndsIt) {
    CCorvanelle4App app(&script);
    TVirtualClock clock{app};
    if (!Start(app))
        GTEST_SKIP() << "no timer engine";
    CCorvanelle4Doc& document = *app.DocumentAt(0);
    // The first part's track below, the second part's above.
    script.first = 0;
    script.second = 1;
    QMdiArea& area = *app.MainFrame()->MdiArea();
    const int windows = static_cast<int>(area.subWindowList().size());
    document.OnRecord();
    ASSERT_NE(document.GetRecordView(), nullptr);
    ASSERT_NE(document.GetSecondRecordView(), nullptr);
    ASSERT_EQ(static_cast<int>(area.subWindowList().size()), windows + 2);
    QMdiSubWindow* lower = nullptr;
    QMdiSubWindow* upper = nullptr;
    for (QMdiSubWindow* window : area.subWindowList()) {
        auto* frame = dynamic_cast<CMidiBaseFrame*>(window->widget());
        if (!frame)
            frame = dynamic_cast<CMidiBaseFrame*>(window);
        if (frame && static_cast<IDocumentView*>(&frame->View()) == document.GetRecordView())
            lower = window;
        if (frame && static_cast<IDocumentView*>(&frame->View()) == document.GetSecondRecordView())
            upper = window;
    }
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->geometry().top(), 0);
    EXPECT_GT(lower->geometry().top(), 0);
    EXPECT_EQ(upper->geometry().width(), area.viewport()->width());
    EXPECT_EQ(area.subWindowList(QMdiArea::StackingOrder).back(), upper) << "the second on top";

    // Play/Pause records; again, it stops and quantises, and does not play.
    document.OnPlayPause();
    ASSERT_TRUE(app.Playback()->IsRecording());
    Advance(app, 5);
    document.OnPlayPause();
    EXPECT_FALSE(app.Playback()->IsRecording());
    EXPECT_FALSE(app.Playback()->IsPlaying());
    EXPECT_EQ(document.GetRecordView(), nullptr);
    app.ExitInstance();
}

// View > Convert MIDI to DIZ on a file python3-mido wrote: a melody of five notes becomes a new
// untitled score document whose melody staff plays the same notes, while the MIDI document stays open with its
// quantised model. A cancelled options dialog changes nothing; a score's own MIDI twin is not offered.
TEST_F(DocumentPlaybackAppTest, AMidiFileOfAKnownMelodyConvertsIntoANewScore) {
    if (!HasMido())
        GTEST_SKIP() << "python3-mido is not installed";
    const fs::path source = folder / "Melody.mid";
    ASSERT_EQ(WriteMelody(source), 0);
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({EStartCommand::OpenFile, source.string()}));
    ASSERT_EQ(app.CountDocuments(kDocKindMidi), 1);
    CCorvanelle4Doc& midiDocument = *app.DocumentAt(0);
    CMidi& model = *midiDocument.GetMidi();
    auto allNotes = [](CMidi& midi) {
        std::vector<std::string> notes;
        for (int p = 0; p < midi.GetPartCount(); ++p)
            for (int t = 0; t < midi.GetPart(p)->GetTrackCount(false); ++t)
                for (const std::string& note : NotesOf(*midi.GetPart(p)->GetTrack(t)))
                    notes.push_back(note);
        return notes;
    };

    // Grids of a quarter and an eighth: a tolerance of a third of the eighth.
    TMidiToScoreOptions grids;
    grids.noteOnGridItem = 3;
    grids.secondGridItem = 4;
    EXPECT_EQ(MidiToScoreQuantizer(model, grids).step, model.GetDivision() / 2 / 3);

    // Cancelled: the model as it was, no new document.
    const std::vector<std::string> before = allNotes(model);
    script.convert = false;
    ASSERT_TRUE(app.Router().Update(kCmdConvertMidiToScore).IsEnabled());
    ASSERT_TRUE(app.Router().Route(kCmdConvertMidiToScore));
    EXPECT_EQ(script.conversionDialogs, 1);
    EXPECT_EQ(allNotes(model), before);
    EXPECT_EQ(app.CountDocuments(kDocKindScore), 0);

    script.convert = true;
    ASSERT_TRUE(app.Router().Route(kCmdConvertMidiToScore));
    ASSERT_EQ(app.CountDocuments(kDocKindScore), 1);
    ASSERT_EQ(app.CountDocuments(kDocKindMidi), 1) << "the MIDI document stays open";
    CCorvanelle4Doc* score = app.DocumentAt(0) == &midiDocument ? app.DocumentAt(1) : app.DocumentAt(0);
    ASSERT_NE(score->GetScore(), nullptr);
    EXPECT_EQ(score->GetTitle(), "Untitled");
    EXPECT_TRUE(score->GetPathName().empty());
    EXPECT_EQ(midiDocument.GetMidi(), &model);

    EXPECT_TRUE(PlaysTheMelody(*score->GetMidi())) << "no staff of the new score plays the melody";

    // A score's own MIDI twin is not converted.
    EXPECT_FALSE(score->CanConvertMidiToScore());
    app.ExitInstance();
}

// A conversion that does not finish (cancelled in its progress window) leaves no new document behind; the MIDI
// document stays open with its quantised model.
TEST_F(DocumentPlaybackAppTest, ACancelledConversionLeavesNoNewDocument) {
    if (!HasMido())
        GTEST_SKIP() << "python3-mido is not installed";
    const fs::path source = folder / "LongMelody.mid";
    ASSERT_EQ(WriteMelody(source, "--repeat 1000"), 0);
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({EStartCommand::OpenFile, source.string()}));
    ASSERT_EQ(app.CountDocuments(kDocKindMidi), 1);
    CCorvanelle4Doc& midiDocument = *app.DocumentAt(0);
    CMidi* model = midiDocument.GetMidi();

    bool cancelled = false;
    {
        test::CProgressCanceller canceller;
        script.convert = true;
        ASSERT_TRUE(app.Router().Route(kCmdConvertMidiToScore));
        cancelled = canceller.Cancelled();
    }
    if (!cancelled)
        GTEST_SKIP() << "the conversion finished before its progress window could be cancelled";
    EXPECT_EQ(app.CountDocuments(kDocKindScore), 0) << "a cancelled conversion leaves no document";
    ASSERT_EQ(app.CountDocuments(kDocKindMidi), 1) << "the MIDI document stays open";
    EXPECT_EQ(midiDocument.GetMidi(), model);
    EXPECT_FALSE(midiDocument.IsBusy());
    EXPECT_TRUE(app.Router().Update(kCmdConvertMidiToScore).IsEnabled()) << "it can be converted again";
    app.ExitInstance();
}

// Some programs write a format 1 file with the notes in its first track, beside the tempo: the score plays them too.
TEST_F(DocumentPlaybackAppTest, AMelodyInTheFirstTrackOfAFileConvertsIntoTheScore) {
    if (!HasMido())
        GTEST_SKIP() << "python3-mido is not installed";
    const fs::path source = folder / "FirstTrack.mid";
    ASSERT_EQ(WriteMelody(source, "--first-track"), 0);
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({EStartCommand::OpenFile, source.string()}));
    ASSERT_EQ(app.CountDocuments(kDocKindMidi), 1);
    script.convert = true;
    ASSERT_TRUE(app.Router().Route(kCmdConvertMidiToScore));
    ASSERT_EQ(app.CountDocuments(kDocKindScore), 1);
    CCorvanelle4Doc* score = app.DocumentAt(0)->GetScore() ? app.DocumentAt(0) : app.DocumentAt(1);
    ASSERT_NE(score->GetScore(), nullptr);
    EXPECT_TRUE(PlaysTheMelody(*score->GetMidi())) << "no staff of the new score plays the melody";
    app.ExitInstance();
}

}  // namespace
}  // namespace corv
