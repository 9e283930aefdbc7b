// A recognised tablature staff taking the rhythm of the staff above: which events pair by pitch class, how a
// measure with an extra event still matches, and what a match copies (values, voices, beams, tuplets) or,
// when the staves agree too little, does not.

#include "layout/CStaffTupletMatcher.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/ScoreKinds.h"
#include "base/UndoNames.h"
#include "model/CScore.h"
#include "spans/CAnchoredSpanData.h"
#include "spans/CBeamChunkData.h"
#include "spans/CTupletChunkData.h"
#include "support/CUndoPropertyHarness.h"
#include "support/DizIdRenaming.h"
#include "support/ReopenedScore.h"
#include "support/ScoreGridInvariants.h"
#include "support/TestScoreSymbols.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/TablatureTestScore.h"

namespace corv {
namespace {

using test::TTablatureScore;

constexpr std::uint32_t kQuarterBits = 0x80;
constexpr std::uint32_t kEighthBits = 0x40;
constexpr std::uint32_t kHalfBits = 0x100;
// (code, voice, beamed, in a tuplet) of a tablature stem after the match.
const std::vector<int> kBeamed = {5, 0, 1, 0};
const std::vector<int> kInTriplet = {5, 0, 0, 1};
const std::vector<int> kSecondVoiceQuarter = {4, 1, 0, 0};

// An event of the given pitches, without notes behind them: enough for the pairing.
PitchGroupList Pitches(std::initializer_list<std::int32_t> pitches) {
    PitchGroupList list;
    for (std::int32_t pitch : pitches)
        list.groups.push_back({{}, pitch});
    return list;
}

TEST(CStaffTupletMatcherTest, EventsPairByTheirPitchClasses) {
    const struct {
        const char* name;
        PitchGroupList tablature, standard;
        bool match;
    } cases[] = {
        {"an octave apart", Pitches({64}), Pitches({52}), true},
        {"a common class between the outer pitches", Pitches({57, 64}), Pitches({60, 69}), true},
        {"two pitches with no common class", Pitches({64, 67}), Pitches({60, 71}), false},
        {"five pitches, one class differing", Pitches({48, 52, 55, 60, 64}), Pitches({48, 52, 55, 60, 65}), true},
        {"five pitches, two classes differing", Pitches({48, 52, 55, 60, 64}), Pitches({48, 53, 55, 60, 65}), false},
        {"three pitches against two", Pitches({48, 52, 55}), Pitches({48, 55}), false},
        {"two events without notes", Pitches({}), Pitches({}), true},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CStaffTupletMatcher::MatchEvents(c.tablature, c.standard), c.match);
        EXPECT_EQ(c.tablature.partner, c.match ? &c.standard : nullptr);
        // A paired event pairs no second time.
        PitchGroupList again = Pitches({});
        EXPECT_FALSE(c.match && CStaffTupletMatcher::MatchEvents(c.tablature, again));
    }
}

TEST(CStaffTupletMatcherTest, AMeasureMatchesPastOneExtraEvent) {
    const struct {
        const char* name;
        TMeasurePitchGroups tablature, standard;
        bool match;
    } cases[] = {
        {"an extra tablature event at the start",
         {Pitches({50}), Pitches({60}), Pitches({62}), Pitches({64})},
         {Pitches({60}), Pitches({62}), Pitches({64})},
         true},
        {"an extra standard event in the middle",
         {Pitches({60}), Pitches({62}), Pitches({65}), Pitches({67})},
         {Pitches({60}), Pitches({62}), Pitches({63}), Pitches({65}), Pitches({67})},
         true},
        {"one event differing in the middle of six",
         {Pitches({60}), Pitches({62}), Pitches({64}), Pitches({66}), Pitches({67}), Pitches({69})},
         {Pitches({60}), Pitches({62}), Pitches({64}), Pitches({65}), Pitches({67}), Pitches({69})},
         true},
        // Equally long lists skip nothing: both walks stop at once.
        {"one event differing at each end of six",
         {Pitches({61}), Pitches({62}), Pitches({64}), Pitches({65}), Pitches({67}), Pitches({70})},
         {Pitches({60}), Pitches({62}), Pitches({64}), Pitches({65}), Pitches({67}), Pitches({69})},
         false},
        {"nothing in common",
         {Pitches({61}), Pitches({63}), Pitches({66})},
         {Pitches({60}), Pitches({62}), Pitches({64})},
         false},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        CStaffTupletMatcher matcher;
        EXPECT_EQ(matcher.MatchMeasure(c.tablature, c.standard), c.match);
    }
}

class CStaffTupletMatcherScoreTest : public testing::Test {
protected:
    // The treble staff: bar 1 two beamed eighths (64, 67), a triplet of eighths (60, 62, 64) and a quarter 71
    // in the second voice, or with `tripletFirst` the triplet (64, 67, 60) before the beamed eighths (62, 64);
    // bar 2 two halves 60 and 62. The tablature staff the same pitches in bar 1, all quarters in voice 0, and
    // bar 2's two pitches given.
    void Build(std::int32_t tabKey1, std::int32_t tabKey2, bool tripletFirst = false) {
        COperationRecorder& rec = f.Recorder();
        rec.Begin(kUndoDeleteSymbol);
        CMeasure& treble = *f.treble->GetMeasure(0);
        std::vector<CDurationChunk*> beamed;
        std::vector<CDurationChunk*> triplet;
        const std::int32_t keys[] = {64, 67, 60, 62, 64};
        for (int i = 0; i < 5; ++i) {
            CNoteChunk* note = treble.AddNoteAtFraction(&rec, keys[i], i / 8.0, kEighthBits, 0);
            ASSERT_NE(note, nullptr);
            ((tripletFirst ? i < 3 : i >= 2) ? triplet : beamed).push_back(note->GetChord());
        }
        ASSERT_NE(treble.AddNoteAtFraction(&rec, 71, 0.75, kQuarterBits, 1), nullptr);
        for (const auto& [key, at] : {std::pair{60, 0.0}, {62, 0.5}})
            ASSERT_NE(f.treble->GetMeasure(1)->AddNoteAtFraction(&rec, key, at, kHalfBits, 0), nullptr);
        ASSERT_NE(CBeamChunkData::Create(*f.treble, beamed), nullptr);
        auto* tuplet = dynamic_cast<CTupletChunkData*>(
            CAnchoredSpanData::CreateWithUndo(rec, kTupletDataKind, 0, treble, triplet.front()->GetPosition() - 1,
                                              treble, triplet.back()->GetPosition() + 1));
        ASSERT_NE(tuplet, nullptr);
        tuplet->SetDataForCount(3);
        tuplet->Reassociate();

        CMeasure& tab = *f.tab->GetMeasure(0);
        for (int i = 0; i < 5; ++i)
            ASSERT_NE(tab.AddTabNoteAtFraction(&rec, 0, keys[i] - 52, i / 8.0, kQuarterBits, 0), nullptr);
        ASSERT_NE(tab.AddTabNoteAtFraction(&rec, 4, 0, 0.75, kQuarterBits, 0), nullptr);
        for (const auto& [key, at] : {std::pair{tabKey1, 0.0}, {tabKey2, 0.5}})
            ASSERT_NE(f.tab->GetMeasure(1)->AddTabNoteAtFraction(&rec, 0, key - 52, at, kQuarterBits, 0), nullptr);
        ASSERT_TRUE(rec.End());
    }

