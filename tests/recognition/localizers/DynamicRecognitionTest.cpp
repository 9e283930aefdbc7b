// Dynamics and pedal marks of engraved pages through the whole page road: the marks the sign stage hands over are
// compared with the engraver's own (tests/corpus/README.md). A mark is found when a handed-over mark of its kind
// stands on its box (its centre within half a staff space of the engraved box) in the measure the engraver put
// it in. Prints per resolution and kind the marks found, the sf and sfz that gave a dynamic and the marks
// reported where none stands, and fails below each kind's floor (the table in the test), when an sf or sfz gives
// a dynamic or when a mark is reported where none stands. Pages without dynamics must get none. With
// CORV_DYNAMIC_DETAILS set it lists every mark missed or reported wrongly.

#include "CNoteRecorder.h"
#include "TestPages.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace corv {
namespace {

using test::TPlaneMap;

struct TReportedMark {
    int stave = 0;
    bool pedal = false;
    int kind = 0;  // the dynamic kind, or 1 for the press mark and 0 for the star
    TRect32 rect;
    bool used = false;
};

class CMarkRecorder : public test::CNoteRecorder {
public:
    void AddDynamic(int, const TRect32& rect, int kind) override {
        marks.push_back({CurrentStave(), false, kind, rect});
    }
    void AddPedal(int, const TRect32& rect, int kind) override { marks.push_back({CurrentStave(), true, kind, rect}); }

