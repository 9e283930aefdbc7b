// The instrument settings and the drum style generation as the user reaches them: Playback > Instrument
// Settings... and the playback console's "Set Instrument ..." button run the instrument settings dialog over the
// device manager's output ports; Edit > Generate Automatic Drumtrack Pattern... makes a style from the drum staff
// of a MIDI file that LilyPond wrote, and the style file reads back with the staff's hits.

#include "app/main/CCorvanelle4App.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest/QTest>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "app/main/CMainFrame.h"
#include "app/main/MenuActions.h"
#include "app/main/PrivateHome.h"
#include "app/main/QuietDialogScript.h"
#include "app/main/ScoreDialogCommands.h"
#include "app/shell/CCorvanelle4Doc.h"
#include "app/shell/CommandIds.h"
#include "app/ui/CCommandRouter.h"
#include "app/ui/CDrumTrackCreateDialog.h"
#include "app/ui/CInstrumentSettingsDialog.h"
#include "app/ui/CInstrumentSettingsDialogCustom.h"
#include "app/ui/CMidiBaseFrame.h"
#include "app/ui/CMidiConsole.h"
#include "doctables/CDrumData.h"
#include "platform/CDataFolders.h"
#include "playback/CMidiDeviceManager.h"
#include "playback/CMidiPlayback.h"
#include "support/TempFolder.h"

namespace corv {
namespace {

namespace fs = std::filesystem;

// Stands in for the user. Each test swaps `fill` before a step to decide what the next dialog
// receives and how it is answered, 1 for OK and 2 for Cancel.
class CFillScript : public test::CQuietScript {
public:
    int ScoreDialog(CDialog& dialog) override {
        ++dialogs;
        // With no filler set the dialog is cancelled, so one a test did not prepare for changes
        // nothing but still counts.
        return fill ? fill(dialog) : 2;
    }
    std::optional<std::string> OpenFileName() override { return openPath; }
    // Keeps the text for the test to check and answers 1, which is OK and not Yes. The overwrite
    // check at the end of the style test depends on that difference.
    int MessageBox(const std::string& text, const std::string&, int) override {
        messages.push_back(text);
        return 1;
    }

