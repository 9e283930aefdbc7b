// Spacing a bar by time: the cases of the column rules as one table, the spread's free-space threshold, and a
// randomised run over generated bars that checks the spaced result and that undo gives back the saved bytes.

#include "layout/CSystemSpacer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/COperationRecorder.h"
#include "interchange/musicxml/ScoreBuilder.h"
#include "model/CMeasure.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CRestChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {
namespace {

// A whole note lasts 0x2a000 = 172032 ticks, so a quarter is exactly 43008.
constexpr std::int32_t kQuarter = 0x2a000 / 4;
constexpr std::uint8_t kSharp = 0x80;

// Grace events are left out because they get no column of their own; they are placed from the
// event they precede. The result follows the measure's chunk order and points into the score,
// which must outlive it.
std::vector<const CVerticalEventChunk*> MainEvents(const CMeasure& measure) {
    std::vector<const CVerticalEventChunk*> events;
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk); event && !event->IsGrace())
            events.push_back(event);
    }
    return events;
}

// Adds up the room the columns claim, in bar positions where 0x8000 is the full width. Callers use
// it again on the same spacer after a width change, so it depends on CollectColumns starting
// afresh.
std::int32_t SumOfColumns(CSystemSpacer& spacer) {
    spacer.CollectColumns();
    std::int32_t sum = 0;
    for (const CSystemSpacer::SpacingColumn& column : spacer.GetColumns())
        sum += column.leftWidth + column.rightWidth;
    return sum;
}

// Four quarters on a staff, the first sharpened when asked.
void Quarters(CScoreBuilder& score, int staff, bool sharp) {
    // Starting positions are 0x1000, 0x2800, 0x4000 and 0x5800. They only fix the order, since the
    // spacer places events by time.
    for (int i = 0; i < 4; ++i) {
        CStemChunk& chord = score.Chord(staff, 0, 0x1000 + 0x1800 * i, CDurationChunk::kQuarter, {kG4});
        if (sharp && i == 0)
            chord.GetNotes()[0]->SetAccidental(kSharp);
    }
}

// One bar setup with its own check. build runs before the score is finished and check after it, so
// check sees complete times and extents.
struct TSpacerCase {
    std::string name;
    int staves;
    std::function<void(CScoreBuilder&)> build;
    // Runs the spacer its own way and checks the bar.
    std::function<void(CScoreBuilder&, CSystem&)> check;
};

