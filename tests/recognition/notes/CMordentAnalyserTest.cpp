// The mordent search at a stem end: the outline score on hand-made outlines, the tracer's limits, stave lines
// and crossing strokes on drawn marks, and the engraved marks page, where every mordent and prall must be found
// above its stem and nothing else may be.

#include "CorpusPage.h"
#include "TestPages.h"

#include "recognition/driver/CStaveParams.h"
#include "recognition/notes/CMordentAnalyser.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace corv {

// Reaches the analyser's steps one at a time.
struct TMordentAnalyserAccess {
    using TSpan = CMordentAnalyser::TColumnSpan;

    static double Score(CMordentAnalyser& a, const std::vector<int>& tops, const std::vector<int>& bottoms, int left) {
        SetOutline(a, tops, bottoms, left);
        return a.OutlineScore();
    }
    static void SetOutline(CMordentAnalyser& a, const std::vector<int>& tops, const std::vector<int>& bottoms,
                           int left) {
        a.m_spans.clear();
        a.m_rect = TRect32{left, tops[0], left + static_cast<int>(tops.size()), bottoms[0]};
        for (std::size_t c = 0; c < tops.size(); ++c) {
            a.m_spans.push_back({static_cast<std::int16_t>(tops[c]), static_cast<std::int16_t>(bottoms[c])});
            a.m_rect.top = std::min(a.m_rect.top, tops[c]);
            a.m_rect.bottom = std::max(a.m_rect.bottom, bottoms[c]);
        }
    }
    static bool Trace(CMordentAnalyser& a, int x, int y) {
        a.m_rect = TRect32{x, y, x, y};
        return a.TraceOutline();
    }
    static bool RemoveStroke(CMordentAnalyser& a) { return a.RemoveCrossingStroke(); }
    static const std::vector<TSpan>& Spans(const CMordentAnalyser& a) { return a.m_spans; }
    static const TRect32& Rect(const CMordentAnalyser& a) { return a.m_rect; }
    static std::size_t Tried(const CMordentAnalyser& a) { return a.m_tried.size(); }

    // The traced outline of the mark at (x, y) and its extrema, for finding out why a mark scores as it does.
    static std::string Describe(CMordentAnalyser& a, int x, int y) {
        std::string out;
        if (!Trace(a, x, y))
            return "no trace\n";
        char line[160];
        const TRect32 r = a.m_rect;
        std::snprintf(line, sizeof line, "rect %d %d %d %d stroke %d\n", r.left, r.top, r.right, r.bottom,
                      a.RemoveCrossingStroke() ? 1 : 0);
        out += line;
        std::vector<int> tops;
        std::vector<int> bottoms;
        for (const TSpan& s : a.m_spans) {
            tops.push_back(s.top);
            bottoms.push_back(s.bottom);
            std::snprintf(line, sizeof line, " %d-%d", s.top, s.bottom);
            out += line;
        }
        out += "\n";
        const char* names[] = {"P", "V", "R", "D"};
        CMordentAnalyser::TExtrema lists[] = {a.CollectExtrema(tops, true), a.CollectExtrema(tops, false),
                                              a.CollectExtrema(bottoms, true), a.CollectExtrema(bottoms, false)};
        for (int k = 0; k < 2; ++k) {
            out += k == 0 ? "collected\n" : "merged\n";
            if (k == 1) {
                a.MergeNarrow(lists[0], lists[1], true);
                a.MergeNarrow(lists[1], lists[0], true);
                a.MergeNarrow(lists[0], lists[1], false);
                a.MergeNarrow(lists[1], lists[0], false);
                a.MergeNarrow(lists[2], lists[3], true);
                a.MergeNarrow(lists[3], lists[2], true);
                a.MergeNarrow(lists[2], lists[3], false);
                a.MergeNarrow(lists[3], lists[2], false);
            }
            for (int l = 0; l < 4; ++l) {
                out += names[l];
                for (const auto& e : lists[l]) {
                    std::snprintf(line, sizeof line, " [%d,%d)y%d", e.firstX, e.endX, e.y);
                    out += line;
                }
                out += "\n";
            }
        }
        std::snprintf(line, sizeof line, "score %.3f\n", a.OutlineScore());
        out += line;
        a.m_spans.clear();
        return out;
    }
};