    std::function<int(CDialog&)> fill;
    // Runs on through a whole test without a reset, so the expected values climb 1, 2, 3 with each
    // dialog.
    int dialogs = 0;
    std::optional<std::string> openPath;
    std::vector<std::string> messages;
};

using test::ChooseMenuItem;
using test::MenuAction;

// Points the home, config and data folders into a temporary folder, so the program under test
// writes its settings and styles there and not in the user's own.
class InstrumentAndDrumDialogsAppTest : public testing::Test {
protected:
    // Members are built before this body runs, so `m_saved` is constructed while the three
    // variables still have their outer values.
    InstrumentAndDrumDialogsAppTest() {
        setenv("HOME", folder.Path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    }
    // The drum staff as LilyPond writes it: three bars on channel 10.
    fs::path EngraveDrums() {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before lilypond reads it. Bars 1 and 2 hold five hits each, bar 3 a single bass
        // drum.
        std::ofstream(folder / "drums.ly")
            << "\\version \"2.24.0\"\n"
               "\\score { \\new DrumStaff \\drummode { \\time 4/4 bd4\\f sn4\\p bd8 bd8 sn4 | "
               "hh8 hh8 sn4\\ff bd4 sn4 | bd1 } \\midi { \\tempo 4 = 100 } }\n";
        const std::string command =
            "cd '" + folder.Path().string() + "' && lilypond -s -o drums drums.ly > /dev/null 2>&1";
        // A failure here is recorded but does not stop the test; the callers' ASSERT on the
        // returned path does.
        EXPECT_EQ(std::system(command.c_str()), 0);
        return folder / "drums.midi";
    }

    test::CTempFolder folder;
    CFillScript script;

private:
    test::CSavedEnvironment m_saved{"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
};

TEST_F(InstrumentAndDrumDialogsAppTest, InstrumentSettingsFromThePlaybackMenuAndTheConsoleChangeTheOutputPorts) {
    if (std::system("lilypond --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "lilypond is not installed";
    const fs::path midi = EngraveDrums();
    ASSERT_TRUE(fs::exists(midi));
    // The app keeps using the script through this pointer. The script is a fixture member, so it
    // outlives the app, which is local to the test.
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));

    // The menu: the drum names become Roland GS drums, and channel 1 plays drums too.
    script.fill = [](CDialog& dialog) {
        // A cast to a reference throws when another dialog was opened, so the filler cannot go on
        // with the wrong one.
        auto& settings = dynamic_cast<CInstrumentSettingsDialog&>(dialog);
        EXPECT_EQ(settings.SchemeCombo()->currentText(), QStringLiteral("General Midi"));
        // Channels count from 0, so 9 is MIDI channel 10. The second argument picks the drum
        // button of the channel (true) or its melodic one (false).
        EXPECT_TRUE(settings.ChannelButton(9, true)->isChecked());
        settings.DrumSchemeCombo()->setCurrentIndex(2);
        settings.ChannelButton(0, true)->click();
        return 1;
    };
    ChooseMenuItem(app, kCmdInstrumentSettings);
    // The expectations inside the filler run only if the dialog opened, so the count has to be
    // checked as well.
    ASSERT_EQ(script.dialogs, 1);
    ASSERT_NE(app.Playback(), nullptr);
    CMidiDeviceManager* devices = app.Playback()->DeviceManager();
    ASSERT_NE(devices, nullptr);
    ASSERT_FALSE(devices->Port(0)->SoundSets().empty());
    // The stored value is not the combo's index: entry 2 is kept as 8.
    EXPECT_EQ(devices->Port(0)->SoundSets()[0].second, 8u);
    // One bit per channel: 0x0200 is channel 10, which was set already, and 0x0001 is channel 1,
    // just clicked.
    EXPECT_EQ(devices->Port(0)->SoundSets()[0].drumMask, 0x0201);
    EXPECT_TRUE(devices->Port(0)->IsDrumChannel(0));

    // The console on the drum file: its "Set Instrument ..." button runs the same dialog; Cancel keeps the ports.
    script.openPath = midi.string();
    ASSERT_TRUE(app.Router().Route(kCmdFileOpen));
    // `value(0)` gives null when no window is open, and the cast passes null on, so the ASSERT
    // below covers both a missing window and one of another type.
    auto* frame = dynamic_cast<CMidiBaseFrame*>(app.MainFrame()->MdiArea()->subWindowList().value(0));
    ASSERT_NE(frame, nullptr);
    app.MainFrame()->MdiArea()->setActiveSubWindow(frame);
    ASSERT_TRUE(app.Router().Route(CMidiConsole::kCmdPlaybackConsole));
    CMidiConsole* console = CMidiConsole::Instance();
    ASSERT_NE(console, nullptr);
    // Asks whether the button would show if the console did, so the answer does not depend on the
    // console being on screen.
    ASSERT_TRUE(console->SetInstrumentButton()->isVisibleTo(console));
    script.fill = [](CDialog& dialog) {
        auto& settings = dynamic_cast<CInstrumentSettingsDialog&>(dialog);
        EXPECT_TRUE(settings.ChannelButton(0, true)->isChecked()) << "the menu's change shows";
        // A real change is made before cancelling; otherwise an unchanged mask would prove
        // nothing.
        settings.ChannelButton(0, false)->click();
        return 2;
    };
    QTest::mouseClick(console->SetInstrumentButton(), Qt::LeftButton);
    EXPECT_EQ(script.dialogs, 2);
    EXPECT_EQ(devices->Port(0)->SoundSets()[0].drumMask, 0x0201) << "Cancel";
    script.fill = [](CDialog& dialog) {
        auto& settings = dynamic_cast<CInstrumentSettingsDialog&>(dialog);
        // The same click again, this time confirmed: bit 0 goes and 0x0201 becomes 0x0200.
        settings.ChannelButton(0, false)->click();
        return 1;
    };
    QTest::mouseClick(console->SetInstrumentButton(), Qt::LeftButton);
    EXPECT_EQ(script.dialogs, 3);
    EXPECT_EQ(devices->Port(0)->SoundSets()[0].drumMask, 0x0200);
    console->CloseQuietly();
    app.ExitInstance();
}

TEST_F(InstrumentAndDrumDialogsAppTest, AStyleGeneratedFromALilyPondDrumStaffReadsBackWithItsHits) {
    if (std::system("lilypond --version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "lilypond is not installed";
    const fs::path midi = EngraveDrums();
    ASSERT_TRUE(fs::exists(midi));
    CCorvanelle4App app(&script);
    ASSERT_TRUE(app.InitInstance({}));
    script.openPath = midi.string();
    ASSERT_TRUE(app.Router().Route(kCmdFileOpen));
    auto* frame = dynamic_cast<CMidiBaseFrame*>(app.MainFrame()->MdiArea()->subWindowList().value(0));
    ASSERT_NE(frame, nullptr);
    app.MainFrame()->MdiArea()->setActiveSubWindow(frame);

    // Bars 1 and 2 of the staff, as style kind 2.
    script.fill = [](CDialog& dialog) {
        auto& generate = dynamic_cast<CDrumTrackCreateDialog&>(dialog);
        // The engraved staff has three bars, and the second run below starts at bar 3.
        EXPECT_GE(generate.BeginningSpin()->maximum(), 3);
        generate.NameEdit()->setText(QStringLiteral("Engraved"));
        generate.StyleCombo()->setCurrentIndex(2);
        // The beginning is left as the dialog proposes it, which the keys checked below show to be
        // bar 1.
        generate.LengthSpin()->setValue(2);
        return 1;
    };
    ChooseMenuItem(app, kCmdDrumTrackPattern);
    ASSERT_EQ(script.dialogs, 1);
    // The style's name becomes the file name, below the data folder that XDG_DATA_HOME was pointed
    // to.
    const fs::path file = folder / "data" / "Corvanelle" / CDrumData::kStyleFolder / "Engraved.cvd";
    ASSERT_TRUE(fs::exists(file));
    CDrumData style;
    style.SetName("Engraved");
    // The name set above selects the file. The second folder is never created here, so the style
    // can only come from the first.
    ASSERT_TRUE(style.Load(CDataFolders(folder / "data" / "Corvanelle", folder / "none")));
    EXPECT_EQ(style.GetKind(), 2);
    EXPECT_EQ(style.GetMeasuresPerPattern(), 2);
    ASSERT_EQ(style.GetEvents().size(), 10u) << "five hits in each of the first two bars";
    EXPECT_EQ(style.GetEvents().front().key, 36);
    // Bar 2 ends on a snare, key 38. Had bar 3 been taken in, there would be eleven events and the
    // last would be its bass drum, key 36.
    EXPECT_EQ(style.GetEvents().back().key, 38);

    // The next run proposes the generated style's name; over an existing style the answer OK (not Yes) keeps it.
    script.fill = [](CDialog& dialog) {
        auto& generate = dynamic_cast<CDrumTrackCreateDialog&>(dialog);
        EXPECT_EQ(generate.NameEdit()->text(), QStringLiteral("Engraved"));
        // Only the start changes. The name stays, so OK meets the file written by the first run.
        generate.BeginningSpin()->setValue(3);
        return 1;
    };
    // Taken before the second run, so that an equal time afterwards shows the file was not written
    // again.
    const auto written = fs::last_write_time(file);
    ChooseMenuItem(app, kCmdDrumTrackPattern);
    ASSERT_EQ(script.dialogs, 2);
    // Must stop the test when it fails, since `back()` on an empty vector is undefined.
    ASSERT_FALSE(script.messages.empty());
    EXPECT_EQ(script.messages.back(), kDrumStyleExists);
    EXPECT_EQ(fs::last_write_time(file), written);
    app.ExitInstance();
}

}  // namespace
}  // namespace corv