TEST(CSystemSpacerTest, BarsSpaceByTheColumnRules) {
    const std::vector<TSpacerCase> cases = {
        {"an empty bar keeps its other symbols", 1,
         [](CScoreBuilder& score) { score.Dynamic(0, 0, 0x2345, 3, 0x8000); },
         [](CScoreBuilder& score, CSystem& system) {
             CSystemSpacer spacer(system, nullptr, true, 0, UINT32_MAX);
             // Without events there are no columns, so no width is requested and the dynamic keeps
             // 0x2345.
             spacer.Run();
             EXPECT_TRUE(spacer.GetColumns().empty());
             EXPECT_EQ(spacer.GetNeededWidth(), 0);
             EXPECT_EQ(score.Bar(0, 0).GetChunks().back()->GetPosition(), 0x2345);
         }},
        {"a lone whole rest goes to the middle", 1,
         [](CScoreBuilder& score) { score.Rest(0, 0, 0x0800, CDurationChunk::kWhole); },
         [](CScoreBuilder& score, CSystem& system) {
             system.Respace(nullptr);
             // 0x4000 is half of the bar's 0x8000. Spacing by time would have put the rest near
             // the left edge instead.
             EXPECT_EQ(MainEvents(score.Bar(0, 0)).at(0)->GetPosition(), 0x4000);
         }},
        {"quarters follow their times", 1, [](CScoreBuilder& score) { Quarters(score, 0, false); },
         [](CScoreBuilder& score, CSystem& system) {
             const std::int32_t width = system.GetNominalWidth();
             system.Respace(nullptr);
             // Four plain quarters leave enough free room, so the bar must not be widened.
             EXPECT_EQ(system.GetNominalWidth(), width);
             const auto events = MainEvents(score.Bar(0, 0));
             ASSERT_EQ(events.size(), 4U);
             // Equal times after the first: equal steps, up to truncation.
             const std::int32_t step = events[2]->GetPosition() - events[1]->GetPosition();
             EXPECT_NEAR(events[3]->GetPosition() - events[2]->GetPosition(), step, 1);
             const std::int32_t h = score.Bar(0, 0).GetHeadWidthPosition();
             // Without an accidental the first column's left width is two head widths, and the
             // event stands right after it.
             EXPECT_EQ(events[0]->GetPosition(), 2 * h);
         }},
        {"an overfull bar widens to a quarter beyond its columns", 1,
         [](CScoreBuilder& score) {
             for (int i = 0; i < 8; ++i)
                 score.Chord(0, 0, 0x0800 + 0x0E00 * i, CDurationChunk::kEighth, {kG4}, 1)
                     .GetNotes()[0]
                     ->SetAccidental(0x34);
             // Columns are measured as fractions of the bar, so the same symbols claim more
             // positions in a narrow bar. A width of 4000 pushes their sum past 0x8000.
             score.Part().GetSystemManager()->GetSystem(0)->SetWidth(4000);
         },
         [](CScoreBuilder& score, CSystem& system) {
             CSystemSpacer probe(system, nullptr, true, 0, UINT32_MAX);
             // Measured before respacing, because widening the bar shrinks every column and the
             // expected width depends on the old sum.
             const std::int32_t sum = SumOfColumns(probe);
             ASSERT_GT(sum, 0x8000);
             system.Respace(nullptr);
             // The new width holds the columns plus a quarter. With a sum of 40000: 40000 / 32768
             // x 1.25 x 4000 = 6103.5, rounded up to 6104.
             EXPECT_EQ(system.GetNominalWidth(), static_cast<std::int32_t>(std::ceil(sum / 32768.0 * 1.25 * 4000)));
             const auto events = MainEvents(score.Bar(0, 0));
             for (std::size_t i = 1; i < events.size(); ++i)
                 EXPECT_LT(events[i - 1]->GetPosition(), events[i]->GetPosition());
         }},
        {"two staves share a column", 2,
         [](CScoreBuilder& score) {
             Quarters(score, 0, true);
             // The half notes start far from the quarters they sound with. Columns are keyed by
             // time, so the four quarter times make four columns and the halves add none.
             score.Chord(1, 0, 0x3000, CDurationChunk::kHalf, {kG4});
             score.Chord(1, 0, 0x6000, CDurationChunk::kHalf, {kG4});
         },
         [](CScoreBuilder& score, CSystem& system) {
             CSystemSpacer spacer(system, nullptr, true, 0, UINT32_MAX);
             spacer.CollectColumns();
             ASSERT_EQ(spacer.GetColumns().size(), 4U);
             const std::int32_t h = score.Bar(0, 0).GetHeadWidthPosition();
             // The sharp of staff 0 widens the column the half note of staff 1 shares.
             const std::int32_t sharp = MainEvents(score.Bar(0, 0))[0]->GetLeftExtent();
             EXPECT_GT(sharp, 0);
             EXPECT_EQ(MainEvents(score.Bar(1, 0))[0]->GetLeftExtent(), 0);
             // The left extent counts quarters of a head width. With h = 400 and an extent of 5
             // the column needs 800 + 400 x 5 / 4 = 1300. Staff 1 alone would need 800, and the
             // shared column keeps the larger need.
             EXPECT_EQ(spacer.GetColumns()[0].leftWidth, 2 * h + h * sharp / 4);
             system.Respace(nullptr);
             const auto upper = MainEvents(score.Bar(0, 0));
             const auto lower = MainEvents(score.Bar(1, 0));
             EXPECT_EQ(upper[0]->GetPosition(), lower[0]->GetPosition());
             // The second half note starts at the time of the third quarter, hence index 1 against
             // index 2.
             EXPECT_EQ(upper[2]->GetPosition(), lower[1]->GetPosition());
         }},
        {"only the measure's last chunk gets a head more on its right", 2,
         [](CScoreBuilder& score) {
             score.Chord(0, 0, 0x2000, CDurationChunk::kWhole, {kG4});
             score.Chord(1, 0, 0x2000, CDurationChunk::kWhole, {kG4});
             // The dynamic makes the whole note on staff 1 no longer the last chunk of its
             // measure, while the one on staff 0 still is.
             score.Dynamic(1, 0, 0x7000, 3, 0x8000);
         },
         [](CScoreBuilder& score, CSystem& system) {
             const std::int32_t h = score.Bar(0, 0).GetHeadWidthPosition();
             // One spacer for each staff: collected together, both notes would share one column
             // and the difference would be lost in it.
             CSystemSpacer upper(system, nullptr, true, 0, UINT32_MAX);
             upper.CollectMeasure(score.Bar(0, 0));
             CSystemSpacer lower(system, nullptr, true, 0, UINT32_MAX);
             lower.CollectMeasure(score.Bar(1, 0));
             EXPECT_EQ(upper.GetColumns().at(0).rightWidth, lower.GetColumns().at(0).rightWidth + h);
         }},
        {"grace runs pack against their event", 1,
         [](CScoreBuilder& score) {
             score.Chord(0, 0, 0x1000, CDurationChunk::kHalf, {kG4});
             for (std::int32_t position : {0x4000, 0x4400})
                 score.Chord(0, 0, position, CDurationChunk::kEighth, {kA4});
             score.Chord(0, 0, 0x6000, CDurationChunk::kHalf, {kG4});
             // The grace flag is set once all four events exist, and the events are found again by
             // their positions.
             for (std::int32_t position : {0x4000, 0x4400})
                 score.Event(0, 0, position).SetGrace(true);
         },
         [](CScoreBuilder& score, CSystem& system) {
             CSystemSpacer spacer(system, nullptr, true, 0, UINT32_MAX);
             spacer.CollectColumns();
             EXPECT_EQ(spacer.GetColumns().size(), 2U) << "graces get no column";
             system.Respace(nullptr);
             // Collected again after the run because a widened bar has narrower columns. The new
             // positions computed here must match those the run wrote.
             spacer.CollectColumns();
             // A bar that was widened spreads on the second try, as the run did.
             ASSERT_TRUE(spacer.Spread() || spacer.Spread());
             std::vector<std::int32_t> positions;
             for (const CMeasureChunk* chunk : score.Bar(0, 0).GetChunks())
                 if (dynamic_cast<const CVerticalEventChunk*>(chunk))
                     positions.push_back(chunk->GetPosition());
             ASSERT_EQ(positions.size(), 4U);
             // An event keeps 5/4 of a head width from its neighbours.
             const std::int32_t h = score.Bar(0, 0).GetScaledHeadWidthPosition();
             // With h = 400 the gap is 400 + 100 = 500; the lower limit of 1 keeps neighbours
             // apart even when the head width rounds to 0. Graces are laid out backwards from
             // their event: at 20000 the nearer one stands at 19500, the farther at 19000.
             const std::int32_t gap = std::max(h + h / 4, 1);
             EXPECT_EQ(positions[3] - positions[2], gap);
             EXPECT_EQ(positions[2] - positions[1], gap);
             EXPECT_EQ(positions[3], spacer.GetColumns()[1].newPosition);
         }},
        {"staves outside the range give columns but stay", 2,
         [](CScoreBuilder& score) {
             score.Chord(0, 0, 0x3000, CDurationChunk::kWhole, {kG4});
             for (int i = 0; i < 4; ++i)
                 score.Chord(1, 0, 0x0400 + 0x1000 * i, CDurationChunk::kQuarter, {kG4});
         },
         [](CScoreBuilder& score, CSystem& system) {
             // The range covers staff 0 only. Staff 1 is still measured, which is why there are
             // four columns rather than the single one of the whole note.
             CSystemSpacer spacer(system, nullptr, false, 0, 0);
             spacer.Run();
             EXPECT_EQ(spacer.GetColumns().size(), 4U);
             for (int i = 0; i < 4; ++i)
                 EXPECT_EQ(MainEvents(score.Bar(1, 0))[static_cast<std::size_t>(i)]->GetPosition(),
                           0x0400 + 0x1000 * i);
             // The staff inside the range does move, to the place of its column.
             EXPECT_EQ(MainEvents(score.Bar(0, 0))[0]->GetPosition(), spacer.GetColumns()[0].newPosition);
         }},
    };
    for (const TSpacerCase& c : cases) {
        SCOPED_TRACE(c.name);
        CScoreBuilder score;
        score.AddPart(c.staves, 1);
        // The order matters: the part must exist before build adds symbols, and Finish must come
        // before the check reads the system.
        c.build(score);
        score.Finish();
        CSystem& system = *score.Part().GetSystemManager()->GetSystem(0);
        c.check(score, system);
        // Holds for every case whatever its own check says: no chunk of any kind may leave the
        // bar, which runs from 0 to 0x8000.
        for (const CMeasure* measure : system.GetMeasures())
            for (const CMeasureChunk* chunk : measure->GetChunks()) {
                EXPECT_GE(chunk->GetPosition(), 0);
                EXPECT_LE(chunk->GetPosition(), 0x8000);
            }
    }
}

