// The score-to-MIDI generation's edge cases as one table: each row builds a small score into its own twin,
// reads back what the twin made and compares it as text with what the row expects.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "midi/CMidiControlEvent.h"
#include "midi/CMidiMetaText.h"
#include "midi/CMidiSystem.h"
#include "midi/ScoreMidiFixture.h"
#include "midi/ScoreToMidi.h"
#include "symbols/CLyricItem.h"
#include "symbols/CPedalBaseChunk.h"

namespace corv {
namespace {

using test::kC4;
using test::kE4;

// Runs single edge cases of turning a score into MIDI, one table row for each. A row names a
// static observer, which takes the test object with its fresh score and twin, sets up what the
// case needs and boils the result down to one line of text. The parameterized test compares that
// text with the row's expected string, so a failure prints the ticks, keys or flags themselves.
// The class is declared ahead because the row type's function pointer takes a reference to it.
class ScoreToMidiCasesTest;

struct TGenerationCase {
    // The observers are static members, so a plain function pointer can hold them while they still
    // reach the fixture's protected helpers through the reference.
    const char* name;
    std::string (*observe)(ScoreToMidiCasesTest&);
    const char* expected;
};

class ScoreToMidiCasesTest : public test::CScoreMidiFixture, public testing::WithParamInterface<TGenerationCase> {
public:
    static std::string ChordAfterTheMeasureEnd(ScoreToMidiCasesTest& t) {
        // Five quarters in a bar of four at the fixture's division of 120: the fifth starts at the bar's end.
        CStemChunk* last = nullptr;
        for (int i = 0; i < 5; ++i)
            last = t.AddChord(0, {kC4});
        // The -1 would show in the text if no start were written. Four quarters of 120 ticks fill
        // the bar, so the fifth begins at 480, the bar's own length, and clipping leaves it 0
        // ticks.
        std::int32_t start = -1;
        const std::int32_t length = ClipChunkToMidiMeasure(*last, t.MidiBar(0), start);
        return std::to_string(start) + " for " + std::to_string(length);
    }

    static std::string QuarterAfterAnEighthAtDivision120(ScoreToMidiCasesTest& t) {
        EXPECT_TRUE(t.m_midi.SetDivision(120));
        t.m_twins.BuildFromScore(&t.m_doc.m_score);
        t.AddChord(0, {kC4}, CDurationChunk::kEighth);
        const CMidiNote& note = *TwinOf(*t.AddChord(0, {kE4})->GetNotes()[0]);
        // The score time 0x5400 is an eighth, 60 ticks at this division, and the quarter after the
        // eighth has to start at that same tick.
        return std::to_string(t.MidiBar(0).GetSystem()->ScoreTimeToTicks(0x5400)) + ": " +
               std::to_string(note.GetOffset()) + " for " + std::to_string(note.GetDuration());
    }

    // A tie between different keys cannot come from the score: the end note of a tie sounds the key of the
    // chain's first note even when moved alone.
    static std::string TieEndMovedAlone(ScoreToMidiCasesTest& t) {
        CNoteChunk& from = *t.AddChord(0, {kC4})->GetNotes()[0];
        CStemChunk* chord = t.AddChord(0, {kC4});
        CNoteChunk& to = *chord->GetNotes()[0];
        t.Tie(from, to);
        // E4 alone would be key 64; the expected 60-60 shows the moved end still sounding the C4
        // it is tied to.
        to.SetPitch(kE4, true);
        chord->GetVerticalEvent()->ReportChanged();
        return std::to_string(TwinOf(from)->GetKey()) + "-" + std::to_string(TwinOf(to)->GetKey()) + " " +
               (TwinOf(from)->GetTieNext() ? "linked" : "apart");
    }

    static std::string TieOverAGap(ScoreToMidiCasesTest& t) {
        CNoteChunk& from = *t.AddChord(0, {kC4}, CDurationChunk::kHalf)->GetNotes()[0];
        CNoteChunk& to = *t.AddChord(1, {kC4})->GetNotes()[0];
        // The half note ends at tick 240 of a 480-tick bar and the other head opens the next bar,
        // so 240 ticks lie between them.
        t.Tie(from, to);
        return TwinOf(from)->GetTieNext() ? "linked" : "apart";
    }

