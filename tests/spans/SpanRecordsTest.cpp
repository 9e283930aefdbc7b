// Spanning markings through whole part records: every family's values survive save, load and save again, byte
// for byte, and the loaded markings are linked to their staff and anchors.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "spans/CAccelerandoChunkData.h"
#include "spans/CAll8ChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CLongPedalChunkData.h"
#include "spans/COssiaChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTrillChunkData.h"
#include "spans/CTupletChunkData.h"
#include "support/CDizFixtureWriter.h"
#include "support/DamageHarness.h"
#include "support/ScoreGridInvariants.h"

namespace corv {
namespace {

// Gives the marking one end. The marking's staff must already be set, because the bar is looked up
// through data.GetStaff(). The position is set while the anchor is still in no bar, and the anchor
// is linked on both sides: to its bar, then to the marking.
void Anchor(CPart& part, CAnchoredSpanData& data, TKindCode kind, int slot, std::int32_t position) {
    CStaff& staff = *data.GetStaff();
    auto* anchor = new CLongChunkEnd(kind, static_cast<TObjectId>(++*part.GetIdCounter()));
    anchor->SetPosition(position);
    anchor->AttachToMeasure(*staff.GetMeasure(slot));
    data.AttachAnchor(*anchor);
}

// Builds a complete marking from bar startSlot to bar endSlot of one staff. Both slots may be the
// same bar, since the start at 0x1800 still lies before the end at 0x6400. No pieces are built
// here; a test that needs them before the first save calls RebuildSpanningMarkings itself.
template <typename T>
T* AddSpan(CPart& part, int staff, int startSlot, int endSlot) {
    // The marking takes its id before its anchors do: with the counter at n it becomes n+1, the
    // start anchor n+2 and the end anchor n+3.
    auto* data = new T(static_cast<TObjectId>(++*part.GetIdCounter()));
    // Has to come before the two Anchor calls, which read the staff back from the marking.
    data->SetStaff(part.GetSystemManager()->GetStaff(staff));
    Anchor(part, *data, data->GetStartKind(), startSlot, 0x1800);
    Anchor(part, *data, data->GetEndKind(), endSlot, 0x6400);
    return data;
}

// Needs a score whose load succeeded: part 0 is dereferenced without a check, and the reference
// cast throws std::bad_cast if the object is not a CPart. The part it returns can be changed even
// though the score is const.
CPart& PartOf(const CScore& score) {
    return dynamic_cast<CPart&>(score.GetPart(0)->GetPartObject());
}

// Compares whole saves first, then single values. The byte comparison covers whatever is written,
// but a value lost in the first save would be missing from both later ones, so the getters are
// checked against the values set here.
TEST(SpanRecordsTest, EveryFamilyRoundTripsByteForByte) {
    auto part = test::MakeGridPart(2, 4);
    auto* slur = AddSpan<CSlurChunkData>(*part, 0, 0, 2);
    slur->SetVoice(3);
    slur->SetExtendDuration(60, false);
    slur->PlaceAboveOrBelow(true, 0x8800400, 0x8801000);
    slur->SetHidden(true);
    auto* words = AddSpan<CCrescendoChunkData>(*part, 1, 1, 1);
    words->SetSubtype(CDynamicsChunkData::kDiminuendo);
    words->SetUncommonName("sempre dim.");
    words->SetVoice(0);
    words->SetBasePitch(0x8800C00);
    auto* hairpin = AddSpan<CHairpinChunkData>(*part, 0, 1, 3);
    // The three numbers differ from each other, so fields swapped between writing and reading
    // would show in the checks below.
    hairpin->SetProperty0(333);
    hairpin->SetBeginVelocity(12);
    hairpin->SetEndVelocity(127);
    // Lays out the slur and the hairpin before the first save. Staff 1 is saved without this step,
    // as the load rebuilds the pieces anyway.
    part->GetSystemManager()->GetStaff(0)->RebuildSpanningMarkings();

    // The load gives fresh ids, so the second save is the one the third must repeat.
    CScore loaded;
    // A fatal check, because PartOf below relies on a loaded part.
    ASSERT_TRUE(test::LoadPartRecords(loaded, test::SavePartRecords(*part)));
    const std::vector<std::uint8_t> second = test::SavePartRecords(PartOf(loaded));
    CScore again;
    ASSERT_TRUE(test::LoadPartRecords(again, second));
    EXPECT_EQ(test::SavePartRecords(PartOf(again)), second);

    const CStaff& top = *PartOf(loaded).GetSystemManager()->GetStaff(0);
    const CStaff& bottom = *PartOf(loaded).GetSystemManager()->GetStaff(1);
    // The sizes are asserted before the lists are indexed. Markings stand in the order they were
    // added to their staff: slur then hairpin on staff 0, the words alone on staff 1.
    ASSERT_EQ(top.GetSpanningData().size(), 2u);
    ASSERT_EQ(bottom.GetSpanningData().size(), 1u);
    const auto* loadedSlur = dynamic_cast<const CSlurChunkData*>(top.GetSpanningData()[0]);
    ASSERT_NE(loadedSlur, nullptr);
    // Point 3's x is the length the last lay-out measured; the rest is as saved.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(loadedSlur->GetPoints()[static_cast<std::size_t>(i)], slur->GetPoints()[static_cast<std::size_t>(i)]);
    // Compared with the original slur rather than with a literal, because PlaceAboveOrBelow
    // derived the height from its arguments.
    EXPECT_EQ(loadedSlur->GetEndHeight(false), slur->GetEndHeight(false));
    EXPECT_EQ(loadedSlur->GetVoice(), 3);
    EXPECT_TRUE(loadedSlur->IsExtendDisabled());
    EXPECT_TRUE(loadedSlur->IsHidden());
    ASSERT_NE(loadedSlur->GetEndAnchor(), nullptr);
    EXPECT_EQ(loadedSlur->GetEndAnchor()->GetPosition(), 0x6400);
    // Compares pointers within the loaded part: the anchor must sit in the loaded staff's own bar
    // 2, the endSlot given to AddSpan.
    EXPECT_EQ(MeasureOfChunk(loadedSlur->GetEndAnchor()), top.GetMeasure(2));
    // The load rebuilt the pieces: one per covered bar.
    EXPECT_EQ(loadedSlur->GetPieces().size(), 3u);
    const auto* loadedWords = dynamic_cast<const CCrescendoChunkData*>(bottom.GetSpanningData()[0]);
    ASSERT_NE(loadedWords, nullptr);
    EXPECT_EQ(loadedWords->GetUncommonName(), "sempre dim.");
    EXPECT_EQ(loadedWords->GetSubtype(), CDynamicsChunkData::kDiminuendo);
    // No velocity was set on this marking, so 105 is a value the marking supplied itself.
    EXPECT_EQ(loadedWords->GetBeginVelocity(), 105);
    EXPECT_EQ(loadedWords->GetVoice(), 0);
    EXPECT_EQ(loadedWords->GetBasePitch(), 0x8800C00);
    const auto* loadedHairpin = dynamic_cast<const CHairpinChunkData*>(top.GetSpanningData()[1]);
    ASSERT_NE(loadedHairpin, nullptr);
    EXPECT_EQ(loadedHairpin->GetProperty0(), 333);
    EXPECT_EQ(loadedHairpin->GetBeginVelocity(), 12);
    EXPECT_EQ(loadedHairpin->GetEndVelocity(), 127);
    // Checks the link back from anchor to marking; the slur's checks above went from marking to
    // anchor.
    EXPECT_EQ(loadedHairpin->GetStartAnchor()->GetData(), loadedHairpin);
}

// Saves the part, loads it, saves it again and checks that a third save repeats the second byte for byte;
// answers the loaded copy's part records holder.
void RoundTrip(CPart& part, CScore& loaded) {
    // A failed ASSERT leaves just this function, not the test that called it, so callers must test
    // HasFatalFailure() before they look into loaded. The first loaded copy is the one handed
    // back; the second serves the byte comparison alone.
    ASSERT_TRUE(test::LoadPartRecords(loaded, test::SavePartRecords(part)));
    const std::vector<std::uint8_t> second = test::SavePartRecords(PartOf(loaded));
    CScore again;
    ASSERT_TRUE(test::LoadPartRecords(again, second));
    EXPECT_EQ(test::SavePartRecords(PartOf(again)), second);
}

// Answers null both for an index past the end and for a marking of another family, so one
// ASSERT_NE in the caller covers both. The index counts the staff's markings of all families
// together, and the pointer is good only while the score lives.
template <typename T>
const T* Loaded(const CScore& loaded, int staff, std::size_t index) {
    const auto& list = PartOf(loaded).GetSystemManager()->GetStaff(staff)->GetSpanningData();
    return index < list.size() ? dynamic_cast<const T*>(list[index]) : nullptr;
}

TEST(SpanRecordsTest, TempoOctaveTrillTupletAndOssiaRecordsRoundTrip) {
    auto part = test::MakeGridPart(2, 4);
    auto* rit = AddSpan<CAccelerandoChunkData>(*part, 0, 0, 2);
    rit->SetSubtype(CAccelerandoChunkData::kRitenuto);
    rit->SetUncommonName("poco rit.");
    rit->SetBasePitch(0x8800E00);
    // Second on staff 0, hence index 1 below. Its base position is not set, so the later check
    // against kBassaBasePosition shows the one that goes with the subtype.
    auto* octave = AddSpan<CAll8ChunkData>(*part, 0, 1, 3);
    octave->SetSubtype(CAll8ChunkData::kOttavaBassa);
    octave->SetVoice(2);
    auto* trill = AddSpan<CTrillChunkData>(*part, 1, 0, 1);
    // The check after the load expects 5, not 69, so the value is reduced on the way; the test
    // fixes the result, not the place where that happens. A small value such as the 7 used in a
    // later test comes back as it was.
    trill->SetValue(69);
    trill->SetAccidental(0x20);
    trill->SetVoice(1);
    trill->SetBasePitch(0x8801200);
    auto* tuplet = AddSpan<CTupletChunkData>(*part, 1, 2, 2);
    // The label ends in a two-byte UTF-8 character, so the check below also shows that text
    // outside ASCII is kept byte for byte.
    tuplet->SetData(9, 8, "9:8 \xC3\xA9");
    tuplet->SetVoice(3);
    // The two ends get different heights, 0x200 apart. Only end 1 is read back by a getter; end 0
    // is covered by the byte comparison alone.
    tuplet->SetPosition(0, 0x87FF700);
    tuplet->SetPosition(1, 0x87FF900);
    AddSpan<COssiaChunkData>(*part, 1, 3, 3);

    CScore loaded;
    RoundTrip(*part, loaded);
    // RoundTrip's fatal failures do not stop this test by themselves, and loaded may hold no part
    // after one.
    if (HasFatalFailure())
        return;
    const auto* loadedRit = Loaded<CAccelerandoChunkData>(loaded, 0, 0);
    ASSERT_NE(loadedRit, nullptr);
    EXPECT_EQ(loadedRit->GetSubtype(), CAccelerandoChunkData::kRitenuto);
    // Neither value was set by hand: 100 and 50 are what the marking holds as a ritenuto.
    EXPECT_EQ(loadedRit->GetBeginValue(), 100);
    EXPECT_EQ(loadedRit->GetEndValue(), 50);
    EXPECT_EQ(loadedRit->GetUncommonName(), "poco rit.");
    EXPECT_EQ(loadedRit->GetBasePitch(), 0x8800E00);
    EXPECT_EQ(loadedRit->GetPieces().size(), 3u);
    const auto* loadedOctave = Loaded<CAll8ChunkData>(loaded, 0, 1);
    ASSERT_NE(loadedOctave, nullptr);
    EXPECT_EQ(loadedOctave->GetSubtype(), CAll8ChunkData::kOttavaBassa);
    EXPECT_EQ(loadedOctave->GetBasePitch(), CAll8ChunkData::kBassaBasePosition);
    EXPECT_EQ(loadedOctave->GetVoice(), 2);
    const auto* loadedTrill = Loaded<CTrillChunkData>(loaded, 1, 0);
    ASSERT_NE(loadedTrill, nullptr);
    EXPECT_EQ(loadedTrill->GetValue(), 5);
    EXPECT_EQ(loadedTrill->GetAccidental(), 0x20);
    EXPECT_EQ(loadedTrill->GetVoice(), 1);
    EXPECT_EQ(loadedTrill->GetBasePitch(), 0x8801200);
    const auto* loadedTuplet = Loaded<CTupletChunkData>(loaded, 1, 1);
    ASSERT_NE(loadedTuplet, nullptr);
    EXPECT_EQ(loadedTuplet->GetActualCount(), 9);
    EXPECT_EQ(loadedTuplet->GetNormalCount(), 8);
    EXPECT_EQ(loadedTuplet->GetLabel(), "9:8 \xC3\xA9");
    EXPECT_EQ(loadedTuplet->GetVoice(), 3);
    EXPECT_EQ(loadedTuplet->GetPosition(1), 0x87FF900);
    const auto* loadedOssia = Loaded<COssiaChunkData>(loaded, 1, 2);
    ASSERT_NE(loadedOssia, nullptr);
    // Both anchors are in bar 3, so there is a single piece.
    EXPECT_EQ(loadedOssia->GetPieces().size(), 1u);
    EXPECT_EQ(MeasureOfChunk(loadedOssia->GetStartAnchor()),
              PartOf(loaded).GetSystemManager()->GetStaff(1)->GetMeasure(3));
}

// The line is built without AddSpan because it gets steps in place of a start and an end anchor.
TEST(SpanRecordsTest, APedalLineKeepsItsStepsInOrderThroughASave) {
    auto part = test::MakeGridPart(1, 4);
    CStaff& staff = *part->GetSystemManager()->GetStaff(0);
    auto* line = new CLongPedalChunkData(static_cast<TObjectId>(++*part->GetIdCounter()));
    line->SetStaff(&staff);
    line->SetSubtype(CLongPedalChunkData::kPlain);
    line->SetProperty0(1800);
    // Added out of order: the line keeps them by bar, then position.
    for (const auto& [slot, position] : {std::pair{2, 0x6000}, std::pair{1, 0x4000}, std::pair{2, 0x1000}}) {
        // Ids follow the order of adding, which is not the order along the staff, so a list sorted
        // by id would fail the check below. The step gets its position and bar before AddStep, as
        // the line orders its steps by both.
        auto* step = new CLongPedalStepChunk(static_cast<TObjectId>(++*part->GetIdCounter()));
        step->SetPosition(position);
        step->AttachToMeasure(*staff.GetMeasure(slot));
        line->AddStep(*step);
    }
    CScore loaded;
    RoundTrip(*part, loaded);
    if (HasFatalFailure())
        return;
    const auto* loadedLine = Loaded<CLongPedalChunkData>(loaded, 0, 0);
    ASSERT_NE(loadedLine, nullptr);
    EXPECT_EQ(loadedLine->GetSubtype(), CLongPedalChunkData::kPlain);
    EXPECT_EQ(loadedLine->GetProperty0(), 1800);
    // Never set in this test, so the default must come through the save.
    EXPECT_EQ(loadedLine->GetBasePitch(), CLongPedalChunkData::kDefaultBasePosition);
    ASSERT_EQ(loadedLine->GetSteps().size(), 3u);
    const CStaff& loadedStaff = *PartOf(loaded).GetSystemManager()->GetStaff(0);
    // By bar first, then by position: the step added second leads, and the one added first comes
    // last.
    const std::pair<int, std::int32_t> expected[] = {{1, 0x4000}, {2, 0x1000}, {2, 0x6000}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(MeasureOfChunk(loadedLine->GetSteps()[i]), loadedStaff.GetMeasure(expected[i].first)) << i;
        EXPECT_EQ(loadedLine->GetSteps()[i]->GetPosition(), expected[i].second) << i;
    }
    // The steps reach from bar 1 to bar 2, one piece for each; bars 0 and 3 get none.
    EXPECT_EQ(loadedLine->GetPieces().size(), 2u);
}

// The anchors left in a staff's measures.
int AnchorsIn(const CStaff& staff) {
    // Walks the bars rather than the markings' own pointers, so it also finds anchors whose
    // marking is gone.
    int anchors = 0;
    for (int slot = 0; slot < staff.GetMeasureCount(); ++slot) {
        for (const CMeasureChunk* chunk : staff.GetMeasure(slot)->GetChunks())
            anchors += chunk->IsSpanAnchor() ? 1 : 0;
    }
    return anchors;
}

TEST(SpanRecordsTest, AMarkingWithBrokenEndsIsDroppedAtLoadAndTheMendReported) {
    // Each case breaks one rule and keeps the others. In the first the bars run in order, 0 to 2,
    // and only the staff differs. In the second the end's position, 0x6000, is greater than the
    // start's 0x1000, so only comparing bars reveals it. In the third the bar is the same and only
    // the positions are crossed.
    const struct {
        const char* name;
        int endStaff;
        int startSlot;
        std::int32_t startPosition;
        int endSlot;
        std::int32_t endPosition;
    } cases[] = {
        {"end on another staff", 1, 0, 0x1000, 2, 0x1000},
        {"end bars before the start", 0, 2, 0x1000, 0, 0x6000},
        {"end before the start in one bar", 0, 1, 0x6000, 1, 0x2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto part = test::MakeGridPart(2, 4);
        // A sound marking beside the broken one, to show that the load drops no more than it must.
        // It is of another family, so the cast below tells which of the two survived.
        auto* kept = AddSpan<CTrillChunkData>(*part, 0, 0, 1);
        kept->SetValue(7);
        // Made sound first, since AddSpan cannot produce crossed ends within a bar or ends on two
        // staves; place then moves both anchors.
        auto* broken = AddSpan<CTupletChunkData>(*part, 0, 0, 1);
        const auto place = [&](CLongChunkEnd& anchor, int staff, int slot, std::int32_t position) {
            // The anchor is used again right after this call, hence false here; the test of a
            // missing end passes true to lose its anchor. The position changes while the anchor is
            // in no bar.
            anchor.DetachFromMeasure(*anchor.GetMeasure(), false, nullptr);
            anchor.SetPosition(position);
            anchor.AttachToMeasure(*part->GetSystemManager()->GetStaff(staff)->GetMeasure(slot));
        };
        place(*broken->GetStartAnchor(), 0, c.startSlot, c.startPosition);
        place(*broken->GetEndAnchor(), c.endStaff, c.endSlot, c.endPosition);
        // Shows that the flag is clear before the save, so the true found below comes from the
        // load.
        EXPECT_FALSE(part->WasMendedAfterLoad());

        CScore loaded;
        // The load must succeed: crossed or scattered ends are mended, not a reason to refuse the
        // file.
        ASSERT_TRUE(test::LoadPartRecords(loaded, test::SavePartRecords(*part)));
        const CPart& loadedPart = PartOf(loaded);
        EXPECT_TRUE(loadedPart.WasMendedAfterLoad());
        const CStaff& top = *loadedPart.GetSystemManager()->GetStaff(0);
        ASSERT_EQ(top.GetSpanningData().size(), 1u);
        const auto* loadedTrill = dynamic_cast<const CTrillChunkData*>(top.GetSpanningData()[0]);
        ASSERT_NE(loadedTrill, nullptr);
        EXPECT_EQ(loadedTrill->GetValue(), 7);
        // The dropped marking's anchors went with it, wherever they were.
        EXPECT_EQ(AnchorsIn(top), 2);
        // In the first case the tuplet's end lay on this staff, so it must be cleared here too.
        // The two anchors left on the top staff are the trill's.
        EXPECT_EQ(AnchorsIn(*loadedPart.GetSystemManager()->GetStaff(1)), 0);
        EXPECT_THAT(test::CheckScoreGrid(loadedPart), testing::IsEmpty());
    }
}

// Every family's records cut short or with one byte changed: the load refuses the file or loads a sound grid
// whose markings save again, and never reads outside its buffers (the sanitizer build checks that).
TEST(SpanRecordsTest, DamagedSpanRecordsNeverBreakTheLoad) {
    auto part = test::MakeGridPart(2, 3);
    AddSpan<CSlurChunkData>(*part, 0, 0, 1);
    AddSpan<CHairpinChunkData>(*part, 1, 0, 2);
    // The name puts text into the record, so cuts and changed bytes can fall inside a string as
    // well.
    AddSpan<CAccelerandoChunkData>(*part, 0, 1, 2)->SetUncommonName("accel.");
    AddSpan<CAll8ChunkData>(*part, 1, 1, 1);
    AddSpan<CTrillChunkData>(*part, 0, 2, 2);
    AddSpan<CTupletChunkData>(*part, 1, 2, 2)->SetDataForCount(7);
    AddSpan<COssiaChunkData>(*part, 0, 0, 0);
    CStaff& staff = *part->GetSystemManager()->GetStaff(1);
    auto* line = new CLongPedalChunkData(static_cast<TObjectId>(++*part->GetIdCounter()));
    line->SetStaff(&staff);
    for (const int slot : {0, 2}) {
        auto* step = new CLongPedalStepChunk(static_cast<TObjectId>(++*part->GetIdCounter()));
        step->SetPosition(0x3000);
        step->AttachToMeasure(*staff.GetMeasure(slot));
        line->AddStep(*step);
    }
    const std::vector<std::uint8_t> valid = test::SavePartRecords(*part);
    // Handed to both damage runs below. A fresh score for each call keeps one damaged load from
    // affecting the next. The checks inside are EXPECTs because ASSERT needs a function returning
    // void, and this one returns a verdict.
    const auto read = [](std::span<const std::uint8_t> bytes) {
        CScore holder;
        if (!test::LoadPartRecords(holder, {bytes.begin(), bytes.end()}))
            return test::ReadVerdict::Refused;
        EXPECT_THAT(test::CheckScoreGrid(PartOf(holder)), testing::IsEmpty());
        EXPECT_FALSE(test::SavePartRecords(PartOf(holder)).empty());
        return test::ReadVerdict::Loaded;
    };
    // The undamaged bytes must load first; otherwise the refusals below would prove nothing about
    // the damage.
    ASSERT_EQ(read(valid), test::ReadVerdict::Loaded);
    test::ExpectTruncationsRefused(valid, read, test::RecordEnds(valid));
    // A changed byte may still give a loadable file, so either verdict is accepted, and the checks
    // inside read judge what was loaded.
    EXPECT_GT(test::RunSingleByteCorruptions(valid, read), 0);
}

// Unlike crossed ends, a missing end does not cost the marking its place: it stays in the staff's
// list, incomplete, and is saved again unchanged.
TEST(SpanRecordsTest, AMarkingWithAMissingEndIsKeptWithoutPieces) {
    auto part = test::MakeGridPart(1, 3);
    auto* slur = AddSpan<CSlurChunkData>(*part, 0, 0, 1);
    // Takes the end out before the save, so the record is written without one. The start anchor
    // stays in bar 0.
    slur->GetEndAnchor()->DetachFromMeasure(*slur->GetEndAnchor()->GetMeasure(), true, nullptr);
    CScore loaded;
    ASSERT_TRUE(test::LoadPartRecords(loaded, test::SavePartRecords(*part)));
    const std::vector<std::uint8_t> second = test::SavePartRecords(PartOf(loaded));
    const CStaff& staff = *PartOf(loaded).GetSystemManager()->GetStaff(0);
    ASSERT_EQ(staff.GetSpanningData().size(), 1u);
    const auto* loadedSlur = dynamic_cast<const CSlurChunkData*>(staff.GetSpanningData()[0]);
    ASSERT_NE(loadedSlur, nullptr);
    EXPECT_EQ(loadedSlur->GetEndAnchor(), nullptr);
    EXPECT_FALSE(loadedSlur->IsComplete());
    // With no end there is no stretch of bars to cover, so the rebuild at load makes no pieces.
    EXPECT_TRUE(loadedSlur->GetPieces().empty());
    CScore again;
    ASSERT_TRUE(test::LoadPartRecords(again, second));
    EXPECT_EQ(test::SavePartRecords(PartOf(again)), second);
}

}  // namespace
}  // namespace corv
