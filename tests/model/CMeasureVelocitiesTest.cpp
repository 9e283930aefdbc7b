// Velocity compression of a measure: each time column's loudness moves towards the middle of the measure's
// range by the factor, rounding the step half up, and the change undoes as one step.

#include <gtest/gtest.h>

#include <vector>

#include "model/EditUndoCheck.h"
#include "model/ScoreUndoFixture.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"

namespace corv::test {
namespace {

constexpr std::int32_t kVelocityStep = 44164;

TEST(CMeasureVelocitiesTest, ColumnsMoveTowardsTheMiddleOfTheRange) {
    const struct {
        const char* name;
        double factor;
        std::vector<std::int32_t> before, after;
    } cases[] = {
        // The step for 100 is truncate(-15 + 0.5) = -14.
        {"half way", 0.5, {40, 100}, {55, 86}},
        {"three columns", 0.5, {40, 70, 100}, {55, 70, 86}},
        {"a tenth: the step down rounds towards zero", 0.1, {20, 120}, {25, 116}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScoreUndoFixture f;
        // The fixture's column of rests at 0x6000 has no loudness and takes no part.
        CMeasure* measure = f.part->GetSystemManager()->GetSystem(1)->GetMeasure(0);
        std::vector<CStemChunk*> chords;
        for (std::size_t i = 0; i < c.before.size(); ++i)
            chords.push_back(f.AddChord(*measure, 0x800 + 0x1000 * static_cast<std::int32_t>(i), c.before[i]));
        CheckEditUndoRedo(f, kVelocityStep,
                          [&] { return measure->CompressVelocitiesWithUndo(&f.Recorder(), c.factor); });
        for (std::size_t i = 0; i < chords.size(); ++i) {
            for (const CNoteChunk* note : chords[i]->GetNotes())
                EXPECT_EQ(note->GetStoredVelocity(), c.after[i]);
        }
    }
}

TEST(CMeasureVelocitiesTest, NothingChangesOutsideTheFactorsRangeOrWithoutARange) {
    TScoreUndoFixture f;
    CMeasure* measure = f.part->GetSystemManager()->GetSystem(1)->GetMeasure(0);
    f.AddChord(*measure, 0x800, 40);
    for (const double factor : {0.0, 1.0, -0.5})
        EXPECT_FALSE(measure->CompressVelocitiesWithUndo(nullptr, factor));
    // One loudness only: no range to draw together.
    f.AddChord(*measure, 0x1800, 40);
    EXPECT_FALSE(measure->CompressVelocitiesWithUndo(nullptr, 0.5));
}

}  // namespace
}  // namespace corv::test
