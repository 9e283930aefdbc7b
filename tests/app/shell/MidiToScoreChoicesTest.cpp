// The "MIDI To DIZ" dialog's choices without its window: how it opens, None, the coupling of the two grids,
// the split by channel for format-0 and format-1 models, the grids in ticks and the options OK hands on.

#include "app/shell/MidiToScoreChoices.h"

#include <gtest/gtest.h>

#include <string>

#include "midi/CMidi.h"

namespace corv {
namespace {

// The grid lists share one numbering: item 0 is 1/128 and item 6 is 1/16. None goes with item 0 in
// both lists, so the dialog opens on the finest grid with both lists disabled.
TEST(MidiToScoreChoicesTest, ItOpensWithNoneAndUncheckingNoneOffersSixteenths) {
    CMidi midi;
    CMidiToScoreChoices choices(midi);
    EXPECT_TRUE(choices.None());
    EXPECT_STREQ(CMidiToScoreChoices::GridItemText(choices.NoteOnItem()), "1/128");
    EXPECT_STREQ(CMidiToScoreChoices::GridItemText(choices.DurationItem()), "1/128");
    EXPECT_FALSE(choices.GridsEnabled());
    EXPECT_FALSE(choices.AdjustmentEnabled());
    EXPECT_FALSE(choices.InterpretTuplets());
    EXPECT_STREQ(choices.DurationLabel(), "NoteOff");
    EXPECT_EQ(choices.Adjustment(), 2);
    EXPECT_EQ(choices.MeasuresPerSystemIndex(), 3);
    EXPECT_EQ(choices.MaxVoiceIndex(), 0);

    // Unchecking None has to move both lists off item 0, because that item stands for None itself.
    choices.ClickNone(false);
    EXPECT_TRUE(choices.GridsEnabled());
    EXPECT_STREQ(CMidiToScoreChoices::GridItemText(choices.NoteOnItem()), "1/16");
    EXPECT_STREQ(CMidiToScoreChoices::GridItemText(choices.DurationItem()), "1/16");
    EXPECT_FALSE(choices.AdjustmentEnabled()) << "lengths from note-offs take no adjustment";
    choices.ChooseLengthReading(1);
    EXPECT_TRUE(choices.AdjustmentEnabled());
    EXPECT_STREQ(choices.DurationLabel(), "NoteDuration");
}

// Triplet items are 5, 7 and 9; the straight ones run from 1 (whole) to 8 (1/32). A duration grid
// finer than the note-on grid, or as near as 1/16 is to 1/8 triplet but of the other kind, is
// pulled to the note-on item, while a coarser straight one stays beside a straight note-on grid.
TEST(MidiToScoreChoicesTest, ANoteOnGridDrawsTheDurationGridToItsKindAndFineness) {
    const struct {
        const char* name;
        int duration;  // chosen first
        int noteOn;    // then this
        int noteOnAfter;
        int durationAfter;
        bool tuplets;
        bool none;
    } cases[] = {
        {"1/8 Triplet over 1/16", 6, 5, 5, 5, true, false},
        {"1/4 over 1/32", 8, 3, 3, 3, false, false},
        {"1/128 checks None", 8, 0, 0, 0, false, true},
        {"1/8 over 1/16 Triplet", 7, 4, 4, 4, false, false},
        {"1/32 Triplet over 1/32", 8, 9, 9, 9, true, false},
        {"1/16 over 1/32 Triplet", 9, 6, 6, 6, false, false},
        {"1/16 Triplet over 1/2 settles on straight grids", 2, 7, 6, 3, false, false},
        {"a coarser duration grid stays", 3, 8, 8, 3, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMidi midi;
        CMidiToScoreChoices choices(midi);
        choices.ClickNone(false);
        // The duration comes first because the later note-on choice is the one that must pull it
        // along.
        choices.ChooseDurationGrid(c.duration);
        choices.ChooseNoteOnGrid(c.noteOn);
        EXPECT_EQ(choices.NoteOnItem(), c.noteOnAfter);
        EXPECT_EQ(choices.DurationItem(), c.durationAfter);
        // The tuplet flag follows the settled note-on item, not the clicked one: 7 over 2 ends at
        // 6 over 3, so it is false.
        EXPECT_EQ(choices.InterpretTuplets(), c.tuplets);
        EXPECT_EQ(choices.None(), c.none);
    }
}

TEST(MidiToScoreChoicesTest, OnlyAFormatZeroModelOffersTheSplitByChannel) {
    for (const int format : {0, 1}) {
        SCOPED_TRACE(format);
        CMidi midi;
        midi.SetFileFormat(format);
        CMidiToScoreChoices choices(midi);
        EXPECT_EQ(choices.ByChannel(), format == 0);
        EXPECT_EQ(choices.ByChannelEnabled(), format == 0);
        // Format 0 already has the box set, so this call matters for format 1, where it must have
        // no effect.
        choices.SetByChannel(true);
        EXPECT_EQ(choices.Options().byChannel, format == 0) << "a disabled box stays clear";
    }
}

TEST(MidiToScoreChoicesTest, GridsComeInTicksOfTheModelsDivisionAndOkHandsEveryChoiceOn) {
    CMidi midi;
    // The tick counts below hold only for 120 ticks a quarter, which makes a whole note 480.
    ASSERT_EQ(midi.GetDivision(), 120);
    CMidiToScoreChoices choices(midi);
    // 480 / 128 is 3.75, cut to 3.
    EXPECT_EQ(choices.NoteOnGrid(), 3) << "a 128th";
    choices.ClickNone(false);
    EXPECT_EQ(choices.NoteOnGrid(), 30);
    choices.ChooseNoteOnGrid(7);
    // A triplet grid is two thirds of its straight value: 30 * 2 / 3 = 20.
    EXPECT_EQ(choices.NoteOnGrid(), 20);
    choices.ChooseNoteOnGrid(9);
    EXPECT_EQ(choices.NoteOnGrid(), 10);
    EXPECT_EQ(choices.DurationGrid(), 20) << "the coarser triplet grid stays";

    choices.ChooseLengthReading(1);
    choices.ChooseAdjustment(1);
    choices.SetMaxVoiceIndex(2);
    // These choices differ from the opening values, so defaults handed on by mistake would fail
    // below.
    choices.SetMeasuresPerSystemIndex(0);
    const TMidiToScoreOptions options = choices.Options();
    // The options carry list items, not ticks.
    EXPECT_EQ(options.noteOnGridItem, 9);
    EXPECT_EQ(options.secondGridItem, 7);
    EXPECT_TRUE(options.noteOnDuration);
    EXPECT_EQ(options.lengthMode, 1);
    EXPECT_TRUE(options.interpretTuplets);
    EXPECT_EQ(options.maxVoiceIndex, 2);
    EXPECT_EQ(options.measuresPerSystemIndex, 0);
}

}  // namespace
}  // namespace corv