namespace {

// A wavy outline of `columns` columns: the upper edge a triangle wave of period 12 that starts in a dip, the
// lower edge the same wave `lead` columns ahead, 5 pixels below.
struct TWave {
    std::vector<int> tops;
    std::vector<int> bottoms;
};
TWave Wave(int columns, int lead) {
    const auto tri = [](int c) { return std::abs(((c % 12) + 12) % 12 - 6); };
    TWave w;
    for (int c = 0; c < columns; ++c) {
        w.tops.push_back(100 + tri(c));
        w.bottoms.push_back(105 + tri(c + lead));
    }
    return w;
}

// The engraved prall and mordent of the marks page at 300 dpi (line spacing 21).
const std::vector<std::string> kPrall = {
    "..........###..............###..............", ".........#####.............####.............",
    ".........######...........######............", "........#######..........########...........",
    ".......#########.........#########..........", ".......##########.......##########........#.",
    "......############.....############......###", ".....##############....#############....####",
    ".....###############..###############..####.", "....################.#################.####.",
    "...####.#################.################..", "...####..###############..###############...",
    "..####....#############....##############...", "..###......############.....############....",
    "...#........##########.......##########.....", "............#########.........#########.....",
    ".............########..........#######......", "..............######...........######.......",
    "...............####.............#####.......", "................###..............###........",
};
const std::vector<std::string> kMordent = {
    "......................##....................", ".....................####...................",
    ".....................####...................", ".....................####...................",
    "..........###........####..###..............", ".........#####.......####..####.............",
    ".........######......####.######............", "........#######......############...........",
    ".......#########.....#############..........", ".......##########....#############........#.",
    "......############...##############......###", ".....##############..###############....####",
    ".....###############.################..####.", "....################.#################.####.",
    "...####.#################.################..", "...####..################.###############...",
    "..####....###############..##############...", "..###......##############...############....",
    "...#........#############....##########.....", "............#############.....#########.....",
    ".............############......#######......", "..............######.####......######.......",
    "...............####..####.......#####.......", "................###..####........###........",
    ".....................####...................", ".....................####...................",
    ".....................####...................", "......................##....................",
};

void Draw(test::CTestBitmap& page, const std::vector<std::string>& rows, int left, int top) {
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == '#')
                page.Set(left + static_cast<int>(x), top + static_cast<int>(y), true);
}

// A drawn page with a stave whose lines (2 pixels thick, line spacing s) lie far below the marks unless a test
// puts them nearer.
struct CDrawnPage {
    explicit CDrawnPage(int spacing = 21, int width = 600, int height = 500) : page(width, height) {
        entry = test::StaveEntry(0, width, 400);
        entry.spacing = spacing;
        entry.typicalBlack = 10;
        for (TStaveSample& sample : entry.samples)
            for (int j = 0; j < 5; ++j)
                sample.y[j] = entry.samples[0].y[0] + spacing * j;
        params.entry = &entry;
    }
    // Moves the stave's top line to `top` and draws it.
    void DrawStave(int top) {
        for (TStaveSample& sample : entry.samples)
            for (int j = 0; j < 5; ++j)
                sample.y[j] = top + entry.spacing * j;
        test::DrawStave(page, 0, page.desc.width, top, entry.spacing, 2);
    }
    void Build() { image = test::BuildImage(page); }

    test::CTestBitmap page;
    TStaveEntry entry;
    CStaveParams params;
    CRleImage image;
};

