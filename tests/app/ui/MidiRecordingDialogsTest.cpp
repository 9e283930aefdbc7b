// The new-track dialog's window on a model: both lists show every track, the second list follows the first
// until its box is checked, the single-track mode hides the second choice, and "New track" adds a named track
// after the target that becomes the target.

#include "app/ui/MidiRecordingDialogs.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "midi/CMidiPart.h"
#include "midi/CMidiTrack.h"
#include "midi/MidiTestModel.h"

namespace corv {
namespace {

TEST(MidiNewTrackDialogTest, TheSecondListFollowsTheFirstUntilItsBoxIsChecked) {
    // The 3 tracks asked for and the conductor track make the 4 rows checked below; a row number
    // is also the index given to model.Track.
    test::CMidiTestModel model(2, 3);
    CMidiNewTrackDialog dialog(model.Midi(), true, nullptr, {});
    dialog.UpdateData(false);
    ASSERT_EQ(dialog.TargetList()->count(), 4);
    ASSERT_EQ(dialog.SecondList()->count(), 4);
    EXPECT_EQ(dialog.TargetList()->currentRow(), 1) << "past the conductor track";
    EXPECT_FALSE(dialog.SecondList()->isEnabled());
    EXPECT_EQ(dialog.KeyCombo()->currentData().toInt(), 60);
    dialog.TargetList()->setCurrentRow(2);
    EXPECT_EQ(dialog.SecondList()->currentRow(), 2);
    ASSERT_TRUE(dialog.UpdateData(true));
    EXPECT_EQ(dialog.Values().TargetTrack(), &model.Track(2));
    EXPECT_EQ(dialog.Values().SecondTrack(), &model.Track(2)) << "the same track twice";

    // From here on no UpdateData(true) follows, so Values() has to reflect the changed choices
    // without it.
    dialog.SecondBox()->click();
    EXPECT_TRUE(dialog.SecondList()->isEnabled());
    dialog.SecondList()->setCurrentRow(3);
    // The key list runs down from 127, so row 127 - 48 = 79 holds key 48.
    dialog.KeyCombo()->setCurrentIndex(127 - 48);
    // With the box checked, moving the first list must leave the second on row 3.
    dialog.TargetList()->setCurrentRow(1);
    EXPECT_EQ(dialog.Values().TargetTrack(), &model.Track(1));
    EXPECT_EQ(dialog.Values().SecondTrack(), &model.Track(3));
    EXPECT_EQ(dialog.Values().Key(), 48);
}

TEST(MidiNewTrackDialogTest, NewTrackAddsANamedTrackAfterTheTargetAndTheSingleModeHidesTheSplit) {
    test::CMidiTestModel model(2, 2);
    int changes = 0;
    CMidiNewTrackDialog dialog(model.Midi(), false, nullptr, [&changes] { ++changes; });
    dialog.UpdateData(false);
    // The dialog is not shown here, so isVisible would be false for any child; isHidden is true
    // only for one hidden on purpose.
    EXPECT_TRUE(dialog.SecondList()->isHidden());
    EXPECT_TRUE(dialog.SecondBox()->isHidden());
    EXPECT_TRUE(dialog.KeyCombo()->isHidden());
    EXPECT_EQ(dialog.NameEdit()->text(), QStringLiteral("new track"));
    dialog.NameEdit()->setText(QStringLiteral("Drums"));
    dialog.NewTrackButton()->click();
    EXPECT_EQ(changes, 1);
    // Two tracks and the conductor make 3, and the new one makes 4. It goes in after the target in
    // row 1, hence index 2, and the old track 2 moves to 3.
    ASSERT_EQ(model.Part().GetTrackCount(false), 4);
    EXPECT_EQ(model.Part().GetTrack(2)->GetName(), "Drums");
    EXPECT_EQ(dialog.TargetList()->count(), 4);
    EXPECT_EQ(dialog.TargetList()->currentRow(), 2);
    EXPECT_EQ(dialog.Values().TargetTrack(), model.Part().GetTrack(2));
    // In the single-track mode the second track is null, not a copy of the target as in the other
    // mode.
    EXPECT_EQ(dialog.Values().SecondTrack(), nullptr);
}

}  // namespace
}  // namespace corv
