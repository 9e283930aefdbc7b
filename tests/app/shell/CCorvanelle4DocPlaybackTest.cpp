// The document's playback, recording and MIDI-view commands over a playback double: which commands are enabled
// and checked for each kind of document and playback state, what the transport asks of the playback window,
// arming and disarming a recording, the play range, the playback styles, and the quantisation of what a
// recording wrote when it stops. The same commands on the real timer engine are tested through the program.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CMidiFileInterchange.h"
#include "app/shell/CommandIds.h"
#include "app/shell/IDocumentHost.h"
#include "app/shell/IDocumentPlayback.h"
#include "app/shell/IDocumentView.h"
#include "app/shell/MidiDialogValues.h"
#include "doctables/CInstrumentList.h"
#include "doctables/CMidiInstrument.h"
#include "midi/CMidi.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiNoteGroup.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiStyles.h"
#include "midi/CMidiTrack.h"
#include "midi/IMidiPlayControl.h"
#include "midi/IMidiPlayWindow.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CSystemManager.h"
#include "properties/AppPropertyDeclarations.h"
#include "properties/CIniSettingsStore.h"
#include "settings/NewScoreSettings.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

// Answers a message box with 0 at once, so a test never waits for a user.
class CNoAnswers : public ICheckedMessageBoxView {
public:
    int Exec(const CCheckedMessageBox&, int&) override { return 0; }
};

// Keeps the hints in the order they arrive, so a test can count how often the document announced a
// change. The playback double also hands out objects of this class as its MIDI views.
class CRecordView : public IDocumentView {
public:
    void OnDocumentUpdate(IDocumentView*, int hint, const void*) override { hints.push_back(hint); }
    void OnDocumentClosing() override {}
    std::vector<int> hints;
};

// Declared ahead because the controller keeps a reference to the double, while the double owns the
// controllers. The controller methods that read the double's members are therefore defined after
// both classes.
class CPlaybackDouble;

// The play controller the double makes for a model the first time it plays or records: it answers from the
// double's state and records what the model asks of it.
class CControlDouble : public IMidiPlayControl {
public:
    // The model is used only for its address, which is compared with the double's playing and
    // recording pointers.
    CControlDouble(CPlaybackDouble& playback, const CMidi& model) : m_playback(playback), m_model(model) {}
    bool IsPlaying() const override;
    bool IsRecording() const override;
    // The double has no running clock, so it reports rest even while a model counts as playing.
    bool IsAtRest() const override { return true; }
    void StopOwnPlayback() override;
    void Reset() override;
    bool IsWaitingForSync() const override { return waiting; }
    void SetWaitForSync(bool wait) override { waiting = wait; }
    std::int32_t ScorePosition() const override { return position; }

    bool waiting = false;
    // Stays -1 until a test sets a position; nothing in the double moves it.
    std::int32_t position = -1;

private:
    CPlaybackDouble& m_playback;
    const CMidi& m_model;
};

