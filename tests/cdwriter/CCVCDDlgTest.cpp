// The CD writer dialog's logic without windows: adding and converting files, the folder scan, the burn and erase
// sequences over the fake burner, and the controls of each state.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

#include "cdwriter/CCVCDDlg.h"
#include "cdwriter/CFakeBurnBackEnd.h"
#include "cdwriter/CImageBurnBackEnd.h"
#include "cdwriter/CdWriterTestTools.h"
#include "cdwriter/CdWriterTexts.h"
#include "support/TempFolder.h"

namespace corv::cdwriter {
namespace {

namespace fs = std::filesystem;
using test::CScriptedUi;
using test::MakeTone;

// Takes a snapshot of the temporary files by their prefix, so that a comparison before and after a
// conversion shows leftovers. The folder belongs to the whole system, so the comparison relies on
// no other process creating or deleting such files meanwhile.
std::set<std::string> TemporaryFiles() {
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
        if (entry.path().filename().string().starts_with("CV_"))
            files.insert(entry.path().string());
    return files;
}

// Gives each test a dialog session with scripted answers in place of windows and a fake burner in
// place of a drive. Tests queue answers in ui and poll results in burner, call the session's
// handlers as the buttons and timers would, and then read ui.log, the burner's counters and the
// session's state.
class CCVCDDlgTest : public ::testing::Test {
protected:
    CCVCDDlgTest() : app(folder / "CVCD.ini", "/lib") {
        auto fake = std::make_unique<CFakeBurnBackEnd>();
        // The pointer is taken before ownership moves into the session. It is valid as long as the
        // session lives.
        burner = fake.get();
        session = std::make_unique<CCVCDDlg>(app, ui, std::move(fake));
        session->EnumerateDrives();
    }

    // A renderer that writes a copy of a prepared tone, or answers `code`.
    void RenderWith(int code) {
        // A failing renderer still writes to its output path, so the tests can see whether a
        // partial wave is cleaned up. For code 0 the test must have made render.wav first, as the
        // copy throws without it.
        session->SetRenderer([this, code](const std::string& midi, const std::string& wave, const std::string&) {
            renders.push_back(midi);
            if (code == 0)
                fs::copy_file(folder / "render.wav", wave, fs::copy_options::overwrite_existing);
            else
                std::ofstream(wave) << "half a render";
            return code;
        });
    }

    std::string Tone(const std::string& name, double seconds = 1.0) {
        MakeTone(folder / name, seconds, 44100, 2);
        return (folder / name).string();
    }