    // (code, voice, beamed, in a tuplet) of every tablature stem of bar `bar`, in order.
    std::vector<std::vector<int>> TabRhythm(int bar) {
        std::vector<std::vector<int>> rhythm;
        for (CMeasureChunk* chunk : f.tab->GetMeasure(bar)->GetChunks()) {
            if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk)) {
                for (int slot = 0; slot < CVerticalEventChunk::kVoiceSlots; ++slot) {
                    if (const CDurationChunk* stem = event->GetVoiceChunk(slot))
                        rhythm.push_back({stem->GetDurationCode(), stem->GetVoice(), stem->GetBeam() ? 1 : 0,
                                          stem->GetTupletCount()});
                }
            }
        }
        return rhythm;
    }

    // Matches the built staves and checks bar 1's tablature rhythm, the beam over the two eighths from the event
    // at `beamAt`, the tuplet over the three chords from the event at `tupletAt`, and that the matched staff saves
    // and loads back.
    void CheckMatch(const std::vector<std::vector<int>>& rhythm, std::size_t beamAt, std::size_t tupletAt) {
        CStaffTupletMatcher matcher;
        ASSERT_TRUE(matcher.Match(*f.tab, *f.treble));
        EXPECT_EQ(TabRhythm(0), rhythm);
        EXPECT_EQ(TabRhythm(1), (std::vector<std::vector<int>>{{3, 0, 0, 0}, {3, 0, 0, 0}}));
        // One beam over the two eighths and one tuplet over the three chords, both on the tablature staff.
        const auto& events = matcher.GetTablatureLists()[0];
        const CDurationChunk* first = events[beamAt].groups[0].notes[0]->GetStem();
        const CDurationChunk* second = events[beamAt + 1].groups[0].notes[0]->GetStem();
        EXPECT_EQ(first->GetBeam(), second->GetBeam());
        const auto* tuplet =
            dynamic_cast<const CTupletChunkData*>(events[tupletAt].groups[0].notes[0]->GetStem()->GetTuplet(0));
        ASSERT_NE(tuplet, nullptr);
        EXPECT_EQ(tuplet->GetMembers().size(), 3u);
        EXPECT_EQ(tuplet->GetStaff(), f.tab);
        EXPECT_EQ(tuplet->GetActualCount(), 3);
        EXPECT_EQ(test::CheckScoreGrid(*f.part), std::vector<std::string>{});

        // The matched staff saves and loads back to the same bytes (past the fresh ids of a load).
        test::CReopenedScore loaded(f.Score());
        ASSERT_EQ(static_cast<int>(loaded.Status()), 0);
        EXPECT_EQ(test::DifferenceBeyondIds(loaded.SavedBytes(), test::SnapshotScore(loaded.Score())), "");
    }

    TTablatureScore f;
};