// The playback window, dialogs and windows as the document sees them; records what it was asked.
class CPlaybackDouble : public IDocumentPlayback, public IMidiPlayWindow {
public:
    bool IsJukeboxPlaying() const override { return jukebox; }
    bool IsPlaybackReady() override { return ready; }
    bool CanRecord() override { return ready; }
    // Idle concerns all models, unlike the two checks below, which ask about one: while another
    // model plays, the double is neither idle nor playing this one.
    bool IsIdle() const override { return playing == nullptr && recording == nullptr; }
    bool IsPlaying(const CMidi& model) const override { return playing == &model; }
    bool IsRecording(const CMidi& model) const override { return recording == &model; }
    // The double is its own playback window, and gives null when not ready, so one flag covers the
    // window, its readiness and the ability to record.
    IMidiPlayWindow* PlayWindow() override { return ready ? this : nullptr; }
    // The controller is registered before the model is marked as playing, so a later stop request
    // from the document has something to reach.
    bool StartPlayback(CMidi& model, bool /*scrub*/) override {
        Control(model);
        calls.push_back("play");
        playing = &model;
        return true;
    }
    // The kind, the number of tracks and the channel go into the log as text, so one string
    // comparison checks the whole request. Which tracks they are is not recorded.
    bool StartRecording(CCorvanelle4Doc& document, const TRecordRequest& request) override {
        Control(*document.GetMidi());
        calls.push_back("record kind " + std::to_string(request.kind) + " tracks " +
                        std::to_string(request.tracks.size()) + " channel " + std::to_string(request.recordChannel));
        recording = document.GetMidi();
        return true;
    }
    // The model's controller, made and registered on first use.
    CControlDouble& Control(CMidi& model) {
        // The map makes an empty entry for a model it has not seen, and the reference lets the new
        // controller be stored in that entry without a second lookup.
        std::unique_ptr<CControlDouble>& control = controls[&model];
        if (!control)
            control = std::make_unique<CControlDouble>(*this, model);
        // Registered again on every call, which does no harm, since a model gets the same
        // controller each time.
        model.SetPlayControl(control.get());
        return *control;
    }
    bool IsShuttleOn() const override { return shuttle; }
    // Flips the shuttle at once, as if the main window had carried out the command. Without this
    // the document would still find the shuttle on after asking for it to be switched off.
    void SendToMainWindow(int command) override {
        calls.push_back("main window " + std::to_string(command));
        if (command == kCmdToggleShuttle)
            shuttle = !shuttle;
    }
    // Returns the list a test has set, whatever the model; it is empty by default, as if the
    // recording had written nothing.
    std::vector<CMidiMeasure*> RecordedMeasures(CMidi&) override { return written; }
    // With no answer set this acts as a cancelled dialog: it returns false and leaves the choice
    // untouched. The call is logged either way, and its text shows whether record mode was asked
    // for.
    bool RunNewTrackDialog(CCorvanelle4Doc&, bool recordMode, TNewTrackChoice& choice) override {
        calls.push_back(recordMode ? "new-track dialog for recording" : "new-track dialog");
        if (!newTrackAnswer)
            return false;
        choice = *newTrackAnswer;
        return true;
    }
    bool RunPlayRangeDialog(TMidiPlayRange& range) override {
        // Copied before the answer replaces the two ends, so a test can check what the document
        // offered, such as the maximum.
        shownRange = range;
        range.from = rangeAnswer.first;
        range.to = rangeAnswer.second;
        return true;
    }
    IDocumentView* OpenMidiView(CCorvanelle4Doc&, int kind, CMidiPart*, CMidiTrack* track) override {
        // The track's name becomes part of the log entry, so a test can tell which track a view
        // was opened for.
        calls.push_back("view " + std::to_string(kind) + (track ? " of " + track->GetName() : ""));
        // The double keeps ownership and the document gets a plain pointer. Since the list holds
        // pointers, adding more views does not move the ones already handed out.
        views.push_back(std::make_unique<CRecordView>());
        return views.back().get();
    }
    void ShareClientArea(IDocumentView* first, IDocumentView* second) override { shared = {first, second}; }
    void NotifyPlayState(CCorvanelle4Doc&, int hint) override { calls.push_back("hint " + std::to_string(hint)); }
    bool IsSoftwarePlayerOutput() const override { return softwarePlayer; }

    bool jukebox = false;
    bool shuttle = false;
    bool softwarePlayer = false;
    bool ready = true;
    const CMidi* playing = nullptr;
    const CMidi* recording = nullptr;
    std::vector<std::string> calls;
    std::vector<CMidiMeasure*> written;
    std::optional<TNewTrackChoice> newTrackAnswer;
    // Counted from 1, as the dialog shows measures; the default selects just the first one.
    std::pair<int, int> rangeAnswer{1, 1};
    TMidiPlayRange shownRange;
    std::vector<std::unique_ptr<CRecordView>> views;
    std::pair<IDocumentView*, IDocumentView*> shared{nullptr, nullptr};
    // Controllers stay alive as long as the double. Models are given plain pointers to them, so
    // the double has to outlive the documents, which the fixture ensures by holding the host while
    // documents are locals of a test.
    std::map<const CMidi*, std::unique_ptr<CControlDouble>> controls;
};

bool CControlDouble::IsPlaying() const {
    return m_playback.playing == &m_model;
}

bool CControlDouble::IsRecording() const {
    return m_playback.recording == &m_model;
}

// Does nothing, and logs nothing, unless this model itself plays or records. A "stop" in the log
// therefore means that this model's own playback or recording was ended, not another model's.
void CControlDouble::StopOwnPlayback() {
    if (!IsPlaying() && !IsRecording())
        return;
    m_playback.calls.push_back("stop");
    m_playback.playing = nullptr;
    m_playback.recording = nullptr;
}

// Only logs the request; position keeps its value, so tests look for "rewind" in the log.
void CControlDouble::Reset() {
    m_playback.calls.push_back("rewind");
}