TEST(CMordentAnalyserTest, OutlineScoreCountsCrestsAndTheirOrder) {
    TWave notch = Wave(30, 1);
    // The dip at column 12 made three columns wide with a one-column notch up in its middle.
    notch.tops[11] = 106;
    notch.tops[12] = 105;
    notch.tops[13] = 106;
    const TWave flat{std::vector<int>(30, 100), std::vector<int>(30, 104)};
    const struct {
        const char* name;
        TWave wave;
        double score;
    } cases[] = {
        {"three crests, the lower edge a column ahead", Wave(30, 1), 1.0},
        {"flat bar: one extremum in every list", flat, 0.0},
        {"one-column notch beside a dip is merged away", notch, 1.0},
        // Two of everything: count score 0.5; the order holds for the six checks that have their entries but
        // R[1] before P[1] (same middle), 11 of 20: 0.5 x 0.55 + 0.5 x 0.5.
        {"two crests", Wave(18, 1), 0.525},
        // Four of everything: count score 0.5; every order check holds: 0.5 x 1 + 0.5 x 0.5.
        {"four crests", Wave(42, 1), 0.75},
        {"five crests", Wave(54, 1), 0.0},
        // The engraved marks have the lower edge ahead (their heavy strokes fall to the right); an outline whose
        // lower edge lags keeps 12 of the 20 order weights and stays below the acceptance score.
        {"three crests, the lower edge a column behind", Wave(30, -1), 0.8},
    };
    CDrawnPage drawn;
    drawn.Build();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMordentAnalyser analyser(drawn.image, drawn.params);
        EXPECT_NEAR(TMordentAnalyserAccess::Score(analyser, c.wave.tops, c.wave.bottoms, 200), c.score, 1e-9);
    }
}

TEST(CMordentAnalyserTest, TracerRefusesMarksTooNarrowTooWideOrTooHigh) {
    // Line spacing 20: at least 21 columns, at most 51 columns and 42 rows.
    const struct {
        int width;
        int height;
        bool traced;
    } cases[] = {
        {20, 10, false}, {21, 10, true}, {51, 10, true}, {52, 10, false}, {30, 42, true}, {30, 43, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        CDrawnPage drawn(20);
        drawn.page.Fill(100, 100, 100 + c.width, 100 + c.height);
        drawn.Build();
        CMordentAnalyser analyser(drawn.image, drawn.params);
        ASSERT_EQ(TMordentAnalyserAccess::Trace(analyser, 100 + c.width / 2, 100 + c.height / 2), c.traced);
        if (c.traced) {
            const TRect32& r = TMordentAnalyserAccess::Rect(analyser);
            EXPECT_EQ(r.left, 100);
            EXPECT_EQ(r.right, 100 + c.width);
            EXPECT_EQ(r.top, 100);
            EXPECT_EQ(r.bottom, 100 + c.height);
            EXPECT_EQ(TMordentAnalyserAccess::Spans(analyser).size(), static_cast<std::size_t>(c.width));
        } else {
            EXPECT_TRUE(TMordentAnalyserAccess::Spans(analyser).empty());
        }
    }
}

TEST(CMordentAnalyserTest, MarkTouchingAStaveLineIsCutWhereTheLineRunsOn) {
    CDrawnPage drawn(20);
    drawn.DrawStave(200);
    drawn.page.Fill(100, 190, 130, 201);  // sits on the top line (rows 200 and 201)
    // The same mark on a thin bar that is no stave line: the bar is followed until the mark is too wide.
    drawn.page.Fill(300, 100, 330, 111);
    drawn.page.Fill(250, 110, 400, 112);
    drawn.Build();
    CMordentAnalyser analyser(drawn.image, drawn.params);
    ASSERT_TRUE(TMordentAnalyserAccess::Trace(analyser, 115, 195));
    const TRect32& r = TMordentAnalyserAccess::Rect(analyser);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 130);
    EXPECT_EQ(r.top, 190);
    EXPECT_EQ(r.bottom, 202);
    EXPECT_FALSE(TMordentAnalyserAccess::Trace(analyser, 315, 105));
}

