/*
 * Tests the rounding of note starts and ends onto grids, the merging of notes into chords, and the
 * tick values of dotted notes and ratios. The track tests place notes with AddNote, run one
 * quantiser call in a given mode and compare the track as text. Heads shows a tie chain as one
 * start and one length, which suits the expected results; Content lists each single note and
 * serves the undo test, where the splits at bar lines have to come back too. Starts go to the
 * nearest grid line in whatever mode these tests use, while the mode decides how lengths and note
 * offs round.
 */
#include "midi/CMidiQuantizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "midi/CMidiNote.h"
#include "midi/MidiStatus.h"
#include "midi/MidiTestModel.h"
#include "midi/MidiUndoTestSupport.h"

namespace corv {
namespace {

using test::CMidiTestModel;

// The chain heads of a track as "tick+chain length" (with "key@" in front when asked), in order of time and key.
std::string Heads(const CMidiTrack& track, bool keys = false) {
    // Time comes first in the tuple, then key, so the plain tuple sort gives the promised order
    // however the measures hold their events.
    std::vector<std::tuple<std::int32_t, int, std::int32_t>> heads;
    for (int m = 0; m < track.GetMeasureCount(); ++m) {
        for (const CMidiTrackEvent* event : track.GetMeasure(m)->GetEvents()) {
            const auto* note = dynamic_cast<const CMidiNote*>(event);
            // Other events fail the cast and are skipped. A note with a tie before it is a
            // continuation whose ticks are already in the length counted from its head, so listing
            // it would count them twice.
            if (note && !note->GetTiePrevious())
                heads.emplace_back(note->GetTime(), note->GetKey(), ChainLengthFrom(*note));
        }
    }
    std::sort(heads.begin(), heads.end());
    std::string text;
    for (const auto& [time, key, length] : heads) {
        if (!text.empty())
            text += ' ';
        if (keys)
            text += std::to_string(key) + '@';
        text += std::to_string(time) + '+' + std::to_string(length);
    }
    return text;
}

// Every note of every measure with its offsets and lengths, played and notated, and whether it continues a tie:
// what the music is, leaving out the ids a chain's continuations get when they are made afresh.
std::string Content(const CMidiTrack& track) {
    std::string text;
    for (int m = 0; m < track.GetMeasureCount(); ++m) {
        std::vector<std::string> lines;
        for (const CMidiTrackEvent* event : track.GetMeasure(m)->GetEvents()) {
            if (const auto* note = dynamic_cast<const CMidiNote*>(event)) {
                // One line reads key@offset/notated offset+length/notated length, with " tied"
                // behind a continuation.
                lines.push_back(std::to_string(note->GetKey()) + '@' + std::to_string(note->GetOffset()) + '/' +
                                std::to_string(note->GetNotatedOffset()) + '+' + std::to_string(note->GetDuration()) +
                                '/' + std::to_string(note->GetNotatedDuration()) +
                                (note->GetTiePrevious() ? " tied" : ""));
            }
        }
        // An undo may put notes back in another order within a measure; sorting keeps that from
        // counting as a difference. The order is that of text, not of numbers, which is enough for
        // comparing two contents.
        std::sort(lines.begin(), lines.end());
        text += "measure " + std::to_string(m) + ':';
        for (const std::string& line : lines)
            text += ' ' + line;
        text += '\n';
    }
    return text;
}

// A note placed through the track, so that a length past the bar line becomes a tie chain.
CMidiNote* AddNote(CMidiTestModel& model, std::int32_t tick, std::int32_t length, int key = 60) {
    // The note enters the first measure at offset 0 with a length of 1; MoveNote then gives it its
    // real tick and length, in a later measure if the tick lies there.
    auto* note = new CMidiNote(model.Midi().NewObjectId(), key, 80, 0, 1);
    model.Measure(0).AddEvent(note);
    EXPECT_TRUE(model.Track().MoveNote(note, tick, length));
    return note;
}

// One row quantises a single note in a model of its own. onGrid is the grid of the start;
// secondGrid is the grid of the length when byDuration is set, and of the note off otherwise.
struct TQuantizeCase {
    const char* name;
    int mode;
    bool byDuration;  // note on / duration, else note on / note off
    std::int32_t onGrid;
    std::int32_t secondGrid;
    std::int32_t start;
    std::int32_t length;
    const char* expected;  // the heads afterwards; empty when the note is deleted
};

// Division 120, 4/4: a bar is 480 ticks.
TEST(CMidiQuantizerTest, StartsAndLengthsComeOntoTheirGrids) {
    // Two rows traced: a note at 100 with length 10 ends at 110, and both ends round to 120, so no
    // length is left and the note goes. A note at 300 with length 250 lies half way between 240
    // and 360, so its start falls to 240, and the length of the whole chain shortens to 240, which
    // ends it exactly on the bar line at 480.
    const std::vector<TQuantizeCase> cases = {
        {"a start past the half goes up", CMidiQuantizer::kJustify, true, 120, 120, 61, 120, "120+120"},
        {"a start on the half falls back", CMidiQuantizer::kJustify, true, 120, 120, 60, 120, "0+120"},
        {"justify keeps a half length down", CMidiQuantizer::kJustify, true, 120, 120, 0, 180, "0+120"},
        {"justify takes a length past the half up", CMidiQuantizer::kJustify, true, 120, 120, 0, 181, "0+240"},
        {"shorten to nothing deletes", CMidiQuantizer::kShorten, true, 120, 120, 0, 100, ""},
        {"lengthen takes any remainder up", CMidiQuantizer::kLengthen, true, 120, 120, 0, 121, "0+240"},
        {"the note off lands on its own grid", CMidiQuantizer::kShorten, false, 120, 60, 50, 100, "0+120"},
        {"a note off on the start's line deletes", CMidiQuantizer::kJustify, false, 120, 120, 100, 10, ""},
        {"a start rounded onto the bar line moves into the next bar", CMidiQuantizer::kJustify, true, 120, 120, 470,
         100, "480+120"},
        {"a chain is quantised by its head over the bar line", CMidiQuantizer::kShorten, true, 120, 120, 300, 250,
         "240+240"},
        {"grids of zero count as one tick", CMidiQuantizer::kJustify, true, 0, 0, 61, 17, "61+17"},
        {"a negative grid counts as one tick", CMidiQuantizer::kShorten, false, -5, -1, 7, 3, "7+3"},
    };
    for (const TQuantizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMidiTestModel model(2);
        AddNote(model, c.start, c.length);
        CMidiQuantizer quantizer;
        quantizer.mode = c.mode;
        // The two branches also enter at different levels, one through a single track and one
        // through the whole part.
        if (c.byDuration)
            ASSERT_TRUE(quantizer.QuantizeTrackNoteOnDuration(model.Track(), c.onGrid, c.secondGrid));
        else
            ASSERT_TRUE(quantizer.QuantizePartNoteOnOff(model.Part(), c.onGrid, c.secondGrid));
        EXPECT_EQ(Heads(model.Track()), c.expected);
    }
}

TEST(CMidiQuantizerTest, QuantizeByModeRoundsDownUpOrToTheNearestLine) {
    struct TCase {
        int mode;
        std::int32_t value;
        std::int32_t grid;
        std::int32_t expected;
    };
    // Half of a 120 grid goes down, so 180 gives 120 and 181 gives 240. An exact multiple stays
    // even when lengthening, and a grid of 0 or below leaves the value as it is.
    const std::vector<TCase> cases = {
        {CMidiQuantizer::kShorten, 239, 120, 120},  {CMidiQuantizer::kLengthen, 121, 120, 240},
        {CMidiQuantizer::kLengthen, 120, 120, 120}, {CMidiQuantizer::kJustify, 180, 120, 120},
        {CMidiQuantizer::kJustify, 181, 120, 240},  {CMidiQuantizer::kJustify, 5, 0, 5},
        {CMidiQuantizer::kLengthen, 7, -3, 7},
    };
    for (const TCase& c : cases) {
        CMidiQuantizer quantizer;
        quantizer.mode = c.mode;
        EXPECT_EQ(quantizer.QuantizeByMode(c.value, c.grid), c.expected)
            << "mode " << c.mode << " value " << c.value << " grid " << c.grid;
    }
}

TEST(CMidiQuantizerTest, ATieContinuationIsNeverQuantisedOnItsOwn) {
    CMidiTestModel model(2);
    // 300 + 190 = 490: the chain's last note is 10 ticks at the start of the second bar.
    CMidiNote* head = AddNote(model, 300, 190);
    // The test means something only if the chain crosses the bar line: 180 ticks fit before 480,
    // 10 lie after it.
    ASSERT_NE(head->GetTieNext(), nullptr);
    CMidiQuantizer quantizer;
    quantizer.mode = CMidiQuantizer::kShorten;
    // Only the second measure is quantised, and it holds just the continuation. Taken as a note of
    // its own, its 10 ticks would shorten to 0 and it would be deleted, so an unchanged chain
    // shows that it was passed over.
    ASSERT_TRUE(quantizer.QuantizeNoteOnDuration(model.Measure(1), 120, 120));
    EXPECT_EQ(Heads(model.Track()), "300+190");
    ASSERT_NE(head->GetTieNext(), nullptr);
    EXPECT_EQ(head->GetTieNext()->GetDuration(), 10);
}

TEST(CMidiQuantizerTest, SelectedOnlyLeavesTheOtherEventsWhereTheyWere) {
    CMidiTestModel model(1);
    CMidiNote* chosen = AddNote(model, 61, 120, 60);
    AddNote(model, 301, 120, 64);
    chosen->Select();
    CMidiQuantizer quantizer;
    // Both notes start one tick past the half of a beat, so without this flag the second would
    // move from 301 to 360.
    quantizer.selectedOnly = true;
    ASSERT_TRUE(quantizer.QuantizeTrackNoteOnDuration(model.Track(), 120, 120));
    EXPECT_EQ(Heads(model.Track(), true), "60@120+120 64@301+120");
}

TEST(CMidiQuantizerTest, NotesMergeIntoChordsOfOneLength) {
    struct TCase {
        const char* name;
        int mode;
        // When set, the notes of a chord get one common length chosen by the mode; otherwise each
        // keeps its own length up to the next chord.
        bool oneVoice;
        std::int32_t nextChord;  // start of the next note, 0 for none
        const char* expected;
    };
    // The average is (100 + 200 + 300) / 3 = 200. With a note following at 150, that 200 would run
    // into it and is cut to 150. Without one voice, the 100 is short enough to stay, and 200 and
    // 300 are cut to 150.
    const std::vector<TCase> cases = {
        {"justify takes the average", CMidiQuantizer::kJustify, true, 0, "60@0+200 64@0+200 67@0+200"},
        {"lengthen takes the longest", CMidiQuantizer::kLengthen, true, 0, "60@0+300 64@0+300 67@0+300"},
        {"shorten takes the shortest", CMidiQuantizer::kShorten, true, 0, "60@0+100 64@0+100 67@0+100"},
        {"the next chord cuts them all", CMidiQuantizer::kJustify, true, 150, "60@0+150 64@0+150 67@0+150 72@150+100"},
        {"without one voice only the cut applies", CMidiQuantizer::kJustify, false, 150,
         "60@0+100 64@0+150 67@0+150 72@150+100"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        CMidiTestModel model(2);
        AddNote(model, 0, 100, 60);
        AddNote(model, 0, 200, 64);
        AddNote(model, 0, 300, 67);
        if (c.nextChord > 0)
            AddNote(model, c.nextChord, 100, 72);
        CMidiQuantizer quantizer;
        quantizer.mode = c.mode;
        ASSERT_TRUE(quantizer.MergeChordsInPart(model.Part(), c.oneVoice));
        EXPECT_EQ(Heads(model.Track(), true), c.expected);
    }
}

// With a recorder every change is an operation: one undo gives back the music as it was, redo the result.
TEST(CMidiQuantizerTest, OneUndoTakesBackAWholeQuantisation) {
    CMidiTestModel model(2);
    AddNote(model, 61, 130, 60);   // moved and shortened
    AddNote(model, 200, 30, 62);   // deleted
    AddNote(model, 470, 130, 64);  // carried into the second bar
    AddNote(model, 300, 190, 67);  // a chain over the bar line, shortened into the first bar
    test::CMidiEditDocument document(model.Midi());
    COperationHistory history;
    history.SetDocument(&document);
    // The notes are placed before the recorder exists, so the history holds nothing but the
    // quantisation.
    COperationRecorder recorder(&document, &history, model.Document().GetIdCounter());
    CMidiQuantizer quantizer;
    quantizer.mode = CMidiQuantizer::kShorten;
    quantizer.recorder = &recorder;
    const std::string before = Content(model.Track());
    // All changes made between Begin and End form one step of the history, which is why a single
    // Undo is enough below.
    recorder.Begin(44198);
    ASSERT_TRUE(quantizer.QuantizePartNoteOnDuration(model.Part(), 120, 120));
    ASSERT_TRUE(recorder.End());
    const std::string after = Content(model.Track());
    // Starts go to the nearest line and lengths go down: 61+130 becomes 120+120, 300+190 becomes
    // 240+120 and 470+130 becomes 480+120. The 30 ticks of key 62 shorten to 0, so that note is
    // gone.
    EXPECT_EQ(Heads(model.Track(), true), "60@120+120 67@240+120 64@480+120");
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(Content(model.Track()), before);
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(Content(model.Track()), after);
    // Undoing again after a redo shows that the operations can run back and forth repeatedly,
    // including the deletion and the rebuilt chain.
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(Content(model.Track()), before);
}

TEST(CMidiQuantizerTest, NoteValueTicksCarryDotsAndRatios) {
    CMidiTestModel model(1);
    struct TCase {
        int numerator;
        // A denominator of 0 leaves the note value as it is: the row with 1/0 still gives 120.
        int denominator;
        int value;
        // Each dot adds half of what was added before: 120 + 60 = 180, and with a second dot + 30
        // = 210.
        int dots;
        std::int32_t ticks;
        // What the division by the denominator leaves over. Value 8 is 120 / 16, in whole ticks 7;
        // two thirds of that is 14 / 3 = 4 with 2 left.
        std::int32_t remainder;
    };
    // Division 120: a quarter (value 4) is 120 ticks, an eighth 60, a sixteenth 30.
    const std::vector<TCase> cases = {
        {1, 1, 4, 0, 120, 0}, {1, 1, 4, 1, 180, 0}, {1, 1, 4, 2, 210, 0}, {2, 3, 5, 0, 40, 0},
        {2, 3, 6, 0, 20, 0},  {2, 3, 7, 0, 10, 0},  {2, 3, 8, 0, 4, 2},   {1, 0, 4, 0, 120, 0},
    };
    for (const TCase& c : cases) {
        // Starting at -1 makes a call that doesn't write the remainder fail even in the rows that
        // expect 0.
        std::int32_t remainder = -1;
        EXPECT_EQ(NoteValueTicksWithRatio(model.Midi(), c.numerator, c.denominator, c.value, c.dots, &remainder),
                  c.ticks)
            << c.numerator << '/' << c.denominator << " of value " << c.value << " with " << c.dots << " dots";
        EXPECT_EQ(remainder, c.remainder);
    }
}

}  // namespace
}  // namespace corv