// Free room of 8191 after the columns asks for a wider bar on the first try; 8192 is spread at once, and once
// a width was asked for, any room that is not negative is spread.
TEST(CSystemSpacerTest, SpreadAsksForRoomBelowAQuarterOfTheBar) {
    CScoreBuilder score;
    score.AddPart(1, 1);
    score.Finish();
    CSystem& system = *score.Part().GetSystemManager()->GetSystem(0);
    for (const auto& [free, spreads] : {std::pair{8191, false}, {8192, true}}) {
        CSystemSpacer spacer(system, nullptr, true, 0, 0);
        // The bar is empty, so one made-up column sets the free room exactly. For 8191 free its
        // width is 32768 - 8191 = 24577, which is also the needed width reported after the
        // refusal.
        spacer.AddToColumn(0, 0x8000 - free, 0, 0, 0);
        EXPECT_EQ(spacer.Spread(), spreads) << free;
        EXPECT_EQ(spacer.GetNeededWidth(), spreads ? 0 : 0x8000 - free);
        // The refusal is remembered in the spacer, so the same object accepts on the second call
        // with nothing else changed.
        if (!spreads) {
            EXPECT_TRUE(spacer.Spread()) << "the second try takes what room there is";
        }
    }
    CSystemSpacer full(system, nullptr, true, 0, 0);
    // One position more than the bar holds gives a free room of -1, which the second try must not
    // accept either.
    full.AddToColumn(0, 0x8001, 0, 0, 0);
    EXPECT_FALSE(full.Spread());
    EXPECT_FALSE(full.Spread()) << "no room at all stays refused";
}