// The document's surroundings without windows: questions get fixed answers, messages are
// collected, and playback goes to the double.
class CHost : public IDocumentHost {
public:
    // Preferences live in a settings file inside the test's temporary folder, so a test starts
    // from the declared defaults. The declarations must come before any document reads a
    // preference.
    explicit CHost(const fs::path& folder) : store(folder / "settings.ini"), app(&store) {
        TAppDeclarationInputs inputs;
        DeclarePreferencesPages(app, inputs);
        DeclareAppProperties(app, inputs);
    }
    std::uint32_t& RequestFlags() override { return flags; }
    IPropertiesOwner& AppProperties() override { return app; }
    void AddToRecentFiles(const std::string&) override {}
    void ShowMessage(const std::string& text, const std::string&, EMessageIcon) override { messages.push_back(text); }
    ICheckedMessageBoxView& CheckedMessageBoxView() override { return answers; }
    IProgressDisplay* ProgressDisplay() override { return nullptr; }
    // Accepts the settings as offered, so making a new document goes through without a dialog,
    // while the tempo and save dialogs below count as cancelled.
    bool RunNewDocumentDialog(NewScoreSettings&) override { return true; }
    bool RunTempoDialog(int&, bool&, int&) override { return false; }
    std::optional<std::string> RunSaveFileDialog(const std::string&, bool, int&) override { return std::nullopt; }
    // A score of one part with one system of one staff.
    bool BuildScore(CScore& score, const NewScoreSettings&) override {
        // A reference to the document's own counter, so the numbers taken here are not handed out
        // again. From 10, the part gets 11, first is 12, and the counter ends at 16 with 12 to 16
        // given to Init.
        std::int32_t& ids = *score.GetDocument()->GetIdCounter();
        auto part = std::make_unique<CPart>(++ids);
        // Taken before the move, because the part variable is empty once the score owns the
        // object.
        CPart& added = *part;
        score.AddPart(std::move(part));
        const std::int32_t first = ids + 1;
        ids += 5;
        added.Init(&score, first, first + 1, first + 2, first + 3, first + 4);
        added.GetSystemManager()->CreateSystemAt(1, 2000);
        return true;
    }
    bool RunRecognition(CCorvanelle4Doc&) override { return false; }
    bool ConvertMidiToScore(CCorvanelle4Doc&) override { return false; }
    void ScoreDocumentActive() override {}
    IDocumentPlayback* DocumentPlayback() override { return &playback; }

    // Must stay above app, which is built with a pointer to it: members are made in the order of
    // their declaration and destroyed in reverse.
    CIniSettingsStore store;
    IPropertiesOwner app;
    CNoAnswers answers;
    std::uint32_t flags = 0;
    std::vector<std::string> messages;
    CPlaybackDouble playback;
};

// Refuses every reader and writer. The fixture places it behind the MIDI interchange, so a test
// that strays to another format fails instead of touching files.
class CNoOtherFormats : public IDocumentInterchange {
public:
    bool ReadMidi(CCorvanelle4Doc&, const std::string&, std::string&, std::uint32_t&) override { return false; }
    bool WriteMidi(CCorvanelle4Doc&, const std::string&, int, bool) override { return false; }
    bool ImportMusicXml(CScore&, const std::string&, CProgressTask&, std::string&) override { return false; }
    bool ImportNiff(CScore&, const std::string&) override { return false; }
    int ExportNiff(CScore&, const std::string&) override { return 2; }
};

// Each note chain of the model as "key@start+length".
std::vector<std::string> NotesOf(CMidi& midi) {
    // Entries come in the order of parts, tracks and measures. A note that continues a tie is
    // skipped, and its length counts in the entry of the chain's first note, so "64@103+90" is a
    // note of key 64 starting at tick 103 and sounding for 90 ticks in total.
    std::vector<std::string> notes;
    for (int p = 0; p < midi.GetPartCount(); ++p) {
        CMidiPart& part = *midi.GetPart(p);
        for (int t = 0; t < part.GetTrackCount(false); ++t) {
            CMidiTrack& track = *part.GetTrack(t);
            for (int m = 0; m < track.GetMeasureCount(); ++m)
                for (CMidiTrackEvent* event : track.GetMeasure(m)->GetEvents())
                    if (auto* note = dynamic_cast<CMidiNote*>(event); note && !note->GetTiePrevious())
                        notes.push_back(std::to_string(note->GetKey()) + "@" + std::to_string(note->GetTime()) + "+" +
                                        std::to_string(note->GetTieChainLength(0)));
        }
    }
    return notes;
}

