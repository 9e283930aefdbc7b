// Accidentals before the note heads of engraved pages through the whole page road: every head the sign stage
// hands over is matched with the engraver's head at its staff position (tests/corpus/README.md, the key pages in
// four clefs), and the accidental handed over with it is compared with the engraved one. Prints per page the
// engraved accidentals found with the right kind on the right head, of all engraved and of those whose head was
// found, and the plain heads that were given one; fails below the figures the recognition reaches.

#include "CNoteRecorder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace corv {
namespace {

using test::CNoteRecorder;
using test::TRecordedNote;
using test::TRecordedStem;

struct TAccidentalFigures {
    int engraved = 0;       // heads engraved with an accidental
    int engravedFound = 0;  // of those, heads found
    int right = 0;          // of those, handed over with the engraved accidental
    int plain = 0;          // heads found that were engraved without one
    int plainGiven = 0;     // of those, handed over with one
    double RightPercent() const { return engraved ? 100.0 * right / engraved : 100; }
    double RightOfFoundPercent() const { return engravedFound ? 100.0 * right / engravedFound : 100; }
    double PlainGivenPercent() const { return plain ? 100.0 * plainGiven / plain : 0; }
};

// The recorded head at the engraved head's staff position nearest its centre within a staff space, or null.
const TRecordedNote* MatchHead(const CNoteRecorder& recorder, int stave, const nlohmann::json& note, double space) {
    const TRecordedNote* best = nullptr;
    double bestDistance = space;
    const double x = note["x"].get<double>();
    const double y = note["y"].get<double>();
    for (const TRecordedStem& stem : recorder.stems) {
        if (stem.stave != stave)
            continue;
        for (const TRecordedNote& n : stem.notes) {
            const double d = std::hypot((n.rect.left + n.rect.right) / 2.0 - x, (n.rect.top + n.rect.bottom) / 2.0 - y);
            if (n.position == note["position"].get<int>() && d < bestDistance) {
                best = &n;
                bestDistance = d;
            }
        }
    }
    return best;
}

TAccidentalFigures MeasurePage(const std::string& name) {
    CNoteRecorder recorder;
    const nlohmann::json page = test::RunRecordedCorpusPage(name, recorder);
    TAccidentalFigures f;
    const bool details = std::getenv("CORV_NOTE_DETAILS") != nullptr;
    for (std::size_t i = 0; i < page["staves"].size(); ++i) {
        const nlohmann::json& staff = page["staves"][i];
        const double space = staff["space"].get<double>();
        for (const nlohmann::json& note : staff["notes"]) {
            const int engraved = note["accidental"].get<int>();
            const TRecordedNote* head = MatchHead(recorder, static_cast<int>(i), note, space);
            const int read = head && head->accidental > 0 ? head->accidental : 0;
            if (engraved != 0) {
                ++f.engraved;
                f.engravedFound += head ? 1 : 0;
                f.right += head && read == engraved ? 1 : 0;
            } else if (head) {
                ++f.plain;
                f.plainGiven += read != 0 ? 1 : 0;
            }
            if (details && (head ? read != engraved : engraved != 0))
                std::printf("  %s stave %zu x %.0f position %d: %s %d, engraved %d\n", name.c_str(), i,
                            note["x"].get<double>(), note["position"].get<int>(), head ? "read" : "no head, read", read,
                            engraved);
        }
    }
    std::printf(
        "%-22s accidentals right %d/%d (%5.1f%%), of heads found %d/%d (%5.1f%%); plain heads given one "
        "%d/%d (%4.1f%%)\n",
        name.c_str(), f.right, f.engraved, f.RightPercent(), f.right, f.engravedFound, f.RightOfFoundPercent(),
        f.plainGiven, f.plain, f.PlainGivenPercent());
    return f;
}

TEST(AccidentalRecognitionTest, AccidentalsBeforeTheHeadsMatchTheirSource) {
    const struct {
        const char* page;
        double least;      // percent of the engraved accidentals read right
        double mostPlain;  // percent of the plain heads given one
    } pages[] = {
        {"keystreble-300", 100, 1},       {"keysbass-300", 100, 1},       {"keysalto-300", 100, 1},
        {"keystenor-300", 100, 1},        {"keystreble-200", 99.5, 1},    {"keysalto-600", 100, 1},
        {"keystreble-300-noise", 100, 1}, {"keysbass-300-broken", 95, 1}, {"keystenor-200-noise", 95, 1},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        const TAccidentalFigures f = MeasurePage(p.page);
        EXPECT_GE(f.RightPercent(), p.least);
        EXPECT_LE(f.PlainGivenPercent(), p.mostPlain);
    }
}

}  // namespace
}  // namespace corv
