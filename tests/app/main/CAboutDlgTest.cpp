/*
 * Drives the About box and the credits dialog directly, calling their handlers instead of sending
 * mouse or button events. The fixture hands each About box an environment of pointers and
 * callbacks into its own members, so a test changes the settings, clock or modifier keys and the
 * box sees the new value at its next read. The sound counter is shared by the boxes of one test,
 * so play counts add up across them. The credits dialog needs no environment and is checked
 * against the string table.
 */
#include "app/main/CAboutDlg.h"

#include "app/main/CAboutDevelopersDlg.h"
#include "base/StringTable.h"
#include "properties/IPropertiesOwner.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTimer>

namespace corv {
namespace {

// Replaces playback with counters, and Play reports success so that the box takes the path of a
// working sound.
class CCountingSound : public IAboutSound {
public:
    bool Play() override {
        ++plays;
        return true;
    }
    void Stop() override { ++stops; }
    int plays = 0;
    int stops = 0;
};

// The program's settings as the box reads them, a clock the test moves and keys the test holds.
class CAboutDlgTest : public testing::Test {
protected:
    // The stored 3600 s and the clock's 65 s add up to 3665 s, which the statistics test expects
    // as 1:01:05. The other three values differ from each other, so a mixed-up key shows.
    CAboutDlgTest() {
        settings.NewSettingsSet(false);
        settings.AddDword(0xB2, false, 3600);
        settings.AddInt(0x92, false, 7);
        settings.AddInt(0x90, false, 12);
        settings.AddInt(0x91, false, 3);
    }
    // The callbacks capture this and the pointers refer to members, so a box built from the result
    // must not outlive the fixture.
    TAboutEnvironment Environment() {
        TAboutEnvironment environment;
        environment.settings = &settings;
        environment.tickCount = [this] { return now; };
        environment.startTicks = 4'294'000'000u;  // the tick count wraps while the program runs
        environment.modifiers = [this] { return keys; };
        environment.sound = &sound;
        environment.versionText = "0.1";
        return environment;
    }

    IPropertiesOwner settings;
    CCountingSound sound;
    std::uint32_t now = 4'294'000'000u + 65'000u;  // 65 s after start, past the wrap
    Qt::KeyboardModifiers keys = Qt::NoModifier;
};

TEST_F(CAboutDlgTest, StatisticsShowTheStoredAndTheCurrentRunningTime) {
    CAboutDlg about(false, Environment());
    EXPECT_FALSE(about.IsFullHeight());
    // The same double-click with both modifiers opens the statistics and, repeated below, folds
    // them away again.
    about.OnDoubleClick({0, 0}, Qt::ShiftModifier | Qt::ControlModifier);
    ASSERT_TRUE(about.IsFullHeight());
    const std::string text = about.StatisticsText();
    EXPECT_NE(text.find("Total running time:\t1:01:05"), std::string::npos) << text;
    EXPECT_NE(text.find("Instance version:\t7"), std::string::npos) << text;
    EXPECT_NE(text.find("Recognitions cnt:\t12"), std::string::npos) << text;
    EXPECT_NE(text.find("MIDI Convs cnt:\t3"), std::string::npos) << text;
    about.OnDoubleClick({0, 0}, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_FALSE(about.IsFullHeight());
}

TEST_F(CAboutDlgTest, OnlyTheStartUpBoxClosesItselfAndOkWithShiftPlaysAgain) {
    CAboutDlg help(false, Environment());
    EXPECT_FALSE(help.IsAutoCloseActive()) << "Help > About never closes by itself";
    EXPECT_EQ(sound.plays, 1);

    CAboutDlg startUp(true, Environment());
    EXPECT_TRUE(startUp.IsAutoCloseActive());
    int result = -1;
    // Queued before exec() because exec() blocks; the zero delay fires once the box's own event
    // loop runs.
    QTimer::singleShot(0, [&] { startUp.OnTimer(); });
    result = startUp.exec();
    EXPECT_EQ(result, QDialog::Accepted) << "the timer acts as OK";
    EXPECT_FALSE(startUp.IsAutoCloseActive());

    CAboutDlg shifted(false, Environment());
    shifted.show();
    // Read after construction, which itself plays the sound, so the difference counts the Shift
    // press alone.
    const int playsBefore = sound.plays;
    keys = Qt::ShiftModifier;
    shifted.accept();
    EXPECT_EQ(sound.plays, playsBefore + 1);
    EXPECT_TRUE(shifted.isVisible()) << "OK with Shift stays open";
    keys = Qt::NoModifier;
    shifted.accept();
    EXPECT_FALSE(shifted.isVisible());
    EXPECT_GE(sound.stops, 1);
}

TEST_F(CAboutDlgTest, CreditsShowFourPagesRetitledOnTheThirdAndFourth) {
    CAboutDevelopersDlg credits;
    // Pages 0 to 3 are strings 1300 to 1303. Running the stored text through ScrambleCredits gives
    // the plain text, and carriage returns are dropped because PageText has none.
    const auto page = [](int index) {
        QString text = QString::fromStdString(ScrambleCredits(std::string(GetString(1300 + index))));
        return text.remove(QLatin1Char('\r')).toStdString();
    };
    EXPECT_NE(page(0).find("Corvanelle Studio"), std::string::npos) << "stored scrambled, shown plain";
    EXPECT_EQ(GetString(1300).find("Corvanelle"), std::string_view::npos) << "the table holds the scrambled form";
    EXPECT_EQ(credits.PageText(), page(0));
    const std::string firstTitle = credits.windowTitle().toStdString();
    credits.OnNext();
    EXPECT_EQ(credits.PageText(), page(1));
    EXPECT_EQ(credits.windowTitle().toStdString(), firstTitle);
    credits.OnNext();
    EXPECT_EQ(credits.PageText(), page(2));
    EXPECT_EQ(credits.windowTitle().toStdString(), "Developers");
    EXPECT_EQ(credits.NextButtonText(), "Next");
    credits.OnNext();
    EXPECT_EQ(credits.PageText(), page(3));
    EXPECT_EQ(credits.windowTitle().toStdString(), "Music");
    EXPECT_EQ(credits.NextButtonText(), "OK");
    // Shown first, since a dialog that was never visible would pass the closing check without
    // closing.
    credits.show();
    credits.OnNext();
    EXPECT_FALSE(credits.isVisible()) << "the fifth Next closes";
    EXPECT_EQ(credits.result(), QDialog::Accepted);

    // Shift + double-click copies the page scrambled, line breaks as escapes.
    CAboutDevelopersDlg copy;
    copy.OnDoubleClick(Qt::ShiftModifier);
    const std::string copied = QApplication::clipboard()->text().toStdString();
    EXPECT_EQ(copied.find('\n'), std::string::npos);
    EXPECT_NE(copied.find("\\n"), std::string::npos);
}

}  // namespace
}  // namespace corv
