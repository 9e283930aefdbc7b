// The chord layout: head sides and seconds, the stem's direction and length for breves and whole notes, the
// stem end inside a beam, beam levels and hooks, shared heads, flag extents and the source-image queries.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "spans/CBeamChunkData.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/PitchTestScore.h"

namespace corv {
namespace {

using test::TPitchScore;

// Builds small scores in memory, sets pitches, codes and stem lengths on their chords and compares
// the layout numbers that come back with worked values. The cases share a few facts: a negative
// stem length points the stem down, one step is 256 units of height, and a pitch word keeps its
// step in the low 16 bits. Where beams matter, the beam is made before stem ends or levels are
// asked for, as both answers depend on it. Sides lists a chord's heads in the order of GetNotes,
// so a failure prints the whole arrangement.
std::vector<int> Sides(const CStemChunk& chord) {
    std::vector<int> sides;
    for (const CNoteChunk* note : chord.GetNotes())
        sides.push_back(note->GetSide());
    return sides;
}

TEST(ChordLayoutTest, HeadsTakeTheirSidesFromTheStemsFarEnd) {
    // Flag bits above the step: kOwn | 0x7FFD is the 0x87FFD of the first cases, while kBelow puts
    // a head on another staff than the chord's own.
    constexpr std::int32_t kOwn = 0x80000;
    constexpr std::int32_t kBelow = 0x10000;
    const struct {
        const char* name;
        std::vector<std::int32_t> pitches;  // lowest first
        bool down;
        std::vector<int> sides;  // 1 left of the stem line, lowest first
        bool second;
    } cases[] = {
        {"three steps, stem up", {0x87FFD, 0x87FFE, 0x87FFF}, false, {1, 0, 1}, true},
        {"three steps, stem down", {0x87FFD, 0x87FFE, 0x87FFF}, true, {0, 1, 0}, true},
        {"a third, stem up", {0x88000, 0x88002}, false, {1, 1}, false},
        {"four steps, stem up", {0x88000, 0x88001, 0x88002, 0x88003}, false, {1, 0, 1, 0}, true},
        {"one step on two staves", {kBelow | 0x8008, kOwn | 0x7FFF}, false, {1, 1}, false},
        {"same step on two staves", {kBelow | 0x8000, kOwn | 0x8000}, true, {0, 0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPitchScore score(1, 2);
        CStemChunk* chord = score.AddChord(0, 0x1000, {});
        ASSERT_NE(chord, nullptr);
        // The direction is set while the chord is still empty, so the heads added next are placed
        // against the stem they end up with.
        chord->SetStemLength(c.down ? -1792 : 1792);
        for (const std::int32_t pitch : c.pitches)
            chord->AddNewNote(score.Next(), pitch);
        // Four steps on an upward stem start left at the lowest head and alternate: 1, 0, 1, 0.
        // Starting from the top would give 0, 1, 0, 1, so this case pins the end the walk begins
        // at; three steps read the same both ways.
        EXPECT_EQ(Sides(*chord), c.sides);
        // Two heads a step apart on one staff raise the flag. A third does not, nor do the heads
        // of two staves, whose steps are not compared with each other.
        EXPECT_EQ(chord->GetSecondFlag() != 0, c.second);
    }
}

TEST(ChordLayoutTest, HeadExtremesAndWidthFollowTheSides) {
    TPitchScore score;
    CStemChunk* chord = score.AddChord(0, 0x1000, {{0x87FFD, 0}, {0x87FFE, 0}, {0x87FFF, 0}});
    EXPECT_EQ(chord->GetLeftHeads().low[CStemChunk::kHeadsOwn], 0x7FFD);
    EXPECT_EQ(chord->GetLeftHeads().high[CStemChunk::kHeadsOwn], 0x7FFF);
    EXPECT_EQ(chord->GetRightHeads().low[CStemChunk::kHeadsOwn], 0x7FFE);
    EXPECT_EQ(chord->GetRightHeads().high[CStemChunk::kHeadsOwn], 0x7FFE);
    // A group without heads keeps the starting values of a search for extremes, INT_MAX for the
    // lowest and 0 for the highest, so a caller must not take them for steps.
    EXPECT_EQ(chord->GetLeftHeads().low[CStemChunk::kHeadsAbove], INT_MAX);
    EXPECT_EQ(chord->GetLeftHeads().high[CStemChunk::kHeadsBelow], 0);
    // One column of heads is 4 units wide. The middle head stands right of the stem, which makes
    // two columns and 8 units.
    EXPECT_EQ(chord->GetWidthUnits(), 8);

    CStemChunk* single = score.AddChord(0, 0x3000, {{0x88002, 0}});
    EXPECT_EQ(single->GetWidthUnits(), 4);
    CStemChunk* eighth = score.AddChord(0, 0x5000, {{0x88002, 0}}, CDurationChunk::kEighth);
    EXPECT_EQ(eighth->GetWidthUnits(), 8) << "an unbeamed flag takes a head width right of the stem";

    // The stem line stands a head width right of the event with heads left of it.
    const std::int32_t space = 200;
    // With a space of 200 the offset is 200 * 9 / 8 = 225, a multiple that leaves no rounding to
    // hide an error.
    EXPECT_EQ(single->GetX(space) - single->GetVerticalEvent()->GetX(), space * 9 / 8);
    // Turning the stem down moves the head to the right of the line, so the stem falls back to the
    // event's own x.
    single->SetStemLength(-1792);
    EXPECT_EQ(single->GetX(space), single->GetVerticalEvent()->GetX());
}

TEST(ChordLayoutTest, BrevesAndWholeNotesPointDownWithoutAStem) {
    for (const int code : {CDurationChunk::kBreve, CDurationChunk::kWhole}) {
        SCOPED_TRACE(code);
        TPitchScore score;
        CStemChunk* chord = score.AddChord(0, 0x1000, {{0x88002, 0}}, code);
        // An upward length is asked for on purpose: codes without a stem drop it, store 0 and
        // still answer that they point down.
        chord->SetStemLength(1792);
        EXPECT_TRUE(chord->IsStemDown());
        EXPECT_EQ(chord->GetStoredStemLength(), 0);
        EXPECT_EQ(chord->GetFlagTop(), 0);
    }
}

TEST(ChordLayoutTest, StemEndInABeamReachesThroughTheLinesOfAChordPointingTheOtherWay) {
    // An upward chord beamed after a downward first chord is raised by (code - 4) x 375 - 188: lowered by 188
    // below an eighth. A downward chord after a downward first chord keeps the end it was given.
    const struct {
        int code;
        bool down;
        std::int32_t correction;
    } cases[] = {
        {CDurationChunk::kQuarter, false, -188},
        {CDurationChunk::kEighth, false, 187},
        {6, false, 562},
        {CDurationChunk::kEighth, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << (c.down ? " down" : " up"));
        TPitchScore score;
        CStemChunk* first = score.AddChord(0, 0x1000, {{0x88006, 0}}, CDurationChunk::kEighth);
        first->SetStemLength(-1792);
        CStemChunk* chord = score.AddChord(0, 0x3000, {{0x88002, 0}}, c.code);
        chord->SetStemLength(c.down ? -1792 : 1792);
        // The order matters: the correction below depends on the direction of the first chord of
        // the beam, so the downward chord leads the list.
        std::vector<CDurationChunk*> stems{first, chord};
        ASSERT_NE(CBeamChunkData::CreateUnsloped(score.Staff(), stems), nullptr);
        first->SetStemEndY(0x88006 * 256 - 2048);
        ASSERT_TRUE(first->IsStemDown());
        // The requested end lies eight steps, 8 * 256 = 2048, past the head on the chord's own
        // side, so without a correction the length would be 2048 up or down.
        const std::int32_t y = c.down ? 0x88002 * 256 - 2048 : 0x88002 * 256 + 2048;
        chord->SetStemEndY(y);
        // An upward eighth comes out as 2048 + 187 = 2235, a quarter as 2048 - 188 = 1860.
        EXPECT_EQ(chord->GetStemLength(), (c.down ? -2048 : 2048) + c.correction);
    }
}

TEST(ChordLayoutTest, BeamLevelsShareLinesAndTurnExtraLinesIntoHooks) {
    const struct {
        const char* name;
        std::uint32_t direction;
        bool noHooks;
        std::int32_t previous;
        std::int32_t next;
    } cases[] = {
        {"hook toward the next chord", 1, false, 1, 2},
        {"hook toward the previous chord", 0, false, 2, 1},
        {"no hooks", 1, true, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPitchScore score;
        CStemChunk* a = score.AddChord(0, 0x1000, {{0x88002, 0}}, CDurationChunk::kEighth);
        // Code 6 carries two beam lines and its eighth neighbours one each. One line is shared on
        // either side, and the second becomes a hook on the side that the direction names, giving
        // 1 and 2 or 2 and 1.
        CStemChunk* b = score.AddChord(0, 0x3000, {{0x88002, 0}}, 6);
        CStemChunk* d = score.AddChord(0, 0x5000, {{0x88002, 0}}, CDurationChunk::kEighth);
        std::vector<CDurationChunk*> stems{a, b, d};
        ASSERT_NE(CBeamChunkData::CreateUnsloped(score.Staff(), stems), nullptr);
        b->SetHalfBeamDirection(c.direction);
        // Starting at -1 shows an output that was left unwritten, as 0 is a real answer.
        std::int32_t previous = -1;
        std::int32_t next = -1;
        b->GetBeamLevels(previous, next, c.noHooks);
        EXPECT_EQ(previous, c.previous);
        EXPECT_EQ(next, c.next);
        a->GetBeamLevels(previous, next, c.noHooks);
        EXPECT_EQ(previous, 0) << "the first chord has no previous chord";
        EXPECT_EQ(next, 1);
    }
    // A chord in no beam and no event has no levels; outputs left untouched would sum to -2.
    CStemChunk alone(1, 6, 0);
    std::int32_t previous = -1;
    std::int32_t next = -1;
    alone.GetBeamLevels(previous, next, false);
    EXPECT_EQ(previous + next, 0);
}

TEST(ChordLayoutTest, OppositeStemsOverTheSamePitchesShareHeads) {
    const struct {
        const char* name;
        int otherCode;
        std::int32_t otherPitch;
        bool sameDirection;
        bool shares;
    } cases[] = {
        {"unison quarters", CDurationChunk::kQuarter, 0x88002, false, true},
        {"same direction", CDurationChunk::kQuarter, 0x88002, true, false},
        {"half against quarter", CDurationChunk::kHalf, 0x88002, false, false},
        {"whole against quarter", CDurationChunk::kWhole, 0x88002, false, false},
        {"a step apart", CDurationChunk::kQuarter, 0x88003, false, false},
        {"wholly above", CDurationChunk::kQuarter, 0x88009, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPitchScore score;
        CStemChunk* up = score.AddChord(0, 0x1000, {{0x88002, 0}});
        auto* event = up->GetVerticalEvent();
        CStemChunk* other = test::AddChordTo(*event, c.otherCode, {{c.otherPitch, 0}}, [&] { return score.Next(); });
        ASSERT_NE(other, nullptr);
        // A whole note drops this length and still answers down, so its case also meets the upward
        // quarter with opposite stems and is refused for its head.
        other->SetStemLength(c.sameDirection ? 1792 : -1792);
        EXPECT_EQ(up->CanShareHeads(*other), c.shares);
        // The answer must not depend on which of the two chords is asked.
        EXPECT_EQ(other->CanShareHeads(*up), c.shares);
    }
}

TEST(ChordLayoutTest, FlagExtentsReachSixStepsPastTheStemEnd) {
    TPitchScore score;
    CStemChunk* up = score.AddChord(0, 0x1000, {{0x88002, 0}}, CDurationChunk::kEighth);
    EXPECT_EQ(up->GetFlagTop(), 0x88002 * 256 + 1792);
    // The stem end is the top of an upward flag, and the bottom lies 6 * 256 = 1536 below it.
    EXPECT_EQ(up->GetFlagBottom(), 0x88002 * 256 + 1792 - 1536);
    CStemChunk* down = score.AddChord(0, 0x3000, {{0x88002, 0}}, 8);
    down->SetStemLength(-1792);
    EXPECT_EQ(down->GetFlagBottom(), 0x88002 * 256 - 1792);
    // With code 8 the flag reaches one step further, 256 + 1536 = 1792, which brings its top level
    // with the head.
    EXPECT_EQ(down->GetFlagTop(), 0x88002 * 256 - 1792 + 256 + 1536);
}

TEST(ChordLayoutTest, TheNearestImagedHeadIsFoundWithoutOverflowOnHugeRectangles) {
    TPitchScore score;
    CStemChunk* chord = score.AddChord(0, 0x1000, {{0x88000, 0}, {0x88004, 0}});
    chord->GetNotes()[0]->SetSourceImageRect({100, 200, 110, 208, 0});
    chord->GetNotes()[1]->SetSourceImageRect({100, 180, 110, 188, 0});
    std::int64_t best = 0;
    // The first rectangle has its middle at (105, 204), 10 and 1 away from the point, so 101. The
    // second is centred on (105, 184) and gives 100 + 441 = 541.
    EXPECT_EQ(chord->FindNearestNoteInImage(115, 205, false, false, best), chord->GetNotes()[0]);
    EXPECT_EQ(best, 10 * 10 + 1 * 1);
    EXPECT_EQ(chord->FindNearestNoteInImage(200, 205, false, false, best), nullptr);
    // A search that finds nothing overwrites the 101 of the last call, so best is meaningful only
    // along with a returned note.
    EXPECT_EQ(best, INT64_MAX);

    double sum = 0;
    int count = 0;
    chord->SumImageNoteWidths(sum, count);
    EXPECT_EQ(count, 2);
    // Both rectangles run from 100 to 110, so two widths of 10 make 20.
    EXPECT_DOUBLE_EQ(sum, 20.0);

    // A rectangle from a damaged file spanning the 32-bit range: squares stay inside 64 bits (UBSan watches).
    chord->GetNotes()[0]->SetSourceImageRect({INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0});
    EXPECT_EQ(chord->FindNearestNoteInImage(INT32_MAX, INT32_MIN, true, true, best), chord->GetNotes()[0]);
    // A sum of squares that wrapped round would show as a negative distance.
    EXPECT_GT(best, 0);
}

}  // namespace
}  // namespace corv
