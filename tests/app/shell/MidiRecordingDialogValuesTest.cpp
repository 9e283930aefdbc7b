// The metronome dialog's values without windows: what it reads and writes among the program's settings, the
// coupling of synchro start and the pre-roll count and of the two click boxes, the number edits and the lists
// of click keys.

#include "app/shell/MidiRecordingDialogValues.h"

#include <gtest/gtest.h>

#include <string>

#include "midi/MidiTestModel.h"
#include "properties/AppPropertyDeclarations.h"
#include "properties/IPropertiesOwner.h"

namespace corv {
namespace {

using Values = CMidiMetronomeValues;

// The settings are declared in the constructor because each test builds its values from them, and
// the first test expects the declared defaults.
class MidiMetronomeValuesTest : public testing::Test {
protected:
    MidiMetronomeValuesTest() { DeclareAppProperties(settings, TAppDeclarationInputs{}); }
    IPropertiesOwner settings;
};

// The values object works on its own copies: the setters change nothing in the settings until
// Write, which stores all eleven at once.
TEST_F(MidiMetronomeValuesTest, ItOpensWithTheStoredSettingsAndOkWritesAllEleven) {
    Values values(settings);
    EXPECT_TRUE(values.ClicksWhileRecording());
    EXPECT_FALSE(values.NoClicks());
    EXPECT_TRUE(values.FirstClickOn());
    EXPECT_TRUE(values.SecondClickOn());
    EXPECT_FALSE(values.SynchroStart());
    EXPECT_EQ(values.PreRoll(), 2);
    EXPECT_EQ(values.FirstKey(), 42);
    EXPECT_EQ(values.SecondKey(), 42);
    EXPECT_EQ(values.FirstVelocity(), 120);
    EXPECT_EQ(values.SecondVelocity(), 90);
    EXPECT_EQ(values.Channel(), 9);
    EXPECT_EQ(values.Port(), 0);

    // Checking this box clears the clicks while recording, which is why the first row of the table
    // expects 0 although no line sets that value directly.
    values.ClickNoClicks(true);
    values.SetFirstClickOn(false);
    values.SetSecondClickOn(true);
    ASSERT_TRUE(values.LeavePreRoll("4"));
    values.SetFirstKey(37);
    values.SetSecondKey(76);
    ASSERT_TRUE(values.LeaveFirstVelocity("100"));
    ASSERT_TRUE(values.LeaveSecondVelocity("64"));
    values.SetChannel(3);
    values.SetPort(2);
    values.Write(settings);
    const struct {
        std::int32_t id;
        int value;
    } written[] = {{Values::kSettingClicksWhileRecording, 0},
                   {Values::kSettingFirstClickOn, 0},
                   {Values::kSettingSecondClickOn, 1},
                   {Values::kSettingSynchroStart, 0},
                   {Values::kSettingPreRoll, 4},
                   {Values::kSettingFirstKey, 37},
                   {Values::kSettingSecondKey, 76},
                   {Values::kSettingFirstVelocity, 100},
                   {Values::kSettingSecondVelocity, 64},
                   {Values::kSettingChannel, 3},
                   {Values::kSettingPort, 2}};
    for (const auto& setting : written) {
        // The settings are of two types and have to be read with the matching getter. The
        // comparison relies on the order of the ids: the three click switches come no later than
        // kSettingSecondClickOn, and synchro start is a bool outside that run, so it is named
        // separately.
        SCOPED_TRACE(setting.id);
        const int stored = setting.id <= Values::kSettingSecondClickOn || setting.id == Values::kSettingSynchroStart
                               ? static_cast<int>(settings.GetSettingBool(setting.id))
                               : settings.GetSettingInt(setting.id);
        EXPECT_EQ(stored, setting.value);
    }
    // The box was checked before Write, yet a new object opens with it clear: clicks switched off
    // in the settings do not check it again.
    const Values reread(settings);
    EXPECT_EQ(reread.FirstKey(), 37);
    EXPECT_FALSE(reread.NoClicks()) << "the box beside the clicks is not stored";
}

// The coupling runs both ways. Synchro start sets the count from 2 to 0; a step down leaves it at
// 0 and so keeps synchro start, while a step up makes it 1 and clears synchro start.
TEST_F(MidiMetronomeValuesTest, SynchroStartZeroesThePreRollAndARaisedPreRollClearsIt) {
    Values values(settings);
    values.ClickSynchroStart(true);
    EXPECT_TRUE(values.SynchroStart());
    EXPECT_EQ(values.ShownPreRoll(), 0);
    EXPECT_EQ(values.PreRoll(), 0);
    values.StepPreRoll(false);
    EXPECT_TRUE(values.SynchroStart()) << "a count staying 0 keeps synchro start";
    values.StepPreRoll(true);
    EXPECT_FALSE(values.SynchroStart());
    EXPECT_EQ(values.PreRoll(), 1);

    // A stored synchro start shows a pre-roll of 0 whatever count is stored.
    settings.SetSettingBool(Values::kSettingSynchroStart, true);
    settings.SetSettingInt(Values::kSettingPreRoll, 3);
    EXPECT_EQ(Values(settings).ShownPreRoll(), 0);
}

// The boxes exclude each other but do not form a pair where one must be set: checking one clears
// the other, and both may be clear.
TEST_F(MidiMetronomeValuesTest, TheTwoClickBoxesClearEachOtherAndTheEditsTakeDigitsOnly) {
    Values values(settings);
    values.ClickNoClicks(true);
    EXPECT_FALSE(values.ClicksWhileRecording());
    values.ClickClicksWhileRecording(true);
    EXPECT_FALSE(values.NoClicks());
    values.ClickClicksWhileRecording(false);
    EXPECT_FALSE(values.NoClicks()) << "clearing one sets nothing";

    for (const char* wrong : {"", "1a", "-1", " 5"}) {
        EXPECT_FALSE(Values::IsAcceptableNumber(wrong)) << wrong;
        EXPECT_FALSE(values.LeaveFirstVelocity(wrong)) << wrong;
    }
    EXPECT_EQ(values.FirstVelocity(), 120);
    // A number above the velocity range is accepted and cut to 127, unlike the texts above, which
    // are refused and keep the old 120. At the lower end 0 is a valid velocity, and a step down
    // stays there.
    ASSERT_TRUE(values.LeaveFirstVelocity("300"));
    EXPECT_EQ(values.FirstVelocity(), 127);
    values.StepFirstVelocity(true);
    EXPECT_EQ(values.FirstVelocity(), 127);
    ASSERT_TRUE(values.LeaveSecondVelocity("0"));
    values.StepSecondVelocity(false);
    EXPECT_EQ(values.SecondVelocity(), 0);
}

// The lists run from the highest key to the lowest, so a key's entry stands at 127 minus the key:
// key 60 is at index 67 and key 42 at index 85. Code that turns a list choice into a key has to
// reverse it the same way.
TEST(MetronomeKeyNamesTest, ADrumChannelNamesTheDrumsAndOtherChannelsTheNotes) {
    const std::vector<std::string> drums = MetronomeKeyNames(true);
    const std::vector<std::string> notes = MetronomeKeyNames(false);
    ASSERT_EQ(drums.size(), 128u);
    ASSERT_EQ(notes.size(), 128u);
    EXPECT_EQ(notes[127 - 60], "C-5");
    EXPECT_EQ(drums[127 - 42], "Closed Hi Hat");
    EXPECT_NE(drums[127 - 42], notes[127 - 42]);
}

// The new-track dialog on a part with the conductor track and three tracks.
TEST(MidiNewTrackValuesTest, TheTargetSkipsTheConductorOnceTracksAreSeparatedAndTheSecondFollowsItUnlessChecked) {
    test::CMidiTestModel model(2, 3);
    // Format 0 comes last on purpose for what follows: the model keeps it after the loop, so the
    // dialogs built below start on track 0.
    for (const int format : {1, 0}) {
        SCOPED_TRACE(format);
        model.Midi().SetFileFormat(format);
        CMidiNewTrackValues values(model.Midi(), true, "new track");
        ASSERT_EQ(values.Tracks().size(), 4u);
        EXPECT_EQ(values.TargetTrack(), format == 0 ? &model.Track(0) : &model.Track(1));
        EXPECT_EQ(values.SecondTrack(), values.TargetTrack()) << "the same track twice while the box is clear";
        EXPECT_EQ(values.Key(), 60);
    }
    CMidiNewTrackValues values(model.Midi(), true, "new track");
    values.SelectTarget(2);
    EXPECT_EQ(values.SecondTrack(), &model.Track(2));
    values.SetUseSecond(true);
    // With the box checked the second track is a choice of its own, so moving the target to 1
    // leaves it on 3. Clearing the box makes it follow the target again.
    values.SelectSecond(3);
    values.SelectTarget(1);
    EXPECT_EQ(values.TargetTrack(), &model.Track(1));
    EXPECT_EQ(values.SecondTrack(), &model.Track(3));
    values.SetUseSecond(false);
    EXPECT_EQ(values.SecondTrack(), &model.Track(1));
    // An index of -1 means no target; the second track follows it to null because the box is
    // clear.
    values.SelectTarget(-1);
    EXPECT_EQ(values.TargetTrack(), nullptr);
    EXPECT_EQ(values.SecondTrack(), nullptr);

    // Built with false, the dialog has no second track at all: checking the box has no effect, and
    // SecondTrack gives null instead of the target.
    CMidiNewTrackValues drums(model.Midi(), false, "new track");
    drums.SetUseSecond(true);
    EXPECT_FALSE(drums.UseSecond());
    EXPECT_EQ(drums.SecondTrack(), nullptr) << "one list only";
}

TEST(MidiNewTrackValuesTest, ANewTrackGoesRightAfterTheTargetAndBecomesIt) {
    test::CMidiTestModel model(2, 3);
    CMidiNewTrackValues values(model.Midi(), true, "new track");
    values.SelectTarget(1);
    values.SetUseSecond(true);
    values.SelectSecond(3);
    // The track is remembered by pointer because its index changes: the new track takes index 2
    // and moves this one from 3 to 4.
    CMidiTrack* second = values.SecondTrack();
    values.SetNewTrackName("Viola");
    ASSERT_TRUE(values.AddNewTrack(nullptr));
    ASSERT_EQ(values.Tracks().size(), 5u);
    CMidiTrack* added = model.Part().GetTrack(2);
    EXPECT_EQ(added->GetName(), "Viola");
    EXPECT_EQ(values.TargetTrack(), added);
    EXPECT_EQ(values.SecondTrack(), second) << "the second keeps its track while the list grows";

    // Without a target the track goes after the model's last.
    values.SelectTarget(-1);
    // The list holds five tracks at indexes 0 to 4 by now, so the one added at the end gets index
    // 5 and becomes the target.
    ASSERT_TRUE(values.AddNewTrack(nullptr));
    EXPECT_EQ(values.TargetTrack(), model.Part().GetTrack(5));
}

}  // namespace
}  // namespace corv