TEST(CMordentAnalyserTest, MarkMetTwiceOnTheColumnIsScoredOnce) {
    CDrawnPage drawn(20);
    drawn.page.Fill(300, 200, 303, 270);  // the stem
    // A ring above it: the stem's column meets its lower and its upper bar, and both trace the whole ring.
    drawn.page.Fill(285, 150, 318, 153);
    drawn.page.Fill(285, 172, 318, 175);
    drawn.page.Fill(285, 150, 288, 175);
    drawn.page.Fill(315, 150, 318, 175);
    drawn.Build();
    CMordentAnalyser analyser(drawn.image, drawn.params);
    EXPECT_FALSE(analyser.FindAtStemEnds({300, 200, 303, 270}, -1, true));
    EXPECT_EQ(TMordentAnalyserAccess::Tried(analyser), 1u);
    EXPECT_FALSE(analyser.FindAtStemEnds({300, 200, 303, 270}, -1, false));
    EXPECT_EQ(TMordentAnalyserAccess::Tried(analyser), 0u);
}

TEST(CMordentAnalyserTest, CrossingStrokeIsBridgedOnlyInTheMiddleBand) {
    // 30 columns and a stroke 2 columns wide: the stroke is met when one of its columns lies in 10 .. 17.
    const struct {
        int column;
        bool removed;
    } cases[] = {{3, false}, {8, false}, {9, true}, {14, true}, {17, true}, {18, false}, {26, false}};
    CDrawnPage drawn;
    drawn.Build();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        TWave wave = Wave(30, 1);
        for (int i = c.column; i < c.column + 2; ++i) {
            wave.tops[static_cast<std::size_t>(i)] = 90;
            wave.bottoms[static_cast<std::size_t>(i)] = 120;
        }
        CMordentAnalyser analyser(drawn.image, drawn.params);
        TMordentAnalyserAccess::SetOutline(analyser, wave.tops, wave.bottoms, 200);
        EXPECT_EQ(TMordentAnalyserAccess::RemoveStroke(analyser), c.removed);
        const auto& spans = TMordentAnalyserAccess::Spans(analyser);
        int tall = 0;
        for (const auto& span : spans)
            tall += span.top == 90 || span.bottom == 120 ? 1 : 0;
        EXPECT_EQ(tall, c.removed ? 0 : 2);
    }
}

TEST(CMordentAnalyserTest, DrawnPrallAndMordentAreFoundWithTheirState) {
    const struct {
        const char* name;
        const std::vector<std::string>* rows;
        int state;
    } cases[] = {{"prall", &kPrall, CMordentAnalyser::kWavy}, {"mordent", &kMordent, CMordentAnalyser::kCrossedWavy}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDrawnPage drawn;
        drawn.page.Fill(300, 100, 303, 170);
        Draw(drawn.page, *c.rows, 280, 100 - static_cast<int>(c.rows->size()) - 6);
        drawn.Build();
        CMordentAnalyser analyser(drawn.image, drawn.params);
        ASSERT_TRUE(analyser.FindAtStemEnds({300, 100, 303, 170}, 0, false))
            << TMordentAnalyserAccess::Describe(analyser, 301, 90);
        EXPECT_EQ(analyser.GetState(), c.state);
        EXPECT_TRUE(analyser.AtTop());
    }
}

