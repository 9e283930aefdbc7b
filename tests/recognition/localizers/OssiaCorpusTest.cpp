// Ossia staves of engraved pages (tests/corpus/sources/ossias.ly, one staff; ossiapiano.ly, piano systems)
// through the whole page road with the Ossias option, measured against the truth the engraver's output gives. An
// ossia counts when the system table holds it in front of its stave, at its place (line ends within two staff
// spaces, top line within half a staff space), and the page score has an ossia staff showing exactly the bars it
// stands over. The main staves must keep their measures, and without the option no entry is an ossia. Prints the
// figures per group of pages; every ossia of the clean pages must be found.

#include "../notes/CorpusPage.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "recognition/driver/CPageRecognizer.h"
#include "recognition/driver/CScoreBuilder.h"
#include "recognition/localizers/CSignStage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace corv {
namespace {

const std::vector<std::string> kCleanPages = {"ossias-200",     "ossias-300",     "ossias-600",
                                              "ossiapiano-200", "ossiapiano-300", "ossiapiano-600"};
const std::vector<std::string> kNoisePages = {"ossias-300-noise", "ossiapiano-300-noise"};

nlohmann::json Truth(const std::string& name) {
    std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".json");
    return nlohmann::json::parse(in);
}

// One page through the road, the sign stage included, with the Ossias option as given.
struct TRecognisedPage {
    CScore score;
    TSystemTable table;
    PageResult result = PageResult::Failed;
    std::vector<std::string> warnings;

    // Per staff of the page score: whether it is an ossia staff and the indexes of the systems it shows.
    std::vector<std::pair<bool, std::set<int>>> Staffs() const {
        std::vector<std::pair<bool, std::set<int>>> staffs;
        const auto& part = static_cast<const CPart&>(score.GetPart(0)->GetPartObject());
        const CSystemManager& manager = *part.GetSystemManager();
        for (const CStaff* staff : manager.GetStaves()) {
            std::set<int> shown;
            for (const CSystem* system : manager.GetSystems()) {
                const CMeasure* measure = system->GetMeasure(manager.IndexOfStaff(staff));
                if (measure && measure->IsShown())
                    shown.insert(manager.IndexOfSystem(system));
            }
            staffs.emplace_back(staff->IsOssia(), shown);
        }
        return staffs;
    }
};

void Recognise(const std::string& name, bool ossias, TRecognisedPage& page) {
    CScoreBuilder builder(page.score, true);
    builder.AddPart();
    CPageRecognizer recognizer;
    recognizer.SetScoreBuilder(&builder, "", 1);
    CSignStage stage;
    stage.SetOssias(ossias);
    recognizer.SetSignStage(&stage);
    page.result = test::RunCorpusPage(name, recognizer);
    page.table = recognizer.Systems();
    page.warnings = recognizer.Warnings();
}

// Shown measures of the page score's staves that are not ossias, in staff order.
std::vector<std::size_t> MainMeasures(const TRecognisedPage& page) {
    std::vector<std::size_t> counts;
    for (const auto& [ossia, shown] : page.Staffs())
        if (!ossia)
            counts.push_back(shown.size());
    return counts;
}

struct TTally {
    int found = 0;
    int total = 0;
    double Percent() const { return total == 0 ? 100.0 : 100.0 * found / total; }
};

