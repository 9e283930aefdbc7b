// The captions of parts and tracks: numbers alone or with names, and the long forms a model of several parts
// shows; the status column and the column captions of the event list for every kind of event.

#include "midi/MidiCaptions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "midi/CMidiControlEvent.h"
#include "midi/CMidiTrackEvent.h"
#include "midi/MidiEventFactory.h"
#include "midi/MidiStatus.h"
#include "midi/MidiTestModel.h"

namespace corv {
namespace {

// The long form pads numbers to two places, so 2 gives two spaces after "Part" and 12 gives one;
// the short form does not pad. An empty name also drops the colon.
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
    // With a single part even the long form leaves out the part and the padding, and the unnamed
    // conductor track shows just its number 0.
    EXPECT_EQ(model.Part().GetConductorTrack()->GetCaption(false), "0");
    // Only the number of parts changes here, so the same track's long caption must be worked out
    // from the model when asked, not kept from before.
    model.Midi().AddPart(1);
    EXPECT_EQ(model.Track(2).GetCaption(false), "Part  1, Track  2: Bass");
    EXPECT_EQ(model.Track(2).GetCaption(true), "2: Bass");
    // GetPart counts from 0 and captions from 1, so index 1 reads "2".
    EXPECT_EQ(model.Midi().GetPart(1)->GetCaption(true), "2");
}

// The captions of all the event's columns, joined by "|".
std::string Captions(const CMidiTrackEvent& event) {
    std::string joined;
    // The separator goes before every caption except column 0's, so the result has no bar at
    // either end.
    for (int column = 0; column < event.GetColumnCount(); ++column)
        joined += (column ? "|" : "") + event.GetColumnCaption(column);
    return joined;
}

// The first five columns are the same for every row, so the kinds differ only from column 5 on.
// Several channel statuses carry a channel in their low four bits, as 0x93 and 0xEF do, and must
// still get the name of their kind.
TEST(MidiCaptionsTest, EveryKindNamesItsStatusAndItsColumns) {
    const struct {
        int status;
        // Used only for statuses from 0xF0 up: under 0xF7 and 0xFF it picks the name, as 0x51
        // under 0xFF gives "# Tempo". Channel rows leave it 0 because their factory call does not
        // take it.
        int type;
        const char* statusText;
        const char* captions;
    } rows[] = {
        {0x93, 0, "Note On", "Status|Channel|Time|Duration|Pitch|P1"},
        {0x80, 0, "Note Off", "Status|Channel|Time|Duration|Pitch|P1"},
        {0xA2, 0, "Poly. key press.", "Status|Channel|Time|Duration|Pitch|Pressure"},
        {0xB0, 0, "@ Bank", "Status|Channel|Time|Duration|Pitch|MSB|LSB"},
        {0xC5, 0, "Program Change", "Status|Channel|Time|Duration|Pitch|Instrument"},
        {0xD0, 0, "Channel Presure", "Status|Channel|Time|Duration|Pitch|Pressure"},
        {0xEF, 0, "Pitch Bend Change", "Status|Channel|Time|Duration|Pitch|Pitch bend"},
        {0xF0, 0, "System Exclusive", "Status|Channel|Time|Duration|Pitch|SysEx data"},
        {0xF7, 0xF2, "Song Position", "Status|Channel|Time|Duration|Pitch|SysEx data"},
        {0xF7, 0xF6, "Tune Request", "Status|Channel|Time|Duration|Pitch|SysEx data"},
        {0xF7, 0xFF, "Real Time Reset", "Status|Channel|Time|Duration|Pitch|SysEx data"},
        {0xF7, 0xF4, "Simple", "Status|Channel|Time|Duration|Pitch|SysEx data"},
        {0xFF, 0x00, "# Number", "Status|Channel|Time|Duration|Pitch|Value"},
        {0xFF, 0x01, "# Text", "Status|Channel|Time|Duration|Pitch|Value"},
        {0xFF, 0x03, "# Name", "Status|Channel|Time|Duration|Pitch|Value"},
        {0xFF, 0x05, "# Lyric", "Status|Channel|Time|Duration|Pitch|Value"},
        {0xFF, 0x21, "# Port Prefix", "Status|Channel|Time|Duration|Pitch|Value"},
        {0xFF, 0x2F, "# End of Track", "Status|Channel|Time|Duration|Pitch|P1"},
        {0xFF, 0x51, "# Tempo", "Status|Channel|Time|Duration|Pitch|Tempo"},
        {0xFF, 0x54, "# SMPTE Offset", "Status|Channel|Time|Duration|Pitch|Hr.|Min.|Sec.|Fr.|Ff."},
        {0xFF, 0x58, "# Time Signature",
         "Status|Channel|Time|Duration|Pitch|Numerator|Denominator|MIDI clocks|Notated 32nds"},
        {0xFF, 0x59, "# Key Signature", "Status|Channel|Time|Duration|Pitch|Key|Tonality"},
        {0xFF, 0x7F, "# Sequencer Specyfic", "Status|Channel|Time|Duration|Pitch|Value"},
        {0xFF, 0x60, "# Undefined", "Status|Channel|Time|Duration|Pitch|Value"},
    };
    for (const auto& row : rows) {
        // The trace prints decimal numbers: the tempo row 0xFF, 0x51 shows as 255/81.
        SCOPED_TRACE(std::to_string(row.status) + "/" + std::to_string(row.type));
        // Statuses with a channel, and note off, are what a file holds; the reader makes them by channel status.
        const std::unique_ptr<CMidiTrackEvent> event =
            row.status < 0xF0 ? CreateMidiChannelEvent(1, row.status) : CreateMidiEvent(1, row.status, row.type);
        // The event is dereferenced next, so a null one must stop the test instead of just being
        // recorded.
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->GetColumnText(CMidiTrackEvent::kColumnStatus, 0), row.statusText);
        EXPECT_EQ(Captions(*event), row.captions);
    }
}