    // The order of these members matters: folder comes first because app's path is built from it,
    // and session comes last so that it is destroyed before the app and ui it works with.
    corv::test::CTempFolder folder;
    CCVCDApp app;
    CScriptedUi ui;
    CFakeBurnBackEnd* burner = nullptr;
    std::unique_ptr<CCVCDDlg> session;
    std::vector<std::string> renders;
};

TEST_F(CCVCDDlgTest, OneFileTwiceKeepsOneRowAndUnreadableFilesAreRefused) {
    const std::string tone = Tone("a.wav");
    EXPECT_TRUE(session->AddFile(tone, true));
    // The second attempt returns false and adds no row, so the count stays at one.
    EXPECT_FALSE(session->AddFile(tone, true));
    EXPECT_EQ(session->List().Count(), 1);
    EXPECT_TRUE(ui.Showed("warning: File:\n  " + tone + "\nis already on the list"));
    std::ofstream(folder / "b.wma") << "not sound";
    EXPECT_FALSE(session->AddFile((folder / "b.wma").string(), true));
    EXPECT_EQ(ui.log.back(), "error: " + (folder / "b.wma").string() + "\nFile corrupted or format not supported");
    // Without messages, and a missing file never shows one.
    ui.log.clear();
    // The flag only controls messages, and the file is refused either way. A missing file is
    // silent even with the flag on.
    EXPECT_FALSE(session->AddFile((folder / "b.wma").string(), false));
    EXPECT_FALSE(session->AddFile((folder / "gone.wav").string(), true));
    EXPECT_TRUE(ui.log.empty());
}

TEST_F(CCVCDDlgTest, ConversionQuestionCancelledStaysOnAndScoresNeedAHost) {
    Tone("render.wav");
    RenderWith(0);
    const std::string midi = (folder / "song.mid").string();
    test::WriteSmallMidi(midi);
    // Cancel with the check box ticked: refused, and the question stays on.
    ui.dialogs.push_back({false, true});
    // A scripted dialog answer is the button, then the check box. The tick counts only together
    // with Continue, so cancelling must not switch the question off.
    EXPECT_FALSE(session->AddFile(midi, true));
    EXPECT_EQ(app.askBeforeConversion, 1);
    // Continue with the box ticked: converted to the chosen file, and the question is off from now on.
    ui.dialogs.push_back({true, true});
    EXPECT_TRUE(session->AddFile(midi, true));
    EXPECT_EQ(app.askBeforeConversion, 0);
    // The row holds the converted wave, while the renderer was handed the MIDI file itself.
    EXPECT_EQ(session->List().Item(0).path, (folder / "song.wav").string());
    EXPECT_EQ(renders, std::vector<std::string>{midi});

    // A score while no host is known: refused without a message, and no temporary file is left.
    std::ofstream(folder / "score.diz") << "DIZ";
    const auto before = TemporaryFiles();
    ui.log.clear();
    EXPECT_FALSE(session->AddFile((folder / "score.diz").string(), true));
    // The save dialog is the only entry: the conversion question was switched off above, and the
    // missing host produces no message.
    EXPECT_EQ(ui.log, std::vector<std::string>{"save as: " + (folder / "score.wav").string()});
    // A host that answers 0: message 200 naming the score, the temporary MIDI file gone.
    std::string asked;
    // A host gets the score and the path for the MIDI file and answers 0 for failure. This one
    // leaves a partial file behind, which the session has to delete all the same.
    session->SetHost([&asked](const std::string&, const std::string& midiPath) {
        asked = midiPath;
        std::ofstream(midiPath) << "partial";
        return 0;
    });
    EXPECT_FALSE(session->AddFile((folder / "score.diz").string(), true));
    EXPECT_EQ(ui.log.back(), "error: " + CdTextWith(kTxtScoreToMidiFailed, (folder / "score.diz").string()));
    EXPECT_TRUE(fs::path(asked).filename().string().starts_with("CV_"));
    EXPECT_EQ(TemporaryFiles(), before);
    // A host that writes the MIDI file: the score's track is added and its MIDI file deleted.
    session->SetHost([midi](const std::string&, const std::string& midiPath) {
        // Overwriting is allowed because the temporary file may already exist when the host is
        // called.
        fs::copy_file(midi, midiPath, fs::copy_options::overwrite_existing);
        return 1;
    });
    // The successful path runs through both steps: the host makes a temporary MIDI file from the
    // score, then the renderer set at the start turns it into the wave that is listed.
    EXPECT_TRUE(session->AddFile((folder / "score.diz").string(), true));
    EXPECT_EQ(session->List().Count(), 2);
    EXPECT_EQ(TemporaryFiles(), before);
}

// Runs each renderer result over a wave that already exists. Codes 1 to 5 show errors, 6 is a
// warning for a stopped conversion, and the others fail silently. In no case may the existing wave
// be touched.
TEST_F(CCVCDDlgTest, RendererResultsGiveTheirMessagesAndKeepAnExistingWave) {
    const std::string midi = (folder / "song.mid").string();
    test::WriteSmallMidi(midi);
    const std::string wave = (folder / "song.wav").string();
    const struct {
        int code;
        std::string message;
    } rows[] = {
        {1, "error: " + CdTextWith(kTxtMidiUnreadable, midi)},
        {2, "error: " + CdTextWith(kTxtMidiUnreadable, midi)},
        {3, "error: " + CdTextWith(kTxtConversionFailed, midi)},
        {4, "error: Error during writing WAVE file:\n  "},
        {5, "error: Error during writing WAVE file:\n  "},
        {6, "warning: " + CdTextWith(kTxtConversionStopped, midi)},
        {7, ""},
        {-1, ""},
    };
    // Without the conversion question, the log starts with the save dialog and has the replace
    // question at index 1, which the checks below rely on.
    app.askBeforeConversion = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        // Written anew for each code. The renderer overwrites whatever path it is given, so this
        // text survives only if rendering goes to a different file that replaces the wave after
        // success.
        std::ofstream(wave) << "the user's own recording";
        ui.log.clear();
        RenderWith(row.code);
        EXPECT_FALSE(session->AddFile(midi, true));
        // The replace question, then the failure's message (if any).
        ASSERT_GE(ui.log.size(), 2u);
        EXPECT_TRUE(ui.log[1].starts_with("question: ")) << ui.log[1];
        if (row.message.empty())
            EXPECT_EQ(ui.log.size(), 2u);
        else
            EXPECT_TRUE(ui.log.back().starts_with(row.message)) << ui.log.back();
        std::ifstream kept(wave);
        std::string text;
        std::getline(kept, text);
        EXPECT_EQ(text, "the user's own recording");
        // No render is left beside it.
        int files = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.Path()))
            ++files;
        // The two files are song.mid and song.wav, so the partial render has been removed.
        EXPECT_EQ(files, 2);
    }
    // Declining the replace question never renders.
    renders.clear();
    ui.yesNo.push_back(false);
    EXPECT_FALSE(session->AddFile(midi, true));
    EXPECT_TRUE(renders.empty());
    // Without a renderer: message 192 while its setting is on.
    session->SetRenderer({});
    ui.log.clear();
    ui.dialogs.push_back({true, true});
    EXPECT_FALSE(session->AddFile(midi, true));
    EXPECT_EQ(ui.log.back(), "dialog: " + CdTextWith(kTxtConversionDisabled, midi) + " [check box]");
    EXPECT_EQ(app.showConversionDisabled, 0);
    ui.log.clear();
    EXPECT_FALSE(session->AddFile(midi, true));
    EXPECT_TRUE(ui.log.empty());
}