    std::vector<TReportedMark> marks;
};

// The engraver's name of each mark the score shows, with what the hand-over gives for it.
struct TMarkKind {
    const char* name;
    bool pedal;
    int kind;
};
constexpr TMarkKind kMarkKinds[] = {{"pp", false, 4},  {"p", false, 5},  {"mp", false, 6},
                                    {"mf", false, 7},  {"f", false, 8},  {"ff", false, 9},
                                    {"fp", false, 15}, {"Ped", true, 1}, {"*", true, 0}};

struct TKindFigures {
    int engraved = 0;
    int found = 0;
    double Percent() const { return engraved ? 100.0 * found / engraved : 100; }
};

struct TMarkFigures {
    std::map<std::string, TKindFigures> kinds;
    int accentsGivingDynamics = 0;  // sf and sfz handed over as a dynamic
    int falseMarks = 0;             // reported where none is engraved
    int aboveFirstStave = 0;        // of those, lying wholly above the page's first stave (where titles stand)
};

const TMarkKind* KindNamed(const std::string& name) {
    for (const TMarkKind& k : kMarkKinds)
        if (name == k.name)
            return &k;
    return nullptr;
}

void Measure(const std::string& name, bool details, TMarkFigures& f) {
    CMarkRecorder recorder;
    double turnedBy = 0;
    const nlohmann::json page = test::RunRecordedCorpusPage(name, recorder, &turnedBy);
    const TPlaneMap map{turnedBy, page["width"].get<int>(), page["height"].get<int>()};
    const auto& staves = page["staves"];
    for (std::size_t i = 0; i < staves.size(); ++i) {
        const double space = staves[i]["space"].get<double>();
        for (const auto& mark : staves[i].value("dynamics", nlohmann::json::array())) {
            const std::string kindName = mark["kind"].get<std::string>();
            const TMarkKind* kind = KindNamed(kindName);
            const auto [x0, y0] = map(mark["x0"].get<double>(), mark["y0"].get<double>());
            const auto [x1, y1] = map(mark["x1"].get<double>(), mark["y1"].get<double>());
            TReportedMark* match = nullptr;
            for (TReportedMark& reported : recorder.marks) {
                const double cx = (reported.rect.left + reported.rect.right) / 2.0;
                const double cy = (reported.rect.top + reported.rect.bottom) / 2.0;
                if (!reported.used && cx > x0 - space / 2 && cx < x1 + space / 2 && cy > y0 - space / 2 &&
                    cy < y1 + space / 2) {
                    match = &reported;
                    break;
                }
            }
            if (match)
                match->used = true;
            if (!kind) {  // sf and sfz: the score shows none
                if (match && !match->pedal) {
                    ++f.accentsGivingDynamics;
                    if (details)
                        std::printf("  %s stave %zu: %s handed over as dynamic %d\n", name.c_str(), i, kindName.c_str(),
                                    match->kind);
                }
                continue;
            }
            TKindFigures& figures = f.kinds[kindName];
            ++figures.engraved;
            const bool right = match && match->pedal == kind->pedal && match->kind == kind->kind &&
                               MeasureAt(staves[static_cast<std::size_t>(match->stave)], map,
                                         (match->rect.left + match->rect.right) / 2.0) == mark["measure"].get<int>();
            figures.found += right ? 1 : 0;
            if (details && !right)
                std::printf(
                    "  %s stave %zu measure %d: %s at %.0f,%.0f, found %s\n", name.c_str(), i,
                    mark["measure"].get<int>(), kindName.c_str(), (x0 + x1) / 2, (y0 + y1) / 2,
                    match ? (std::string(match->pedal ? "pedal " : "dynamic ") + std::to_string(match->kind)).c_str()
                          : "nothing");
        }
    }
    const auto& topLine = staves[0]["lines"][0];
    const double firstStaveTop = std::min(map(topLine["x0"].get<double>(), topLine["y0"].get<double>()).second,
                                          map(topLine["x1"].get<double>(), topLine["y1"].get<double>()).second);
    for (const TReportedMark& reported : recorder.marks) {
        if (reported.used)
            continue;
        ++f.falseMarks;
        f.aboveFirstStave += reported.rect.bottom < firstStaveTop ? 1 : 0;
        if (details)
            std::printf("  %s stave %d: %s %d at %d,%d,%d,%d where none is engraved\n", name.c_str(), reported.stave,
                        reported.pedal ? "pedal" : "dynamic", reported.kind, reported.rect.left, reported.rect.top,
                        reported.rect.right, reported.rect.bottom);
    }
}

TEST(DynamicRecognitionTest, DynamicsAndPedalMarksOfEngravedPagesMatchTheirSource) {
    const struct {
        const char* label;
        std::vector<const char*> pages;
    } groups[] = {
        {"300 dpi", {"dynamics-300", "dynpiano-300"}},
        {"200 dpi", {"dynamics-200", "dynpiano-200"}},
        {"600 dpi", {"dynamics-600", "dynpiano-600"}},
        {"300 dpi noise", {"dynamics-300-noise", "dynpiano-300-noise"}},
    };
    // Percent of each kind to be found, per group above: 90 at 300 dpi, 85 elsewhere.
    const struct {
        const char* kind;
        double least[4];
    } limits[] = {
        {"pp", {90, 85, 85, 85}}, {"p", {90, 85, 85, 85}},   {"mp", {90, 85, 85, 85}},
        {"mf", {90, 85, 85, 85}}, {"f", {90, 85, 85, 85}},   {"ff", {90, 85, 85, 85}},
        {"fp", {90, 85, 85, 85}}, {"Ped", {90, 85, 85, 85}}, {"*", {90, 85, 85, 85}},
    };
    const bool details = std::getenv("CORV_DYNAMIC_DETAILS") != nullptr;
    for (std::size_t g = 0; g < std::size(groups); ++g) {
        SCOPED_TRACE(groups[g].label);
        TMarkFigures f;
        for (const char* page : groups[g].pages)
            Measure(page, details, f);
        std::printf("%-14s", groups[g].label);
        for (const TMarkKind& kind : kMarkKinds) {
            const TKindFigures& k = f.kinds[kind.name];
            std::printf(" %s %d/%d (%.0f%%)", kind.name, k.found, k.engraved, k.Percent());
        }
        std::printf("; sf and sfz as dynamics %d, reported where none stands %d\n", f.accentsGivingDynamics,
                    f.falseMarks);
        for (const auto& limit : limits) {
            SCOPED_TRACE(limit.kind);
            EXPECT_GT(f.kinds[limit.kind].engraved, 0);
            EXPECT_GE(f.kinds[limit.kind].Percent(), limit.least[g]);
        }
        EXPECT_EQ(f.accentsGivingDynamics, 0);
        EXPECT_EQ(f.falseMarks, 0);
    }
}

// Pages that carry no dynamics and no pedal marks get none: titles, lyrics, tempo words, numbers, rests,
// articulations and clefs are left alone.
TEST(DynamicRecognitionTest, PagesWithoutDynamicsGetNone) {
    const char* pages[] = {"melody-300",      "piano-300",     "choir-300",      "dense-300",  "marks-300",
                           "rhythms-300",     "rests-300",     "graces-300",     "meters-300", "keystreble-300",
                           "piano-300-noise", "orchestra-300", "meterpiano-300", "clefs-300"};
    const bool details = std::getenv("CORV_DYNAMIC_DETAILS") != nullptr;
    for (const char* page : pages) {
        SCOPED_TRACE(page);
        TMarkFigures f;
        Measure(page, details, f);
        std::printf("%-16s marks reported where none stands %d\n", page, f.falseMarks);
        EXPECT_EQ(f.falseMarks, 0);
    }
}

struct TCorpusPage {
    std::string name;
    std::string family;
    int dpi = 0;
    std::string variant;
};

// The corpus pages whose source carries no dynamics and no pedal marks, in name order. The grand-staff family's
// source has dynamics between its staves that its truth does not list (its engraver's truth gives staves, barlines,
// notes and beams only), so it is left out.
std::vector<TCorpusPage> PagesWithoutDynamics() {
    std::vector<TCorpusPage> pages;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(CORV_TEST_DATA_DIR) + "/corpus")) {
        if (entry.path().extension() != ".json")
            continue;
        std::ifstream in(entry.path());
        const nlohmann::json truth = nlohmann::json::parse(in, nullptr, false);
        if (truth.is_discarded() || !truth.contains("staves") || truth.value("family", "") == "grandstaff")
            continue;
        bool marked = false;
        for (const auto& stave : truth["staves"])
            marked = marked || !stave.value("dynamics", nlohmann::json::array()).empty();
        if (!marked)
            pages.push_back({entry.path().stem().string(), truth.value("family", ""), truth.value("dpi", 0),
                             truth.value("variant", "")});
    }
    std::sort(pages.begin(), pages.end(), [](const TCorpusPage& a, const TCorpusPage& b) { return a.name < b.name; });
    return pages;
}

