// The software-instrument player's windows on screen (offscreen): the VST set-up dialog's buttons and captions
// over an open player, its editor button opening the plug-in's editor in a window whose close box only hides it,
// Add and Apply; and the parameter dialog's rows, labels, slider and paging over the sine instrument.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>

#include <string>

#include "app/ui/CNativeEffectParamsDialog.h"
#include "app/ui/CNativePlaybackSetupDialog.h"
#include "app/ui/CVstEditorWnd.h"
#include "app/ui/CVstWindowFactory.h"
#include "playback/CNativeSoundsPlayer.h"
#include "playback/PlayerRig.h"
#include "playback/VstParameterRows.h"

namespace corv {
namespace {

using test::TestPluginPath;

// Puts the real window factory in place for each test, so that a player and a dialog open actual
// Qt windows. TearDown runs before the members are destroyed, so the global pointer is cleared
// while m_factory still exists.
class VstDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { SetVstWindowFactory(&m_factory); }
    void TearDown() override { SetVstWindowFactory(nullptr); }
    CNativeSoundsPlayer* OpenPlayer(const std::string& list) { return m_rig.Open(list); }
    // The dialog reaches the list and the plug-in choice only through these callbacks. They
    // capture the fixture and read it when called, so a test may set m_chosen after the dialog has
    // been made. They must not outlive the fixture.
    CNativePlaybackSetupDialog::TServices Services() {
        return {[this] { return m_rig.List(); }, [this](const std::string& list) { m_rig.List() = list; },
                [this]() -> std::optional<std::string> { return m_chosen; }};
    }

    test::CPlayerRig m_rig;
    std::optional<std::string> m_chosen;
    CVstWindowFactory m_factory;
};

TEST_F(VstDialogsTest, TheSetupDialogsEditorButtonShowsAndHidesTheInstrumentsEditor) {
    // A list is one plug-in path per line, each ended by a line feed; the first line is the
    // instrument and the others follow it.
    CNativeSoundsPlayer* player = OpenPlayer(TestPluginPath("sine-editor") + "\n" + TestPluginPath("sine") + "\n");
    ASSERT_NE(player, nullptr);
    CNativePlaybackSetupDialog dialog(Services());
    using E = CNativePlaybackSetupDialog;
    ASSERT_EQ(dialog.List().count(), 2);
    EXPECT_FALSE(dialog.Button(E::kChange).isEnabled()) << "nothing selected";
    dialog.List().setCurrentRow(0);
    EXPECT_TRUE(dialog.Button(E::kChange).isEnabled());
    EXPECT_FALSE(dialog.Button(E::kRemove).isEnabled()) << "the instrument stays";
    // Row 0 has no row above it to move to, and Apply stays off because the list has not been
    // changed yet.
    EXPECT_FALSE(dialog.Button(E::kMoveUp).isEnabled());
    EXPECT_FALSE(dialog.Button(E::kApply).isEnabled());
    ASSERT_TRUE(dialog.Button(E::kEditor).isEnabled());
    EXPECT_EQ(dialog.Button(E::kEditor).text(), "Show Editor");

    QTest::mouseClick(&dialog.Button(E::kEditor), Qt::LeftButton);
    ASSERT_TRUE(player->IsEditorVisible(0));
    EXPECT_EQ(dialog.Button(E::kEditor).text(), "Hide Editor");
    // The editor window's client area is the plug-in's 300 by 200.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // The test holds no pointer to the editor window, so it looks through the top-level
        // widgets. These include the other windows and hidden ones, hence the cast and the
        // visibility check.
        if (auto* found = dynamic_cast<CVstEditorWnd*>(window); found && found->isVisible()) {
            EXPECT_EQ(found->size(), QSize(300, 200));
            found->close();  // the close box
        }
    }
    // The window was closed directly, not through the player or the dialog's button, yet both must
    // learn of it; otherwise the button would offer to hide an editor that is already gone.
    EXPECT_FALSE(player->IsEditorVisible(0)) << "hidden by its close box";
    EXPECT_EQ(dialog.Button(E::kEditor).text(), "Show Editor") << "the set-up dialog was told";

    QTest::mouseClick(&dialog.Button(E::kParameters), Qt::LeftButton);
    EXPECT_TRUE(player->AreParametersVisible(0));
    EXPECT_EQ(dialog.Button(E::kParameters).text(), "Hide Parameters");

    // Add marks the list changed: the windows' buttons wait for Apply, which re-opens the player on the new list.
    m_chosen = TestPluginPath("sine-one-output");
    QTest::mouseClick(&dialog.Button(E::kAdd), Qt::LeftButton);
    EXPECT_EQ(dialog.List().count(), 3);
    EXPECT_TRUE(dialog.Button(E::kApply).isEnabled());
    EXPECT_FALSE(dialog.Button(E::kEditor).isEnabled());
    QTest::mouseClick(&dialog.Button(E::kApply), Qt::LeftButton);
    // Apply hands the whole list to the storing callback in row order, with a line feed after the
    // last path too.
    EXPECT_EQ(m_rig.List(), TestPluginPath("sine-editor") + "\n" + TestPluginPath("sine") + "\n" +
                                TestPluginPath("sine-one-output") + "\n");
    // The same player pointer is used after Apply, so re-opening has to change the player in place
    // rather than replace it.
    EXPECT_EQ(player->Plugins().size(), 3u);
    EXPECT_FALSE(dialog.Button(E::kApply).isEnabled());
    EXPECT_FALSE(player->AreParametersVisible(0)) << "the re-opened player starts without windows";
}