TEST_F(CCVCDDlgTest, FolderScanKeepsToItsFolderEndsOnLinkLoopsAndStopsAtBreak) {
    fs::create_directories(folder / "music" / "inner");
    MakeTone(folder / "music" / "01.wav", 1.0, 44100, 2);
    MakeTone(folder / "music" / "02.flac", 1.0, 44100, 2);
    MakeTone(folder / "music" / "inner" / "03.wav", 1.0, 44100, 2);
    std::ofstream(folder / "music" / "notes.txt") << "not a track";
    // Without subfolders only 01.wav and 02.flac are taken; 03.wav lies one level deeper and
    // notes.txt is not a track.
    EXPECT_EQ(session->ScanFolder((folder / "music").string(), false), 2);
    EXPECT_EQ(session->State(), kStateIdle);
    // The rows have to go before the next scan, because files already listed would be refused and
    // the count would come out as 0.
    session->OnRemoveAll();

    // A link back to the folder itself and one to its parent: the scan ends and adds each file once.
    fs::create_directory_symlink(folder / "music", folder / "music" / "inner" / "loop");
    fs::create_directory_symlink(folder.Path(), folder / "music" / "inner" / "up");
    EXPECT_EQ(session->ScanFolder((folder / "music").string(), true), 3);
    session->OnRemoveAll();

    // Break while the first entry asks its question: nothing after it is added.
    test::WriteSmallMidi(folder / "music" / "00.mid");
    // The callback runs while the scan is waiting for its own dialog, so OnBreak arrives in the
    // middle of an entry. The scan has to notice it once the dialog returns and stop before
    // 01.wav.
    ui.onDialog = [this](const std::string&) { session->OnBreak(); };
    ui.dialogs.push_back({false, false});
    EXPECT_EQ(session->ScanFolder((folder / "music").string(), true), 0);
    EXPECT_EQ(session->State(), kStateIdle);
}

