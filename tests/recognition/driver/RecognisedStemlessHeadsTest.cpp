// Heads without a stem (whole notes, breves, their chords) on engraved corpus pages, recognised by a whole
// recognition run and compared with the engraver's truth: each engraved head must come back as a whole note of its
// bar at its staff position (which fixes its ledger lines too), and the pages must not get whole notes that were
// never engraved. Prints the figures per page and fails below the limits.

#include "RecognisedCorpusPage.h"
#include "model/CScore.h"
#include "model/CStandaloneScoreDocument.h"
#include "recognition/driver/RecognisedNotes.h"
#include "symbols/CDurationChunk.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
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
    // The engraved stemless heads per bar, as staff steps above the bottom line.
    std::map<TBarPlace, std::multiset<int>> truth;
    const auto& staves = page["staves"];
    for (std::size_t i = 0; i < staves.size(); ++i) {
        f.measures += staves[i].value("bars", 0);
        const auto [line, staff] = placeOfStaff[static_cast<int>(i)];
        for (const auto& note : staves[i].value("notes", nlohmann::json::array()))
            if (!note.contains("stem")) {
                truth[{line, staff, note["measure"].get<int>()}].insert(note["position"].get<int>() - 128);
                ++f.heads;
            }
    }
    std::map<TBarPlace, std::multiset<int>> read;
    for (const TRecognisedNote& note : ListRecognisedNotes(score))
        if (note.code == CDurationChunk::kWhole || note.code == CDurationChunk::kBreve)
            read[{note.line, note.staff, note.lineBar}].insert(note.position);
    if (std::getenv("CORV_NOTE_DETAILS"))
        for (const auto& [place, positions] : truth) {
            std::string text = name + " line " + std::to_string(std::get<0>(place)) + " bar " +
                               std::to_string(std::get<2>(place)) + " engraved:";
            for (int p : positions)
                text += " " + std::to_string(p);
            text += " read:";
            for (int p : read[place])
                text += " " + std::to_string(p);
            std::printf("  %s\n", text.c_str());
        }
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
    return f;
}

// The aim is 98 percent of the engraved stemless heads at their position on the clean pages and at most 1 percent
// of the bars of the melody and piano pages with a whole note never engraved. The melody and piano pages reach it.
// The pages of notes without a stem are held at the share they reach today: the lower head of a second, the
// lowest heads of some chords of thirds, breves (drawn with side strokes the head tests do not know) and the head
// on the fifth ledger line above the staff (beyond the highest position the locator tries) are missed.
TEST(RecognisedStemlessHeadsTest, StemlessHeadsOfEngravedPagesMatchTheirSource) {
    const struct {
        const char* page;
        double heads;      // least share of the engraved stemless heads found, percent
        double falseBars;  // most share of bars with a whole note not engraved, percent
    } pages[] = {
        {"melody-200", 98, 1},     {"melody-300", 98, 1},
        {"melody-600", 98, 1},     {"piano-200", 98, 1},
        {"piano-300", 98, 1},      {"piano-600", 98, 1},
        {"stemless-200", 48.7, 1}, {"stemless-300", 71.9, 1},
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