class CCorvanelle4DocPlaybackTest : public testing::Test {
protected:
    // A MIDI file of division 96 in format 1: a conductor track and a track of three notes, the second starting
    // seven ticks after the second beat, the third at the start of the third measure.
    std::unique_ptr<CCorvanelle4Doc> OpenMidi() {
        const fs::path path = folder / "Two.mid";
        const unsigned char bytes[] = {'M',  'T', 'h', 'd', 0,    0,  0,   6,  0,    1,    0,    2,    0,
                                       96,   'M', 'T', 'r', 'k',  0,  0,   0,  4,    0,    0xFF, 0x2F, 0,
                                       'M',  'T', 'r', 'k', 0,    0,  0,   29, 0,    0x90, 60,   100,  96,
                                       0x80, 60,  0,   7,   0x90, 64, 100, 90, 0x80, 64,   0,    0x84, 0x3F,
                                       0x90, 67,  100, 96,  0x80, 67, 0,   0,  0xFF, 0x2F, 0};
        // Binary mode keeps the bytes unchanged. The stream is a temporary that closes at the end
        // of this statement, so the file is complete before the document opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
        auto document = std::make_unique<CCorvanelle4Doc>(host, midiFiles);
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(document->OnOpenDocument(path.string()));
        return document;
    }
    std::unique_ptr<CCorvanelle4Doc> NewScore() {
        auto document = std::make_unique<CCorvanelle4Doc>(host, midiFiles);
        EXPECT_TRUE(document->OnNewDocument());
        return document;
    }
    // Finds the first track of the first part that has a note in its first measure. Later measures
    // are not searched, which is enough for the file above because its first note starts at tick
    // 0. Returns null if there is none, so callers assert the result before using it.
    static CMidiTrack* TrackWithNotes(CMidi& midi) {
        CMidiPart& part = *midi.GetPart(0);
        for (int t = 0; t < part.GetTrackCount(false); ++t)
            if (!NotesOf(midi).empty() && part.GetTrack(t)->GetMeasureCount() > 0)
                for (CMidiTrackEvent* event : part.GetTrack(t)->GetMeasure(0)->GetEvents())
                    if (dynamic_cast<CMidiNote*>(event))
                        return part.GetTrack(t);
        return nullptr;
    }
    // Also fails the test when the document does not recognise the command, so a false result
    // means disabled and not unknown. The checked state is written only when the caller passes a
    // pointer.
    static bool Enabled(CCorvanelle4Doc& document, int command, bool* checked = nullptr) {
        bool enabled = false;
        bool check = false;
        EXPECT_TRUE(document.GetPlaybackCommandState(command, enabled, check)) << command;
        if (checked)
            *checked = check;
        return enabled;
    }

    // The order of these members matters: the host needs the folder's path, and the MIDI
    // interchange needs the object it falls back on. Documents made in a test refer to the host
    // and the interchange, and go before them.
    test::CTempFolder folder;
    CHost host{folder.Path()};
    CNoOtherFormats others;
    CMidiFileInterchange midiFiles{others};
};

