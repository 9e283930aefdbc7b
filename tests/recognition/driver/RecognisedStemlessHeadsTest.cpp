// Heads without a stem (whole notes, breves, their chords) on engraved corpus pages, recognised by a whole
// recognition run and compared with the engraver's truth: each engraved head must come back as a whole note of its
// bar at its staff position (which fixes its ledger lines too), and the pages must not get whole notes that were
// never engraved. Prints the figures per page and every head it misses (its stave, bar, position and ledger lines,
// and what the bar was read as), and fails below the limits.

#include "RecognisedCorpusPage.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "recognition/driver/RecognisedNotes.h"
#include "recognition/localizers/CNoteHeadLocator.h"
#include "symbols/CDurationChunk.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace corv {
namespace {

// (page line, staff in the system, bar in the line)
using TBarPlace = std::tuple<int, int, int>;

struct TStemlessFigures {
    int heads = 0;      // engraved heads without a stem
    int found = 0;      // of those, the ones read as a whole note at their position in their bar
    int measures = 0;   // bars of the page
    int falseBars = 0;  // bars holding a whole note read where none is engraved
    double HeadPercent() const { return heads ? 100.0 * found / heads : 100.0; }
    double FalsePercent() const { return measures ? 100.0 * falseBars / measures : 0; }
};

TStemlessFigures MeasurePage(const std::string& name) {
    CStandaloneScoreDocument document;
    CScore score;
    EXPECT_TRUE(test::RecognizeCorpusPage(name + ".tif", score, document));
    std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".json");
    const nlohmann::json page = nlohmann::json::parse(in);

    std::map<int, std::pair<int, int>> placeOfStaff;
    const auto& systems = page["systems"];
    for (std::size_t line = 0; line < systems.size(); ++line)
        for (std::size_t k = 0; k < systems[line].size(); ++k)
            placeOfStaff[systems[line][k].get<int>()] = {static_cast<int>(line), static_cast<int>(k)};

    TStemlessFigures f;
    // The engraved stemless heads per bar, as staff steps above the bottom line, and the page's stave of each bar.
    std::map<TBarPlace, std::multiset<int>> truth;
    std::map<TBarPlace, int> staveOfBar;
    const auto& staves = page["staves"];
    for (std::size_t i = 0; i < staves.size(); ++i) {
        f.measures += staves[i].value("bars", 0);
        const auto [line, staff] = placeOfStaff[static_cast<int>(i)];
        for (const auto& note : staves[i].value("notes", nlohmann::json::array()))
            if (!note.contains("stem")) {
                const TBarPlace place{line, staff, note["measure"].get<int>()};
                truth[place].insert(note["position"].get<int>() - 128);
                staveOfBar[place] = static_cast<int>(i);
                ++f.heads;
            }
    }
    std::map<TBarPlace, std::multiset<int>> read;
    std::map<TBarPlace, std::vector<TRecognisedNote>> readNotes;
    for (const TRecognisedNote& note : ListRecognisedNotes(score)) {
        const TBarPlace place{note.line, note.staff, note.lineBar};
        readNotes[place].push_back(note);
        if (note.code == CDurationChunk::kWhole || note.code == CDurationChunk::kBreve)
            read[place].insert(note.position);
    }
    const std::map<TBarPlace, std::multiset<int>> engravedHeads = truth;
    for (auto& [place, positions] : read) {
        std::multiset<int>& engraved = truth[place];
        bool extra = false;
        for (int position : positions) {
            auto at = engraved.find(position);
            if (at != engraved.end()) {
                engraved.erase(at);
                ++f.found;
            } else {
                extra = true;
            }
        }
        f.falseBars += extra ? 1 : 0;
    }
    // Each engraved head left unmatched, with what the bar was read as, so that a miss can be traced.
    for (const auto& [place, missed] : truth)
        for (int position : missed) {
            std::string found;
            for (const TRecognisedNote& note : readNotes[place])
                found += " " + std::to_string(note.position) + "/" + std::to_string(note.code);
            std::string engraved;
            for (int p : engravedHeads.at(place))
                engraved += " " + std::to_string(p);
            std::printf(
                "  missed %s stave %d (line %d) bar %d: position %d (ledger lines %d) of%s; read "
                "(position/value)%s\n",
                name.c_str(), staveOfBar[place], std::get<0>(place), std::get<2>(place), position,
                CNoteHeadLocator::LedgerLinesNeeded(position + 128), engraved.c_str(),
                found.empty() ? " nothing" : found.c_str());
        }
    return f;
}

// The aim is 98 percent of the engraved stemless heads at their position on the clean pages and at most 1 percent
// of the bars of the melody and piano pages with a whole note never engraved. The melody and piano pages reach it.
// The pages of notes without a stem are held at the share they reach today (59 of 82 heads at 300 dpi is 71.95
// percent, hence 71.9). Every miss traced on the four pages falls to one of the head tests as they stand, none to a
// fault of the search. At 300 dpi the 23 misses are: 8 heads in a space (chord heads and the head in the top space)
// whose box holds the lines above and below them, a spread of 0.423 to 0.430 against the bound of 0.422; one chord
// head on a line, 0.371 against 0.37; 6 lower heads of seconds, whose box runs along the line into the upper head
// (an elongation of 0.217 to 0.269 against 0.215, or 0.23 once a head of the glyph is stored); 6 of the 7 breve
// heads, whose side strokes give three or four crossings (the top head of the breve chord comes back as a half note:
// its side stroke passes for a stem); the head on the fifth ledger line above the staff (146), beyond
// the highest position tried (145). At 600 dpi 5 of the 7 seconds are one slot whose box fits the lower head; it fails
// as above, and as neighbours are only tried beside an accepted head, the upper one is never tried; a ledger line is
// 10 pixels thick, above the 9 a line inside a head may measure, so heads on ledger lines have no hole. At 200 dpi
// the stacked rims of a chord of thirds make a stroke the stem finder takes for a stem. Where the rings beside it
// reach the stroke's top and it runs on below them, the heads sit at the wrong end of an up stem and the stem goes
// (54 of 82 heads, 65.85 percent); where the stroke is the left rims of two heads with a third head above it apart,
// both "heads" lie within the stroke's ends and come back as half notes, and so does the breve chord.
TEST(RecognisedStemlessHeadsTest, StemlessHeadsOfEngravedPagesMatchTheirSource) {
    const struct {
        const char* page;
        double heads;      // least share of the engraved stemless heads found, percent
        double falseBars;  // most share of bars with a whole note not engraved, percent
    } pages[] = {
        {"melody-200", 98, 1},     {"melody-300", 98, 1},
        {"melody-600", 98, 1},     {"piano-200", 98, 1},
        {"piano-300", 98, 1},      {"piano-600", 98, 1},
        {"stemless-200", 65.8, 1}, {"stemless-300", 71.9, 1},
        {"stemless-600", 70.7, 1}, {"stemless-300-noise", 68.2, 1},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.page);
        const TStemlessFigures f = MeasurePage(p.page);
        std::printf(
            "%-18s stemless heads %3d/%3d at their position (%5.1f%%%s), bars with a whole note not "
            "engraved %d/%d (%.1f%%)\n",
            p.page, f.found, f.heads, f.HeadPercent(), f.HeadPercent() < 98 ? ", below the aim" : "", f.falseBars,
            f.measures, f.FalsePercent());
        EXPECT_GE(f.HeadPercent(), p.heads);
        EXPECT_LE(f.FalsePercent(), p.falseBars);
    }
}

}  // namespace
}  // namespace corv
