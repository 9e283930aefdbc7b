// The captions of parts and tracks: numbers alone or with names, and the long forms a model of several parts
// shows.

#include "midi/MidiCaptions.h"

#include <gtest/gtest.h>

#include "midi/MidiTestModel.h"

namespace corv {
namespace {

TEST(MidiCaptionsTest, NumbersAndNamesInTheShortAndLongForms) {
    const struct {
        unsigned part;
        unsigned track;
        const char* name;
        bool shortForm;
        const char* partCaption;
        const char* trackCaption;
    } cases[] = {
        {1, 0, "", true, "1", "0"},
        {2, 3, "Flute", true, "2: Flute", "3: Flute"},
        {2, 3, "", false, "Score Part  2", "Part  2, Track  3"},
        {12, 10, "Oboe", false, "Score Part 12: Oboe", "Part 12, Track 10: Oboe"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MidiPartCaption(c.part, c.name, c.shortForm), c.partCaption);
        EXPECT_EQ(MidiTrackCaption(c.part, c.track, c.name, c.shortForm), c.trackCaption);
    }
}

TEST(MidiCaptionsTest, TracksShowTheirPartOnlyWhenTheModelHasSeveral) {
    test::CMidiTestModel model(1, 2);
    model.Track(2).SetName("Bass");
    EXPECT_EQ(model.Part().GetCaption(false), "Score Part  1");
    EXPECT_EQ(model.Track(2).GetCaption(false), "2: Bass");
    EXPECT_EQ(model.Part().GetConductorTrack()->GetCaption(false), "0");
    model.Midi().AddPart(1);
    EXPECT_EQ(model.Track(2).GetCaption(false), "Part  1, Track  2: Bass");
    EXPECT_EQ(model.Track(2).GetCaption(true), "2: Bass");
    EXPECT_EQ(model.Midi().GetPart(1)->GetCaption(true), "2");
}

}  // namespace
}  // namespace corv