    static std::string Lyrics(ScoreToMidiCasesTest& t) {
        CVerticalEventChunk& event = *t.AddChord(0, {kC4})->GetVerticalEvent();
        std::string sung;
        for (const auto& [text, separator] : std::vector<std::pair<const char*, char>>{
                 {"_", CLyricItem::kExtender}, {"la", CLyricItem::kHyphen}, {"la", CLyricItem::kWordEnd}}) {
            CLyricItem item;
            item.InitFromText(text, separator, 0);
            event.SetLyric(0, item);
            // The twin is asked for again after each change. A lone underscore with an extender
            // gives an event with empty text, shown as [], which differs from [none] for no event.
            const auto* lyric = dynamic_cast<const CMidiLyricText*>(event.GetMidiObject());
            sung += "[" + (lyric ? lyric->GetText() : std::string("none")) + "]";
        }
        return sung;
    }

    static std::string SystemWithoutTimeSignature(ScoreToMidiCasesTest& t) {
        const TMidiTimeSignature& signature = t.MidiBar(1).GetSystem()->GetTimeSignature();
        return std::to_string(signature.numerator) + "/" + std::to_string(signature.denominator) + " of " +
               std::to_string(t.MidiBar(1).GetLength());
    }

    static std::string PedalWhoseCountShrank(ScoreToMidiCasesTest& t) {
        auto* pedal = new CPedalChunk(t.Next());
        pedal->SetPedalKind(CPedalBaseChunk::kPedalDown);
        pedal->AttachToMeasure(t.Bar(0));
        const auto events = [&t] {
            std::vector<const CMidiControlEvent*> found;
            for (const CMidiTrackEvent* event : t.MidiBar(0).GetEvents()) {
                if (const auto* control = dynamic_cast<const CMidiControlEvent*>(event))
                    found.push_back(control);
            }
            return found;
        };
        // Ids are kept by control index, 0 to 7, for a release and a press in each of four voices.
        // An index that had no event keeps -1.
        std::vector<std::int32_t> firstIds(8, -1);
        for (const CMidiControlEvent* control : events())
            firstIds[static_cast<std::size_t>(control->GetControlIndex())] = control->GetId();
        pedal->SetPedalKind(CPedalBaseChunk::kPedalUp);
        t.Bar(0).ReportChanged();
        std::ostringstream out;
        out << events().size() << " kept:";
        // The bar is searched afresh because events have gone since the first search. A 1 means
        // the event at that index still has the id it had before the pedal's kind changed.
        for (const CMidiControlEvent* control : events())
            out << " " << (control->GetId() == firstIds[static_cast<std::size_t>(control->GetControlIndex())]);
        return out.str();
    }

    static std::string HeadChangeWithTheSwitchOff(ScoreToMidiCasesTest& t) {
        CStemChunk* chord = t.AddChord(0, {kC4});
        CNoteChunk& head = *chord->GetNotes()[0];
        t.m_midi.EnableMidiSync(false);
        head.SetVelocity(40);
        chord->GetVerticalEvent()->ReportChanged();
        const int off = TwinOf(head)->GetVelocity();
        // The switch is followed by a second report, which carries the velocity over; 85 is what
        // the twin held before the change.
        t.m_midi.EnableMidiSync(true);
        chord->GetVerticalEvent()->ReportChanged();
        return std::to_string(off) + " then " + std::to_string(TwinOf(head)->GetVelocity());
    }
};

TEST_P(ScoreToMidiCasesTest, GeneratesWhatTheCaseExpects) {
    EXPECT_EQ(GetParam().observe(*this), GetParam().expected);
}

const TGenerationCase kCases[] = {
    {"ChordAfterTheMeasureEnd", ScoreToMidiCasesTest::ChordAfterTheMeasureEnd, "480 for 0"},
    {"QuarterAfterAnEighthAtDivision120", ScoreToMidiCasesTest::QuarterAfterAnEighthAtDivision120, "60: 60 for 120"},
    {"TieEndMovedAlone", ScoreToMidiCasesTest::TieEndMovedAlone, "60-60 linked"},
    {"TieOverAGap", ScoreToMidiCasesTest::TieOverAGap, "apart"},
    {"LyricsExtenderHyphenAndBlank", ScoreToMidiCasesTest::Lyrics, "[][la][la ]"},
    {"SystemWithoutTimeSignature", ScoreToMidiCasesTest::SystemWithoutTimeSignature, "4/4 of 480"},
    {"PedalWhoseCountShrank", ScoreToMidiCasesTest::PedalWhoseCountShrank, "4 kept: 1 1 1 1"},
    {"HeadChangeWithTheSwitchOff", ScoreToMidiCasesTest::HeadChangeWithTheSwitchOff, "85 then 40"},
};

// GoogleTest wants unique test names of letters, digits and underscores, so the row names have to
// keep to that.
INSTANTIATE_TEST_SUITE_P(Table, ScoreToMidiCasesTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TGenerationCase>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace corv
