#include "midi/MidiToScore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/COperationRecorder.h"
#include "midi/CMidiMetaEvent.h"
#include "midi/CMidiNote.h"
#include "midi/CMidiSystem.h"
#include "midi/CMidiTempo.h"
#include "midi/MidiTestModel.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/CTestEditDocument.h"
#include "symbols/CClefChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CTimeSignatureChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

using test::CMidiTestModel;

struct TNote {
    int key;
    std::int32_t tick;  // absolute
    std::int32_t length;
};

// A MIDI model of `systems` bars of n/d (division 120) with the notes in track 1, and a new score part built from
// it as the conversion builds one: a recorder without history, all four steps.
class MidiToScoreTest : public testing::Test {
protected:
    void Build(const std::vector<TNote>& notes, int systems = 1, int numerator = 4, int denominator = 4,
               int maxVoiceIndex = 0, int key = 0) {
        m_build = TMidiScoreBuild{};
        m_model = std::make_unique<CMidiTestModel>(systems);
        TMidiTimeSignature signature;
        signature.numerator = numerator;
        signature.denominator = denominator;
        ASSERT_TRUE(m_model->System(0).SetTimeSignature(signature));
        if (key != 0) {
            auto* event = new CMidiMetaKeySignature(m_model->Midi().NewObjectId());
            event->SetKey(key);
            m_model->Measure(0).AddEvent(event);
        }
        for (const TNote& n : notes) {
            auto* note = new CMidiNote(m_model->Midi().NewObjectId(), n.key, 80, 0, 1);
            m_model->Measure(0).AddEvent(note);
            ASSERT_TRUE(m_model->Track().MoveNote(note, n.tick, n.length));
            // As a file read gives them: written as played.
            for (CMidiNote* link = note; link; link = link->GetTieNext())
                link->SetNotatedDuration(link->GetDuration());
        }
        m_part = m_doc.m_score.InsertPartWithUndo(&m_direct, 0);
        ASSERT_NE(m_part, nullptr);
        m_build.maxVoiceIndex = maxVoiceIndex;
        ASSERT_EQ(BuildScorePartFromMidi(m_model->Part(), *m_part, &m_direct, m_build), m_part);
    }

    CMeasure& Bar(int index) { return *m_part->GetSystemManager()->GetStaff(0)->GetMeasure(index); }

    // The voices of a bar in time order: "voice:value" per chunk, a value being its code (2 whole, 3 half,
    // 4 quarter, 5 eighth, 6 sixteenth) with a dot per dot, "r" in front for a rest, the heads' keys after a
    // note, and "~" after a head tied to the next.
    std::string Describe(int bar) {
        std::string text;
        for (const CMeasureChunk* chunk : Bar(bar).GetChunks()) {
            const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
            if (!event)
                continue;
            for (int v = 0; v < 4; ++v) {
                const CDurationChunk* value = event->GetVoiceChunk(v);
                if (!value)
                    continue;
                if (!text.empty())
                    text += ' ';
                text += std::to_string(v) + ':';
                const auto* chord = dynamic_cast<const CStemChunk*>(value);
                if (!chord)
                    text += 'r';
                text += std::to_string(value->GetDurationCode()) + std::string(value->GetDots(), '.');
                if (!chord)
                    continue;
                for (const CNoteChunk* head : chord->GetNotes()) {
                    text += '(' + std::to_string(head->GetMidiKey(false)) + ')';
                    if (head->GetTie(1))
                        text += '~';
                }
            }
        }
        return text;
    }

    test::CTestEditDocument m_doc;
    COperationRecorder m_direct{&m_doc, nullptr, &m_doc.m_counter};
    std::unique_ptr<CMidiTestModel> m_model;
    CPart* m_part = nullptr;
    TMidiScoreBuild m_build;
};

