// The figures of the velocity and tempo controllers: where a velocity and a tempo stand in the band, the ramp a
// hairpin shows, the velocities a drawn line sets, and the steps of an accelerando.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "layout/VelocityTempoLanes.h"

namespace corv::test {
namespace {

TEST(VelocityTempoLanesTest, VelocitiesAndTemposStandAtTheirLevels) {
    EXPECT_EQ(VelocityLevel(0), kLaneBottom);
    EXPECT_EQ(VelocityLevel(127) - kLaneBottom, 5588);
    EXPECT_EQ(TempoLevel(120), kDefaultTempoLevel);
    EXPECT_EQ(LevelTempo(kLaneBottom), 30);
    EXPECT_EQ(TempoLevel(200) - kLaneBottom, 5610);
    // A level outside the band is brought into it before the conversion.
    EXPECT_EQ(LevelVelocity(kLaneTop + 5000), LevelVelocity(kLaneTop));
    EXPECT_EQ(LevelVelocity(kLaneBottom - 5000), 0);
    EXPECT_EQ(ClampTempo(250), 200);
    EXPECT_EQ(ClampTempo(20), 30);
}

TEST(VelocityTempoLanesTest, AHairpinRampsTheUntouchedEventsOnly) {
    struct TCase {
        std::string name;
        std::int32_t a, b;
        std::int64_t tFirst, tLast, t;
        std::int32_t own;
        std::int32_t shown;
    };
    const std::vector<TCase> cases = {
        {"a quarter of the way up", 50, 105, 0, 1000, 250, 85, 63},
        {"an edited velocity stays", 50, 105, 0, 1000, 250, 90, 90},
        {"down a diminuendo", 105, 50, 0, 1000, 250, 85, 92},
        {"first and last together", 50, 105, 400, 400, 400, 85, 50},
        {"at the end", 50, 105, 0, 1000, 1000, 85, 105},
        // A thousand bars at 0x8000 ticks each: the span times the distance passes 2^31.
        {"a thousand bars long", 0, 127, 0, 1000LL * 0x8000, 500LL * 0x8000, 85, 63},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RampVelocity(c.a, c.b, c.tFirst, c.tLast, c.t, c.own), c.shown);
    }
}

TEST(VelocityTempoLanesTest, ADrawnLineSetsTheVelocitiesUnderIt) {
    EXPECT_EQ(LineVelocityAt(0, 0x7FF900, 1000, 0x800F00, 500), 64);
    // Drawn right to left, each level stays with its x.
    EXPECT_EQ(LineVelocityAt(1000, 0x800F00, 0, 0x7FF900, 500), 64);
    // The staff selector of the own staff is ignored.
    EXPECT_EQ(LineVelocityAt(0, 0x87FF900, 1000, 0x8800F00, 500), 64);
    EXPECT_EQ(LineVelocityAt(0, 0x7FF900, 1000, 0x800F00, 1001), -1);
    EXPECT_EQ(LineVelocityAt(500, 0x7FF900, 500, 0x800F00, 500), -1);
}

TEST(VelocityTempoLanesTest, AnAccelerandoRisesInElevenStepsAndReturns) {
    const std::vector<TTempoPoint> points = AccelerandoPoints(kDefaultTempoLevel, 1000, 3000, 100, 150, 40);
    ASSERT_EQ(points.size(), 12u);
    for (int k = 0; k <= 10; ++k) {
        EXPECT_EQ(points[k].x, 1000 + 200 * k);
        EXPECT_EQ(points[k].level, TempoLevel(120) + 198 * k);
    }
    EXPECT_EQ(LevelTempo(points[10].level), 180);
    EXPECT_EQ(points[11].x, 3040);
    EXPECT_EQ(points[11].level, kDefaultTempoLevel);

    // Percentages from a damaged file: the tempi stay within 30..200.
    const std::vector<TTempoPoint> wild = AccelerandoPoints(kDefaultTempoLevel, 0, 10, 2000000000, -2000000000, 0);
    EXPECT_EQ(LevelTempo(wild.front().level), 200);
    EXPECT_EQ(LevelTempo(wild[10].level), 30);
}

}  // namespace
}  // namespace corv::test