TEST(CMordentAnalyserTest, RetryReMeasuresOnlyTheNamedEnd) {
    // The stem's ink runs over rows 100 .. 199; the recorded rectangle stops at row 150 on one side, so the
    // first search from the recorded end cannot reach the prall 2.7 line spacings beyond it.
    const struct {
        const char* name;
        bool markAbove;
        TRect32 stem;
        int direction;
        bool found;
    } cases[] = {
        {"short top, mark above, direction up", true, {300, 150, 303, 200}, -1, true},
        {"short top, mark above, direction down", true, {300, 150, 303, 200}, 1, false},
        {"short bottom, mark below, direction up", false, {300, 100, 303, 150}, -1, false},
        {"short bottom, mark below, direction down", false, {300, 100, 303, 150}, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDrawnPage drawn(20);
        drawn.page.Fill(300, 100, 303, 200);
        Draw(drawn.page, kPrall, 280, c.markAbove ? 100 - 20 - 20 : 200 + 20);
        drawn.Build();
        CMordentAnalyser analyser(drawn.image, drawn.params);
        EXPECT_EQ(analyser.FindAtStemEndsOrRetry(c.stem, c.stem, c.direction), c.found);
        EXPECT_EQ(analyser.GetState(), c.found ? CMordentAnalyser::kWavy : CMordentAnalyser::kNothing);
        if (c.found) {
            EXPECT_EQ(analyser.AtTop(), c.markAbove);
        }
        EXPECT_EQ(TMordentAnalyserAccess::Tried(analyser), 0u);
    }
}

TEST(CMordentAnalyserTest, SearchesLeavingTheImageFindNothing) {
    CDrawnPage drawn(20, 200, 120);
    Draw(drawn.page, kPrall, 0, 0);      // touches the top and the left edge
    Draw(drawn.page, kPrall, 156, 100);  // runs out at the bottom and the right edge
    drawn.page.Fill(20, 25, 23, 60);
    drawn.page.Fill(176, 60, 179, 99);
    drawn.Build();
    // Marks cut by the edges are traced up to the edge, reading nothing outside (the sanitizer build checks).
    for (const TRect32& stem : {TRect32{20, 25, 23, 60}, TRect32{176, 60, 179, 99}}) {
        CMordentAnalyser analyser(drawn.image, drawn.params);
        analyser.FindAtStemEnds(stem, 0, false);
        analyser.FindAtStemEndsOrRetry(stem, stem, 1);
    }
    // Stems beside, above or below the image: their columns or ends lie outside.
    const TRect32 outside[] = {
        {-30, 10, -27, 50}, {300, 10, 303, 50}, {20, -40, 23, -10}, {176, 130, 179, 160}, {100, 0, 103, 30},
    };
    for (const TRect32& stem : outside) {
        SCOPED_TRACE(std::to_string(stem.left) + "," + std::to_string(stem.top));
        CMordentAnalyser analyser(drawn.image, drawn.params);
        EXPECT_FALSE(analyser.FindAtStemEndsOrRetry(stem, stem, -1));
        EXPECT_EQ(analyser.GetState(), CMordentAnalyser::kNothing);
    }
}

// ---- The engraved pages -------------------------------------------------------------------------------------

struct TMarkFigures {
    int marks = 0;       // mordents and pralls engraved
    int marksRight = 0;  // found above the stem end with the right state
    int others = 0;      // stems with no mordent or prall
    int falseFinds = 0;  // of those, the ones where something was found
};

// Runs the search at every stemmed note of a corpus page, with the stem and head rectangles of the truth, as
// the stem's finishing pass runs it; prints every note it gets wrong.
TMarkFigures MeasurePage(const std::string& name) {
    CPageRecognizer recognizer;
    EXPECT_EQ(test::RunCorpusPage(name, recognizer), PageResult::Recognised) << name;
    std::ifstream in(std::string(CORV_TEST_DATA_DIR) + "/corpus/" + name + ".json");
    const nlohmann::json page = nlohmann::json::parse(in);
    const TSystemTable& systems = recognizer.Systems();
    TMarkFigures f;
    for (const auto& stave : page["staves"]) {
        const double s = stave["space"].get<double>();
        const double topLine = stave["lines"][0]["y0"].get<double>();
        const double x0 = stave["lines"][0]["x0"].get<double>();
        // The recognised stave whose top line lies nearest the engraved one.
        const TStaveEntry* entry = nullptr;
        double nearest = 0;
        for (int i = 0; i < systems.count; ++i) {
            const double d = std::abs(test::LinesAt(systems.entries[i], static_cast<int>(x0) + 50).top - topLine);
            if (!entry || d < nearest) {
                entry = &systems.entries[i];
                nearest = d;
            }
        }
        if (!entry || nearest > s)
            continue;
        CStaveParams params;
        params.entry = entry;
        for (const auto& note : stave.value("notes", nlohmann::json::array())) {
            if (!note.contains("stem"))
                continue;
            const auto& stem = note["stem"];
            const double sx = stem["x"].get<double>();
            const TRect32 stemRect{
                static_cast<int>(std::floor(sx - 1.5)), static_cast<int>(std::floor(stem["top"].get<double>())),
                static_cast<int>(std::floor(sx - 1.5)) + 3, static_cast<int>(std::ceil(stem["bottom"].get<double>()))};
            const double hx = note["x"].get<double>();
            const double hy = note["y"].get<double>();
            const TRect32 headRect{static_cast<int>(hx - 0.6 * s), static_cast<int>(hy - 0.5 * s),
                                   static_cast<int>(hx + 0.6 * s) + 1, static_cast<int>(hy + 0.5 * s) + 1};
            std::string kind;
            for (const auto& mark : note.value("marks", nlohmann::json::array())) {
                const std::string k = mark["kind"].get<std::string>();
                if (k == "mordent" || k == "prall")
                    kind = k;
            }
            CMordentAnalyser analyser(recognizer.Image(), params);
            const bool up = stem["up"].get<bool>();
            const bool found = analyser.FindAtStemEndsOrRetry(UnionRect32(stemRect, headRect), stemRect, up ? -1 : 1);
            const int want = kind == "mordent" ? CMordentAnalyser::kCrossedWavy : CMordentAnalyser::kWavy;
            const bool right = kind.empty() ? !found : found && analyser.GetState() == want && analyser.AtTop();
            if (kind.empty()) {
                ++f.others;
                f.falseFinds += found ? 1 : 0;
            } else {
                ++f.marks;
                f.marksRight += right ? 1 : 0;
            }
            if (!right) {
                const TRect32& r = analyser.GetRect();
                std::printf("%s: %s note at %.0f,%.0f, stem %s: state %d, above %d, mark %d %d %d %d\n", name.c_str(),
                            kind.empty() ? "plain" : kind.c_str(), hx, hy, up ? "up" : "down", analyser.GetState(),
                            analyser.AtTop() ? 1 : 0, r.left, r.top, r.right, r.bottom);
            }
        }
    }
    return f;
}

TEST(CMordentAnalyserTest, EngravedMordentsAndPrallsAreFoundAboveTheirStems) {
    const TMarkFigures marks = MeasurePage("marks-300");
    std::printf("marks-300: %d of %d mordents and pralls right, %d of %d other stems with a find\n", marks.marksRight,
                marks.marks, marks.falseFinds, marks.others);
    TMarkFigures plain;
    for (const char* name : {"melody-300", "piano-300", "piano-300-noise", "melody-200", "piano-600"}) {
        const TMarkFigures f = MeasurePage(name);
        std::printf("%s: %d of %d plain stems with a find\n", name, f.falseFinds, f.others);
        plain.others += f.others;
        plain.falseFinds += f.falseFinds;
    }
    // Every mark right and no find on a stem without one: the issue asks for 95 percent and at most 1 percent.
    EXPECT_EQ(marks.marks, 10);
    EXPECT_EQ(marks.marksRight, marks.marks);
    EXPECT_EQ(marks.falseFinds, 0);
    EXPECT_EQ(plain.falseFinds, 0);
}

}  // namespace
}  // namespace corv