// Follows one session through a refused start, a test burn, completion, erasing and a break. The
// steps build on each other: each part relies on the state and the disc that the previous one
// left.
TEST_F(CCVCDDlgTest, BurnSequenceAndTheControlsOfEachState) {
    session->OnBurnAndFinalize();
    EXPECT_EQ(ui.log, std::vector<std::string>{"warning: " + std::string(CdText(kTxtNoFiles))});
    EXPECT_EQ(burner->burns, 0);

    const std::string a = Tone("a.wav"), b = Tone("b.wav");
    session->AddFile(a, true);
    session->AddFile(b, true);
    // Idle with two rows, the second selected, a blank disc.
    session->List().Select(1, true);
    // The row was selected directly in the list, which does not refresh the buttons by itself.
    session->UpdateControls();
    for (const int id : {kIdAddFiles, kIdAddFolder, kIdRemoveAll, kIdSortByPath, kIdMoveUp, kIdRemove, kIdProperties,
                         kIdBurnNewTrack, kIdBurnFinalize, kIdClose, kIdDrive, kIdTestOnly})
        EXPECT_TRUE(session->IsEnabled(id)) << id;
    // The selected row is the last, so it cannot move down; nothing is running that Break could
    // stop, and a blank disc has nothing to erase.
    for (const int id : {kIdMoveDown, kIdBreak, kIdErase, kIdQuickErase, kIdMethod, kIdPlay})
        EXPECT_FALSE(session->IsEnabled(id)) << id;

    // No at the question: nothing starts.
    ui.yesNo.push_back(false);
    session->OnBurnNewTrack();
    EXPECT_EQ(burner->burns, 0);
    session->testOnly = true;
    session->OnBurnNewTrack();
    ASSERT_EQ(burner->burns, 1);
    EXPECT_EQ(burner->burnedTracks, (std::vector<std::string>{a, b}));
    // Burning a new track leaves the disc open; OnBurnAndFinalize, further down, sets this option.
    EXPECT_FALSE(burner->burnOptions.finalize);
    EXPECT_TRUE(burner->burnOptions.testOnly);
    EXPECT_EQ(session->State(), kStateBurning);
    for (const int id : {kIdAddFiles, kIdRemoveAll, kIdBurnFinalize, kIdClose, kIdDrive})
        EXPECT_FALSE(session->IsEnabled(id)) << id;
    EXPECT_TRUE(session->IsEnabled(kIdBreak));

    // Progress through the phases, then closing (Break off) and completion.
    const struct {
        SBurnProgress poll;
        std::string status;
        int percent;
    } steps[] = {
        {{kOpWriting, kPhaseFillBuffer, 1, 0}, "Fill Buffer ...", 1},
        {{kOpWriting, kPhaseTrack, 40, 0}, "Burn Track ...", 40},
        {{kOpWriting, kPhaseTrack, 40, 0}, "Burn Track ...", 40},
        {{kOpWriting, kPhaseCloseTrack, 90, 0}, "Close Track ...", 90},
        {{kOpClosing, 0, 95, 0}, "Close Session ...", 95},
    };
    // Each OnTimer call takes one scripted poll. The repeated 40 percent step checks that an
    // unchanged poll leaves the display as it is. While writing, the phase chooses the status
    // text; in closing, the operation does.
    for (const auto& step : steps) {
        burner->script.push_back(step.poll);
        session->OnTimer();
        EXPECT_EQ(session->statusLine, step.status);
        EXPECT_EQ(session->percent, step.percent);
    }
    // Closing can no longer be interrupted, so Break is already off before the burn is complete.
    EXPECT_FALSE(session->IsEnabled(kIdBreak));
    burner->script.push_back({kOpClosing, 0, 100, 0});
    // The counter is taken before the final tick, because completion must read the disc again: its
    // contents have changed.
    const int reads = burner->discReads;
    session->OnTimer();
    EXPECT_EQ(ui.log.back(), "warning: Burn Complete!");
    EXPECT_EQ(session->State(), kStateIdle);
    EXPECT_GT(burner->discReads, reads);

    // Erasing: Break is off too; the disc decides Erase and Quick erase.
    burner->discInfo = {kDiscErasable, kDiscAppendable, 1 << 20, 600 << 20, true};
    // Changing the fake's disc has no effect until the session reads it again.
    session->OnRefresh();
    EXPECT_TRUE(session->IsEnabled(kIdErase));
    EXPECT_TRUE(session->IsEnabled(kIdQuickErase));
    session->OnErase();
    EXPECT_TRUE(ui.log.back().starts_with("question: Are you sure you want to quick"));
    EXPECT_TRUE(burner->erasedQuick);
    EXPECT_EQ(session->State(), kStateErasing);
    EXPECT_FALSE(session->IsEnabled(kIdBreak));
    // A poll of 100 percent ends the operation, for erasing just as for closing.
    burner->script.push_back({kOpErasing, 0, 100, 0});
    session->OnTimer();
    EXPECT_EQ(ui.log.back(), "warning: Erase Complete!");
    burner->discInfo = {kDiscWriteOnce, kDiscClosed, 700 << 20, 0, false};
    session->OnRefresh();
    EXPECT_EQ(session->discStatus, "Write Protected");
    EXPECT_FALSE(session->IsEnabled(kIdErase));
    EXPECT_FALSE(session->IsEnabled(kIdQuickErase));
    EXPECT_FALSE(session->IsEnabled(kIdBurnFinalize));
    // Break while burning stops the burner.
    burner->discInfo = {kDiscWriteOnce, kDiscBlank, 0, 700 << 20, false};
    // A blank disc makes burning possible again after the closed one. OnBreak then aborts the
    // burner once and returns to idle at once, without waiting for another tick.
    session->OnRefresh();
    session->OnBurnAndFinalize();
    EXPECT_TRUE(burner->burnOptions.finalize);
    session->OnBreak();
    EXPECT_EQ(burner->aborts, 1);
    EXPECT_EQ(session->State(), kStateIdle);
}

