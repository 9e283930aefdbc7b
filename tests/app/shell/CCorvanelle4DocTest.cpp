/*
 * Drives CCorvanelle4Doc through opening, saving, creating, undoing and autosaving, and checks
 * what it leaves on disk, in the settings and in its host. The fixture gives each test a temporary
 * folder, a host double and an interchange double: a test sets the doubles' answers, calls the
 * document, then reads what they recorded. Tests that need a score call OpenScore(), which writes
 * Song.diz with one document and reads it with another. Three tests wrap the interchange double in
 * CMidiFileInterchange, so that MIDI or MusicXML files pass through the real reader. The doubles'
 * records add up during a test, so a test with several steps clears them or expects the running
 * total.
 */
#include "app/shell/CCorvanelle4Doc.h"

#include "app/shell/CMidiFileInterchange.h"
#include "app/shell/CommandIds.h"
#include "app/shell/IDocumentHost.h"
#include "base/CDizReadStream.h"
#include "doctables/CInstrumentList.h"
#include "midi/CMidi.h"
#include "midi/CMidiMeasure.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiPart.h"
#include "midi/CMidiTrack.h"
#include "model/CAutosaveFile.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "progress/CProgressTask.h"
#include "properties/AppPropertyDeclarations.h"
#include "properties/CIniSettingsStore.h"
#include "settings/NewScoreSettings.h"
#include "support/CTestScoreDocument.h"
#include "support/TempFolder.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace corv {
namespace {

namespace fs = std::filesystem;

// Stands in for the message box with a tick box. A test sets press (the button returned) and tick
// (the state written through check) before the document asks, and reads asked afterwards to learn
// whether the question was shown at all.
class CAnswerView : public ICheckedMessageBoxView {
public:
    int Exec(const CCheckedMessageBox&, int& check) override {
        ++asked;
        check = tick;
        return press;
    }
    int press = 0;
    int tick = 0;
    int asked = 0;
};

// The application seen from a document, recording what the document asked of it.
class CHostDouble : public IDocumentHost {
public:
    // The member order matters: store is declared before app, so it already exists when app takes
    // its address and is destroyed after app. The preferences and settings are declared here
    // because the tests and the document reach them by id.
    explicit CHostDouble(const fs::path& folder) : store(folder / "settings.ini"), app(&store) {
        TAppDeclarationInputs inputs;
        DeclarePreferencesPages(app, inputs);
        DeclareAppProperties(app, inputs);
    }
    // Hands out a reference, so the document can clear request bits in place and the tests can
    // look at what is left in flags.
    std::uint32_t& RequestFlags() override { return flags; }
    IPropertiesOwner& AppProperties() override { return app; }
    void AddToRecentFiles(const std::string& path) override { recent.push_back(path); }
    void ShowMessage(const std::string& text, const std::string&, EMessageIcon) override { messages.push_back(text); }
    ICheckedMessageBoxView& CheckedMessageBoxView() override { return view; }
    IProgressDisplay* ProgressDisplay() override { return nullptr; }
    // The title is filled in and the call counted even when the dialog is cancelled, so only the
    // return value tells the document to give up.
    bool RunNewDocumentDialog(NewScoreSettings& settings) override {
        ++dialogs;
        settings.title = "Song";
        return !cancelDialog;
    }
    bool RunTempoDialog(int& beatUnit, bool& dotted, int& beatsPerMinute) override {
        // Recorded before the answer is looked at, so tempoShown also proves that a cancelled
        // dialog was opened with the right values. On cancel the three arguments keep what the
        // document passed in.
        tempoShown = {beatUnit, dotted, beatsPerMinute};
        if (!tempoAnswer)
            return false;
        beatUnit = tempoAnswer->beatUnit;
        dotted = tempoAnswer->dotted;
        beatsPerMinute = tempoAnswer->beatsPerMinute;
        return true;
    }
    // An empty savePath plays the cancelled dialog. The proposal is recorded first, so proposals
    // counts cancelled dialogs too; saveFilter is the file type the user is taken to have picked.
    std::optional<std::string> RunSaveFileDialog(const std::string& proposed, bool, int& filterIndex) override {
        proposals.push_back(proposed);
        filterIndex = saveFilter;
        return savePath;
    }
    // Takes over only the title, which is how the "Song" of the New Document dialog reaches the
    // score and later the suggested save name.
    bool BuildScore(CScore& score, const NewScoreSettings& settings) override {
        score.SetTitle(settings.title);
        return true;
    }
    // Reports success without giving the document a score. That is why a successful recognition
    // request ends as neither a score nor a MIDI document in the tests below.
    bool RunRecognition(CCorvanelle4Doc&) override {
        ++recognitions;
        return recognitionOk;
    }
    bool ConvertMidiToScore(CCorvanelle4Doc&) override {
        ++conversions;
        return true;
    }
    std::string RecoveryPath() override { return recoveryPath; }
    std::string AutosaveFolder() override { return autosaveFolder; }
    void ScoreDocumentActive() override { ++scoreActive; }