// Builds a document for each case, sets the playback state and writes the command states as a
// string of letters. The piano roll is enabled in all rows and plain Record in none, so the other
// tests arm a recording by calling the method directly.
TEST_F(CCorvanelle4DocPlaybackTest, CommandsAreEnabledByTheModelThePlaybackWindowAndTheJukebox) {
    const std::vector<int> commands = {kCmdPlaybackPlayPause,    kCmdPlaybackStop,      kCmdPlaybackRewind,
                                       kCmdPlaybackSetPlayRange, kCmdPlaybackConsole,   kCmdPlaybackSwing,
                                       kCmdPlaybackRandomizer,   kCmdOpenPianoRollView, kCmdRecord,
                                       kCmdRecordNewTrack,       kCmdStepTimeRecording, kCmdRecordDrumKit};
    struct TCase {
        const char* name;
        int document;  // 0 none built, 1 score, 2 MIDI
        bool ready;
        bool jukebox;
        // One letter per command above: e enabled, - disabled.
        std::string expected;
    };
    // The rows differ in groups. A score has Swing and the Randomizer but no drum kit recording,
    // and a MIDI document the reverse. A window that is not ready turns off the recording commands
    // and leaves the transport enabled, while the jukebox turns off the first five and leaves
    // recording as it was.
    const std::vector<TCase> cases = {
        {"no MIDI model", 0, true, false, "-------e----"},
        {"a score's own model", 1, true, false, "eeeeeeee-ee-"},
        {"a MIDI document", 2, true, false, "eeeee--e-eee"},
        {"a MIDI document, playback window not ready", 2, false, false, "eeeee--e----"},
        {"a score while the jukebox plays a list", 1, true, true, "-----eee-ee-"},
        {"a MIDI document while the jukebox plays a list", 2, true, true, "-------e-eee"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The last choice neither opens nor creates anything, so that document has no MIDI model.
        std::unique_ptr<CCorvanelle4Doc> document = c.document == 1 ? NewScore()
                                                    : c.document == 2
                                                        ? OpenMidi()
                                                        : std::make_unique<CCorvanelle4Doc>(host, midiFiles);
        // Both flags are set in every case because the host is shared, and a value from the
        // previous case would otherwise carry over.
        host.playback.ready = c.ready;
        host.playback.jukebox = c.jukebox;
        std::string states;
        for (const int command : commands)
            states += Enabled(*document, command) ? 'e' : '-';
        EXPECT_EQ(states, c.expected);
        // Every transport command while the jukebox plays has no effect.
        if (c.jukebox) {
            // Only calls made by the commands below may count, not those left in the log by
            // earlier work.
            host.playback.calls.clear();
            for (const int command : {kCmdPlaybackPlayPause, kCmdPlaybackSpace, kCmdPlaybackStop, kCmdPlaybackRewind,
                                      kCmdPlaybackSetPlayRange})
                document->OnPlaybackCommand(command);
            EXPECT_TRUE(host.playback.calls.empty());
        }
    }
    bool enabled = false;
    bool checked = false;
    CCorvanelle4Doc plain(host, midiFiles);
    EXPECT_FALSE(plain.GetPlaybackCommandState(kCmdFileOpen, enabled, checked)) << "not a playback command";
}

// Takes one document through play, pause, a change of model, an armed recording and its end. Each
// stage starts from the state the previous one left, so the order cannot be changed freely.
TEST_F(CCorvanelle4DocPlaybackTest, PlayPausePlaysPausesOrStartsTheArmedRecording) {
    std::unique_ptr<CCorvanelle4Doc> document = OpenMidi();
    CMidi& model = *document->GetMidi();
    CPlaybackDouble& playback = host.playback;

    document->OnPlayPause();
    document->OnPlayPause();
    // No "rewind" follows the "stop"; that is what tells a pause from a full stop.
    EXPECT_EQ(playback.calls, (std::vector<std::string>{"play", "stop"})) << "paused, keeping its place";

    // Another model plays: this one starts (the playback window moves to it).
    CMidi other;
    // Set directly, to stand for a different document that is playing.
    playback.playing = &other;
    playback.calls.clear();
    document->OnPlayPause();
    EXPECT_EQ(playback.calls, (std::vector<std::string>{"play"}));
    EXPECT_EQ(playback.playing, &model);
    document->OnStop();
    EXPECT_EQ(playback.playing, nullptr);

    // Armed with a split: both tracks record on the chosen channel.
    CMidiTrack* track = TrackWithNotes(model);
    ASSERT_NE(track, nullptr);
    // The choice holds the channel, the track to record and the track for the split. The two
    // tracks lead to two record views here and to "tracks 2 channel 3" in the request below.
    playback.newTrackAnswer = TNewTrackChoice{3, track, model.GetPart(0)->GetTrack(0)};
    playback.calls.clear();
    document->OnRecord();
    ASSERT_NE(document->GetRecordView(), nullptr);
    ASSERT_NE(document->GetSecondRecordView(), nullptr);
    EXPECT_EQ(playback.shared.first, document->GetRecordView());
    EXPECT_EQ(playback.shared.second, document->GetSecondRecordView()) << "the second frame takes the upper half";
    document->OnPlayPause();
    EXPECT_EQ(playback.calls.back(), "record kind 0 tracks 2 channel 3");

    // Play-Pause while recording stops the recording and starts nothing.
    playback.calls.clear();
    // The second press ends the recording with a rewind. The log holds no "play", so the same
    // press did not also start playback.
    document->OnPlayPause();
    EXPECT_EQ(playback.calls, (std::vector<std::string>{"stop", "rewind"}));
    EXPECT_EQ(playback.playing, nullptr);
    EXPECT_EQ(document->GetRecordView(), nullptr) << "the recording state is cleared";
}

// An armed recording runs on the clock: Play-Pause switches the shuttle off through the main window, and a
// position the shuttle left waiting becomes the start, the MIDI views told.
TEST_F(CCorvanelle4DocPlaybackTest, PlayPauseOnAnArmedRecordingEndsTheShuttleAndItsWait) {
    CRecordView other;  // outlives the document, which tells its views when it goes
    std::unique_ptr<CCorvanelle4Doc> document = OpenMidi();
    CMidi& model = *document->GetMidi();
    CPlaybackDouble& playback = host.playback;
    // An ordinary view next to the record view, added to see which hints reach the document's
    // other views.
    document->AddView(&other);
    struct TCase {
        const char* name;
        bool shuttle;
        bool waiting;
    };
    for (const TCase& c : {TCase{"shuttle off, nothing waits", false, false}, TCase{"shuttle on", true, false},
                           TCase{"shuttle on, its position waits", true, true}}) {
        SCOPED_TRACE(c.name);
        // Undoes the 200 a case may leave behind, so the final check sees only what this case did.
        model.SetPlayStartTick(-1);
        playback.newTrackAnswer = TNewTrackChoice{0, TrackWithNotes(model), nullptr};
        document->OnRecord();
        ASSERT_NE(document->GetRecordView(), nullptr);
        // Switched on only after arming, so that it is Play-Pause that has to deal with it.
        playback.shuttle = c.shuttle;
        // Makes and registers the controller if the model has none yet, so the wait can be set
        // before anything has played.
        CControlDouble& control = playback.Control(model);
        control.waiting = c.waiting;
        control.position = 200;
        playback.calls.clear();
        other.hints.clear();
        document->OnPlayPause();
        // Compares two truth values, so it covers both directions: with the shuttle on, the
        // message must be the very first call, ahead of the recording, and with it off the first
        // call must be something else.
        EXPECT_EQ(playback.calls.front() == "main window 32924", c.shuttle);
        EXPECT_EQ(std::count(other.hints.begin(), other.hints.end(), CCorvanelle4Doc::kHintPlayPosition),
                  c.waiting ? 1 : 0);
        EXPECT_FALSE(playback.shuttle);
        EXPECT_FALSE(control.waiting);
        // The waiting position, 200, becomes the start tick; without a wait the start stays at -1
        // and the controller's 200 is ignored.
        EXPECT_EQ(model.GetPlayStartTick(), c.waiting ? 200 : -1);
        EXPECT_EQ(playback.calls.back(), "record kind 0 tracks 1 channel 0") << "the recording starts all the same";
        // Ends and disarms the recording. If it stayed armed, OnRecord in the next case would
        // disarm it instead of arming it.
        document->OnStop();
    }
}

// Runs the recording commands in turn on one document and reads the kind from the logged request:
// 0 comes from Record, 1 from the drum kit and 2 from step time. Each part disarms before the next
// begins, because a command given while armed would disarm.
TEST_F(CCorvanelle4DocPlaybackTest, RecordArmsAndDisarmsAndEachRecordingCommandChoosesItsKind) {
    std::unique_ptr<CCorvanelle4Doc> document = OpenMidi();
    CMidi& model = *document->GetMidi();
    CPlaybackDouble& playback = host.playback;
    CMidiTrack* track = TrackWithNotes(model);
    ASSERT_NE(track, nullptr);

    // A cancelled dialog arms nothing; the consoles are still told.
    document->OnRecord();
    EXPECT_EQ(document->GetRecordView(), nullptr);
    EXPECT_EQ(playback.calls, (std::vector<std::string>{"new-track dialog for recording", "hint 13"}));

    // This answer stays in place for the rest of the test, so later dialogs are accepted with the
    // same track and no split.
    playback.newTrackAnswer = TNewTrackChoice{0, track, nullptr};
    document->OnRecord();
    EXPECT_NE(document->GetRecordView(), nullptr);
    EXPECT_EQ(document->GetSecondRecordView(), nullptr);
    document->OnRecord();
    EXPECT_EQ(document->GetRecordView(), nullptr) << "Record again while armed disarms";

    // Step time: the flag goes on and arms as Record does; the recording is of the step kind.
    document->OnStepRecord();
    bool checked = false;
    Enabled(*document, kCmdStepTimeRecording, &checked);
    EXPECT_TRUE(checked);
    playback.calls.clear();
    document->OnPlayPause();
    EXPECT_EQ(playback.calls.back(), "record kind 2 tracks 1 channel 0");
    document->OnStop();
    // The step flag outlasts the stop, so this second call is what switches it off.
    document->OnStepRecord();
    EXPECT_FALSE(document->IsStepRecording());

    // The drum kit: the dialog without record mode; with the flag on, step time is disabled.
    playback.calls.clear();
    document->OnRecordDrumKit();
    // The missing "for recording" shows that the dialog was opened without record mode.
    EXPECT_EQ(playback.calls.front(), "new-track dialog");
    EXPECT_TRUE(document->IsDrumKitRecording());
    Enabled(*document, kCmdRecordDrumKit, &checked);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(Enabled(*document, kCmdStepTimeRecording));
    document->OnPlayPause();
    EXPECT_EQ(playback.calls.back(), "record kind 1 tracks 1 channel 0");
    document->OnStop();

    // A new track: "new track" after the part's tracks, one edit, armed with the new-track flag.
    const int tracks = model.GetPart(0)->GetTrackCount(false);
    const int edits = document->GetHistory().GetUndoCount();
    playback.calls.clear();
    document->OnRecordNewTrack();
    ASSERT_EQ(model.GetPart(0)->GetTrackCount(false), tracks + 1);
    EXPECT_EQ(model.GetPart(0)->GetTrack(tracks)->GetName(), "new track");
    EXPECT_EQ(document->GetHistory().GetUndoCount(), edits + 1);
    // No dialog is logged: the added track is used directly, and its view opens under the new
    // name.
    EXPECT_EQ(playback.calls, (std::vector<std::string>{"view 0 of new track", "hint 13"}));
    Enabled(*document, kCmdRecordNewTrack, &checked);
    EXPECT_TRUE(checked);
    document->OnRecordNewTrack();
    EXPECT_EQ(document->GetRecordView(), nullptr) << "again while armed: disarmed";
    EXPECT_FALSE(document->IsNewTrackRecording());

    // Closing the record view disarms.
    document->OnRecord();
    ASSERT_NE(document->GetRecordView(), nullptr);
    // The document must forget the view as well as remove it, or it would still count as armed
    // with a window that is gone.
    document->RemoveView(document->GetRecordView());
    EXPECT_EQ(document->GetRecordView(), nullptr);
}

// Arms and starts a recording, names the measure it is supposed to have written, stops it, and
// compares the notes before, after, and after an undo.
TEST_F(CCorvanelle4DocPlaybackTest, StoppingARecordingQuantisesWhatItWroteInOneEdit) {
    std::unique_ptr<CCorvanelle4Doc> document = OpenMidi();
    CMidi& model = *document->GetMidi();
    CMidiTrack* track = TrackWithNotes(model);
    ASSERT_NE(track, nullptr);
    // Fixes the starting point: only the second note is off the grid, both in its start (103) and
    // in its length (90).
    ASSERT_EQ(NotesOf(model), (std::vector<std::string>{"60@0+96", "64@103+90", "67@768+96"}));
    host.playback.newTrackAnswer = TNewTrackChoice{0, track, nullptr};
    document->OnRecord();
    document->OnPlayPause();
    // What the recording wrote: the first measure (listed twice, quantised once); the third stays as it is.
    host.playback.written = {track->GetMeasure(0), track->GetMeasure(0)};
    const int edits = document->GetHistory().GetUndoCount();
    document->OnStop();
    // Grid a quarter (96), tolerance 32: the start seven ticks late lands on the beat; a MIDI document's lengths
    // are lengthened onto the grid.
    EXPECT_EQ(NotesOf(model), (std::vector<std::string>{"60@0+96", "64@96+96", "67@768+96"}));
    EXPECT_EQ(document->GetHistory().GetUndoCount(), edits + 1);
    EXPECT_EQ(document->GetRecordView(), nullptr);
    // A single undo brings back both the start and the length, so the two changes belong to the
    // same edit.
    ASSERT_TRUE(document->Undo());
    EXPECT_EQ(NotesOf(model), (std::vector<std::string>{"60@0+96", "64@103+90", "67@768+96"}));
}

TEST_F(CCorvanelle4DocPlaybackTest, SetPlayRangeSetsTheWholePieceFlagOnlyForTheWholePiece) {
    std::unique_ptr<CCorvanelle4Doc> document = OpenMidi();
    CMidi& model = *document->GetMidi();
    const int n = model.GetMeasureCount();
    // With fewer measures, a range starting at 2 would barely differ from a single measure or the
    // whole piece.
    ASSERT_GE(n, 3);
    struct TCase {
        int from;
        bool whole;
    };
    // The dialog counts measures from 1 and the model from 0: an answer of 2 to n is stored as 1
    // to n - 1. The end is the last measure in both cases, so only the start decides whether the
    // range is the whole piece.
    for (const TCase c : {TCase{1, true}, TCase{2, false}}) {
        SCOPED_TRACE(c.from);
        host.playback.rangeAnswer = {c.from, n};
        // Any start other than -1 would do; it makes the rewind visible.
        model.SetPlayStartTick(50);
        document->OnSetPlayRange();
        EXPECT_EQ(host.playback.shownRange.maximum, n);
        EXPECT_EQ(model.IsWholePiece(), c.whole);
        EXPECT_EQ(model.GetPlayRangeFirst(), c.from - 1);
        EXPECT_EQ(model.GetPlayRangeLast(), n - 1);
        EXPECT_EQ(model.GetPlayStartTick(), -1) << "the range rewinds";
    }
}

// When the output devices change, every instrument sends its set-up again, and the instruments that play notes
// keep fixed channels exactly while the software-instrument player is the output.
TEST_F(CCorvanelle4DocPlaybackTest, ReassigningInstrumentsResendsSetUpsAndFollowsTheSoftwarePlayer) {
    std::unique_ptr<CCorvanelle4Doc> document = OpenMidi();
    CInstrumentList& list = *document->GetInstrumentList();
    CMidiTrack* track = TrackWithNotes(*document->GetMidi());
    ASSERT_NE(track, nullptr);
    CMidiInstrument* playing = track->GetMainInstrument();
    ASSERT_NE(playing, nullptr);
    // The software player comes first, so the second pass also proves that the fixed channel is
    // taken away again.
    for (const bool software : {true, false}) {
        SCOPED_TRACE(software ? "software player" : "MIDI ports");
        // Cleared before each pass, so a flag found set afterwards was set by the reassignment.
        for (const auto& instrument : list.Instruments())
            instrument->SetChanged(false);
        host.playback.softwarePlayer = software;
        document->ReassignInstruments();
        // An empty list would let the loop below pass without checking anything.
        ASSERT_GT(list.GetCount(), 0);
        for (const auto& instrument : list.Instruments())
            EXPECT_TRUE(instrument->IsChanged());
        EXPECT_EQ(playing->IsFixedChannel(), software);
    }
}

TEST_F(CCorvanelle4DocPlaybackTest, SwingAndTheRandomizerFollowTheirPreferences) {
    std::unique_ptr<CCorvanelle4Doc> document = NewScore();
    CMidiStylesGroup& styles = document->GetMidi()->GetStyles();
    // Each command works as a switch: the first call puts the style into the model's group, the
    // second takes it out, and FindStyle then gives null.
    document->OnSwing();
    EXPECT_NE(styles.FindStyle(CMidiNoteGroup::kSwingKind), nullptr);
    bool checked = false;
    Enabled(*document, kCmdPlaybackSwing, &checked);
    EXPECT_TRUE(checked);
    document->OnSwing();
    EXPECT_EQ(styles.FindStyle(CMidiNoteGroup::kSwingKind), nullptr);

    document->OnRandomizer();
    auto* random = dynamic_cast<CMidiRandomStyle*>(styles.FindStyle(CMidiNoteGroup::kRandomKind));
    ASSERT_NE(random, nullptr);
    // These are the amounts in force before the test sets the two preferences itself.
    EXPECT_EQ(random->GetMaxTimeShift(), 5u);
    EXPECT_EQ(random->GetMaxVelocityChange(), 15u);
    // Only the amounts change: the same style takes them.
    document->SetPrefInt(CCorvanelle4Doc::kPrefRandomStartTime, 8);
    document->SetPrefInt(CCorvanelle4Doc::kPrefRandomVelocity, 30);
    document->ApplyPlaybackStyles();
    // The same object must be kept, not replaced, and this also keeps the pointer usable for the
    // two checks that follow.
    EXPECT_EQ(styles.FindStyle(CMidiNoteGroup::kRandomKind), random);
    EXPECT_EQ(random->GetMaxTimeShift(), 8u);
    EXPECT_EQ(random->GetMaxVelocityChange(), 30u);
    document->OnRandomizer();
    EXPECT_EQ(styles.FindStyle(CMidiNoteGroup::kRandomKind), nullptr);
}

}  // namespace
}  // namespace corv
