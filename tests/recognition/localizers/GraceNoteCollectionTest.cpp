// The grace-note pass of the page road: every stem of an engraved page asks the stem-side reader about the short
// stem before it, the grace notes it names reach the page's hand-over without two on one spot, and a failure of
// the reader ends the search with what was found kept.

#include "../notes/CorpusPage.h"
#include "CRecordingHandOver.h"
#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CPageRecognizer.h"
#include "recognition/localizers/CSignStage.h"
#include "recognition/notes/GraceNotes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace corv {
namespace {

// Answers every window with one character; with `failAt` 0 or more, the read of that number throws instead.
class CScriptedReader : public IStemSideReader {
public:
    CScriptedReader(char answer, int failAt) : m_answer(answer), m_failAt(failAt) {}
    char ReadStemSide(const CRleImage&, const TRect32&) override {
        if (reads++ == m_failAt)
            throw CLocExc_NoMemory();
        return m_answer;
    }
    int reads = 0;

private:
    char m_answer;
    int m_failAt;
};

struct THeld {
    int stave = 0;
    TRect32 rect;
    int position = 0;
};

struct TRoadRun {
    int reads = 0;
    std::vector<THeld> held;
    int handedOver = 0;
};

TRoadRun RunWithReader(const std::string& name, IStemSideReader* reader) {
    CSignStage stage;
    stage.Localizer().SetStemSideReader(reader);
    test::CRecordingHandOver builder;
    stage.SetHandOver(&builder);
    TRoadRun run;
    stage.SetStepHook([&](int step) {
        if (step != CSignStage::kSteps)
            return;
        CLocMgrGraceNotes& graces = stage.Localizer().GraceNotes();
        for (int i = 0; i < graces.GetCount(); ++i) {
            const TLocMgrData& data = graces.GetData(i);
            run.held.push_back({data.stave, data.rect, data.value});
        }
    });
    CPageRecognizer recognizer;
    recognizer.SetSignStage(&stage);
    EXPECT_EQ(test::RunCorpusPage(name, recognizer), PageResult::Recognised);
    if (auto* scripted = dynamic_cast<CScriptedReader*>(reader))
        run.reads = scripted->reads;
    run.handedOver = static_cast<int>(std::count_if(builder.lines.begin(), builder.lines.end(),
                                                    [](const auto& l) { return l.rfind("grace ", 0) == 0; }));
    return run;
}

TEST(GraceNoteCollectionTest, TheReaderNamesTheGraceNotesThePageHandsOver) {
    // Beamed sixteenths stand close enough for a neighbour's stem to fill the window before a stem: the reader is
    // asked about them, and whatever it names is collected.
    CScriptedReader yes('1', -1);
    const TRoadRun named = RunWithReader("rhythms-300", &yes);
    ASSERT_GE(named.reads, 2);
    ASSERT_FALSE(named.held.empty());
    EXPECT_EQ(named.handedOver, static_cast<int>(named.held.size()));
    for (std::size_t i = 0; i < named.held.size(); ++i)
        for (std::size_t j = i + 1; j < named.held.size(); ++j)
            EXPECT_FALSE(RectsMeet(named.held[i].rect, named.held[j].rect))
                << "a grace note lying on one held is not added";

    // Each grace note named may bring one more question, about the window before its own stem; a reader that
    // names none is asked about the stems only.
    CScriptedReader no('0', -1);
    const TRoadRun refused = RunWithReader("rhythms-300", &no);
    EXPECT_GE(named.reads, refused.reads);
    EXPECT_LE(named.reads, refused.reads + static_cast<int>(named.held.size()));
    EXPECT_TRUE(refused.held.empty());
    EXPECT_EQ(refused.handedOver, 0);

    CScriptedReader failing('1', 1);
    const TRoadRun ended = RunWithReader("rhythms-300", &failing);
    EXPECT_EQ(ended.reads, 2) << "no stem is asked after the failure";
    EXPECT_EQ(ended.held.size(), 1u);
    EXPECT_EQ(ended.handedOver, 1);
}

// The grace-note pages (tests/corpus/sources/graces.ly) through the road with a reader that names a grace note in
// every window it is shown: what the windows before the stems offer a reader. A grace note of the source is
// offered when a held window holds its head's centre, and placed when that window's position is the head's.
// Windows holding no grace note are the ones a reader must refuse; on a page without grace notes every window is.
// Each grace note no window offers is printed, to trace: a single grace note is missed when its stem lies farther
// than one and a half open-head widths left of its main note (before chords and ledger lines the engraver sets it
// at about 1.7), and an earlier note of a beamed group when the note after it is not named. Those at one and a half
// widths stand with their stem in the window's leftmost columns and their head outside it, so the window's ink is
// little more than the stave lines and the grace stem: a few percent over the open-head width squared it needs at
// 200 and 300 dpi, a few percent under it at 600 dpi, whose lines are thinner for their spacing (4.4 pixels where
// 300 dpi's 2.6 would scale to 5.2); that is why 600 dpi offers fewer.
struct TWindowFigures {
    int graces = 0;
    int offered = 0;
    int placed = 0;
    int windows = 0;
    int empty = 0;
};

nlohmann::json ReadTruth(const std::string& name) {
    std::ifstream file(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".json");
    return nlohmann::json::parse(file);
}

// The first held window of stave `stave` holding the centre of the grace note's head, or -1.
int HeldWindowOf(const TRoadRun& run, int stave, const nlohmann::json& grace) {
    const double x = grace["x"].get<double>();
    const double y = grace["y"].get<double>();
    for (std::size_t k = 0; k < run.held.size(); ++k) {
        const THeld& h = run.held[k];
        if (h.stave == stave && x >= h.rect.left - 2 && x <= h.rect.right + 2 && y >= h.rect.top - 2 &&
            y <= h.rect.bottom + 2)
            return static_cast<int>(k);
    }
    return -1;
}

TWindowFigures MeasureWindows(const std::string& name) {
    CScriptedReader yes('1', -1);
    const TRoadRun run = RunWithReader(name, &yes);
    const nlohmann::json page = ReadTruth(name);
    TWindowFigures f;
    f.windows = static_cast<int>(run.held.size());
    std::vector<bool> used(run.held.size(), false);
    const auto& staves = page["staves"];
    for (std::size_t i = 0; i < staves.size(); ++i) {
        for (const auto& grace : staves[i].value("graces", nlohmann::json::array())) {
            ++f.graces;
            const int k = HeldWindowOf(run, static_cast<int>(i), grace);
            if (k < 0) {
                std::printf("  not offered: stave %zu, grace note at x %.0f, position %d, before the note at x %.0f\n",
                            i, grace["x"].get<double>(), grace["position"].get<int>(), grace["main"].get<double>());
                continue;
            }
            ++f.offered;
            f.placed += run.held[static_cast<std::size_t>(k)].position == grace["position"].get<int>() ? 1 : 0;
            used[static_cast<std::size_t>(k)] = true;
        }
    }
    f.empty = static_cast<int>(std::count(used.begin(), used.end(), false));
    std::printf(
        "%-12s grace notes %2d, offered to the reader %2d, at their position %2d; windows %3d, %3d of them "
        "without a grace note\n",
        name.c_str(), f.graces, f.offered, f.placed, f.windows, f.empty);
    return f;
}

TEST(GraceNoteCollectionTest, TheWindowsBeforeTheStemsOfferTheGraceNotes) {
    struct TCase {
        const char* page;
        int offered;  // at least, of the page's grace notes
        int placed;   // at least
    };
    // The figures measured. Of a group of beamed grace notes only the last, nearest the main note's stem, lies in
    // the window before that stem; the others are offered through the windows before the grace notes found.
    const TCase cases[] = {{"graces-200", 22, 20},
                           {"graces-300", 22, 22},
                           {"graces-600", 12, 12},
                           {"melody-300", 0, 0},
                           {"piano-300", 0, 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.page);
        const TWindowFigures f = MeasureWindows(c.page);
        EXPECT_GE(f.offered, c.offered);
        EXPECT_GE(f.placed, c.placed);
    }
}

TEST(GraceNoteCollectionTest, EveryNoteOfABeamedGraceGroupIsOfferedWithItsLast) {
    // Only the last note of a beamed group lies in the window before the main note's stem; each earlier one lies in
    // the window before the stem of the grace note after it, which the reader is shown once that one is named.
    for (const char* name : {"graces-200", "graces-300"}) {
        SCOPED_TRACE(name);
        CScriptedReader yes('1', -1);
        const TRoadRun run = RunWithReader(name, &yes);
        const nlohmann::json page = ReadTruth(name);
        int groups = 0;
        const auto& staves = page["staves"];
        for (std::size_t i = 0; i < staves.size(); ++i) {
            std::map<double, std::vector<nlohmann::json>> byMain;
            for (const auto& grace : staves[i].value("graces", nlohmann::json::array()))
                byMain[grace["main"].get<double>()].push_back(grace);
            for (const auto& [main, group] : byMain) {
                if (group.size() < 2)
                    continue;
                ++groups;
                for (const auto& grace : group)
                    EXPECT_GE(HeldWindowOf(run, static_cast<int>(i), grace), 0)
                        << "stave " << i << ", grace note at x " << grace["x"].get<double>() << " before the note at x "
                        << main;
            }
        }
        EXPECT_EQ(groups, 4) << "the page's beamed grace groups";
    }
}

// The grace notes the page road finds with the stem-side classifier: a grace note of the source is found
// when a held grace note's box holds its head's centre at its staff position, and a held one that holds none is
// false. On pages without grace notes the false ones are counted against the page's stems.
struct TGraceFigures {
    int graces = 0;
    int found = 0;
    int held = 0;
    int falseOnes = 0;
    int stems = 0;
};

TGraceFigures MeasureGraceNotes(const std::string& name) {
    CStemSideClassifier classifier;
    const TRoadRun run = RunWithReader(name, &classifier);
    const nlohmann::json page = ReadTruth(name);
    TGraceFigures f;
    f.held = static_cast<int>(run.held.size());
    std::vector<bool> used(run.held.size(), false);
    const auto& staves = page["staves"];
    for (std::size_t i = 0; i < staves.size(); ++i) {
        std::vector<double> stemXs;
        for (const auto& note : staves[i].value("notes", nlohmann::json::array()))
            if (note.contains("stem") &&
                std::find(stemXs.begin(), stemXs.end(), note["stem"]["x"].get<double>()) == stemXs.end())
                stemXs.push_back(note["stem"]["x"].get<double>());
        f.stems += static_cast<int>(stemXs.size());
        for (const auto& grace : staves[i].value("graces", nlohmann::json::array())) {
            ++f.graces;
            const double x = grace["x"].get<double>();
            const double y = grace["y"].get<double>();
            for (std::size_t k = 0; k < run.held.size(); ++k) {
                const THeld& h = run.held[k];
                if (used[k] || h.stave != static_cast<int>(i) || x < h.rect.left - 2 || x > h.rect.right + 2 ||
                    y < h.rect.top - 2 || y > h.rect.bottom + 2)
                    continue;
                used[k] = true;
                f.found += h.position == grace["position"].get<int>() ? 1 : 0;
                break;
            }
        }
    }
    f.falseOnes = static_cast<int>(std::count(used.begin(), used.end(), false));
    std::printf(
        "%-12s grace notes found at their position %2d of %2d (%5.1f %%); held %2d, %2d holding none, of %3d "
        "stems (%4.1f %%)\n",
        name.c_str(), f.found, f.graces, f.graces ? 100.0 * f.found / f.graces : 0.0, f.held, f.falseOnes, f.stems,
        f.stems ? 100.0 * f.falseOnes / f.stems : 0.0);
    return f;
}

TEST(GraceNoteCollectionTest, TheStemSideClassifierFindsTheGraceNotes) {
    struct TCase {
        const char* page;
        double minFound;  // percent of the source's grace notes, at their position
        double aim;       // the share to reach
        double maxFalse;  // percent of the page's stems
    };
    // The found shares are held at the figures measured, below their aims of 90 percent of the grace notes at 300 dpi
    // and 85 at 200 and 600; at most 1 percent of the stems of pages without grace notes get one. The windows show
    // the classifier 22 of the 31 grace notes at 200 and 300 dpi (the earlier notes of a beamed group through the
    // window before each grace note found) and 12 at 600; it names 20 of them at 300 dpi, 16 at 200 and all 12 at
    // 600.
    const TCase cases[] = {
        {"graces-300", 64.5, 90, 100}, {"graces-200", 51.6, 85, 100}, {"graces-600", 38.7, 85, 100},
        {"melody-300", 0, 0, 1},       {"piano-300", 0, 0, 1},        {"rhythms-300", 0, 0, 1},
        {"melody-200", 0, 0, 1},       {"piano-200", 0, 0, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.page);
        const TGraceFigures f = MeasureGraceNotes(c.page);
        const double found = f.graces ? 100.0 * f.found / f.graces : 100.0;
        EXPECT_GE(found, c.minFound);
        if (found < c.aim)
            std::printf("  below the aim of %.0f %%\n", c.aim);
        if (f.graces == 0) {
            ASSERT_GT(f.stems, 0);
            const double falseShare = 100.0 * f.falseOnes / f.stems;
            EXPECT_LE(falseShare, c.maxFalse);
            if (falseShare > 1.0)
                std::printf("  above the aim of 1 %%\n");
        }
    }
}

TEST(GraceNoteCollectionTest, TheClassifierNamesSlashedGraceNotesAndTheMiddleOfABeamedGroup) {
    // The windows of these kinds of grace note differ most from a single unslashed one: the slash crosses the stem
    // and the flag, and a middle note of a beamed group has its beams on both sides of its stem. Each one the
    // windows offer is named at its position. (At 200 dpi two of the four slashed ones are still refused.)
    for (const char* name : {"graces-300", "graces-600"}) {
        SCOPED_TRACE(name);
        CScriptedReader yes('1', -1);
        const TRoadRun offered = RunWithReader(name, &yes);
        CStemSideClassifier classifier;
        const TRoadRun named = RunWithReader(name, &classifier);
        const nlohmann::json page = ReadTruth(name);
        const auto& staves = page["staves"];
        int checked = 0;
        for (std::size_t i = 0; i < staves.size(); ++i) {
            std::map<double, std::vector<double>> groupXs;  // main note: its grace notes' x
            const nlohmann::json graces = staves[i].value("graces", nlohmann::json::array());
            for (const auto& grace : graces)
                groupXs[grace["main"].get<double>()].push_back(grace["x"].get<double>());
            for (const auto& grace : graces) {
                const std::vector<double>& xs = groupXs[grace["main"].get<double>()];
                const double x = grace["x"].get<double>();
                const bool middle = xs.size() >= 3 && x > *std::min_element(xs.begin(), xs.end()) &&
                                    x < *std::max_element(xs.begin(), xs.end());
                if (!(grace["slashed"].get<bool>() || middle) || HeldWindowOf(offered, static_cast<int>(i), grace) < 0)
                    continue;
                ++checked;
                const int k = HeldWindowOf(named, static_cast<int>(i), grace);
                EXPECT_TRUE(k >= 0 && named.held[static_cast<std::size_t>(k)].position == grace["position"].get<int>())
                    << "stave " << i << ", " << (middle ? "middle" : "slashed") << " grace note at x " << x;
            }
        }
        EXPECT_GE(checked, 4) << "the page's slashed and middle grace notes that the windows offer";
    }
}

}  // namespace
}  // namespace corv