// A bar whose columns leave between 1 and 8191 free is widened to 1.25 times its width and spaced again.
TEST(CSystemSpacerTest, ANearlyFullBarWidensByAQuarter) {
    CScoreBuilder score;
    score.AddPart(1, 1);
    Quarters(score, 0, true);
    score.Finish();
    CSystem& system = *score.Part().GetSystemManager()->GetSystem(0);
    CSystemSpacer probe(system, nullptr, true, 0, 0);
    // Columns scale with one over the width: choose the width that leaves about 4000 free.
    const double sum = SumOfColumns(probe);
    // If the sum is S at width W, a width of W x S / 28768 brings it to about 28768. For example,
    // 14384 at 10000 gives 5000, which doubles the columns.
    system.SetWidth(static_cast<std::int32_t>(system.GetNominalWidth() * sum / (0x8000 - 4000)));
    // Rounding in the width and in each column keeps this from being exactly 4000. The asserts
    // only make sure the bar landed in the range the test is about.
    const std::int32_t free = 0x8000 - SumOfColumns(probe);
    ASSERT_GT(free, 0);
    ASSERT_LT(free, 8192);
    const std::int32_t width = system.GetNominalWidth();
    system.Respace(nullptr);
    // Here the columns fit, so the present width is the base and not the sum as in an overfull
    // bar: 5001 becomes 6251.25, rounded up to 6252.
    EXPECT_EQ(system.GetNominalWidth(), static_cast<std::int32_t>(std::ceil(1.25 * width)));
}

// Mapping over a bracket of length 0 (the chunk and the first event both at 0) takes the upper column.
TEST(CSystemSpacerTest, MappingOverAnEmptyBracketStaysInTheBar) {
    CScoreBuilder score;
    score.AddPart(1, 1);
    score.Finish();
    CSystemSpacer spacer(*score.Part().GetSystemManager()->GetSystem(0), nullptr, true, 0, 0);
    spacer.AddToColumn(0, 100, 100, 0, 0);
    // The last argument puts the second event at 0x9000, past the bar's end, so a chunk at 0x8800
    // still lies between the two events.
    spacer.AddToColumn(kQuarter, 100, 100, 0, 0x9000);
    // The columns take 400 of 32768, so the first try succeeds. MapPosition needs the new column
    // positions this call computes.
    ASSERT_TRUE(spacer.Spread());
    // A bracket from 0 to 0 has no length to take a proportion of, so the result must come
    // straight from a column.
    EXPECT_EQ(spacer.MapPosition(0, 0), spacer.GetColumns()[0].newPosition);
    // Both inputs lie outside the bar, one beyond each end, and the results have to be brought
    // back inside.
    EXPECT_LE(spacer.MapPosition(0, 0x8800), 0x8000);
    EXPECT_GE(spacer.MapPosition(0, -50), 0);
}