    CIniSettingsStore store;
    IPropertiesOwner app;
    CAnswerView view;
    std::uint32_t flags = 0;
    std::vector<std::string> recent;
    std::vector<std::string> messages;
    int dialogs = 0;
    bool cancelDialog = false;
    int recognitions = 0;
    bool recognitionOk = true;
    int conversions = 0;
    std::string recoveryPath;    // the recovery file a retrieving document opens
    std::string autosaveFolder;  // empty: documents keep no recovery copy
    int scoreActive = 0;
    std::optional<CScore::TDefaultTempo> tempoShown;
    std::optional<CScore::TDefaultTempo> tempoAnswer;  // none: the Tempo dialog is cancelled
    std::vector<std::string> proposals;
    std::optional<std::string> savePath;  // none: the save-file dialog is cancelled
    int saveFilter = 1;
};

class CInterchangeDouble : public IDocumentInterchange {
public:
    bool ReadMidi(CCorvanelle4Doc&, const std::string& path, std::string& error, std::uint32_t& offset) override {
        midiRead.push_back(path);
        // The error text and offset are set on failure only. The offset is 0x1A (26) because its
        // hexadecimal form differs from its decimal one, so the message test can tell which is
        // printed.
        if (!midiReadOk) {
            error = midiError;
            offset = 0x1A;
        }
        return midiReadOk;
    }
    bool WriteMidi(CCorvanelle4Doc&, const std::string& path, int smfFormat, bool strip) override {
        // Logs one line per attempt, failed ones included, for example "<folder>/A.mid format 1
        // stripped". A file appears only on success, and its four bytes are enough for an
        // existence check but not for the real reader.
        writes.push_back(path + " format " + std::to_string(smfFormat) + (strip ? " stripped" : ""));
        if (midiWriteOk)
            std::ofstream(path) << "MThd";
        return midiWriteOk;
    }
    bool ImportMusicXml(CScore& score, const std::string&, CProgressTask& task, std::string&) override {
        // Steps the task once and sets a title but adds no part, which is enough for the document
        // to count as a score document.
        task.Step(1);
        score.SetTitle("from xml");
        return true;
    }
    bool ImportNiff(CScore&, const std::string&) override { return true; }
    int ExportNiff(CScore&, const std::string& path) override {
        writes.push_back(path + " niff");
        // Zero is the result that SaveAsType turns into true: the save type table expects type 4
        // to succeed with it.
        return 0;
    }
    std::vector<std::string> midiRead;
    bool midiReadOk = true;
    std::string midiError;
    bool midiWriteOk = true;
    std::vector<std::string> writes;
};

class CCorvanelle4DocTest : public testing::Test {
protected:
    // Must stay the first member: host builds its settings path from folder.Path(). Members are
    // destroyed in reverse order, so the folder also outlives the host and its settings store.
    test::CTempFolder folder;
    CHostDouble host{folder.Path()};
    CInterchangeDouble interchange;

