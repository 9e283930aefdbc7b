// Automatic beaming of a real measure: the chords of each voice, timed by the measure's time pass, reach the
// beam maker in groups by the time signature in force; rests and grace events take no part.

#include <gtest/gtest.h>

#include <vector>

#include "base/UndoNames.h"
#include "model/EditUndoCheck.h"
#include "model/ScoreUndoFixture.h"
#include "spans/BeamInsertion.h"
#include "spans/CBeamChunkData.h"
#include "symbols/CStemChunk.h"

namespace corv::test {
namespace {

constexpr std::int32_t kMiddleLine = 0x88004;

// Chords of one note on the middle line in voice 0 of new events at the positions, each of the value code.
std::vector<CDurationChunk*> AddChords(TScoreUndoFixture& f, CMeasure& measure,
                                       const std::vector<std::int32_t>& positions, const std::vector<int>& codes) {
    std::vector<CDurationChunk*> chords;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        auto* event = new CVerticalEventChunk(f.document.Next());
        event->SetPosition(positions[i]);
        event->AttachToMeasure(measure);
        auto* chord = new CStemChunk(f.document.Next(), codes[i], 0);
        EXPECT_TRUE(chord->SetVerticalEvent(event));
        chord->AddNewNote(f.document.Next(), kMiddleLine);
        chords.push_back(chord);
    }
    measure.SortChunks();
    measure.RecalcEventTimes(false);
    return chords;
}

std::vector<std::int32_t> Spread(int count) {
    std::vector<std::int32_t> positions;
    for (int i = 0; i < count; ++i)
        positions.push_back(0x200 + 0x600 * i);
    return positions;
}

// The sizes of the beams over the chords, in chord order; a chord with no beam counts as nothing.
std::vector<std::size_t> BeamSizes(const std::vector<CDurationChunk*>& chords) {
    std::vector<std::size_t> sizes;
    const CLongChunkData* last = nullptr;
    for (const CDurationChunk* chord : chords) {
        const CLongChunkData* beam = chord->GetBeam();
        if (beam && beam != last)
            sizes.push_back(dynamic_cast<const CBeamChunkData*>(beam)->GetStems().size());
        last = beam;
    }
    return sizes;
}

TEST(CMeasureBeamingTest, EachVoiceIsBeamedByTheGroupsOfTheSignatureInForce) {
    const struct {
        const char* name;
        std::int32_t numerator, denominator;  // 0/0: no time signature
        std::vector<std::size_t> groupSizes;
    } cases[] = {
        {"no signature: quarters", 0, 0, {2, 2}},
        {"2/2: halves", 2, 2, {4}},
        {"6/8: dotted quarters", 6, 8, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture f;
        CSystem* system = f.part->GetSystemManager()->GetSystem(1);
        if (c.numerator != 0)
            InsertTimeSignature(nullptr, f.document.Next(), *system)->SetSignature(c.numerator, c.denominator, false);
        CMeasure* measure = system->GetMeasure(2);
        // Four eighths in voice 0 before the fixture's quarter rest at 0x6000, and a grace chord among them.
        std::vector<CDurationChunk*> eighths;
        for (std::int32_t position : {0x100, 0x200, 0x300, 0x400}) {
            auto* event = new CVerticalEventChunk(f.document.Next());
            event->SetPosition(position);
            event->AttachToMeasure(*measure);
            auto* stem = new CStemChunk(f.document.Next(), CDurationChunk::kEighth, 0);
            ASSERT_TRUE(stem->SetVerticalEvent(event));
            eighths.push_back(stem);
        }
        auto* grace = new CVerticalEventChunk(f.document.Next());
        grace->SetPosition(0x250);
        grace->SetGrace(true);
        grace->AttachToMeasure(*measure);
        ASSERT_TRUE((new CStemChunk(f.document.Next(), CDurationChunk::kEighth, 0))->SetVerticalEvent(grace));
        measure->RecalcEventTimes(false);

        std::vector<std::vector<CDurationChunk*>> beams;
        const int made = measure->AutoBeamVoices(
            nullptr, [&](COperationRecorder*, CMeasure& owner, std::span<CDurationChunk* const> chords) {
                EXPECT_EQ(&owner, measure);
                beams.emplace_back(chords.begin(), chords.end());
                return true;
            });
        ASSERT_EQ(made, static_cast<int>(c.groupSizes.size()));
        std::size_t next = 0;
        for (std::size_t beam = 0; beam < beams.size(); ++beam) {
            ASSERT_EQ(beams[beam].size(), c.groupSizes[beam]);
            for (CDurationChunk* chord : beams[beam])
                EXPECT_EQ(chord, eighths[next++]);
        }
    }
}

TEST(CMeasureBeamingTest, AutoBeamMakesRealBeamsByMetreAndUndoesAsOneStep) {
    const struct {
        const char* name;
        std::int32_t numerator, denominator;
        int eighths;
        std::vector<std::size_t> beams;
    } cases[] = {
        {"4/4: beams of two", 4, 4, 8, {2, 2, 2, 2}},
        {"6/8: beams of three", 6, 8, 6, {3, 3}},
        {"3/4: beams of two", 3, 4, 6, {2, 2, 2}},
        {"2/2: beams of four", 2, 2, 8, {4, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture f;
        CSystem* system = f.part->GetSystemManager()->GetSystem(1);
        InsertTimeSignature(nullptr, f.document.Next(), *system)->SetSignature(c.numerator, c.denominator, false);
        CMeasure* measure = system->GetMeasure(0);
        // The fixture's rest moves out of the way: only the eighths sound in voice 0.
        measure->DeleteVerticalEventsWithUndo(nullptr);
        const std::vector<CDurationChunk*> chords =
            AddChords(f, *measure, Spread(c.eighths), std::vector<int>(c.eighths, CDurationChunk::kEighth));
        CheckEditUndoRedo(f, kUndoApplyAutoBeams, [&] { return measure->AutoBeamWithUndo(&f.Recorder()); });
        EXPECT_EQ(BeamSizes(chords), c.beams);
        // Beamed already: a second run finds nothing to do.
        EXPECT_FALSE(measure->AutoBeamWithUndo(&f.Recorder()));
    }
}

TEST(CMeasureBeamingTest, QuartersSplitRunsAndChordsInBeamsAreLeftAlone) {
    TScoreUndoFixture f;
    CMeasure* measure = f.part->GetSystemManager()->GetSystem(1)->GetMeasure(0);
    measure->DeleteVerticalEventsWithUndo(nullptr);
    // Without a signature the groups are quarters. Eighth and quarter share the first group (the quarter leaves
    // the eighth alone), the next eighth is alone in the second; the third group holds three sixteenths and an
    // eighth, of which the middle sixteenth and the eighth already share a beam.
    constexpr int e = CDurationChunk::kEighth;
    constexpr int q = CDurationChunk::kQuarter;
    constexpr int s16 = CDurationChunk::kEighth + 1;
    const std::vector<CDurationChunk*> chords = AddChords(f, *measure, Spread(7), {e, q, e, s16, s16, s16, e});
    ASSERT_NE(InsertBeamWithUndo(*measure->GetStaff(), std::vector<CDurationChunk*>{chords[4], chords[6]}, nullptr),
              nullptr);
    f.Recorder().Begin(kUndoApplyAutoBeams);
    measure->AutoBeamWithUndo(&f.Recorder());
    ASSERT_TRUE(f.Recorder().End());
    EXPECT_EQ(chords[0]->GetBeam(), nullptr);
    EXPECT_EQ(chords[2]->GetBeam(), nullptr);
    // The free sixteenths are beamed past the one in the old beam, which stays as it was.
    ASSERT_NE(chords[3]->GetBeam(), nullptr);
    EXPECT_EQ(chords[3]->GetBeam(), chords[5]->GetBeam());
    EXPECT_EQ(chords[4]->GetBeam(), chords[6]->GetBeam());
}

TEST(CMeasureBeamingTest, TrivialBeamsGoAndBeamsAreCopiedByTimeRange) {
    TScoreUndoFixture f;
    CSystem* system = f.part->GetSystemManager()->GetSystem(1);
    CMeasure* source = system->GetMeasure(0);
    CMeasure* target = system->GetMeasure(1);
    source->DeleteVerticalEventsWithUndo(nullptr);
    target->DeleteVerticalEventsWithUndo(nullptr);
    constexpr int e = CDurationChunk::kEighth;
    const std::vector<CDurationChunk*> sourceChords = AddChords(f, *source, Spread(4), {e, e, e, e});
    const std::vector<CDurationChunk*> targetChords = AddChords(f, *target, Spread(4), {e, e, e, e});
    // One beam over the first three chords of the source: the copy beams the target's first three.
    ASSERT_NE(
        InsertBeamWithUndo(*source->GetStaff(),
                           std::vector<CDurationChunk*>{sourceChords[0], sourceChords[1], sourceChords[2]}, nullptr),
        nullptr);
    CheckEditUndoRedo(f, kUndoApplyAutoBeams, [&] { return target->CopyBeamsFrom(&f.Recorder(), *source) == 1; });
    EXPECT_EQ(BeamSizes(targetChords), (std::vector<std::size_t>{3}));
    EXPECT_EQ(targetChords[3]->GetBeam(), nullptr);

    // A beam left with one chord is removed; one over a grace chord would stay.
    auto* beam = dynamic_cast<CBeamChunkData*>(targetChords[0]->GetBeam());
    beam->RemoveStem(*targetChords[1]);
    beam->RemoveStem(*targetChords[2]);
    ASSERT_EQ(beam->GetStems().size(), 1U);
    CheckEditUndoRedo(f, kUndoApplyAutoBeams, [&] { return target->RemoveTrivialBeamsWithUndo(&f.Recorder()) == 1; });
    EXPECT_EQ(targetChords[0]->GetBeam(), nullptr);
}

TEST(CMeasureBeamingTest, ABeamInsertionIsRefusedOverAStemThatHasOne) {
    TScoreUndoFixture f;
    CMeasure* measure = f.part->GetSystemManager()->GetSystem(1)->GetMeasure(0);
    constexpr int e = CDurationChunk::kEighth;
    const std::vector<CDurationChunk*> chords = AddChords(f, *measure, Spread(3), {e, e, e});
    ASSERT_NE(InsertBeamWithUndo(*measure->GetStaff(), std::vector<CDurationChunk*>{chords[0], chords[1]}, nullptr),
              nullptr);
    const std::vector<std::uint8_t> before = SnapshotScore(f.Score());
    f.Recorder().Begin(kUndoApplyAutoBeams);
    EXPECT_EQ(
        InsertBeamWithUndo(*measure->GetStaff(), std::vector<CDurationChunk*>{chords[1], chords[2]}, &f.Recorder()),
        nullptr);
    EXPECT_EQ(InsertBeamWithUndo(*measure->GetStaff(), std::vector<CDurationChunk*>{chords[2]}, &f.Recorder()),
              nullptr);
    f.Recorder().End();
    EXPECT_EQ(SnapshotScore(f.Score()), before);
}

}  // namespace
}  // namespace corv::test