TEST_F(MidiToScoreTest, NotesAndRestsTakeTheValuesTheirLengthsSpell) {
    struct TCase {
        const char* name;
        std::vector<TNote> notes;
        const char* expected;
    };
    // Division 120: a quarter is 120 ticks, a bar of 4/4 480.
    const std::vector<TCase> cases = {
        {"180 ticks are a dotted quarter", {{72, 0, 180}}, "0:4.(72) 0:r5 0:r3"},
        {"150 ticks are a quarter tied to a sixteenth", {{72, 0, 150}}, "0:4(72)~ 0:6(72) 0:r5. 0:r3"},
        {"an empty bar is a whole rest", {}, "0:r2"},
        {"a rest before a note on the third beat", {{72, 240, 240}}, "0:r3 0:3(72)"},
        {"a quarter off the beat stays one quarter", {{72, 60, 120}}, "0:r5 0:4(72) 0:r5 0:r3"},
        {"a chord is one stem", {{60, 0, 480}, {64, 0, 480}, {67, 0, 480}}, "0:2(60)(64)(67)"},
        // 20 ticks are 21 and a third 512ths of a whole: the note starts at the nearest 64th (24) and keeps its
        // quarter, and the rests around it fill the bar to its end.
        {"a note 20 ticks late starts on the nearest 64th", {{72, 20, 120}}, "0:r7. 0:4(72) 0:r8 0:r6 0:r5 0:r3"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Build(c.notes);
        EXPECT_EQ(Describe(0), c.expected);
    }
}

// Each system takes its MIDI system's time signature; the tempo in force at the start becomes the score's
// default tempo, counted in the signature's beat.
TEST_F(MidiToScoreTest, SystemsTakeTheTimeSignatureAndTheFirstTheTempo) {
    struct TCase {
        int numerator;
        int denominator;
        int beatUnit;  // note-value code of the default tempo's beat
    };
    for (const TCase& c : std::vector<TCase>{{4, 4, 4}, {6, 8, 5}, {3, 2, 3}}) {
        SCOPED_TRACE(std::to_string(c.numerator) + '/' + std::to_string(c.denominator));
        m_build = TMidiScoreBuild{};
        m_model = std::make_unique<CMidiTestModel>(2);
        TMidiTimeSignature signature;
        signature.numerator = c.numerator;
        signature.denominator = c.denominator;
        ASSERT_TRUE(m_model->System(0).SetTimeSignature(signature));
        auto* tempo = new CMidiTempo(m_model->Midi().NewObjectId());
        tempo->SetBpm(90);
        m_model->Measure(0, 0).AddEvent(tempo);
        m_part = m_doc.m_score.InsertPartWithUndo(&m_direct, 0);
        ASSERT_NE(m_part, nullptr);
        ASSERT_EQ(BuildScorePartFromMidi(m_model->Part(), *m_part, &m_direct, m_build), m_part);
        ASSERT_EQ(m_part->GetSystemManager()->GetSystemCount(), 2);
        for (int s = 0; s < 2; ++s) {
            const CTimeSignatureChunk* time = m_part->GetSystemManager()->GetSystem(s)->GetTimeSignature();
            ASSERT_NE(time, nullptr);
            EXPECT_EQ(time->GetNumerator(), c.numerator);
            EXPECT_EQ(time->GetDenominator(), c.denominator);
        }
        EXPECT_EQ(m_doc.m_score.GetDefaultTempo().beatsPerMinute, 90);
        EXPECT_EQ(m_doc.m_score.GetDefaultTempo().beatUnit, c.beatUnit);
    }
}

TEST_F(MidiToScoreTest, AWholeRestSitsInTheMiddleOfAnEmptyBar) {
    Build({});
    const CVerticalEventChunk* rest = nullptr;
    for (const CMeasureChunk* chunk : Bar(0).GetChunks()) {
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            rest = event;
    }
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest->GetPosition(), 0x4000);
}

TEST_F(MidiToScoreTest, ATieOverTheBarLineJoinsTheTwoHeads) {
    Build({{72, 360, 240}}, 2);
    EXPECT_EQ(Describe(0), "0:r3. 0:4(72)~");
    EXPECT_EQ(Describe(1), "0:4(72) 0:r3.");
}