TEST_F(CStaffTupletMatcherScoreTest, MatchingStavesCopyValuesVoicesBeamsAndTuplets) {
    Build(60, 62);
    CheckMatch({kBeamed, kBeamed, kInTriplet, kInTriplet, kInTriplet, kSecondVoiceQuarter}, 0, 2);
}

// The copied tuplet's start stands at 0 ahead of the bar's first chord, so the tuplet keeps that chord.
TEST_F(CStaffTupletMatcherScoreTest, ATupletOnTheBarsFirstNoteKeepsThatNote) {
    Build(60, 62, true);
    CheckMatch({kInTriplet, kInTriplet, kInTriplet, kBeamed, kBeamed, kSecondVoiceQuarter}, 3, 0);
}

TEST_F(CStaffTupletMatcherScoreTest, StavesMatchingInHalfTheirMeasuresCopyNothing) {
    // Bar 2 of the tablature holds 61, 63 against the treble's 60, 62: one bar of two matches, which is not
    // more than half.
    Build(61, 63);
    const std::vector<std::vector<int>> before = TabRhythm(0);
    CStaffTupletMatcher matcher;
    EXPECT_FALSE(matcher.Match(*f.tab, *f.treble));
    EXPECT_EQ(TabRhythm(0), before);
    // The events paired on the way stay paired inside the matcher.
    EXPECT_NE(matcher.GetTablatureLists()[0][0].partner, nullptr);
}

TEST_F(CStaffTupletMatcherScoreTest, ATablatureStaffAboveTheStandardOneIsNotMatched) {
    Build(60, 62);
    CSystemManager& manager = *f.part->GetSystemManager();
    // Here the tablature staff lies above the treble one: nothing to match.
    EXPECT_EQ(manager.MatchTablatureStaves(), 0);
    EXPECT_EQ(TabRhythm(0)[0][0], CDurationChunk::kQuarter);
}

}  // namespace
}  // namespace corv