// Measures `pages` and prints the marks reported where none stands, per page that has any and in all.
TMarkFigures MeasurePages(const std::vector<std::string>& pages) {
    const bool details = std::getenv("CORV_DYNAMIC_DETAILS") != nullptr;
    TMarkFigures all;
    for (const std::string& page : pages) {
        SCOPED_TRACE(page);
        TMarkFigures f;
        Measure(page, details, f);
        if (f.falseMarks > 0)
            std::printf("%-28s marks reported where none stands %d, above the first stave %d\n", page.c_str(),
                        f.falseMarks, f.aboveFirstStave);
        all.falseMarks += f.falseMarks;
        all.aboveFirstStave += f.aboveFirstStave;
    }
    std::printf(
        "%zu pages without dynamics: marks reported where none stands %d, of them above the first stave %d, "
        "elsewhere %d\n",
        pages.size(), all.falseMarks, all.aboveFirstStave, all.falseMarks - all.aboveFirstStave);
    return all;
}

// One page of each corpus family and resolution whose source carries no dynamics and no pedal marks (its clean
// variant where it has one) gets none. The matcher looks for marks up to four staff spaces above the first stave,
// where the corpus pages set their titles: a title's letters (the p of "Corpus", the "sb" of "Crossbeams") must be
// left alone as letters of words.
TEST(DynamicRecognitionTest, OnePageOfEachFamilyAndResolutionWithoutDynamicsGetsNone) {
    std::map<std::pair<std::string, int>, TCorpusPage> chosen;
    for (const TCorpusPage& page : PagesWithoutDynamics()) {
        const auto [at, added] = chosen.try_emplace({page.family, page.dpi}, page);
        if (!added && at->second.variant != "clean" && page.variant == "clean")
            at->second = page;
    }
    std::vector<std::string> pages;
    for (const auto& [key, page] : chosen)
        pages.push_back(page.name);
    EXPECT_GT(pages.size(), 50u);
    EXPECT_EQ(MeasurePages(pages).falseMarks, 0);
}

// Every corpus page whose source carries no dynamics and no pedal marks gets none. Disabled: over the whole corpus
// it runs for about eight minutes under the sanitizers; the test above keeps one page of each family and
// resolution. Run it with --gtest_also_run_disabled_tests.
TEST(DynamicRecognitionTest, DISABLED_EveryCorpusPageWithoutDynamicsGetsNone) {
    std::vector<std::string> pages;
    for (const TCorpusPage& page : PagesWithoutDynamics())
        pages.push_back(page.name);
    EXPECT_EQ(MeasurePages(pages).falseMarks, 0);
}

}  // namespace
}  // namespace corv
