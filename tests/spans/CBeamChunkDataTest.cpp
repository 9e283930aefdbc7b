/*
 * Checks how a beam places its two ends, keeps its list of stems and splits into pieces bar by
 * bar. Most tests make chords with Chords, join them through BeamOver and compare exact positions,
 * in which one staff step is 0x100. The beam's list and each stem's link back to its beam are
 * checked together, since joining, splitting, merging and deleting have to change both. Pieces and
 * their level tables follow from the stems, and the last test fixes when a staff lays a beam out a
 * second time.
 */
#include "spans/CBeamChunkData.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ChordGridFixture.h"
#include "SpanRecordFixtures.h"
#include "model/CPasteAssociations.h"

namespace corv {
namespace {

using test::BelowStep;
using test::kStemUp;
using test::OwnStep;

class CBeamChunkDataTest : public test::CChordGridTest {
protected:
    // A beam over chords at 1/8, 3/8 and 5/8 of bar 0 (or further bars when given).
    CBeamChunkData* BeamOver(const std::vector<CStemChunk*>& stems) {
        // A vector of CStemChunk pointers does not convert to a vector of CDurationChunk pointers,
        // though each pointer does, so the list is copied for Create.
        std::vector<CDurationChunk*> joined(stems.begin(), stems.end());
        return CBeamChunkData::Create(Staff(), joined);
    }
    // Pitches and lengths are read in parallel, so lengths needs at least as many entries as
    // pitches. The codes may be fewer, and chords past their end become eighths. Places run
    // 0x1000, 0x3000, 0x5000, 0x7000 in a bar of 0x8000, so a fifth chord would fall beyond bar 0.
    std::vector<CStemChunk*> Chords(const std::vector<std::int32_t>& pitches, const std::vector<std::int32_t>& lengths,
                                    const std::vector<int>& codes = {}) {
        std::vector<CStemChunk*> chords;
        for (std::size_t i = 0; i < pitches.size(); ++i) {
            const int code = i < codes.size() ? codes[i] : CDurationChunk::kEighth;
            chords.push_back(Chord(0, static_cast<std::int32_t>(0x1000 + 0x2000 * i), pitches[i], lengths[i], code));
        }
        return chords;
    }
};

// An end normally lies seven steps from its chord: steps 0 and 2 give 0x8800700 and 0x8800900. An
// inner chord that would come too close shifts both ends: a middle note at step 8 pushes them to
// step 13, 0x8800D00, five beyond that note. Stems down mirror this, so a middle note at step -6
// gives step -11, 0x87FF500. The beam moves to the staff below when all notes are there, but not
// when just one of three is.
TEST_F(CBeamChunkDataTest, ComputeSlopePlacesTheEndsByDirectionStaffAndClearance) {
    const struct {
        const char* name;
        std::vector<std::int32_t> pitches;
        std::vector<std::int32_t> lengths;
        std::int32_t begin;
        std::int32_t end;
    } cases[] = {
        {"a rising line keeps its slant",
         {OwnStep(0), OwnStep(1), OwnStep(2)},
         {kStemUp, kStemUp, kStemUp},
         0x8800700,
         0x8800900},
        {"a high middle note raises both ends",
         {OwnStep(0), OwnStep(8), OwnStep(0)},
         {kStemUp, kStemUp, kStemUp},
         0x8800D00,
         0x8800D00},
        {"stems down put the beam below",
         {OwnStep(4), OwnStep(4), OwnStep(4)},
         {-kStemUp, -kStemUp, -kStemUp},
         0x87FFD00,
         0x87FFD00},
        {"a low middle note lowers both ends below",
         {OwnStep(4), OwnStep(-6), OwnStep(4)},
         {-kStemUp, -kStemUp, -kStemUp},
         0x87FF500,
         0x87FF500},
        {"own and staff-below notes keep the own staff",
         {OwnStep(4), BelowStep(4), OwnStep(4)},
         {kStemUp, kStemUp, kStemUp},
         0x8800B00,
         0x8800B00},
        {"notes all on the staff below put the beam there",
         {BelowStep(4), BelowStep(4), BelowStep(4)},
         {kStemUp, kStemUp, kStemUp},
         0x1800B00,
         0x1800B00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases put their chords at the same places in bar 0, so the grid is set up anew for
        // each; googletest itself calls SetUp once per test.
        SetUp();
        CBeamChunkData* beam = BeamOver(Chords(c.pitches, c.lengths));
        ASSERT_NE(beam, nullptr);
        EXPECT_EQ(beam->GetBeginPosition(), c.begin);
        EXPECT_EQ(beam->GetEndPosition(), c.end);
    }
}

// The stored length itself changes sign, not just the drawn direction. The end then lies at step 4
// plus 7, 0x8800B00, as if all three stems had pointed up from the start.
TEST_F(CBeamChunkDataTest, ComputeSlopeTurnsALastStemThatPointsTheOtherWay) {
    const auto chords = Chords({OwnStep(4), OwnStep(4), OwnStep(4)}, {kStemUp, kStemUp, -kStemUp});
    CBeamChunkData* beam = BeamOver(chords);
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(chords[2]->GetStoredStemLength(), kStemUp);
    EXPECT_EQ(beam->GetEndPosition(), 0x8800B00);
}

// A beam lies on one staff, so a setter that changes the staff takes the other end along and keeps
// that end's height within its staff: 0x8800B00 becomes 0x1800B00. Both setters are tried because
// each has to do this.
TEST_F(CBeamChunkDataTest, SettingOneEndMovesTheOtherToItsStaff) {
    CBeamChunkData* beam = BeamOver(Chords({OwnStep(4), OwnStep(4)}, {kStemUp, kStemUp}));
    beam->SetBeginPosition(0x1800300);
    EXPECT_EQ(beam->GetEndPosition(), 0x1800B00);
    beam->SetEndPosition(0x8800600);
    EXPECT_EQ(beam->GetBeginPosition(), 0x8800300);
}

TEST_F(CBeamChunkDataTest, FitToEndStemsMirrorsEachEndAboutItsChordAndTurnsUpwardStems) {
    const auto chords = Chords({OwnStep(4), OwnStep(6)}, {kStemUp, kStemUp});
    CBeamChunkData* beam = BeamOver(chords);
    ASSERT_EQ(beam->GetBeginPosition(), 0x8800B00);
    ASSERT_EQ(beam->GetEndPosition(), 0x8800D00);
    // Step 11 mirrored about step 4 is 2 * 4 - 11 = -3, or 0x87FFD00, and step 13 about step 6 is
    // -1, or 0x87FFF00. The rise of two steps survives because the chords rise by two as well.
    beam->FitToEndStems(nullptr);
    // Seven steps above a single note end seven steps below it.
    EXPECT_EQ(beam->GetBeginPosition(), 0x87FFD00);
    EXPECT_EQ(beam->GetEndPosition(), 0x87FFF00);
    for (const CStemChunk* chord : chords)
        EXPECT_EQ(chord->GetStoredStemLength(), -kStemUp);
}

TEST_F(CBeamChunkDataTest, SplitLeavesTwoBeamsWithFreshEndsAndMergeJoinsThemAgain) {
    const auto chords = Chords({OwnStep(0), OwnStep(2), OwnStep(4), OwnStep(6)}, {kStemUp, kStemUp, kStemUp, kStemUp});
    CBeamChunkData* beam = BeamOver(chords);
    // SplitAfter keeps the stems up to the given one here and returns a new beam on the same staff
    // with the later ones. This beam is left with a single stem, so it is no longer valid, yet it
    // still stands in the staff's list.
    CBeamChunkData* rest = beam->SplitAfter(*chords[0], nullptr);
    ASSERT_NE(rest, nullptr);
    ASSERT_EQ(beam->GetStems().size(), 1u);
    ASSERT_EQ(rest->GetStems().size(), 3u);
    EXPECT_EQ(Staff().GetSpanningData().size(), 2u);
    EXPECT_FALSE(beam->IsValid());
    EXPECT_EQ(chords[1]->GetBeam(), rest);
    // The new ends come from the new beam's own stems. Its outer chords at steps 2 and 6 differ by
    // four steps, but the beam rises by two: the higher end keeps its seven steps, 0x8800D00, and
    // the begin comes up to 0x8800B00 instead of 0x8800900.
    EXPECT_EQ(rest->GetBeginPosition(), 0x8800B00);
    EXPECT_EQ(rest->GetEndPosition(), 0x8800D00);
    // No stem follows chords[0] in its beam and none precedes chords[1] in rest, so either split
    // would make a beam without stems; both answer null.
    EXPECT_EQ(beam->SplitAfter(*chords[0], nullptr), nullptr);
    EXPECT_EQ(rest->SplitBefore(*chords[1], nullptr), nullptr);

    // The merge takes over the stems and drops the emptied beam from the staff, so rest must not
    // be used after this call.
    beam->MergeFrom(*rest);
    ASSERT_EQ(Staff().GetSpanningData().size(), 1u);
    ASSERT_EQ(beam->GetStems().size(), 4u);
    for (std::size_t i = 0; i < chords.size(); ++i) {
        EXPECT_EQ(beam->GetStems()[i], chords[i]) << i;
        EXPECT_EQ(chords[i]->GetBeam(), beam) << i;
    }
    // Here the new beam gets the earlier stems, the reverse of SplitAfter, and this one keeps the
    // given stem and those after it.
    CBeamChunkData* front = beam->SplitBefore(*chords[2], nullptr);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->GetStems().size(), 2u);
    EXPECT_EQ(beam->GetStems().front(), chords[2]);
}

TEST_F(CBeamChunkDataTest, AStemJoinsOnceAndLeavesItsOldBeamWithoutEndlessCalls) {
    const auto chords = Chords({OwnStep(0), OwnStep(2), OwnStep(4), OwnStep(6)}, {kStemUp, kStemUp, kStemUp, kStemUp});
    CBeamChunkData* first = BeamOver({chords[0], chords[1]});
    CBeamChunkData* second = BeamOver({chords[2], chords[3]});
    first->AddStem(*chords[1]);
    EXPECT_EQ(first->GetStems().size(), 2u);
    // A stem belongs to one beam at a time, so this has to change three things: first's list,
    // second's list and the stem's link.
    first->AddStem(*chords[2]);
    EXPECT_EQ(first->GetStems().size(), 3u);
    EXPECT_EQ(second->GetStems().size(), 1u);
    EXPECT_EQ(chords[2]->GetBeam(), first);
    // The stem is no longer in second's list, so this removal must leave its link alone. Clearing
    // it regardless would leave first listing a stem that points to no beam.
    second->RemoveStem(*chords[2]);
    EXPECT_EQ(chords[2]->GetBeam(), first);
    EXPECT_EQ(first->GetNextStem(*chords[1]), chords[2]);
    EXPECT_EQ(first->GetPreviousStem(*chords[0]), nullptr);
    // A stem the beam does not hold gets null, the same answer as at either end of the list.
    EXPECT_EQ(first->GetNextStem(*chords[3]), nullptr);
}

TEST_F(CBeamChunkDataTest, AStemsOwnSetBeamGoesThroughTheBeamsList) {
    const auto chords = Chords({OwnStep(0), OwnStep(2), OwnStep(4)}, {kStemUp, kStemUp, kStemUp});
    CBeamChunkData* first = BeamOver({chords[0], chords[1]});
    CBeamChunkData* second = BeamOver({chords[1], chords[2]});
    ASSERT_EQ(first->GetStems().size(), 1u) << "the middle stem left the first beam for the second";
    // SetBeam returns whether the link changed, and both lists follow it: first stays behind as an
    // empty beam, and second gets its third stem.
    EXPECT_TRUE(chords[0]->SetBeam(second));
    EXPECT_EQ(chords[0]->GetBeam(), second);
    EXPECT_TRUE(first->GetStems().empty()) << "the stem's old beam lists it no more";
    EXPECT_EQ(second->GetStems().size(), 3u);
    EXPECT_FALSE(chords[0]->SetBeam(second)) << "joining the same beam again changes nothing";
    // Null takes the stem out of its beam's list as well as clearing its link.
    EXPECT_TRUE(chords[2]->SetBeam(nullptr));
    EXPECT_EQ(chords[2]->GetBeam(), nullptr);
    EXPECT_EQ(second->GetStems().size(), 2u);
}

TEST_F(CBeamChunkDataTest, StemsAreKeptInBarAndPlaceOrder) {
    CStemChunk* late = Chord(1, 0x1000, OwnStep(2));
    CStemChunk* middle = Chord(0, 0x6000, OwnStep(2));
    CStemChunk* early = Chord(0, 0x1000, OwnStep(2));
    // The stems are passed in reverse order, so a list that merely appended them would fail. The
    // bars compare before the places: late and early share the place 0x1000 and differ only by
    // bar.
    CBeamChunkData* beam = BeamOver({late, middle, early});
    ASSERT_EQ(beam->GetStems().size(), 3u);
    EXPECT_EQ(beam->GetStems()[0], early);
    EXPECT_EQ(beam->GetStems()[1], middle);
    EXPECT_EQ(beam->GetStems()[2], late);
    EXPECT_TRUE(beam->SpansMeasures());
}

TEST_F(CBeamChunkDataTest, APastedBeamAThirdHigherKeepsItsSlant) {
    const auto chords = Chords({OwnStep(0), OwnStep(2)}, {kStemUp, kStemUp});
    CBeamChunkData* source = BeamOver(chords);
    // Ends set by hand tell a carried line from a freshly computed one. Chords at steps 2 and 4
    // would get 0x8800900 and 0x8800B00 on their own, while these ends raised by the two steps of
    // the paste give 0x8800D00 and 0x8800F00.
    source->SetBeginPosition(0x8800B00);
    source->SetEndPosition(0x8800D00);
    CPasteAssociations pasted;
    pasted.Register(chords[0]->CScoreObject::GetId(), Chord(2, 0x1000, OwnStep(2)));
    pasted.Register(chords[1]->CScoreObject::GetId(), Chord(2, 0x3000, OwnStep(4)));
    CBeamChunkData* copy = source->PasteTo(Staff(), pasted);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetStems().size(), 2u);
    EXPECT_EQ(copy->GetBeginPosition(), 0x8800D00);
    EXPECT_EQ(copy->GetEndPosition(), 0x8800F00);
    // Only one of the two stems has a pasted counterpart here, too few for a beam, so no copy is
    // made.
    CPasteAssociations half;
    half.Register(chords[0]->CScoreObject::GetId(), Chord(3, 0x1000, OwnStep(2)));
    EXPECT_EQ(source->PasteTo(Staff(), half), nullptr);
}

// A table has one entry per stem and one more at each edge, so three stems make five entries and
// stem k sits at k + 1. Each entry counts the lines to the left and right of its stem. A sixteenth
// between eighths shares one line with both neighbours, and its second line is a hook: {2, 1} puts
// it on the left, {1, 2} on the right.
TEST_F(CBeamChunkDataTest, LevelTablesGiveFullLinesAndHooks) {
    const struct {
        const char* name;
        std::vector<int> codes;
        std::uint32_t middleHalfBeam;
        std::vector<std::pair<int, int>> leftRight;
    } cases[] = {
        {"8-8-16: a left hook at the sixteenth", {5, 5, 6}, 1, {{0, 1}, {1, 1}, {2, 0}}},
        {"8-16-8, half beam 0: hook to the left", {5, 6, 5}, 0, {{0, 1}, {2, 1}, {1, 0}}},
        {"8-16-8, half beam 1: hook to the right", {5, 6, 5}, 1, {{0, 1}, {1, 2}, {1, 0}}},
        {"16 first: a right hook whatever its direction", {6, 5, 5}, 0, {{0, 2}, {1, 1}, {1, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const auto chords = Chords({OwnStep(4), OwnStep(4), OwnStep(4)}, {kStemUp, kStemUp, kStemUp}, c.codes);
        for (CStemChunk* chord : chords)
            chord->SetHalfBeamDirection(0);
        // The directions are set before the beam is made, so they are there when its pieces are
        // built. In the last case the first stem has direction 0, which means left, but its hook
        // goes right because no stem lies on its left.
        chords[1]->SetHalfBeamDirection(c.middleHalfBeam);
        CBeamChunkData* beam = BeamOver(chords);
        ASSERT_EQ(beam->GetPieces().size(), 1u);
        const auto& levels = dynamic_cast<CBeamChunk&>(*beam->GetPieces()[0]).GetLevels();
        ASSERT_EQ(levels.size(), 5u);
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(levels[k + 1].left, c.leftRight[k].first) << k;
            EXPECT_EQ(levels[k + 1].right, c.leftRight[k].second) << k;
        }
    }
}

TEST_F(CBeamChunkDataTest, ABeamOverABarlineHasAPiecePerBarAndItsStemsMeetOneLine) {
    CStemChunk* a = Chord(0, 0x4000, OwnStep(0));
    CStemChunk* b = Chord(0, 0x7000, OwnStep(1));
    CStemChunk* c = Chord(2, 0x2000, OwnStep(3), kStemUp, CDurationChunk::kEighth + 1);
    // Bar 1 holds no stem but still gets a piece, so the beam runs from bar 0 to bar 2 without a
    // gap.
    CBeamChunkData* beam = BeamOver({a, b, c});
    ASSERT_EQ(beam->GetPieces().size(), 3u);
    const auto& pieces = beam->GetPieces();
    const auto* first = dynamic_cast<const CBeamChunk*>(pieces[0]);
    const auto* middle = dynamic_cast<const CBeamChunk*>(pieces[1]);
    const auto* last = dynamic_cast<const CBeamChunk*>(pieces[2]);
    EXPECT_EQ(first->GetStems().size(), 2u);
    EXPECT_TRUE(middle->GetStems().empty());
    EXPECT_EQ(last->GetStems().size(), 1u);
    // The stemless middle bar carries the lines both neighbours share.
    ASSERT_EQ(middle->GetLevels().size(), 2u);
    // Without stems only the two edge entries remain: one line leaves the left edge, after the
    // eighth b, and two reach the right edge, before the sixteenth c.
    EXPECT_EQ(middle->GetLevels()[0].right, 1);
    EXPECT_EQ(middle->GetLevels()[1].left, 2);
    EXPECT_EQ(beam->GetTotalWidth(), middle->GetRawLengthBefore() + middle->GetRightX() + last->GetRightX());
    // The first and the last stem end on the beam's two ends.
    EXPECT_EQ(a->GetTopY(true), beam->GetBeginPosition());
    EXPECT_EQ(c->GetTopY(true), beam->GetEndPosition());
}

TEST_F(CBeamChunkDataTest, RecordsCountThenIdsThenBothEnds) {
    const auto chords = Chords({OwnStep(0), OwnStep(2), OwnStep(4)}, {kStemUp, kStemUp, kStemUp});
    CBeamChunkData* beam = BeamOver(chords);
    const std::vector<std::uint8_t> body = test::WrittenBody(*beam);
    // The base fields take 13 bytes, the count two, the three ids four each and the two ends four
    // each, 35 in all. The count is big-endian, so its bytes are 0 and 3.
    ASSERT_EQ(body.size(), 13u + 2 + 3 * 4 + 8);
    EXPECT_EQ(body[13], 0);
    EXPECT_EQ(body[14], 3);
    CDizReadStream in(body);
    // The body alone carries no header, so the reader has to be told the version before Load.
    in.SetVersion(kDizVersion);
    CBeamChunkData loaded(1);
    loaded.Load(in);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(loaded.GetMemberReferenceCount(), 3);
    EXPECT_EQ(loaded.GetBeginPosition(), beam->GetBeginPosition());
    EXPECT_EQ(loaded.GetEndPosition(), beam->GetEndPosition());
}

TEST_F(CBeamChunkDataTest, DeletingABeamOrItsStemsLeavesNoLinkBehind) {
    const auto chords = Chords({OwnStep(0), OwnStep(2), OwnStep(4)}, {kStemUp, kStemUp, kStemUp});
    CBeamChunkData* beam = BeamOver(chords);
    chords[1]->RemoveFromVerticalEvent(true);
    EXPECT_EQ(beam->GetStems().size(), 2u);
    // Laying the beam out after the removal would run into the missing chord if the beam still
    // held it.
    beam->RebuildPieces();
    // The beam must not be touched after Delete, so the checks go through the staff and the
    // remaining stems.
    beam->Delete();
    EXPECT_TRUE(Staff().GetSpanningData().empty());
    EXPECT_EQ(chords[0]->GetBeam(), nullptr);
    EXPECT_EQ(chords[2]->GetBeam(), nullptr);
}

TEST_F(CBeamChunkDataTest, PruningDeletesABeamLeftWithoutStemsAndKeepsTheOthers) {
    const auto chords = Chords({OwnStep(0), OwnStep(2), OwnStep(4), OwnStep(6)}, {kStemUp, kStemUp, kStemUp, kStemUp});
    CBeamChunkData* emptied = BeamOver({chords[0], chords[1]});
    CBeamChunkData* kept = BeamOver({chords[2], chords[3]});
    // Losing its last stem does not delete a beam; it stays with an empty list until the prune,
    // after which emptied must not be used.
    emptied->RemoveStem(*chords[0]);
    emptied->RemoveStem(*chords[1]);
    Staff().PruneIncompleteSpanningMarkingsWithUndo(nullptr);
    ASSERT_EQ(Staff().GetSpanningData().size(), 1u);
    EXPECT_EQ(Staff().GetSpanningData().front(), kept);
    EXPECT_EQ(chords[2]->GetBeam(), kept);
}

// A staff's rebuild lays a beam out once, and again only when that layout turned a stem: a stem reaches the beam
// from the side it points to, so a beam passing just inside a head's top turns the stem, and the next layout reads
// the new direction. Each case starts from the same stem ends and compares with a rebuild laid out twice.
TEST_F(CBeamChunkDataTest, AStaffsRebuildLaysABeamOutAgainOnlyAfterItTurnedAStem) {
    const struct {
        const char* name;
        std::int32_t belowMiddleTop;  // how far the beam passes below the middle chord's top
        bool turns;
    } cases[] = {
        {"the beam above every head", -7 * 256, false},
        {"the beam just inside the middle chord's top", 64, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const auto chords = Chords({OwnStep(0), OwnStep(8), OwnStep(0)}, {kStemUp, kStemUp, kStemUp});
        CBeamChunkData* beam = BeamOver(chords);
        // Heights grow upward, so a negative belowMiddleTop lifts the line: -7 * 256 is seven
        // steps above the chord's top, while 64 is a quarter of a step inside it.
        const std::int32_t line = chords[1]->GetTopY(false) - c.belowMiddleTop;
        beam->SetBeginPosition(line);
        beam->SetEndPosition(line);
        std::vector<std::int32_t> start;
        for (const CStemChunk* chord : chords)
            start.push_back(chord->GetStemLength());
        // A layout rewrites the stem ends, so each run first puts the saved ones back. Otherwise a
        // later run would start from what the earlier one left, and the results could not be
        // compared.
        const auto endsAfter = [&](const std::function<void()>& layout) {
            for (std::size_t i = 0; i < chords.size(); ++i)
                chords[i]->SetBeamStemEnd(start[i]);
            layout();
            std::vector<std::int32_t> ends;
            for (const CStemChunk* chord : chords)
                ends.push_back(chord->GetStemLength());
            return ends;
        };
        const std::vector<std::int32_t> once = endsAfter([beam] { beam->RebuildPieces(); });
        // This reads the state left by the single layout above, so it has to come before the next
        // run.
        EXPECT_EQ(beam->IsLayoutSettled(), !c.turns);
        const std::vector<std::int32_t> twice = endsAfter([beam] {
            beam->RebuildPieces();
            beam->LayoutPieces();
        });
        // In the turning case one layout and two must differ, or the comparison below could not
        // show that the staff did the second one.
        EXPECT_EQ(once != twice, c.turns);
        EXPECT_EQ(endsAfter([this] { Staff().RebuildSpanningMarkings(); }), twice);
    }
}

}  // namespace
}  // namespace corv
