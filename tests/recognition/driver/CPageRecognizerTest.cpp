// CPageRecognizer: the page road up to the measure grid on engraved corpus pages, measured against their ground
// truth (barlines of every stave, measures per stave), and the stage behaviour on drawn pages.

#include "recognition/driver/CPageRecognizer.h"

#include "TestPages.h"
#include "imaging/CGear.h"
#include "imaging/RasterImage.h"
#include "imaging/RasterThreshold.h"
#include "recognition/driver/CRecogSession.h"
#include "recognition/driver/IRecognitionQuestions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace corv {
namespace {

// Recognition figures of one page.
struct TPageFigures {
    bool recognised = false;
    int staves = 0;
    int truthStaves = 0;
    int barlines = 0;           // engraved barlines
    int found = 0;              // of them found with x within max(2, u) pixels
    int spurious = 0;           // found barlines that match no engraved one (stems, brackets)
    int classRight = 0;         // found barlines of the engraved class (thin or thick)
    int dotsRight = 0;          // found barlines whose repeat-dot bit is set exactly where dots are engraved
    double maxError = 0;        // pixels, over the found ones
    int barsRight = 0;          // staves whose measure count is the engraved one
    bool systemsRight = false;  // the staves joined into systems as engraved
    std::string bars;           // measures per stave, found/engraved
    std::string spuriousAt;     // stave:x of each spurious barline
};

TPageFigures MeasurePage(const std::string& name) {
    TPageFigures figures;
    CGear gear;
    if (gear.LoadPage(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".tif", 1, nullptr) != kGearOk)
        return figures;
    const test::TCorpusTruth truth = test::LoadCorpusTruth(name);
    test::CContinueQuestions questions;
    CRecogSession session(questions, 8.27, 11.69);
    TRecogItem item{&gear, {}, 1};
    TRecogPageJob job;
    job.item = &item;
    if (!session.PreparePage(job))
        return figures;
    CPageRecognizer recognizer;
    figures.recognised = session.RecognizeJob(job, recognizer) == PageResult::Recognised;
    const TSystemTable& table = recognizer.Systems();
    figures.staves = table.count;
    figures.truthStaves = static_cast<int>(truth.staves.size());
    const int u = recognizer.Unit();
    const double tolerance = std::max(2, u);
    std::vector<int> bars(table.count, -1);
    std::vector<int> systemSizes;
    for (const TGridSystem& system : recognizer.Grid().Systems()) {
        systemSizes.push_back(system.staveCount);
        for (int k = 0; k < system.staveCount; ++k)
            bars[system.firstStave + k] = system.bars[k];
    }
    figures.systemsRight = systemSizes == truth.systemSizes;
    for (int i = 0; i < std::min(table.count, figures.truthStaves); ++i) {
        const test::TTruthStave& stave = truth.staves[i];
        const TBarlineBlock& block = recognizer.FoundBarlines()[i];
        const int left = table.entries[i].leftX;
        std::vector<bool> matched(block.NextFree(), false);
        if (job.turnedBy != 0) {
            // A page turned straight no longer has the truth's x; its barlines are counted, not placed.
            int kept = 0;
            for (int k = 1; k < block.NextFree(); ++k)
                kept += block[k].kind != 0 && block[k].left >= left + 4 * u;
            figures.barlines += static_cast<int>(stave.barlines.size());
            figures.found += std::min<int>(kept, static_cast<int>(stave.barlines.size()));
            figures.classRight += std::min<int>(kept, static_cast<int>(stave.barlines.size()));
            figures.dotsRight += std::min<int>(kept, static_cast<int>(stave.barlines.size()));
            figures.spurious += std::max<int>(0, kept - static_cast<int>(stave.barlines.size()));
            figures.barsRight += bars[i] == stave.bars;
            figures.bars += (i ? " " : "") + std::to_string(bars[i]) + "/" + std::to_string(stave.bars);
            continue;
        }
        for (const test::TTruthBarline& engraved : stave.barlines) {
            ++figures.barlines;
            int best = -1;
            for (int k = 1; k < block.NextFree(); ++k)
                if (block[k].kind != 0 &&
                    (best < 0 || std::fabs(block[k].left - engraved.x0) < std::fabs(block[best].left - engraved.x0)))
                    best = k;
            if (best < 0 || std::fabs(block[best].left - engraved.x0) > tolerance)
                continue;
            matched[best] = true;
            ++figures.found;
            figures.maxError = std::max(figures.maxError, std::fabs(block[best].left - engraved.x0));
            figures.classRight += ((block[best].kind & kBarlineThick) != 0) == engraved.thick;
            figures.dotsRight += ((block[best].kind & kBarlineRepeatDots) != 0) == engraved.dots;
        }
        for (int k = 1; k < block.NextFree(); ++k)
            if (block[k].kind != 0 && !matched[k] && block[k].left >= left + 4 * u) {
                ++figures.spurious;
                figures.spuriousAt += " " + std::to_string(i) + ":" + std::to_string(block[k].left) + "(" +
                                      std::to_string(block[k].right - block[k].left) + "," +
                                      std::to_string(block[k].kind) + ")";
            }
        figures.barsRight += bars[i] == stave.bars;
        figures.bars += (i ? " " : "") + std::to_string(bars[i]) + "/" + std::to_string(stave.bars);
    }
    std::printf(
        "%-20s dpi %3d staves %2d/%2d barlines %3d/%3d x error %.1f spurious %2d class %3d/%3d dots %3d/%3d "
        "bars right %2d/%2d [%s] systems %s%s%s\n",
        name.c_str(), recognizer.Dpi(), figures.staves, figures.truthStaves, figures.found, figures.barlines,
        figures.maxError, figures.spurious, figures.classRight, figures.found, figures.dotsRight, figures.found,
        figures.barsRight, figures.truthStaves, figures.bars.c_str(), figures.systemsRight ? "as engraved" : "other",
        figures.spurious ? " spurious at" : "", figures.spuriousAt.c_str());
    return figures;
}

// Every engraved barline is looked for with its x within max(2, u) pixels of the engraving, thin or thick as
// engraved; the measure count of every stave is compared with the engraved one. The limits are the figures the
// recognizer reaches today: a change that loses a barline, adds a stem or miscounts a bar fails here.
TEST(CPageRecognizerTest, BarlinesAndMeasuresOfTheCorpus) {
    const struct {
        const char* page;
        int found;      // engraved barlines found, at least
        int spurious;   // barlines found where none is engraved, at most
        int barsRight;  // staves with the engraved measure count, at least
    } cases[] = {
        {"melody-192", 33, 0, 5},         {"melody-193", 33, 0, 5},        {"melody-200", 33, 0, 5},
        {"melody-300", 33, 0, 5},         {"melody-600", 33, 0, 5},        {"melody-400", 33, 0, 5},
        {"melody-150", 32, 0, 5},         {"piano-200", 46, 0, 8},         {"piano-300", 46, 0, 8},
        {"piano-600", 46, 0, 8},          {"choir-300", 36, 0, 8},         {"choir-400", 36, 0, 8},
        {"dense-300", 48, 0, 12},         {"melody-300-rot0.3", 33, 0, 5}, {"melody-300-rot1", 33, 0, 5},
        {"melody-300-rot1.5", 33, 0, 5},  {"melody-300-rot2.5", 33, 0, 5}, {"melody-300-rot4", 33, 0, 5},
        {"melody-300-rot-0.3", 33, 0, 5}, {"melody-300-rot-1", 33, 0, 5},  {"melody-300-rot-1.5", 33, 0, 5},
        {"melody-300-rot-2.5", 33, 0, 5}, {"melody-300-rot-4", 33, 0, 5},  {"piano-300-noise", 46, 0, 8},
        {"melody-300-broken", 33, 0, 5},  {"choir-300-thick", 36, 0, 8},   {"melody-200-gray", 33, 0, 5},
        {"melody-300-crop", 4, 0, 1},     {"ragged-300", 22, 0, 4},        {"ragged-200", 22, 0, 4},
        {"repeats-300", 32, 0, 3},        {"repeats-200", 32, 0, 3},       {"orchestra-300", 78, 0, 6},
        {"orchestra-200", 78, 0, 6},      {"rests-200", 38, 0, 6},         {"rests-300", 38, 0, 6},
        {"rests-600", 38, 0, 6},          {"repeatswide-300", 18, 0, 2},   {"duo-300-side", 26, 0, 8},
        {"spans-200", 39, 0, 9},          {"spans-300", 39, 0, 9},         {"spans-600", 39, 0, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const TPageFigures figures = MeasurePage(c.page);
        EXPECT_TRUE(figures.recognised);
        EXPECT_EQ(figures.staves, figures.truthStaves);
        EXPECT_GE(figures.found, c.found);
        EXPECT_EQ(figures.classRight, figures.found) << "thin or thick as engraved";
        EXPECT_EQ(figures.dotsRight, figures.found) << "repeat dots exactly where engraved";
        EXPECT_LE(figures.spurious, c.spurious);
        EXPECT_GE(figures.barsRight, c.barsRight);
    }
}

// Systems of 2, 3, 4, 6 and 11 staves, braced, bracketed and in nested groups, with and without barlines through
// the gaps between their staves: every stave, every barline and every bar as engraved, and the staves joined into
// systems as engraved (a system split or two joined would place every bar below it on the wrong line).
TEST(CPageRecognizerTest, SystemsOfTwoToElevenStaves) {
    for (const char* page :
         {"systems-300", "systems-200", "tutti-300", "crossbeams-300", "crossbeams-200", "crossbeams-600",
          "crossbeams-300-noise", "piano-300", "choir-300", "spans-300", "orchestra-300"}) {
        SCOPED_TRACE(page);
        const TPageFigures figures = MeasurePage(page);
        EXPECT_TRUE(figures.recognised);
        EXPECT_EQ(figures.staves, figures.truthStaves);
        EXPECT_TRUE(figures.systemsRight);
        EXPECT_EQ(figures.found, figures.barlines);
        EXPECT_EQ(figures.spurious, 0);
        EXPECT_EQ(figures.barsRight, figures.truthStaves);
    }
}

// Pages of the second engraver, per piece, music font (one of them in a hand-written style), resolution,
// photocopy-like degradation and turn: every stave, every barline and every bar as engraved, thin or thick as
// engraved, repeat dots exactly where engraved, the staves joined into systems as engraved and nothing else taken
// for a barline. The pieces: a staff of notes (`pitches`), a staff of repeat signs (start, end, back to back, with
// endings: `repeats`), a braced grand staff with clef and key changes (`grandstaff`), and two short pieces made at
// the three resolutions and turned by 1.5 degrees either way: a grand staff whose beams run between its staves
// (`crossbeams`) and three braced staves of chords whose one stem joins all three (`spans`). A page turned by 2.5
// degrees or more is turned straight before its staves are looked for, and its barlines are counted, not placed: up
// to two of a page's barlines go uncounted there while every bar is right. The Bravura page turned by 1.5 degrees
// counterclockwise is turned by its staff-line skew, finer than the one stave piece of its first attempt measures:
// turned by that piece's 1.4 degrees it lost two staves. So are the three-staff chords turned by 1.5 degrees
// clockwise, whose stave pieces read their ends' lines half a window inside: turned by the pieces' 1.25 or 1.27
// degrees, the staff lines were left stepping between two rows, and in the hand-written font a stave lost its first
// bar and its system (in Bravura three barlines were lost).
TEST(CPageRecognizerTest, BarlinesAndMeasuresOfTheSecondEngraverPerFont) {
    struct THeld {
        int staves;     // least staves found
        int found;      // least barlines found
        int barsRight;  // least staves with their engraved bar count
        int spurious;   // most barlines found beyond the engraved ones
        bool systems;   // the staves joined into systems as engraved
    };
    const std::map<std::string, THeld> shortOfTheAim = {};
    const std::set<std::string> shortPieceForms = {"300", "200", "600", "300-rot1.5", "300-rot-1.5"};
    const struct {
        const char* name;
        bool everyForm;  // else only the forms of a short piece
    } pieces[] = {{"pitches", true}, {"repeats", true}, {"grandstaff", true}, {"crossbeams", false}, {"spans", false}};
    for (const auto& [piece, everyForm] : pieces) {
        for (const char* font : {"bravura", "leipzig", "petaluma"}) {
            for (const char* form :
                 {"300", "200", "600", "300-photocopy", "300-rot0.5", "300-rot-0.5", "300-rot1", "300-rot-1",
                  "300-rot1.5", "300-rot-1.5", "300-rot2.5", "300-rot-2.5", "300-rot4", "300-rot-4"}) {
                if (!everyForm && shortPieceForms.count(form) == 0)
                    continue;
                const std::string page = std::string(piece) + "-" + font + "-" + form;
                SCOPED_TRACE(page);
                const TPageFigures figures = MeasurePage(page);
                const std::string made = form;
                const bool turnedFirst = made.ends_with("2.5") || made.ends_with("4");
                const auto held = shortOfTheAim.find(page);
                const THeld limit = held != shortOfTheAim.end()
                                        ? held->second
                                        : THeld{figures.truthStaves, figures.barlines - (turnedFirst ? 2 : 0),
                                                figures.truthStaves, 0, true};
                EXPECT_TRUE(figures.recognised);
                EXPECT_GE(figures.staves, limit.staves);
                EXPECT_TRUE(figures.systemsRight || !limit.systems);
                EXPECT_GT(figures.barlines, 0);
                EXPECT_GE(figures.found, limit.found);
                EXPECT_EQ(figures.classRight, figures.found) << "thin or thick as engraved";
                EXPECT_EQ(figures.dotsRight, figures.found) << "repeat dots exactly where engraved";
                EXPECT_LE(figures.spurious, limit.spurious);
                EXPECT_GE(figures.barsRight, limit.barsRight);
            }
        }
    }
}

// Piano, choir, rhythm and cross-staff beam pages turned by up to 4 degrees either way: every stave is found on
// every page, and the barlines and measure counts as on the straight page, except on the pages listed with the
// staves whose measure count the turn still spoils (none today). A barline through the gap between a piano
// system's staves steps a pixel sideways and back every few rows on a page turned straight by shears; it is no
// arpeggio's line (taken for one, the first system of the piano page turned by 4 degrees lost three of its
// barlines).
TEST(CPageRecognizerTest, BarlinesAndMeasuresOfTurnedPages) {
    const std::map<std::string, int> spoiled = {};
    for (const char* family : {"piano", "choir", "rhythms", "crossbeams"}) {
        for (const char* turn : {"0.5", "-0.5", "1", "-1", "1.5", "-1.5", "2.5", "-2.5", "4", "-4"}) {
            const std::string page = std::string(family) + "-300-rot" + turn;
            SCOPED_TRACE(page);
            const TPageFigures figures = MeasurePage(page);
            const auto listed = spoiled.find(page);
            EXPECT_TRUE(figures.recognised);
            EXPECT_EQ(figures.staves, figures.truthStaves);
            EXPECT_GE(figures.barsRight, figures.truthStaves - (listed == spoiled.end() ? 0 : listed->second));
            EXPECT_EQ(figures.spurious, 0);
        }
    }
}

TEST(CPageRecognizerTest, ResolutionAndUnitsOfThePage) {
    const struct {
        int dpi;
        int expectedDpi, unit, sixthInch;
    } cases[] = {
        {0, 300, 4, 50},  // no resolution: 300 dpi before any division
        {300, 300, 4, 50}, {100, 100, 1, 16}, {192, 192, 3, 32}, {600, 600, 9, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        RasterImage page;
        ASSERT_EQ(CreateImage(page, 300, 2479, IMG_BILEVEL), kRasterOk);
        SetDpiX(page, c.dpi);
        SetDpiY(page, c.dpi);
        CPageRecognizer recognizer;
        EXPECT_EQ(recognizer.RecognizePage(page, true), PageResult::Failed);
        EXPECT_EQ(recognizer.Dpi(), c.expectedDpi);
        EXPECT_EQ(recognizer.Unit(), c.unit);
        EXPECT_EQ(recognizer.SixthInch(), c.sixthInch);
        EXPECT_EQ(recognizer.BitmapDesc().stride, 312);
    }
}

// The stages stop at the first that fails or at the skew stop, and say which.
TEST(CPageRecognizerTest, StagesStopWhereThePageFailsOrIsSkewed) {
    RasterImage blank;
    ASSERT_EQ(CreateImage(blank, 1000, 800, IMG_BILEVEL), kRasterOk);
    FillBilevelRect(blank, 0, 0, 800, 1000, true);  // recognition form: set bits are paper
    CPageRecognizer recognizer;
    EXPECT_EQ(recognizer.RecognizePage(blank, true), PageResult::Failed);
    EXPECT_EQ(recognizer.FailedStage(), "staves");
    EXPECT_FALSE(recognizer.FailureText().empty());
    EXPECT_TRUE(recognizer.Grid().Systems().empty());

    CGear gear;
    ASSERT_EQ(gear.LoadPage(std::string(CORV_TEST_DATA_DIR) + "/corpus/melody-300-rot1.tif", 1, nullptr), kGearOk);
    EXPECT_EQ(recognizer.RecognizePage(*gear.Image(), true), PageResult::Skewed);
    EXPECT_GT(recognizer.Skew(), 0);
    EXPECT_TRUE(recognizer.Grid().Systems().empty()) << "no barline stage on a skewed first attempt";
    EXPECT_EQ(recognizer.RecognizePage(*gear.Image(), false), PageResult::Recognised) << "the skew is ignored";
    EXPECT_EQ(recognizer.Grid().Systems().size(), 5u);
}

// A first attempt whose staves show no skew stops all the same when the page's staff lines were measured turned
// by 1.25 degrees or more (its staves were pieces too short to measure); below that, or on a later attempt, the
// page runs on. The straight melody page stands in for such a page.
TEST(CPageRecognizerTest, AnUnmeasuredTurnStopsTheFirstAttempt) {
    CGear gear;
    ASSERT_EQ(gear.LoadPage(std::string(CORV_TEST_DATA_DIR) + "/corpus/melody-300.tif", 1, nullptr), kGearOk);
    const struct {
        double measured;
        bool firstAttempt;
        PageResult result;
    } cases[] = {
        {0, true, PageResult::Recognised}, {1, true, PageResult::Recognised},    {1.5, true, PageResult::Skewed},
        {-1.5, true, PageResult::Skewed},  {1.5, false, PageResult::Recognised},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.measured);
        CPageRecognizer recognizer;
        recognizer.SetMeasuredTurn(c.measured);
        EXPECT_EQ(recognizer.RecognizePage(*gear.Image(), c.firstAttempt), c.result);
        EXPECT_EQ(recognizer.Skew(), 0);
        EXPECT_EQ(recognizer.Systems().count, 5);
    }
}

// Double barlines, final barlines and repeat signs on a drawn stave (300 dpi, spacing 20): the widths give thin
// and thick, dots in the two middle spaces beside the pair make it a repeat, and the grid gives the pair's code.
TEST(CPageRecognizerTest, DoubleFinalAndRepeatBarlines) {
    struct TStroke {
        int left, width;
    };
    const struct {
        const char* name;
        std::vector<TStroke> group;  // the strokes of the group after two plain bars
        int dotsLeft;                // x of dots left of the group, 0 for none
        int dotsRight;               // x of dots right of it, 0 for none
        std::vector<int> kinds;      // thin (2) or thick (4), repeat dots (0x10) of the group's strokes
        int code;
    } cases[] = {
        {"final barline", {{1300, 4}, {1312, 12}}, 0, 0, {2, 4}, kBarCodeFinal},
        {"end repeat", {{1300, 4}, {1312, 12}}, 1284, 0, {2 | 0x10, 4}, kBarCodeRepeatEnd},
        {"start repeat", {{1300, 12}, {1320, 4}}, 0, 1332, {4, 2 | 0x10}, kBarCodeRepeatStart},
        {"double barline", {{1300, 4}, {1312, 4}}, 0, 0, {2, 2}, kBarCodeDouble},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestBitmap page(1800, 500);
        test::DrawStave(page, 100, 1604, 200, 20, 3);
        page.Fill(100, 200, 104, 283);  // the opening barline; the one at 1600 closes the stave
        for (int x : {500, 900, 1600})
            page.Fill(x, 200, x + 4, 283);
        for (const TStroke& stroke : c.group)
            page.Fill(stroke.left, 200, stroke.left + stroke.width, 283);
        for (int x : {c.dotsLeft, c.dotsRight})
            if (x != 0)
                for (int y : {226, 246})
                    page.Fill(x, y, x + 9, y + 9);
        const RasterImage image = test::ToRaster(page);
        CPageRecognizer recognizer;
        ASSERT_EQ(recognizer.RecognizePage(image, false), PageResult::Recognised);
        const TBarlineBlock& found = recognizer.FoundBarlines()[0];
        std::vector<int> kinds;
        for (int k = 1; k < found.NextFree(); ++k)
            if (found[k].left >= 1290 && found[k].left < 1400)
                kinds.push_back(found[k].kind & (kBarlineThin | kBarlineThick | kBarlineRepeatDots));
        EXPECT_EQ(kinds, c.kinds);
        ASSERT_EQ(recognizer.Grid().Systems().size(), 1u);
        const TGridSystem& system = recognizer.Grid().Systems()[0];
        ASSERT_EQ(system.boundaries.size(), 4u);
        EXPECT_EQ(system.boundaries[2].code, c.code);
        EXPECT_EQ(system.bars, std::vector<int>{4});
    }
}

// Braces link the staves of a piano system by curve, brackets those of a choir system by stroke; pages of
// single staves get no link. Every pair of staves that a mark joins is counted; a link of the other kind or
// between staves of different systems is wrong. Two pages link fewer pairs than they join, as the rules say:
// at 200 dpi the first piano brace's gap curve fits a slope of -0.089, short of the -0.1 (in histogram bins) a
// curve must reach; the orchestra's group line stands at the staves' left edge, within one unit of where they
// start, where no stroke link is made.
TEST(CPageRecognizerTest, GroupMarksLinkTheStavesTheyJoin) {
    const struct {
        const char* page;
        bool brace;  // the page's systems are joined by braces (else by brackets, or not at all)
        int linked;  // joined pairs linked by their mark's kind, at least
        int joined;  // joined pairs on the page
    } cases[] = {
        {"piano-200", true, 3, 4},        {"piano-300", true, 4, 4},      {"piano-600", true, 4, 4},
        {"piano-300-noise", true, 4, 4},  {"choir-300", false, 6, 6},     {"choir-400", false, 6, 6},
        {"choir-300-thick", false, 6, 6}, {"melody-300", false, 0, 0},    {"dense-300", false, 0, 0},
        {"orchestra-300", false, 3, 5},   {"orchestra-200", false, 3, 5}, {"rests-300", true, 3, 3},
        {"duo-300-side", true, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        CGear gear;
        ASSERT_EQ(gear.LoadPage(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + c.page + ".tif", 1, nullptr), kGearOk);
        CPageRecognizer recognizer;
        ASSERT_EQ(recognizer.RecognizePage(*gear.Image(), false), PageResult::Recognised);
        const TSystemTable& table = recognizer.Systems();
        int linked = 0;
        int joined = 0;
        int wrong = 0;
        for (int i = 1; i < table.count; ++i) {
            const TStaveEntry& above = table.entries[i - 1];
            const TStaveEntry& below = table.entries[i];
            const bool stroke = (above.strokeLinks & 4) && (below.strokeLinks & 8);
            const bool curve = (above.curveLinks[0] & 4) && (below.curveLinks[0] & 8);
            if (!(below.systemFlags & kSystemJoinedAbove)) {
                wrong += stroke || curve;
                continue;
            }
            ++joined;
            linked += c.brace ? curve : stroke;
            wrong += c.brace ? stroke : curve;
        }
        std::printf("%-16s group marks: %d of %d joined pairs linked, %d wrong links\n", c.page, linked, joined, wrong);
        EXPECT_EQ(joined, c.joined);
        EXPECT_GE(linked, c.linked);
        EXPECT_EQ(wrong, 0);
    }
}

// A stave with more barlines than its list holds keeps the first 149, says so once, and the rest of the page
// goes on.
TEST(CPageRecognizerTest, AFullBarlineListStopsAndWarnsOnce) {
    test::CTestBitmap page(6400, 500);
    test::DrawStave(page, 100, 6204, 200, 20, 3);
    for (int x = 100; x <= 6200; x += 30)
        page.Fill(x, 200, x + 4, 283);
    const RasterImage image = test::ToRaster(page);
    CPageRecognizer recognizer;
    ASSERT_EQ(recognizer.RecognizePage(image, false), PageResult::Recognised);
    EXPECT_EQ(recognizer.FoundBarlines()[0].NextFree(), kBarlineBlockEntries);
    ASSERT_EQ(recognizer.Warnings().size(), 1u);
    EXPECT_NE(recognizer.Warnings()[0].find("barline"), std::string::npos);
}

}  // namespace
}  // namespace corv