TEST_F(VstDialogsTest, WithoutAPlayerOkStoresTheList) {
    m_rig.List() = "";
    CNativePlaybackSetupDialog dialog(Services());
    using E = CNativePlaybackSetupDialog;
    dialog.SetOption(1);
    m_chosen = "/plugins/instrument.so";
    // The path need not lead to a plug-in: no player is open, and the test only follows the text
    // into the stored list.
    QTest::mouseClick(&dialog.Button(E::kAdd), Qt::LeftButton);
    EXPECT_FALSE(dialog.Button(E::kApply).isEnabled()) << "no player to apply to";
    // Accepting stores the list by itself; Apply was never available here.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(m_rig.List(), "/plugins/instrument.so\n");
    EXPECT_EQ(dialog.Option(), 1);
}

TEST_F(VstDialogsTest, TheParameterDialogShowsARowPerParameterThatFits) {
    CNativeSoundsPlayer* player = OpenPlayer(TestPluginPath("sine") + "\n");
    ASSERT_NE(player, nullptr);
    CVstPlugin& plugin = *player->Plugins()[0];
    // Set before the dialog is made, so the rows must pick up the current value: 0.5 appears below
    // as the text 0.50 and slider position 50.
    plugin.Effect().SetParameter(0, 0.5f);
    CNativeEffectParamsDialog dialog(&plugin, *player);
    dialog.show();
    EXPECT_EQ(dialog.PluginLine().text(), "Plugin: Sine");
    EXPECT_EQ(dialog.ManufacturerLine().text(), "Manufacturer: Test Vendor");
    CNativeEffectParamsPanel& panel = dialog.Panel();
    // A frame of two pixels round the rows: 26 pixels leave 22, less than a row.
    panel.resize(400, 26);
    EXPECT_TRUE(panel.Rows().empty());
    // The 4 is the frame's two pixels above and below, which leaves room for exactly one row.
    panel.resize(400, 4 + kParamRowHeight);
    ASSERT_EQ(panel.Rows().size(), 1u);
    // A page is the number of rows that fit. With 2 parameters and 1 row the last first row is 2 -
    // 1 = 1, so the bar ends at 1.
    EXPECT_EQ(dialog.ScrollBar().pageStep(), 1);
    EXPECT_EQ(dialog.ScrollBar().maximum(), 1);
    // Acts like a user's click beside the bar's handle, so it also tests the link from the bar to
    // the panel.
    dialog.ScrollBar().triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(panel.FirstParameter(), 1) << "a page of one row";
    EXPECT_EQ(panel.Rows()[0]->Name().text(), "Tone");
    EXPECT_EQ(panel.Rows()[0]->Minimum().text(), "0");
    EXPECT_EQ(panel.Rows()[0]->Maximum().text(), "127");

    panel.resize(400, 4 + 3 * kParamRowHeight);
    // Paging left parameter 1 on top; going back to 0 brings both parameters into view.
    panel.SetFirstParameter(0);
    ASSERT_EQ(panel.Rows().size(), 2u) << "no rows past the last parameter";
    CNativeEffectParamControls& volume = *panel.Rows()[0];
    EXPECT_EQ(volume.Name().text(), "Volume");
    EXPECT_EQ(volume.Minimum().text(), "0.00");
    EXPECT_EQ(volume.Maximum().text(), "1.00");
    EXPECT_EQ(volume.Value().text(), "0.50");
    EXPECT_EQ(volume.Unit().text(), "dB");
    EXPECT_EQ(volume.Slider().value(), 50);
    // Row names start at 20000 and rise by 7 for each row, so the second row is 20007.
    EXPECT_EQ(volume.objectName(), "20000");
    EXPECT_EQ(panel.Rows()[1]->objectName(), "20007");

    // A page step on the slider is 10 of its 100 positions: 50 becomes 60, and the effect gets 60
    // / 100 = 0.6.
    volume.Slider().triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(volume.Slider().value(), 60);
    EXPECT_FLOAT_EQ(plugin.Effect().GetParameter(0), 0.6f);
    EXPECT_EQ(volume.Value().text(), "0.60");
    // This is the other direction: a value told to the dialog moves the slider, 0.25 to position
    // 25.
    dialog.SetParameterValue(0, 0.25f);
    EXPECT_EQ(volume.Slider().value(), 25);

    dialog.close();
    EXPECT_FALSE(dialog.isVisible()) << "the close box hides it";
}

}  // namespace
}  // namespace corv