// Feeds each burner error code into a running burn. An error ends the burn in every row, whether
// or not it has a message, and several codes share one text.
TEST_F(CCVCDDlgTest, BurnerErrorsShowTheirMessages) {
    session->AddFile(Tone("a.wav"), true);
    const struct {
        int code;
        int text;
    } rows[] = {{-102, kTxtOperationFailed},
                {-105, kTxtOutOfMemory},
                {-106, kTxtInvalidParameter},
                {-107, kTxtTimeout},
                {-109, kTxtTimeout},
                {-108, kTxtNotFit},
                {-110, kTxtNotFit},
                {-111, kTxtUnderrun},
                {-112, kTxtUnderrun},
                {-113, kTxtDriveBusy},
                {-103, 0},
                {-150, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        // Each pass starts a new burn, which is possible only because the previous error returned
        // the session to idle.
        session->OnBurnAndFinalize();
        ASSERT_EQ(session->State(), kStateBurning);
        // Starting the burn may have logged a question, so the log is emptied to leave only what
        // the error adds.
        ui.log.clear();
        burner->script.push_back({kOpNone, 0, -1, row.code});
        session->OnTimer();
        EXPECT_EQ(session->State(), kStateIdle);
        if (row.text != 0)
            EXPECT_EQ(ui.log, std::vector<std::string>{"warning: " + std::string(CdText(row.text))});
        else
            EXPECT_TRUE(ui.log.empty());
    }
    // -104 shows once a run; -101 disables burning for the rest of it.
    ui.log.clear();
    // Two identical polls give a single dialog entry, so the session has to remember that this
    // message was shown.
    burner->script = {{0, 0, -1, -104}, {0, 0, -1, -104}};
    session->OnTimer();
    session->OnTimer();
    EXPECT_EQ(ui.log, std::vector<std::string>{"dialog: " + std::string(CdText(kTxtDriveNotTested)) + " [check box]"});
    burner->script.push_back({0, 0, -1, -101});
    session->OnTimer();
    EXPECT_EQ(ui.log.back(), "warning: " + std::string(CdText(kTxtBurnerInit)));
    // The failure concerns the burner only, so its controls are off while files can still be added
    // to the list.
    for (const int id : {kIdBurnFinalize, kIdBurnNewTrack, kIdEject, kIdDrive, kIdErase, kIdRefresh})
        EXPECT_FALSE(session->IsEnabled(id)) << id;
    EXPECT_TRUE(session->IsEnabled(kIdAddFiles));
}

TEST_F(CCVCDDlgTest, AudioCdLimitsAreCheckedBeforeBurning) {
    const std::string tone = Tone("a.wav", 2.0);
    session->AddFile(tone, true);
    // A disc with room for less than the padded four seconds.
    burner->discInfo.freeBytes = 299LL * 2352;
    session->OnBurnAndFinalize();
    EXPECT_EQ(ui.log.back(), "warning: " + std::string(CdText(kTxtNotFit)));
    burner->discInfo.freeBytes = 300LL * 2352;
    session->OnBurnAndFinalize();
    EXPECT_EQ(burner->burns, 1);
    // Returns the session to idle; otherwise the next attempt would meet a burn that is still
    // running.
    session->OnBreak();
    // 100 tracks never fit an audio CD.
    for (int i = 1; i < 100; ++i)
        fs::copy_file(tone, folder / ("t" + std::to_string(i) + ".wav"));
    for (int i = 1; i < 100; ++i)
        session->AddFile((folder / ("t" + std::to_string(i) + ".wav")).string(), false);
    ASSERT_EQ(session->List().Count(), 100);
    // A hundred padded tracks need about 71 million bytes, far less than this, so only the number
    // of tracks can be the reason for the refusal: an audio CD holds at most 99.
    burner->discInfo.freeBytes = 700LL << 20;
    session->OnBurnAndFinalize();
    EXPECT_EQ(ui.log.back(), "warning: " + std::string(CdText(kTxtNotFit)));
    EXPECT_EQ(burner->burns, 1);
}

// The same limits through the disc image: a 2 s track is burnt as 4 s that bchunk reads back, and 100 tracks are
// refused before anything is written.
TEST(CCVCDDlgImageTest, AShortTrackIsPaddedToFourSecondsAndAHundredTracksAreRefused) {
    corv::test::CTempFolder folder;
    CCVCDApp app(folder / "CVCD.ini", "/lib");
    CScriptedUi ui;
    const fs::path cue = folder / "disc.cue";
    CCVCDDlg session(app, ui, std::make_unique<CImageBurnBackEnd>(cue));
    session.EnumerateDrives();
    MakeTone(folder / "short.wav", 2.0, 44100, 2);
    ASSERT_TRUE(session.AddFile((folder / "short.wav").string(), true));
    session.OnBurnAndFinalize();
    // Ticks stand in for the dialog's timer. The limit of 2000, with 5 ms between them, gives the
    // burn at least ten seconds and makes a stuck one fail instead of hanging the test.
    for (int tick = 0; tick < 2000 && !ui.Showed("warning: Burn Complete!"); ++tick) {
        session.OnTimer();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(ui.Showed("warning: Burn Complete!"));
    // An independent tool splits the image, so the cue sheet and the data are checked together and
    // not through the program's own reader. Both bchunk and soxi must be installed.
    const auto split =
        test::RunTool({"bchunk", "-w", (folder / "disc.bin").string(), cue.string(), (folder / "track").string()});
    ASSERT_EQ(split.exitCode, 0) << split.output;
    const auto info = test::RunTool({"soxi", "-s", (folder / "track01.wav").string()});
    ASSERT_EQ(info.exitCode, 0) << info.output;
    // soxi counts samples per channel, so four seconds are 176400 whether the track is mono or
    // stereo.
    EXPECT_EQ(std::stoll(info.output), 4 * 44100);

    // An unchanged time stamp shows that the refused burn did not begin to rewrite the image.
    const auto imageTime = fs::last_write_time(cue);
    for (int i = 1; i < 100; ++i) {
        fs::copy_file(folder / "short.wav", folder / ("t" + std::to_string(i) + ".wav"));
        session.AddFile((folder / ("t" + std::to_string(i) + ".wav")).string(), false);
    }
    ASSERT_EQ(session.List().Count(), 100);
    session.OnBurnAndFinalize();
    EXPECT_EQ(ui.log.back(), "warning: " + std::string(CdText(kTxtNotFit)));
    EXPECT_EQ(session.State(), kStateIdle);
    EXPECT_EQ(fs::last_write_time(cue), imageTime);
}

TEST_F(CCVCDDlgTest, OptimalSpeedsChooseTheFastestOrOfferAll) {
    burner->acceptedSpeeds = {4, 8, 16};
    std::vector<int> moved;
    // The callback reports each of the 50 speeds tried, whether or not the burner accepts it, and
    // only the accepted ones are returned.
    EXPECT_EQ(session->FindOptimalSpeeds([&moved](int s) { moved.push_back(s); }), (std::vector<int>{4, 8, 16}));
    EXPECT_EQ(moved.size(), 50u);
    burner->acceptedSpeeds.clear();
    // When no speed is accepted, the complete list comes back with a warning, so the user still
    // has something to choose from. The progress callback may be empty.
    const std::vector<int> all = session->FindOptimalSpeeds({});
    EXPECT_EQ(all.size(), 50u);
    EXPECT_EQ(ui.log.back(), "warning: " + std::string(CdText(kTxtNoOptimalSpeed)));
    session->SetSpeed(16);
    EXPECT_EQ(session->speedText, "16x");
}

TEST_F(CCVCDDlgTest, TheButtonsAskTheirDialogsAndACancelChangesNothing) {
    fs::create_directories(folder / "in");
    const std::string first = Tone("in/a.wav"), second = Tone("in/b.wav");
    app.directory = "/start";

    // Add files: cancelled, then two files in the dialog's order; the folder of the last is remembered.
    session->OnAddFiles();
    EXPECT_EQ(session->List().Count(), 0);
    EXPECT_EQ(app.directory, "/start");
    ui.openFiles = {second, first};
    session->OnAddFiles();
    // The rows keep the order the dialog delivered, b before a, and are not sorted by name.
    EXPECT_EQ(session->List().Paths(), (std::vector<std::string>{second, first}));
    EXPECT_EQ(app.directory, (folder / "in").string());
    EXPECT_TRUE(ui.Showed("open files in: /start"));

    // Properties: only with exactly one selected row.
    session->List().Select(0, true);
    session->List().Select(1, true);
    session->OnProperties();
    EXPECT_FALSE(ui.Showed("properties: "));
    // Row 1 is a.wav because of that order, and it is the one left selected.
    session->List().Select(0, false);
    session->OnProperties();
    EXPECT_EQ(ui.log.back(), "properties: " + first);

    // Speed: cancelled, then 8x.
    session->OnSpeed();
    EXPECT_EQ(session->speedText, "");
    ui.chosenSpeed = 8;
    session->OnSpeed();
    EXPECT_EQ(session->speed, 8);
    EXPECT_EQ(session->speedText, "8x");

    // Add folder: cancelled starts nothing; a chosen folder is scanned and remembered.
    session->OnRemoveAll();
    EXPECT_FALSE(session->OnAddFolder());
    EXPECT_EQ(session->State(), kStateIdle);
    EXPECT_TRUE(ui.Showed("folder: " + std::string(CdText(kTxtChooseFolder)) + " in " + (folder / "in").string()));
    ui.folder = (folder / "in").string();
    ASSERT_TRUE(session->OnAddFolder());
    // OnAddFolder only starts the scan. OnScanTimer carries it on and returns false when it is
    // finished, so the rows may be counted only after this loop.
    while (session->OnScanTimer())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(session->List().Count(), 2);
    EXPECT_EQ(app.directory, (folder / "in").string());

    // Closing drops the rows.
    session->OnDestroy();
    EXPECT_EQ(session->List().Count(), 0);
}

TEST(CCVCDDlgLayoutTest, BurnMethodRowsAndTrackListColumns) {
    const struct {
        const char* row;
        int method;
        const char* text;
    } rows[] = {{"0_Auto", 0, "Auto"},
                {"11_Plextor Models", 11, "Plextor Models"},
                {"3_a_b", 3, "a_b"},
                {"_no number", 0, "_no number"},
                {"x3_letters first", 0, "x3_letters first"},
                {"no underscore", 0, "no underscore"}};
    for (const auto& row : rows) {
        // A row is split at its first underscore if only a number stands before it, so "3_a_b"
        // gives method 3 and text "a_b". Any other row keeps its whole text and gets method 0.
        const std::vector<SBurnMethod> parsed = CCVCDDlg::ParseBurnMethods({row.row});
        ASSERT_EQ(parsed.size(), 1u) << row.row;
        EXPECT_EQ(parsed[0].method, row.method) << row.row;
        EXPECT_EQ(parsed[0].text, row.text) << row.row;
    }
    // The widths add up to 25 + 310 + 45 = 380 of the 400 given, so 20 stay unused.
    const std::vector<SListColumn> columns = CCVCDDlg::InitListColumns(400);
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].title, "No");
    EXPECT_TRUE(columns[0].rightAligned);
    EXPECT_EQ(columns[0].width, 25);
    EXPECT_EQ(columns[1].title, "File");
    EXPECT_FALSE(columns[1].rightAligned);
    EXPECT_EQ(columns[1].width, 310);
    EXPECT_EQ(columns[2].title, "Time");
    EXPECT_EQ(columns[2].width, 45);
}

TEST(CCVCDDlgDrivesTest, NoDriveShowsNoDiscAndDisablesBurning) {
    corv::test::CTempFolder folder;
    CCVCDApp app(folder / "CVCD.ini", "/lib");
    CScriptedUi ui;
    auto fake = std::make_unique<CFakeBurnBackEnd>();
    // The drives have to be removed before EnumerateDrives runs. The fixture has already called it
    // when a test begins, so this test builds its own session.
    fake->drives.clear();
    CCVCDDlg session(app, ui, std::move(fake));
    session.EnumerateDrives();
    EXPECT_TRUE(session.DriveRows().empty());
    EXPECT_EQ(session.discType, "No Disc");
    EXPECT_EQ(session.discStatus, "N/A");
    EXPECT_FALSE(session.IsEnabled(kIdBurnFinalize));
    EXPECT_FALSE(session.IsEnabled(kIdDrive));
}

}  // namespace
}  // namespace corv::cdwriter