// Generated bars of two staves: after respacing every position lies in the bar, events rise with time on each
// staff, events of one time stand together unless the event refused the place, and undo gives back the bytes.
TEST(CSystemSpacerTest, GeneratedBarsSpaceSoundlyAndUndo) {
    // The fixed seed brings a failing round back on the next run; the round number in the messages
    // tells which one it was.
    std::mt19937 random(20261214);
    const int codes[] = {CDurationChunk::kHalf, CDurationChunk::kQuarter, CDurationChunk::kEighth,
                         CDurationChunk::kEighth + 1};
    // Zero stands twice, so about two chords in five carry no accidental and the column widths
    // vary.
    const std::uint8_t accidentals[] = {0, 0, 0x80, 0x20, 0x08};
    for (int round = 0; round < 12; ++round) {
        CScoreBuilder score;
        score.AddPart(2, 3);
        for (int bar = 0; bar < 3; ++bar) {
            for (int staff = 0; staff < 2; ++staff) {
                std::int32_t ticks = 0;
                std::vector<std::int32_t> starts;
                while (ticks < 4 * kQuarter) {
                    const int code = codes[random() % 4];
                    // Each step of the code above kWhole halves the length: two steps give 172032
                    // >> 2 = 43008, a quarter.
                    const std::int32_t length = 4 * kQuarter >> (code - CDurationChunk::kWhole);
                    // A length that would overrun the bar ends the staff instead of being cut, so
                    // bars may stop short and the two staves may end at different times.
                    if (ticks + length > 4 * kQuarter)
                        break;
                    starts.push_back(ticks);
                    ticks += length;
                    // Positions start evenly spread, whatever the times.
                    const std::int32_t position = static_cast<std::int32_t>(0x200 + starts.size() * 0x600);
                    score
                        .Chord(staff, bar, position, code, {kG4 + static_cast<int>(random() % 5)},
                               static_cast<int>(random() % 3 == 0))
                        .GetNotes()[0]
                        ->SetAccidental(accidentals[random() % 5]);
                }
            }
        }
        score.Finish();
        CTestEditDocument& document = score.Document();
        // Taken after Finish, so whatever finishing changes is already part of the state that undo
        // must return to.
        const std::vector<std::uint8_t> before = SnapshotScore(score.Score());
        // One recording spans all three systems, so the single Undo below has to take back every
        // bar at once.
        document.m_recorder.Begin(44164);
        for (CSystem* system : score.Part().GetSystemManager()->GetSystems())
            system->Respace(&document.m_recorder);
        document.m_recorder.End();
        for (CSystem* system : score.Part().GetSystemManager()->GetSystems()) {
            // Grouped afresh for each system because columns belong to one system; events of
            // different bars need not line up.
            std::map<std::int32_t, std::vector<const CVerticalEventChunk*>> byTime;
            for (const CMeasure* measure : system->GetMeasures()) {
                // Below any valid position, so a first event at 0 still passes the strict
                // comparison.
                std::int32_t previous = -1;
                for (const CVerticalEventChunk* event : MainEvents(*measure)) {
                    EXPECT_GE(event->GetPosition(), 0);
                    EXPECT_LE(event->GetPosition(), 0x8000);
                    EXPECT_GT(event->GetPosition(), previous) << "round " << round;
                    previous = event->GetPosition();
                    byTime[event->GetTime()].push_back(event);
                }
            }
            for (const auto& [time, events] : byTime) {
                for (const CVerticalEventChunk* event : events) {
                    std::int32_t allowed = 0;
                    // The first event found at a time is the reference. Another may stand
                    // elsewhere only if it can't move to that place, so each difference has to be
                    // backed by a refusal from CanMoveTo.
                    if (event->GetPosition() != events[0]->GetPosition()) {
                        EXPECT_FALSE(event->CanMoveTo(events[0]->GetPosition(), allowed)) << "round " << round;
                    }
                }
            }
        }
        ASSERT_TRUE(document.m_history.Undo());
        // Comparing whole snapshots also catches changes outside the positions, such as a widened
        // system that was not restored.
        EXPECT_EQ(SnapshotScore(score.Score()), before) << "round " << round;
    }
}

}  // namespace
}  // namespace corv::test