// A note off every writable place (20 ticks past a beat) tied over the bar line: its first part still reaches the
// line, so the tie joins two heads that sound as one note (it once stopped three 512ths short, and played twice).
TEST_F(MidiToScoreTest, ANoteOffTheGridTiedOverTheBarLineReachesTheLine) {
    Build({{72, 380, 120}}, 2);
    EXPECT_EQ(Describe(0), "0:r3 0:r4 0:r7. 0:8(72)~ 0:6(72)~ 0:5(72)~");
    EXPECT_EQ(Describe(1), "0:7.(72) 0:r8 0:r6 0:r5 0:r4 0:r3");
}

TEST_F(MidiToScoreTest, NotesBeyondTheHighestVoiceGetNoChunk) {
    // Three notes start together and end at three different times: with voices 0 and 1 the third has none.
    Build({{60, 0, 120}, {64, 0, 240}, {67, 0, 480}}, 1, 4, 4, 1);
    const std::string text = Describe(0);
    int written = 0;
    for (const char* key : {"(60)", "(64)", "(67)"})
        written += text.find(key) != std::string::npos ? 1 : 0;
    EXPECT_EQ(written, 2) << text;
    EXPECT_EQ(text.find("0:r"), std::string::npos) << text;  // voice 0 holds a note from the start
    EXPECT_NE(text.find("1:3("), std::string::npos) << text;
    EXPECT_NE(text.find("0:2("), std::string::npos) << text;
}

// A chord that starts while a voice used in the bar is silent over the chord's whole span spreads into it.
TEST_F(MidiToScoreTest, AChordSpreadsIntoAVoiceIdleOverItsSpan) {
    Build({{60, 0, 240}, {72, 0, 120}, {64, 240, 240}, {67, 240, 240}}, 1, 4, 4, 1);
    const std::string text = Describe(0);
    // Which head of the chord stays depends on the order of the bar's events; each voice takes one.
    const bool lowInZero = text.find("0:3(64)") != std::string::npos && text.find("1:3(67)") != std::string::npos;
    const bool highInZero = text.find("0:3(67)") != std::string::npos && text.find("1:3(64)") != std::string::npos;
    EXPECT_TRUE(lowInZero || highInZero) << text;
}

TEST_F(MidiToScoreTest, ClefsFollowTheAverageKeyOfEachBar) {
    // Averages 55, 65 and 72: bass from the start, still bass at 65 (below 70), treble at 72.
    Build({{50, 0, 240}, {60, 240, 240}, {65, 480, 480}, {72, 960, 480}}, 3);
    const std::vector<std::int32_t> expected = {CClefChunk::kBass, CClefChunk::kBass, CClefChunk::kTreble};
    for (int bar = 0; bar < 3; ++bar) {
        const CClefChunk* clef = Bar(bar).GetClefAt(0);
        ASSERT_NE(clef, nullptr) << bar;
        EXPECT_EQ(clef->GetClefKind(), expected[static_cast<std::size_t>(bar)]) << "bar " << bar;
    }
}

TEST(MidiToScoreClefTest, TheAverageChoosesTrebleOrBass) {
    struct TCase {
        double average;
        bool first;
        std::int32_t current;
        std::int32_t expected;
    };
    const std::int32_t treble = CClefChunk::kTreble;
    const std::int32_t bass = CClefChunk::kBass;
    const std::vector<TCase> cases = {
        {55, true, treble, bass},  {60, true, bass, treble},    {0, true, bass, treble},   {65, false, bass, bass},
        {72, false, bass, treble}, {50, false, treble, treble}, {49, false, treble, bass}, {0, false, bass, bass},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ClefForAverage(c.average, c.first, c.current, false), c.expected)
            << c.average << (c.first ? " first" : " later") << " from " << c.current;
    }
    EXPECT_EQ(ClefForAverage(40, true, treble, true), CClefChunk::kPercussion);
}

