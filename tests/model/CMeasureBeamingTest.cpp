// Automatic beaming of a real measure: the chords of each voice, timed by the measure's time pass, reach the
// beam maker in groups by the time signature in force; rests and grace events take no part.

#include <gtest/gtest.h>

#include <vector>

#include "model/ScoreUndoFixture.h"
#include "symbols/CStemChunk.h"

namespace corv::test {
namespace {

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

}  // namespace
}  // namespace corv::test