// The rows sit on both sides of the limit: controller 31 still has an MSB and an LSB column, while
// 32 and the higher ones listed have a single value column.
TEST(MidiCaptionsTest, ControllersAreNamedByNumberAndFineControllersHaveOneValue) {
    const struct {
        int controller;
        const char* name;
        const char* valueCaptions;
    } rows[] = {
        {7, "@ Volume", "MSB|LSB"},      {31, "@ Undefined", "MSB|LSB"},     {32, "@ Bank LSB", "Value"},
        {64, "@ Damper pedal", "Value"}, {101, "@ Pegistered MSB", "Value"}, {127, "~ Poly Mode On", "Value"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.controller);
        CMidiControlEvent event(1);
        event.SetControl(row.controller, 0);
        EXPECT_EQ(event.GetColumnText(CMidiTrackEvent::kColumnStatus, 0), row.name);
        // Values start at column 5, after the five shared columns. Column 6 is read only if the
        // event has it, so a single-value controller yields "Value" with no bar.
        std::string values = event.GetColumnCaption(5);
        if (event.GetColumnCount() > 6)
            values += "|" + event.GetColumnCaption(6);
        EXPECT_EQ(values, row.valueCaptions);
    }
    // Numbers outside the controller range are clamped to its ends: 400 gets the name of 127 and
    // -3 the name of 0.
    EXPECT_EQ(MidiControllerName(400), "~ Poly Mode On");
    EXPECT_EQ(MidiControllerName(-3), "@ Bank");
    // 0x7F lacks the high bit that marks a status byte, so it has no name.
    EXPECT_EQ(GetMidiStatusName(0x7F), "");
    // The flag swaps the caption of column 1, which reads "Channel" in the event captions above.
    EXPECT_EQ(MidiColumnCaption(1, true), "Voice");
    // Generic value captions count from column 5 as P1, so column 9 is P5; column 10 is past the
    // last and gives an empty caption.
    EXPECT_EQ(MidiColumnCaption(9, false), "P5");
    EXPECT_EQ(MidiColumnCaption(10, false), "");
}

}  // namespace
}  // namespace corv