// The ossias of one page found over their bars, with the page's main measures and the run without the option
// checked on the way.
TTally Measure(const std::string& name) {
    const nlohmann::json truth = Truth(name);
    TRecognisedPage with;
    TRecognisedPage without;
    Recognise(name, true, with);
    Recognise(name, false, without);
    EXPECT_EQ(with.result, PageResult::Recognised) << name;
    EXPECT_EQ(without.result, PageResult::Recognised) << name;
    for (int i = 0; i < without.table.count; ++i)
        EXPECT_EQ(without.table.entries[i].ossia, 0) << name << ": stave " << i << " without the option";
    EXPECT_EQ(MainMeasures(with), MainMeasures(without)) << name << ": the main staves' measures";

    // The system table's ossias, each with the main stave (counted without ossias) it stands in front of.
    std::vector<std::pair<int, const TStaveEntry*>> found;
    int main = 0;
    for (int i = 0; i < with.table.count; ++i) {
        if (with.table.entries[i].ossia)
            found.emplace_back(main, &with.table.entries[i]);
        else
            ++main;
    }
    const auto staffs = with.Staffs();
    // The first system of each line of staves of the page score: its bars are numbered from there.
    std::vector<int> lineStart;
    int bars = 0;
    for (const auto& system : truth["systems"]) {
        lineStart.push_back(bars);
        bars += truth["staves"][system[0].get<int>()]["bars"].get<int>();
    }
    TTally tally;
    const auto& staves = truth["staves"];
    for (std::size_t i = 0; i < staves.size(); ++i) {
        const double space = staves[i]["space"].get<double>();
        const int line = static_cast<int>(i) / truth["staves_per_system"].get<int>();
        for (const auto& ossia : staves[i]["ossias"]) {
            ++tally.total;
            bool placed = false;
            for (const auto& [stave, entry] : found)
                placed = placed || (stave == static_cast<int>(i) &&
                                    std::abs(entry->leftX - ossia["x0"].get<double>()) <= 2 * space &&
                                    std::abs(entry->rightX - ossia["x1"].get<double>()) <= 2 * space &&
                                    std::abs(entry->samples[0].y[0] - ossia["y0"].get<double>()) <= space / 2);
            std::set<int> expected;
            for (const auto& bar : ossia["bars"])
                expected.insert(lineStart[static_cast<std::size_t>(line)] + bar.get<int>());
            bool shown = false;
            for (const auto& [isOssia, systems] : staffs)
                shown = shown || (isOssia && systems == expected);
            tally.found += placed && shown ? 1 : 0;
            if (!(placed && shown))
                std::printf("  %s: ossia over bars %s of stave %zu from %.0f to %.0f missed (%s)\n", name.c_str(),
                            ossia["bars"].dump().c_str(), i, ossia["x0"].get<double>(), ossia["x1"].get<double>(),
                            placed ? "not shown over its bars" : "not in the system table");
        }
    }
    const int extra = static_cast<int>(found.size()) - tally.total;
    std::printf("%s: ossias found over their bars %d of %d, %d more in the table\n", name.c_str(), tally.found,
                tally.total, extra > 0 ? extra : 0);
    return tally;
}

TEST(OssiaCorpusTest, OssiasOfEngravedPagesAreFoundOverTheirBars) {
    struct TGroup {
        const char* name;
        const std::vector<std::string>* pages;
        double limit;  // percent; 0 prints the figure only
    };
    const TGroup groups[] = {{"clean pages", &kCleanPages, 100.0}, {"noisy pages", &kNoisePages, 0.0}};
    for (const TGroup& group : groups) {
        TTally all;
        for (const std::string& name : *group.pages) {
            const TTally t = Measure(name);
            all.found += t.found;
            all.total += t.total;
        }
        std::printf("%s: ossias found over their bars %.1f%% of %d\n", group.name, all.Percent(), all.total);
        EXPECT_GT(all.total, 0) << group.name;
        EXPECT_GE(all.Percent(), group.limit) << group.name;
    }
}

// A page without ossias gets none, also with the option on.
TEST(OssiaCorpusTest, PagesWithoutOssiasGetNone) {
    for (const char* name : {"melody-300", "piano-300"}) {
        TRecognisedPage page;
        Recognise(name, true, page);
        EXPECT_EQ(page.result, PageResult::Recognised) << name;
        for (int i = 0; i < page.table.count; ++i)
            EXPECT_EQ(page.table.entries[i].ossia, 0) << name << ": stave " << i;
    }
}

}  // namespace
}  // namespace corv
