// Augmentation dots of an engraved page through the whole page road: every dotted note of the rhythm page (single
// and double dots, filled and open heads, a beamed note, a chord) and every note right after a double dot is
// handed over on a stem whose dot count is the engraved one.

#include "CNoteRecorder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace corv {
namespace {

using test::TRecordedStem;

// The recorded stem holding the head nearest (x, y) within half a staff space, or null.
const TRecordedStem* StemWithHead(const std::vector<TRecordedStem>& stems, int stave, double x, double y, double s) {
    const TRecordedStem* best = nullptr;
    double nearest = 0;
    for (const TRecordedStem& stem : stems) {
        if (stem.stave != stave)
            continue;
        for (const auto& n : stem.notes) {
            const double dx = (n.rect.left + n.rect.right) / 2.0 - x;
            const double dy = (n.rect.top + n.rect.bottom) / 2.0 - y;
            if (std::abs(dx) < s && std::abs(dy) < 0.5 * s && (!best || std::abs(dy) < nearest)) {
                best = &stem;
                nearest = std::abs(dy);
            }
        }
    }
    return best;
}

TEST(DotRecognitionTest, DottedNotesAndTheNotesAfterThemKeepTheirDots) {
    test::CNoteRecorder recorder;
    const nlohmann::json page = test::RunRecordedCorpusPage("rhythms-300", recorder);
    int rows = 0;
    int doubles = 0;
    const auto& staves = page["staves"];
    for (std::size_t i = 0; i < staves.size(); ++i) {
        const double s = staves[i]["space"].get<double>();
        int previousDots = 0;
        for (const auto& note : staves[i].value("notes", nlohmann::json::array())) {
            const int dots = note["dots"].get<int>();
            const bool afterDouble = previousDots == 2;
            previousDots = dots;
            if (!note.contains("stem") || (dots == 0 && !afterDouble))
                continue;
            const double x = note["x"].get<double>();
            SCOPED_TRACE("stave " + std::to_string(i) + " note at x " + std::to_string(static_cast<int>(x)) + ", " +
                         std::to_string(dots) + " dots engraved");
            ++rows;
            doubles += dots == 2 ? 1 : 0;
            const TRecordedStem* stem =
                StemWithHead(recorder.stems, static_cast<int>(i), x, note["y"].get<double>(), s);
            ASSERT_NE(stem, nullptr);
            EXPECT_EQ(stem->dots, dots);
        }
    }
    // The page holds single and double dots, and notes after the double ones.
    EXPECT_GE(rows, 10);
    EXPECT_GE(doubles, 2);
}

}  // namespace
}  // namespace corv