    // A score document read from Song.diz: one part with one system, written by a document made for it.
    std::unique_ptr<CCorvanelle4Doc> OpenScore() {
        const fs::path path = folder / "Song.diz";
        // The file is written once per test and reused by later calls, so the New Document dialog
        // of the maker is counted only once in host.dialogs unless a test deletes Song.diz.
        if (!fs::exists(path)) {
            CCorvanelle4Doc maker(host, interchange);
            EXPECT_TRUE(maker.OnNewDocument());
            std::int32_t& ids = *maker.GetIdCounter();
            CScore& score = *maker.GetScore();
            auto part = std::make_unique<CPart>(++ids);
            // The reference is taken before the move, because part is null once the score has
            // taken the object over.
            CPart& added = *part;
            score.AddPart(std::move(part));
            // Reserves five ids in a row for Init. The counter holds the last id handed out: if it
            // stands at 7 here, first is 8, the counter moves to 12 and Init gets 8 to 12. Without
            // the step of 5 a later ++ids would hand out one of them again.
            const std::int32_t first = ids + 1;
            ids += 5;
            added.Init(&score, first, first + 1, first + 2, first + 3, first + 4);
            added.GetSystemManager()->CreateSystemAt(1, 2000);
            EXPECT_TRUE(maker.SaveCopyTo(path.string()));
        }
        // Callers get a second document that has read the file, not the maker, so what they see
        // has survived a write and a read.
        auto document = std::make_unique<CCorvanelle4Doc>(host, interchange);
        EXPECT_TRUE(document->OnOpenDocument(path.string()));
        EXPECT_EQ(document->GetScore()->GetPartCount(), 1);
        return document;
    }
};

// The extension decides the path taken, whatever its case: "Song.MID" goes to the MIDI reader. The
// named files need not exist, since the doubles answer without opening them. An unknown or absent
// extension is refused without a message.
TEST_F(CCorvanelle4DocTest, OpensByExtension) {
    const struct {
        const char* name;
        bool opens;
        int midiReads;
        bool score;
    } cases[] = {
        {"Song.MID", true, 1, false},     {"Song.midi", true, 1, false}, {"Song.rmi", true, 1, false},
        {"Song.nif", true, 0, true},      {"Song.xml", true, 0, true},   {"archive.tar", false, 0, false},
        {"noextension", false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The doubles are shared by all rows, so their records are emptied before each one;
        // otherwise midiReads would count earlier rows.
        interchange.midiRead.clear();
        host.messages.clear();
        CCorvanelle4Doc document(host, interchange);
        EXPECT_EQ(document.OnOpenDocument((folder / c.name).string()), c.opens);
        EXPECT_EQ(static_cast<int>(interchange.midiRead.size()), c.midiReads);
        EXPECT_EQ(document.IsScoreDocument(), c.score);
        EXPECT_TRUE(host.messages.empty());
        // Checked for refused files too: a failed open still leaves the document ready and
        // unmodified.
        EXPECT_TRUE(document.IsReady());
        EXPECT_FALSE(document.IsModified());
    }
    // A DIZ score answers yes to both questions, since opening it also builds its MIDI twin. The
    // XML and NIFF rows above check only that a score is there.
    auto diz = OpenScore();
    EXPECT_TRUE(diz->IsScoreDocument());
    EXPECT_TRUE(diz->IsMidiDocument());
    EXPECT_EQ(host.app.GetSettingString(0x109), (folder / "Song.diz").string());
}

TEST_F(CCorvanelle4DocTest, AnOpenedScoreHasItsMidiTwinUntilItIsReplaced) {
    auto diz = OpenScore();
    // This raw pointer is used again after SetScore() below, so the document has to keep the same
    // CMidi object alive and only empty and detach it when the score is replaced.
    CMidi* midi = diz->GetMidi();
    ASSERT_NE(midi, nullptr);
    EXPECT_EQ(midi->GetScore(), diz->GetScore());
    ASSERT_EQ(midi->GetPartCount(), 1);
    EXPECT_EQ(midi->GetPart(0)->GetSystemCount(),
              static_cast<CPart*>(diz->GetScore()->GetPart(0))->GetSystemManager()->GetSystemCount());
    // The twin takes its ids from the document's one counter.
    EXPECT_LE(midi->GetPart(0)->GetId(), *diz->GetIdCounter());

    // A score that takes the old one's place (a recognition or conversion result) is not the old twin's.
    diz->SetScore(std::make_unique<CScore>());
    EXPECT_EQ(midi->GetScore(), nullptr);
    EXPECT_EQ(midi->GetPartCount(), 0);

    // The double reports a successful read but builds nothing, so a null model shows that the
    // document does not make one by itself for a MIDI file.
    CCorvanelle4Doc midiDocument(host, interchange);
    EXPECT_TRUE(midiDocument.OnOpenDocument((folder / "Song.mid").string()));
    EXPECT_EQ(midiDocument.GetMidi(), nullptr) << "a MIDI document's model comes from its file";
}

TEST_F(CCorvanelle4DocTest, MidiReadFailureSaysWhereAndDamagedDizIsRefused) {
    interchange.midiReadOk = false;
    CCorvanelle4Doc midi(host, interchange);
    EXPECT_FALSE(midi.OnOpenDocument("/tmp/x.mid"));
    ASSERT_EQ(host.messages.size(), 1u);
    // The offset is printed in hexadecimal without a prefix: the double's 0x1A becomes "1A", not
    // 26.
    EXPECT_EQ(host.messages[0], "Error while opening MIDI file at position 1A");

    const fs::path damaged = folder / "damaged.diz";
    // The hex escape ends by itself after \x02, because the g that follows is no hex digit. A word
    // starting with a to f would be swallowed into the escape.
    std::ofstream(damaged) << "DIZ \x02garbage";
    CCorvanelle4Doc diz(host, interchange);
    EXPECT_FALSE(diz.OnOpenDocument(damaged.string()));
    EXPECT_FALSE(diz.IsScoreDocument());
    // A running total: one message from the MIDI failure above and one from the damaged DIZ file.
    EXPECT_EQ(host.messages.size(), 2u);
}

// Only a DIZ save gives a score document a new name and clears its modified flag. MIDI files made
// from a score are exports: they join the recent files but leave the score unsaved, while XML and
// NIFF files are not even listed. Save types 1 and 2 stand for Standard MIDI File formats 0 and 1.
TEST_F(CCorvanelle4DocTest, SaveTypesWriteNameFlagAndRecentFiles) {
    const struct {
        int type;
        const char* target;
        bool renames;
        bool clearsModified;
        bool addsRecent;
        const char* write;  // what the interchange double saw, empty for the types written for real
    } cases[] = {
        {0, "Out.diz", true, true, true, ""},
        {1, "Out.mid", false, false, true, "Out.mid format 0"},
        {2, "Out.mid", false, false, true, "Out.mid format 1"},
        {3, "Out.xml", false, false, false, ""},
        {4, "Out.nif", false, false, false, "Out.nif niff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        host.recent.clear();
        interchange.writes.clear();
        // Makes OpenScore() write Song.diz anew, so each row starts from a fresh file and not from
        // what an earlier row left.
        fs::remove(folder / "Song.diz");
        auto document = OpenScore();
        document->SetModifiedFlag(true);
        // With the question turned off, the MIDI rows save without calling the message box; their
        // expected lines show that nothing is stripped.
        host.app.SetPrefBool(CCorvanelle4Doc::kPrefAskArticulations, false);
        const std::string target = (folder / c.target).string();
        EXPECT_TRUE(document->SaveAsType(target, c.type, false));
        // Comparing the outcome with the table's bool checks both directions: a row that must not
        // rename fails if it does, and the two lines after this work the same way.
        EXPECT_EQ(document->GetPathName() == target, c.renames);
        EXPECT_EQ(!document->IsModified(), c.clearsModified);
        EXPECT_EQ(host.recent == std::vector<std::string>{target}, c.addsRecent);
        // An empty write column means that nothing is expected from the double, so the file itself
        // is looked for. Joining the folder and "Out.nif niff" gives the same text as the path
        // followed by " niff", which is how the double logs it.
        if (*c.write)
            EXPECT_EQ(interchange.writes.at(0), (folder / c.write).string());
        else
            EXPECT_TRUE(fs::exists(target));
    }
    // Out.diz is still there from the first row; opening it shows that the save wrote a readable
    // score and not merely a file.
    CCorvanelle4Doc reread(host, interchange);
    EXPECT_TRUE(reread.OnOpenDocument((folder / "Out.diz").string()));
}

TEST_F(CCorvanelle4DocTest, FailedSavesKeepNameModifiedFlagAndOldFile) {
    auto document = OpenScore();
    const std::string original = document->GetPathName();
    document->SetModifiedFlag(true);
    // The folder "missing" is never created, so the file can't be written. The document must come
    // out as it went in: old name, still modified, not listed as recent, with one message to the
    // user.
    EXPECT_FALSE(document->SaveAsType((folder / "missing" / "x.diz").string(), 0, false));
    EXPECT_EQ(document->GetPathName(), original);
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(host.recent.empty());
    EXPECT_EQ(host.messages.size(), 1u);

    CCorvanelle4Doc midi(host, interchange);
    ASSERT_TRUE(midi.OnOpenDocument((folder / "In.mid").string()));
    midi.SetModifiedFlag(true);
    // The double still logs the attempt, so the failure reaches the document through the return
    // value alone.
    interchange.midiWriteOk = false;
    EXPECT_FALSE(midi.SaveAsType((folder / "Out.mid").string(), 2, false));
    EXPECT_TRUE(midi.IsModified());
    EXPECT_EQ(midi.GetPathName(), (folder / "In.mid").string());
    EXPECT_TRUE(host.recent.empty());
    interchange.midiWriteOk = true;
    // Unlike a score, a MIDI document is its MIDI file: saving it as type 1 renames it and clears
    // the modified flag, and its own format becomes 0 to match what was written.
    EXPECT_TRUE(midi.SaveAsType((folder / "Out.mid").string(), 1, false));
    EXPECT_FALSE(midi.IsModified());
    EXPECT_EQ(midi.GetPathName(), (folder / "Out.mid").string());
    EXPECT_EQ(midi.GetSmfFormat(), 0);

    // A type number outside the known ones is refused with a message and leaves the name alone.
    EXPECT_FALSE(midi.SaveAsType((folder / "x").string(), 9, false));
    EXPECT_EQ(host.messages.back(), "Not Implemented!");
}

// The button sets how the file is written and is stored as the keep preference; the tick box turns
// the question off. Here press 0 strips the marks and stores 0, and tick 1 clears the ask
// preference.
TEST_F(CCorvanelle4DocTest, ArticulationQuestionRemembersTheAnswer) {
    auto document = OpenScore();
    host.app.SetPrefBool(CCorvanelle4Doc::kPrefAskArticulations, true);
    host.view.press = 0;  // "Remove Articulations"
    host.view.tick = 1;
    EXPECT_TRUE(document->SaveAsType((folder / "A.mid").string(), 2, false));
    EXPECT_EQ(interchange.writes.back(), (folder / "A.mid").string() + " format 1 stripped");
    EXPECT_EQ(host.app.GetPrefInt(CCorvanelle4Doc::kPrefKeepArticulations), 0);
    EXPECT_FALSE(host.app.GetPrefBool(CCorvanelle4Doc::kPrefAskArticulations));
    EXPECT_EQ(host.view.asked, 1);
    // The file for the CD writer ignores the stored answer: it is written in format 1 and not
    // stripped although the keep preference is now 0, and the question count stays at 1.
    EXPECT_TRUE(document->SaveMidiForCdWriter((folder / "Cd.mid").string()));
    EXPECT_EQ(interchange.writes.back(), (folder / "Cd.mid").string() + " format 1");
    EXPECT_EQ(host.view.asked, 1);
}

// Each row sets the host's request bits and creates one document. Every request bit in the table
// is cleared by the time OnNewDocument() returns, even when it fails, while kQuiet is left in
// place. Recognition and conversion rows succeed with neither a score nor a MIDI model, because
// the doubles only count the call.
TEST_F(CCorvanelle4DocTest, NewDocumentForEachRequest) {
    using namespace RequestFlags;
    const struct {
        const char* name;
        std::uint32_t flags;
        bool built;
        bool score;
        bool midi;
        std::uint32_t flagsAfter;
    } cases[] = {
        {"recognize", kRecognize, true, false, false, 0},
        {"midi to score", kMidiToScore, true, false, false, 0},
        {"reopen autosave", kReopenAutosave, false, false, false, 0},
        {"new midi", kNewMidi, true, false, true, 0},
        {"midi input", kNewMidi | kMidiInput, true, false, true, 0},
        {"drum score", kDrumScore, true, true, true, 0},
        {"drum midi", kDrumMidi, true, false, true, 0},
        {"dialog", 0, true, true, true, 0},
        {"quiet stays", kQuiet, true, true, true, kQuiet},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.flags = c.flags;
        CCorvanelle4Doc document(host, interchange);
        EXPECT_EQ(document.OnNewDocument(), c.built);
        EXPECT_EQ(document.IsScoreDocument(), c.score);
        EXPECT_EQ(document.IsMidiDocument(), c.midi);
        EXPECT_EQ(host.flags, c.flagsAfter);
        EXPECT_TRUE(document.IsReady());
    }
    // One row asks for each job, so both counts are 1 after the whole table, and the usage
    // counters in the settings went up with them.
    EXPECT_EQ(host.recognitions, 1);
    EXPECT_EQ(host.conversions, 1);
    EXPECT_EQ(host.app.GetSettingInt(CCorvanelle4Doc::kSettingRecognitions), 1);
    EXPECT_EQ(host.app.GetSettingInt(CCorvanelle4Doc::kSettingMidiConversions), 1);
}

TEST_F(CCorvanelle4DocTest, CancelledOrFailedNewDocumentLeavesNothing) {
    host.cancelDialog = true;
    CCorvanelle4Doc cancelled(host, interchange);
    EXPECT_FALSE(cancelled.OnNewDocument());
    EXPECT_FALSE(cancelled.IsScoreDocument());
    EXPECT_EQ(host.flags, 0u);

    // The path names a file that was never written, so the retrieval fails. The request bit must
    // be gone all the same, or the next File New would try to retrieve again.
    host.recoveryPath = (folder / "missing.diz").string();
    host.flags = RequestFlags::kReopenAutosave;
    CCorvanelle4Doc recovery(host, interchange);
    EXPECT_FALSE(recovery.OnNewDocument());
    EXPECT_FALSE(recovery.IsScoreDocument());
    EXPECT_EQ(host.flags, 0u) << "the offer, not the next File New, goes on to the next file";

    host.flags = RequestFlags::kRecognize;
    host.recognitionOk = false;
    CCorvanelle4Doc recognition(host, interchange);
    EXPECT_FALSE(recognition.OnNewDocument());
    // The usage counter goes up for successful recognitions only, so the failed one leaves it at
    // 0.
    EXPECT_EQ(host.app.GetSettingInt(CCorvanelle4Doc::kSettingRecognitions), 0);
}

TEST_F(CCorvanelle4DocTest, SaveNamesAndTheRecognitionResult) {
    CCorvanelle4Doc document(host, interchange);
    ASSERT_TRUE(document.OnNewDocument());
    host.app.SetSettingString(CCorvanelle4Doc::kSettingLastDizFolder, "/music");
    // A title is proposed without an extension, while the fallback for an untitled score carries
    // one: "Song" against "Unnamed.diz". Both go into the last folder a DIZ file was used in.
    EXPECT_EQ(document.SuggestSaveName("diz"), "/music/Song");
    document.GetScore()->SetTitle("");
    EXPECT_EQ(document.SuggestSaveName("diz"), "/music/Unnamed.diz");
    EXPECT_FALSE(document.SaveToOwnPath()) << "untitled: Save As";

    auto saved = OpenScore();
    EXPECT_TRUE(saved->SaveToOwnPath());
    // Marks the document as a recognition result although it has a path, which is enough to make
    // SaveToOwnPath() return false and leave the saving to Save As.
    saved->SetRecognitionResult(true);
    EXPECT_FALSE(saved->SaveToOwnPath()) << "a recognition result always asks for a name";
    EXPECT_EQ(saved->GetTitle(), "Song.diz");
}

TEST_F(CCorvanelle4DocTest, FileSaveAsksForANameOnlyWhenItNeedsOneAndSaveAsAddsTheExtension) {
    auto recognised = OpenScore();
    recognised->SetRecognitionResult(true);
    // host.savePath is not set yet, so the dialog is cancelled. The recognition mark has to
    // survive that, or the next File Save would overwrite Song.diz without asking.
    EXPECT_FALSE(recognised->OnFileSave()) << "cancelled";
    ASSERT_EQ(host.proposals.size(), 1u) << "a recognition result is saved through Save As";
    EXPECT_EQ(host.proposals[0], (folder / "Song").string());
    EXPECT_TRUE(recognised->IsRecognitionResult());

    // The name comes back without an extension, and the file type is 1, the host double's default.
    // The document has to add ".diz" itself, and the finished save clears the recognition mark.
    host.savePath = (folder / "Copy").string();
    ASSERT_TRUE(recognised->OnFileSave());
    EXPECT_TRUE(fs::exists(folder / "Copy.diz")) << "the DIZ type's extension is added";
    EXPECT_FALSE(fs::exists(folder / "Copy"));
    EXPECT_EQ(recognised->GetPathName(), (folder / "Copy.diz").string());
    EXPECT_FALSE(recognised->IsRecognitionResult());

    // The total stays at 2, one cancelled and one completed dialog, because the document now has a
    // name and is no longer a recognition result.
    EXPECT_TRUE(recognised->OnFileSave());
    EXPECT_EQ(host.proposals.size(), 2u) << "a named document saves without asking";
}

// Through the real reader and writer: a file of two notes reads into the document's own model and writes back
// byte-comparable; a damaged file is refused with the reader's reason and where it stopped.
TEST_F(CCorvanelle4DocTest, MidiFilesGoThroughTheStandardMidiFileReaderAndWriter) {
    // Declared before the documents that refer to it, so it is destroyed after them; the same
    // order is kept in the other tests that use the real reader.
    CMidiFileInterchange midiFiles(interchange);
    const fs::path source = folder / "Two.mid";
    {
        // Format 0, division 96: note 60 for a quarter, then note 64 for a quarter, then end of track.
        const unsigned char bytes[] = {'M', 'T', 'h', 'd',  0,  0,   0,  6,    0,  0,    0,  1,    0,    96,
                                       'M', 'T', 'r', 'k',  0,  0,   0,  20,   0,  0x90, 60, 100,  96,   0x80,
                                       60,  0,   0,   0x90, 64, 100, 96, 0x80, 64, 0,    0,  0xFF, 0x2F, 0};
        // The track length of 20 counts five events of four bytes each, delta time included, so
        // adding or removing an event means changing it too. The whole file is 14 header bytes, 8
        // for the track's head and 20 of events, 42 in all. The temporary stream closes at the end
        // of the statement, before the file is opened.
        std::ofstream(source, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    CCorvanelle4Doc document(host, midiFiles);
    ASSERT_TRUE(document.OnOpenDocument(source.string())) << (host.messages.empty() ? "" : host.messages[0]);
    EXPECT_FALSE(document.IsScoreDocument());
    EXPECT_TRUE(document.IsMidiDocument());
    ASSERT_NE(document.GetMidi(), nullptr);
    EXPECT_EQ(document.GetMidi()->GetDivision(), 96);
    EXPECT_EQ(document.GetSmfFormat(), 0);
    EXPECT_GT(document.GetInstrumentList()->GetCount(), 0) << "the channel's instrument is the document's";

    const fs::path copy = folder / "Copy.mid";
    ASSERT_TRUE(document.SaveAsType(copy.string(), static_cast<int>(ESaveType::MidiFormat0), false));
    // The document came from a MIDI file, so this save renames it, unlike the MIDI export of a
    // score.
    EXPECT_EQ(document.GetPathName(), copy.string());
    CCorvanelle4Doc again(host, midiFiles);
    ASSERT_TRUE(again.OnOpenDocument(copy.string()));
    // Compares the end times of the two models, so a last note that was lost, moved or resized on
    // the way through the writer would show.
    EXPECT_EQ(again.GetMidi()->GetEndTime(), document.GetMidi()->GetEndTime());

    const fs::path damaged = folder / "Damaged.mid";
    {
        // The track says 64 bytes follow; two do.
        const unsigned char bytes[] = {'M', 'T', 'h', 'd', 0,   0,   0, 6, 0, 0,  0, 1,
                                       0,   96,  'M', 'T', 'r', 'k', 0, 0, 0, 64, 0, 0x90};
        std::ofstream(damaged, std::ios::binary).write(reinterpret_cast<const char*>(bytes), sizeof bytes);
    }
    // Emptied so that the size check below counts the refused file's message only.
    host.messages.clear();
    CCorvanelle4Doc refused(host, midiFiles);
    EXPECT_FALSE(refused.OnOpenDocument(damaged.string()));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find(" at position "), std::string::npos) << host.messages[0];
    // A refused file must not leave its name behind, or a later save could go to that path.
    EXPECT_TRUE(refused.GetPathName().empty());
}

// Through the real reader: a MusicXML file opens as a score of one part whose staff holds the file's note; a
// hostile one (an entity declaration) is refused with the reader's reason, and no document is opened.
TEST_F(CCorvanelle4DocTest, MusicXmlFilesOpenThroughTheReader) {
    CMidiFileInterchange files(interchange);
    const fs::path source = folder / "One.xml";
    // With one division per quarter, a duration of 4 is four quarters, which agrees with the type
    // "whole". The staff is expected to take its name from the part-name element.
    std::ofstream(source) << "<?xml version=\"1.0\"?><score-partwise><part-list><score-part id=\"P1\">"
                             "<part-name>Flute</part-name></score-part></part-list><part id=\"P1\"><measure>"
                             "<attributes><divisions>1</divisions><clef><sign>G</sign><line>2</line></clef>"
                             "</attributes><note><pitch><step>A</step><octave>4</octave></pitch><duration>4</duration>"
                             "<type>whole</type></note></measure></part></score-partwise>";
    CCorvanelle4Doc document(host, files);
    ASSERT_TRUE(document.OnOpenDocument(source.string())) << (host.messages.empty() ? "" : host.messages[0]);
    ASSERT_TRUE(document.IsScoreDocument());
    ASSERT_EQ(document.GetScore()->GetPartCount(), 1);
    CStaff& staff = *static_cast<CPart*>(document.GetScore()->GetPart(0))->GetSystemManager()->GetStaff(0);
    EXPECT_EQ(staff.GetName(), "Flute");
    int heads = 0;
    // The cast picks out the chunks that can hold notes and skips any other kind in the measure.
    // CountNotes() is summed so that a chord would count once per head; this file must give
    // exactly 1.
    for (CMeasureChunk* chunk : staff.GetMeasure(0)->GetChunks())
        if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
            heads += event->CountNotes();
    EXPECT_EQ(heads, 1);

    const fs::path hostile = folder / "Laughs.xml";
    // The file declares one entity and uses it. The message must contain the word "entity", so a
    // refusal for some other reason would fail the test.
    std::ofstream(hostile) << "<!DOCTYPE a [<!ENTITY lol \"lol\">]><score-partwise>&lol;</score-partwise>";
    host.messages.clear();
    CCorvanelle4Doc refused(host, files);
    EXPECT_FALSE(refused.OnOpenDocument(hostile.string()));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_NE(host.messages[0].find("entity"), std::string::npos) << host.messages[0];
    EXPECT_TRUE(refused.GetPathName().empty());
}

// A score's MIDI file plays its marks: saved keeping the articulations, a staccato quarter sounds half its
// length in the file the real writer made; saved with "Remove Articulations", it sounds as written.
TEST_F(CCorvanelle4DocTest, AScoresMidiFileKeepsOrRemovesItsArticulations) {
    // Called only to put Song.diz on disk. Its document is bound to the interchange double, so the
    // file is opened again below with the one that really writes MIDI.
    OpenScore();
    CMidiFileInterchange midiFiles(interchange);
    CCorvanelle4Doc document(host, midiFiles);
    ASSERT_TRUE(document.OnOpenDocument((folder / "Song.diz").string()));
    std::int32_t& ids = *document.GetIdCounter();
    CPart& added = *static_cast<CPart*>(document.GetScore()->GetPart(0));
    CMeasure& bar = *added.GetSystemManager()->GetStaff(0)->GetMeasure(0);
    auto* event = new CVerticalEventChunk(++ids);
    event->SetPosition(0x1000);
    event->AttachToMeasure(bar);
    // The unique_ptr keeps the chord until the event has accepted it. If AddDurationChunk() fails,
    // the ASSERT leaves the test and the chord is freed; after success release() gives it up, so
    // it is not deleted twice.
    auto chord = std::make_unique<CStemChunk>(++ids, CDurationChunk::kQuarter, 0);
    int slot = -1;
    ASSERT_TRUE(event->AddDurationChunk(*chord, slot));
    CStemChunk* staccato = chord.release();
    staccato->AddNewNote(++ids, 0x87FFE, 0);
    // The note has to be in place before the event times are worked out, and the change is
    // reported last, when times and clefs are up to date.
    bar.RecalcEventTimes(false);
    added.GetSystemManager()->GetStaff(0)->PropagateClefs();
    event->ReportChanged();
    CStemArticulations marks;
    // Switches the staccato on and sets its length to 50, a percentage: the quarter written as 120
    // is to sound for 60.
    marks.bytes[CStemArticulations::kStaccato] = 1;
    marks.bytes[CStemArticulations::kStaccatoLength] = 50;
    staccato->SetArticulations(marks);
    // The length of the one note of a saved file, read back through the reader.
    const auto savedLength = [&](const char* name, bool keep) -> std::int32_t {
        // With the question off, the keep preference alone decides whether the marks are played,
        // so the two calls below differ in nothing but that and the file name.
        host.app.SetPrefBool(CCorvanelle4Doc::kPrefAskArticulations, false);
        host.app.SetPrefInt(CCorvanelle4Doc::kPrefKeepArticulations, keep ? 1 : 0);
        const fs::path path = folder / name;
        EXPECT_TRUE(document.SaveAsType(path.string(), static_cast<int>(ESaveType::MidiFormat1), false));
        CCorvanelle4Doc read(host, midiFiles);
        EXPECT_TRUE(read.OnOpenDocument(path.string()));
        const CMidi* midi = read.GetMidi();
        // The null check turns a file that did not open into the result -1 and not a crash. The
        // first note found ends the search. Its length is scaled to 120 units per quarter, so the
        // file's own division does not matter: 48 ticks at division 96 give 48 * 120 / 96 = 60.
        for (int t = 0; midi && t < midi->GetPart(0)->GetTrackCount(false); ++t) {
            const CMidiTrack* track = midi->GetPart(0)->GetTrack(t);
            for (int m = 0; m < track->GetMeasureCount(); ++m) {
                for (const CMidiTrackEvent* midiEvent : track->GetMeasure(m)->GetEvents()) {
                    if (const auto* note = dynamic_cast<const CMidiNote*>(midiEvent))
                        return note->GetDuration() * 120 / midi->GetDivision();
                }
            }
        }
        return -1;
    };
    EXPECT_EQ(savedLength("Kept.mid", true), 60);
    EXPECT_EQ(savedLength("Removed.mid", false), 120);
}

TEST_F(CCorvanelle4DocTest, TheDefaultTempoIsOneUndoableEditOfTheDocumentsHistory) {
    auto document = OpenScore();
    EXPECT_TRUE(document->GetUndoName().empty());
    EXPECT_FALSE(document->Undo());
    const CScore::TDefaultTempo before = document->GetScore()->GetDefaultTempo();
    // Only the beats per minute change. This relies on the score's default not being 90 already,
    // because setting an equal tempo returns false, as the second call shows.
    ASSERT_TRUE(document->SetDefaultTempo(before.beatUnit, before.dotted, 90));
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(document->GetScore()->GetDefaultTempo().beatsPerMinute, 90);
    EXPECT_EQ(document->GetUndoName(), "Set default tempo");
    EXPECT_FALSE(document->SetDefaultTempo(before.beatUnit, before.dotted, 90)) << "no change, no edit";
    EXPECT_EQ(document->GetHistory().GetEditCount(), 1);

    ASSERT_TRUE(document->Undo());
    EXPECT_EQ(document->GetScore()->GetDefaultTempo(), before);
    EXPECT_TRUE(document->GetUndoName().empty());
    EXPECT_EQ(document->GetRedoName(), "Set default tempo");
    ASSERT_TRUE(document->Redo());
    EXPECT_EQ(document->GetScore()->GetDefaultTempo().beatsPerMinute, 90);
    // The single edit has been applied again, so nothing is left to redo and the call must say so.
    EXPECT_FALSE(document->Redo());
}

TEST_F(CCorvanelle4DocTest, DefaultTempoShowsTheScoresTempoAndSetsTheAnswerUnlessCancelled) {
    auto document = OpenScore();
    const CScore::TDefaultTempo before = document->GetScore()->GetDefaultTempo();
    document->OnDefaultTempo();
    // Comparing the optional with a plain value is true only if it holds one, so this also proves
    // that the dialog was opened. No answer is set yet, which makes it a cancelled dialog.
    EXPECT_EQ(host.tempoShown, before);
    EXPECT_EQ(document->GetScore()->GetDefaultTempo(), before) << "cancelled";
    EXPECT_FALSE(document->IsModified());

    host.tempoAnswer = CScore::TDefaultTempo{3, true, 72};
    document->OnDefaultTempo();
    EXPECT_EQ(document->GetScore()->GetDefaultTempo(), *host.tempoAnswer);
    EXPECT_EQ(document->GetUndoName(), "Set default tempo");
}

// Edits and the minute timer of an open score write its recovery copy, which loads as a score; closing the
// document deletes it.
TEST_F(CCorvanelle4DocTest, EditsAndTheTimerKeepARecoveryCopyUntilTheDocumentCloses) {
    const auto autosave = CAutosaveFile::GetAutosaveFolder(folder.Path().string());
    ASSERT_TRUE(autosave);
    // Opened before the host names an autosave folder, so it keeps no recovery copy. It is here to
    // create Song.diz and is replaced below by a document that does keep one.
    auto document = OpenScore();
    host.autosaveFolder = *autosave;
    // Preference 0x70 chooses the rule and 0x76 holds the number of edits between copies. With 2,
    // the first tempo change leaves no file and the second writes one.
    host.app.SetPrefInt(0x70, CAutosaveFile::kRuleEdits);
    host.app.SetPrefInt(0x76, 2);
    document = std::make_unique<CCorvanelle4Doc>(host, interchange);
    ASSERT_TRUE(document->OnOpenDocument((folder / "Song.diz").string()));
    ASSERT_NE(document->GetAutosaveFile(), nullptr);
    // Kept as a string of its own because it is still needed after the document, and the autosave
    // file with it, is gone.
    const std::string path = document->GetAutosaveFile()->GetPath();
    ASSERT_TRUE(document->SetDefaultTempo(4, false, 90));
    EXPECT_FALSE(fs::exists(path)) << "one edit of two";
    ASSERT_TRUE(document->SetDefaultTempo(4, false, 100));
    ASSERT_TRUE(fs::exists(path));
    test::CTestScoreDocument reader;
    CScore copy;
    CDizReadStream in(path, &reader);
    ASSERT_TRUE(in.LoadFile());
    EXPECT_EQ(copy.LoadFromStream(&reader, in), ScoreLoadStatus::Loaded);
    // The copy holds 100 and not 90, so it is written after the second edit has been applied.
    EXPECT_EQ(copy.GetDefaultTempo().beatsPerMinute, 100);
    EXPECT_EQ(document->GetPathName(), (folder / "Song.diz").string()) << "the copy leaves the document's name";

    // The rule is switched while the document is open, with one minute in preference 0x74, and the
    // next timer call already follows it. The old copy is deleted first, so that the file found
    // afterwards can only be a new one.
    host.app.SetPrefInt(0x70, CAutosaveFile::kRuleMinutes);
    host.app.SetPrefInt(0x74, 1);
    fs::remove(path);
    document->OnAutosaveTimer();
    EXPECT_TRUE(fs::exists(path));
    document.reset();
    EXPECT_FALSE(fs::exists(path)) << "a normal close leaves no file";
}

// A retrieving File New opens the recovery file untitled and modified, leaves File > Open Last File alone and
// writes the retrieved score's own recovery copy at once.
TEST_F(CCorvanelle4DocTest, ARetrievedScoreOpensUntitledModifiedAndKeepsItsOwnCopy) {
    const auto autosave = CAutosaveFile::GetAutosaveFolder(folder.Path().string());
    ASSERT_TRUE(autosave);
    auto original = OpenScore();
    // The tempo of 77 marks this score, so that the retrieved document can be recognised as the
    // one saved under the recovery name.
    ASSERT_TRUE(original->SetDefaultTempo(4, false, 77));
    const fs::path left = fs::path(*autosave) / "recover0042.diz";
    ASSERT_TRUE(original->SaveCopyTo(left.string()));
    original.reset();
    // Set after the original was opened, and the recent list emptied, so that either being touched
    // by the retrieval would show up below.
    host.app.SetSettingString(CCorvanelle4Doc::kSettingLastDizFile, "/music/Last.diz");
    host.autosaveFolder = *autosave;
    host.recoveryPath = left.string();
    host.recent.clear();
    // The counter holds the last number used. The next would be 42, but recover0042.diz is waiting
    // to be retrieved, so that number is passed over and the new copy becomes recover0043.diz.
    // Taking 42 would write over the file being retrieved.
    host.app.SetSettingInt(0x601, 41);  // the next number handed out would be the waiting file's
    host.flags = RequestFlags::kReopenAutosave;

    CCorvanelle4Doc retrieved(host, interchange);
    ASSERT_TRUE(retrieved.OnNewDocument());
    EXPECT_EQ(host.flags, 0u);
    ASSERT_TRUE(retrieved.IsScoreDocument());
    EXPECT_EQ(retrieved.GetScore()->GetDefaultTempo().beatsPerMinute, 77);
    EXPECT_EQ(retrieved.GetPathName(), "");
    EXPECT_EQ(retrieved.GetTitle(), "Untitled");
    EXPECT_TRUE(retrieved.IsModified());
    EXPECT_TRUE(retrieved.IsRetrieved());
    EXPECT_EQ(host.dialogs, 1) << "only the first score's New Document dialog";
    EXPECT_EQ(host.app.GetSettingString(CCorvanelle4Doc::kSettingLastDizFile), "/music/Last.diz");
    EXPECT_TRUE(host.recent.empty());
    ASSERT_NE(retrieved.GetAutosaveFile(), nullptr);
    EXPECT_EQ(retrieved.GetAutosaveFile()->GetFileName(), "recover0043.diz") << "the waiting file keeps its number";
    // No edit and no timer call has happened yet, so the copy must have been written during the
    // retrieval itself.
    EXPECT_TRUE(fs::exists(retrieved.GetAutosaveFile()->GetPath()));
}

}  // namespace
}  // namespace corv