// Key 61 is written as D flat or C sharp as the key signature has it: one staff step above C, or on it.
TEST_F(MidiToScoreTest, AKeyIsSpelledByTheKeySignature) {
    struct TCase {
        int key;  // sharps positive, flats negative
        int stepsAboveC;
    };
    const std::vector<TCase> cases = {{0, 1}, {-2, 1}, {-1, 0}, {3, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.key);
        Build({{60, 0, 240}, {61, 240, 240}}, 1, 4, 4, 0, c.key);
        std::vector<std::int32_t> steps;
        for (const CMeasureChunk* chunk : Bar(0).GetChunks()) {
            const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
            const auto* chord = event ? dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(0)) : nullptr;
            if (chord)
                steps.push_back(chord->GetNotes().front()->GetStep());
        }
        ASSERT_EQ(steps.size(), 2U);
        EXPECT_EQ(std::abs(steps[1] - steps[0]), c.stepsAboveC);
    }
}

TEST(MidiToScoreUnitsTest, BeamGroupsFollowTheTimeSignature) {
    struct TCase {
        int numerator;
        int denominator;
        int units;
    };
    const std::vector<TCase> cases = {{6, 8, 3}, {5, 4, 2}, {2, 2, 1}, {7, 16, 2}, {4, 4, 1}, {6, 4, 3},
                                      {3, 8, 3}, {4, 8, 2}, {5, 8, 3}, {3, 2, 1},  {9, 8, 3}, {2, 1, 2}};
    for (const TCase& c : cases)
        EXPECT_EQ(BeamGroupUnits(c.numerator, c.denominator), c.units) << c.numerator << '/' << c.denominator;
}

TEST(MidiToScoreUnitsTest, SingleValuesAreOneRunOfBits) {
    for (const std::int32_t single : {0, 128, 192, 224, 512, 768, 32, 48})
        EXPECT_TRUE(IsSingleValue(single)) << single;
    for (const std::int32_t split : {160, 320, 640, 96 + 256, 5})
        EXPECT_FALSE(IsSingleValue(split)) << split;
}

// Every length comes out whole in single values, whatever the grid: no piece of a note is lost.
TEST(MidiToScoreUnitsTest, SplittingKeepsTheWholeLength) {
    for (int denominator : {1, 2, 4, 8, 16}) {
        for (std::int32_t start = 0; start < 1024; start += 32) {
            for (std::int32_t length = 32; length <= 1024; length += 32) {
                const auto pieces = SplitNoteValues(start, length, denominator, {start, start + length});
                std::int32_t at = start;
                for (const TValuePiece& piece : pieces) {
                    EXPECT_EQ(piece.position, at);
                    EXPECT_TRUE(IsSingleValue(piece.length));
                    at += piece.length;
                }
                EXPECT_EQ(at, start + length) << "d " << denominator << " start " << start << " length " << length;
            }
        }
    }
}

// Above a denominator of 4 positions and lengths are counted on one scale (1/512 of a whole note), so beats of
// eighths and sixteenths split as they sound.
TEST_F(MidiToScoreTest, SignaturesWithShortAndLongBeatsSpellTheirValues) {
    struct TCase {
        int numerator;
        int denominator;
        std::vector<TNote> notes;
        const char* expected;
    };
    const std::vector<TCase> cases = {
        {3, 8, {{72, 0, 60}, {74, 60, 120}}, "0:5(72) 0:4(74)"},
        {6, 8, {{72, 0, 180}, {74, 180, 180}}, "0:4.(72) 0:4.(74)"},
        {7, 16, {{72, 0, 30}, {74, 30, 60}, {76, 90, 120}}, "0:6(72) 0:5(74) 0:4(76)"},
        {3, 2, {{72, 0, 240}, {74, 240, 480}}, "0:3(72) 0:2(74)"},
        {6, 8, {{72, 60, 180}}, "0:r5 0:4.(72) 0:r4"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.numerator) + '/' + std::to_string(c.denominator));
        Build(c.notes, 1, c.numerator, c.denominator);
        EXPECT_EQ(Describe(0), c.expected);
    }
}

}  // namespace
}  // namespace corv
