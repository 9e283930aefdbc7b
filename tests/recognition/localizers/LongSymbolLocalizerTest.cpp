// The long-symbol search on drawn pages: arcs above, below and inside a stave found with their ends (each arm
// tracer against its mirror image), the rules that keep strokes, flat lines and outlines from becoming arcs, the
// merging of candidates, hairpins with their kind and box, and the hand-over of what was kept.

#include "ArcDrawing.h"
#include "DrawnStaveFigures.h"
#include "TestPages.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/localizers/CLongSymbolLocalizer.h"
#include "recognition/localizers/CPageLocalizer.h"
#include "recognition/localizers/ISymbolHandOver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace corv {
namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 900;

// A page of staves (spacing 20, lines 2 thick over columns 100 .. 1500) at 300 dpi with the scale figures of
// such a stave: head width 24, beam 8, stave height 80.
struct CArcPage {
    explicit CArcPage(std::vector<int> tops = {300}, int headWidth = 24) : bitmap(kWidth, kHeight), T(headWidth) {
        staves.count = static_cast<int>(tops.size());
        for (std::size_t i = 0; i < tops.size(); ++i) {
            test::DrawStave(bitmap, 100, 1500, tops[i]);
            staves.entries[i] = test::StaveEntry(100, 1500, tops[i]);
        }
    }
    test::TPlot Plot(bool mirrored = false) {
        return [this, mirrored](int x, int y) {
            const int px = mirrored ? kWidth - 1 - x : x;
            if (px >= 0 && px < kWidth && y >= 0 && y < kHeight)
                bitmap.Set(px, y, true);
        };
    }
    std::vector<TStaveFigures> Figures() const { return test::DrawnStaveFigures(staves, T); }
    CLongSymbolLocalizer& SetUp() {
        image.emplace(test::BuildImage(bitmap));
        CLongSymbolLocalizer& search = localizer.LongSymbols();
        search.RemoveAll();
        search.SetUpPage(*image, Figures());
        return search;
    }
    // The whole page's search: every stave's region scanned, then the post-pass.
    const std::vector<CArcheInfo>& Search() {
        CLongSymbolLocalizer& search = SetUp();
        for (int i = 0; i < staves.count; ++i) {
            search.SelectStave(i);
            search.ScanStaveRegion(search.StaveRegion(i));
        }
        search.PruneArcs();
        return search.Arcs();
    }

    test::CTestBitmap bitmap;
    int T;
    TSystemTable staves;
    std::optional<CRleImage> image;
    CPageLocalizer localizer;
};

std::vector<CArcheInfo> ArcsOnly(const std::vector<CArcheInfo>& all) {
    std::vector<CArcheInfo> arcs;
    for (const CArcheInfo& a : all)
        if (a.IsArc())
            arcs.push_back(a);
    return arcs;
}

std::string Describe(const std::vector<CArcheInfo>& arcs) {
    std::string text;
    for (const CArcheInfo& a : arcs)
        text += "kind " + std::to_string(a.kind) + " under " + std::to_string(a.under) + " (" +
                std::to_string(a.leftEnd.x) + "," + std::to_string(a.leftEnd.y) + ")-(" + std::to_string(a.rightEnd.x) +
                "," + std::to_string(a.rightEnd.y) + ") seed " + std::to_string(a.seed.left) + "," +
                std::to_string(a.seed.top) + "," + std::to_string(a.seed.right) + "," + std::to_string(a.seed.bottom) +
                "\n";
    return text;
}

TEST(LongSymbolLocalizerTest, EachArmTracerFindsTheEndsItsMirrorFinds) {
    // Asymmetric arcs, so that the left and the right tracer of each pair meet different slopes; the mirror
    // image must give the same ends mirrored.
    const struct {
        const char* name;
        int x0, y0, x1, y1, height, thickness;
        bool under;
        bool toTheEnds;  // the arms reach the drawn ends (inside the stave they stop at a staff line)
    } cases[] = {
        {"over arc above the stave: outside down-tracers", 400, 250, 700, 236, 30, 5, false, true},
        {"under arc below the stave: outside up-tracers", 420, 430, 760, 446, -32, 5, true, true},
        {"short tie above the stave", 600, 262, 720, 262, 14, 4, false, true},
        {"over arc inside the stave: inside down-tracers", 400, 372, 640, 366, 26, 4, false, false},
        {"under arc inside the stave: inside up-tracers", 420, 308, 660, 314, -26, 4, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CArcPage page;
        test::DrawArc(page.Plot(), c.x0, c.y0, c.x1, c.y1, c.height, c.thickness);
        const std::vector<CArcheInfo> found = ArcsOnly(page.Search());
        CArcPage mirror;
        test::DrawArc(mirror.Plot(true), c.x0, c.y0, c.x1, c.y1, c.height, c.thickness);
        const std::vector<CArcheInfo> mirrored = ArcsOnly(mirror.Search());
        ASSERT_EQ(found.size(), 1u) << Describe(found);
        ASSERT_EQ(mirrored.size(), 1u) << Describe(mirrored);
        const CArcheInfo& a = found[0];
        const CArcheInfo& m = mirrored[0];
        EXPECT_EQ(a.under, c.under ? 1 : 0);
        EXPECT_EQ(m.under, a.under);
        if (c.toTheEnds) {
            // The ends lie on the drawn ends, within a head width along the curve.
            EXPECT_NEAR(a.leftEnd.x, c.x0, page.T) << Describe(found);
            EXPECT_NEAR(a.rightEnd.x, c.x1, page.T) << Describe(found);
            EXPECT_NEAR(a.leftEnd.y, c.y0, 6) << Describe(found);
            EXPECT_NEAR(a.rightEnd.y, c.y1, 6) << Describe(found);
        } else {
            EXPECT_LT(a.leftEnd.x, a.seed.left - page.T / 2) << Describe(found);
            EXPECT_GT(a.rightEnd.x, a.seed.right + page.T / 2) << Describe(found);
        }
        // The mirror image's ends are these ends mirrored: to the pixel outside the stave; inside it, where the
        // arms stop at staff lines and the scan, left to right in both images, joins the pieces in another order,
        // within a head width.
        const int across = c.toTheEnds ? 2 : page.T;
        const int down = c.toTheEnds ? 2 : 6;
        EXPECT_NEAR(m.leftEnd.x, kWidth - 1 - a.rightEnd.x, across) << Describe(found) << Describe(mirrored);
        EXPECT_NEAR(m.rightEnd.x, kWidth - 1 - a.leftEnd.x, across) << Describe(found) << Describe(mirrored);
        EXPECT_NEAR(m.leftEnd.y, a.rightEnd.y, down);
        EXPECT_NEAR(m.rightEnd.y, a.leftEnd.y, down);
        EXPECT_EQ(m.kind, a.kind);
    }
}

// The end of the arm traced on the first stave from (500, 450) down and to the left; nothing when no arm is traced.
std::optional<TArcPoint> TraceArmDownLeft(CArcPage& page) {
    CLongSymbolLocalizer& search = page.SetUp();
    search.SelectStave(0);
    TArcPoint end;
    CLongSymbolLocalizer::TArmRules rules;
    rules.down = true;
    rules.left = true;
    if (!search.TraceArm(rules, 500, 450, end, true))
        return std::nullopt;
    return end;
}

// An arm running down towards the next stave meets a long run just above that stave's limit (its top line less a
// tenth of a space, row 598 here): the arm ends on the row before the run, not on it.
TEST(LongSymbolLocalizerTest, ALongRunNearTheLimitLineEndsTheArmAtThePreviousRow) {
    CArcPage page({300, 600});
    test::DrawLine(page.Plot(), 400, 594, 500, 450, 3);
    page.bitmap.Fill(250, 595, 403, 597);  // 153 long, more than 3T, 3 rows above the limit
    const std::optional<TArcPoint> traced = TraceArmDownLeft(page);
    ASSERT_TRUE(traced.has_value());
    const TArcPoint end = *traced;
    EXPECT_LT(end.y, 595);
    EXPECT_GE(end.y, 590);
    EXPECT_GT(end.x, 395) << "not along the long run";
}

// An arm running down into a block more than half a beam thick (B = 8) whose edges stay put stops on the row
// where the stacking began, not at the block's foot.
TEST(LongSymbolLocalizerTest, AStrokeStackedMoreThanHalfABeamStopsTheArmWhereItBegan) {
    CArcPage page;
    test::DrawLine(page.Plot(), 440, 480, 500, 450, 3);
    page.bitmap.Fill(436, 481, 446, 495);
    const std::optional<TArcPoint> traced = TraceArmDownLeft(page);
    ASSERT_TRUE(traced.has_value());
    const TArcPoint end = *traced;
    // The stack counts from the row where both edges of the runs settle, a few rows into the block, where the
    // line's last pixels leave it; the arm ends at the block's left edge there, not at its foot (row 494).
    EXPECT_EQ(end.x, 436);
    EXPECT_GE(end.y, 481);
    EXPECT_LE(end.y, 485);
}

TEST(LongSymbolLocalizerTest, StaveRegionsReachTheirMarginsOrShareABorder) {
    const struct {
        const char* name;
        std::vector<int> tops;
        int flagged;  // stave whose stave flags word is set, -1 none
        int stave;
        int top, bottom;
    } cases[] = {
        {"one stave near the top: from row 0", {100}, -1, 0, 0, 100 + 240},
        {"one stave in the middle: 2H above, 3H below", {300}, -1, 0, 300 - 160, 300 + 240},
        {"one stave near the bottom: to the page's end", {700}, -1, 0, 700 - 160, kHeight},
        {"upper of two: halfway to the next", {200, 500}, -1, 0, 40, (280 + 500) / 2},
        {"lower of two: halfway to the previous", {200, 500}, -1, 1, (280 + 500) / 2, 500 + 240},
        {"a flagged stave gets its full margin above", {200, 500}, 1, 1, 500 - 160, 500 + 240},
        {"the stave above a flagged one its full margin below", {200, 500}, 1, 0, 40, 200 + 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CArcPage page(c.tops);
        if (c.flagged >= 0)
            page.staves.entries[static_cast<std::size_t>(c.flagged)].splitFlags = 4;
        CLongSymbolLocalizer& search = page.SetUp();
        const TRect32 region = search.StaveRegion(c.stave);
        EXPECT_EQ(region.left, 100);
        EXPECT_EQ(region.right, 1500);
        EXPECT_EQ(region.top, c.top);
        EXPECT_EQ(region.bottom, c.bottom);
    }
}

TEST(LongSymbolLocalizerTest, RunsOnStaffLinesAreNeverSeedsButALedgerLineCanBe) {
    const struct {
        const char* name;
        int row;
        bool seed;
    } cases[] = {
        {"on the top line", 300, false},
        {"within the tolerance below a line", 303, false},
        {"within the tolerance above a line", 337, false},
        {"just beyond the tolerance", 310, true},
        {"a ledger line's row below the stave", 400, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CArcPage page;
        page.bitmap.Fill(600, c.row, 700, c.row + 2);
        CLongSymbolLocalizer& search = page.SetUp();
        search.SelectStave(0);
        TRect32 seed{600, c.row, 700, c.row};
        EXPECT_EQ(search.TrySeedRun(seed, true), c.seed);
    }
}

TEST(LongSymbolLocalizerTest, StrokesThatAreNoCurvesGiveNoArc) {
    const struct {
        const char* name;
        void (*draw)(CArcPage&);
    } cases[] = {
        {"a straight bar above the stave: the arms add nothing to the seed",
         [](CArcPage& p) { p.bitmap.Fill(500, 240, 700, 244); }},
        {"an under stroke rising less than 0.6 B below the stave",
         [](CArcPage& p) { test::DrawArc(p.Plot(), 400, 440, 800, 440, -3, 3); }},
        {"a wide over arc whose right end comes down less than B",
         [](CArcPage& p) { test::DrawArc(p.Plot(), 200, 262, 1400, 196, 30, 4); }},
        {"a filled blob above the stave", [](CArcPage& p) { p.bitmap.Fill(600, 220, 640, 260); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CArcPage page;
        c.draw(page);
        const std::vector<CArcheInfo> found = ArcsOnly(page.Search());
        EXPECT_TRUE(found.empty()) << Describe(found);
    }
    // The wide arc with both ends coming down well is kept.
    CArcPage page;
    test::DrawArc(page.Plot(), 200, 262, 1400, 256, 36, 4);
    const std::vector<CArcheInfo> found = ArcsOnly(page.Search());
    ASSERT_EQ(found.size(), 1u) << Describe(found);
    EXPECT_GT(found[0].rightEnd.x - found[0].leftEnd.x, kWidth / 2);
}

TEST(LongSymbolLocalizerTest, AFlatStrokeUnderTheStaveThatIsAPedalBracketBecomesAPedalLine) {
    const struct {
        const char* name;
        bool endStrokes;
        bool pedal;
    } cases[] = {
        {"a notched bracket", true, true},
        {"the same line without end strokes", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CArcPage page;
        page.staves.entries[0].typicalBlack = 10;
        test::DrawPedalBracket(page.Plot(), 400, 900, 430, {650}, c.endStrokes, c.endStrokes);
        const std::vector<CArcheInfo> found = ArcsOnly(page.Search());
        EXPECT_TRUE(found.empty()) << Describe(found);
        const CLocMgrLongPedal& pedals = page.localizer.LongPedals();
        ASSERT_EQ(pedals.GetCount(), c.pedal ? 1 : 0);
        if (!c.pedal)
            continue;
        const auto& line = static_cast<const TLocLongPedalData&>(pedals.GetData(0));
        EXPECT_EQ(line.stave, 0);
        EXPECT_NEAR(line.rect.left, 400, 1);
        EXPECT_NEAR(line.rect.right, 900, 1);
        ASSERT_EQ(line.steps.size(), 1u);
        EXPECT_NEAR(line.steps[0], 650, 3);
    }
}

// A candidate with both arms reaching beyond its seed, its seed the rows `top` .. `bottom` of [left, right).
CArcheInfo Candidate(int left, int right, int top, int bottom, TArcPoint leftEnd, TArcPoint rightEnd, bool under) {
    CArcheInfo a;
    a.seed = {left, top, right, bottom};
    a.under = under ? 1 : 0;
    a.leftEnd = leftEnd;
    a.rightEnd = rightEnd;
    a.kind = CArcheInfo::kSlur;
    a.RecomputeBounds();
    return a;
}

TEST(LongSymbolLocalizerTest, CandidatesOfOneArcMergeAndRepeatsAreDropped) {
    CArcPage page;
    CLongSymbolLocalizer& search = page.SetUp();
    search.SelectStave(0);
    const CArcheInfo kept = Candidate(300, 400, 200, 206, {250, 240}, {440, 225}, false);

    // Two seeds of one slur on the same rows with a 1-pixel gap: the second continues the first.
    CArcheInfo k = kept;
    const CArcheInfo n = Candidate(401, 500, 200, 206, {360, 225}, {560, 238}, false);
    EXPECT_TRUE(search.CompareArcs(n, k));
    EXPECT_EQ(k.seed.left, 300);
    EXPECT_EQ(k.seed.right, 500);
    EXPECT_EQ(k.rightEnd, (TArcPoint{560, 238}));
    EXPECT_EQ(k.bounds.right, 560);

    // The same with the gap on the other side.
    k = n;
    EXPECT_TRUE(search.CompareArcs(kept, k));
    EXPECT_EQ(k.seed.left, 300);
    EXPECT_EQ(k.leftEnd, (TArcPoint{250, 240}));

    // A candidate with exactly a kept arc's left end is dropped, whatever else differs.
    k = kept;
    const CArcheInfo sameLeft = Candidate(320, 420, 190, 195, {250, 240}, {470, 260}, false);
    EXPECT_TRUE(search.CompareArcs(sameLeft, k));
    EXPECT_EQ(k.rightEnd, kept.rightEnd);

    // A seed on other rows, or too far beside, is another arc.
    k = kept;
    EXPECT_FALSE(search.CompareArcs(Candidate(401, 500, 230, 236, {370, 250}, {560, 268}, false), k));
    EXPECT_FALSE(search.CompareArcs(Candidate(410, 500, 200, 206, {370, 225}, {560, 238}, false), k));
    // Bounds that do not meet.
    EXPECT_FALSE(search.CompareArcs(Candidate(900, 1000, 200, 206, {850, 240}, {1050, 238}, false), k));
}

TEST(LongSymbolLocalizerTest, ThePostPassRemovesOutlinesAndArcsAboveTheFirstStave) {
    const struct {
        const char* name;
        int leftGap;  // pixels between the left ends of the over and the under arc
        std::size_t kept;
    } outlines[] = {{"left ends 9 pixels apart: an oval outline", 9, 0}, {"10 pixels apart: two curves", 10, 2}};
    for (const auto& c : outlines) {
        SCOPED_TRACE(c.name);
        CArcPage page;
        CLongSymbolLocalizer& search = page.SetUp();
        search.AddCandidate(Candidate(500, 560, 400, 404, {420, 430}, {640, 430}, false));
        search.AddCandidate(Candidate(500, 560, 456, 460, {420 + c.leftGap, 430}, {700, 420}, true));
        search.PruneArcs();
        EXPECT_EQ(search.Arcs().size(), c.kept);
    }

    // An under arc on stave 0 lying wholly above its top line goes, with the over arcs above it inside its span;
    // an over arc outside the span stays.
    CArcPage page;
    CLongSymbolLocalizer& search = page.SetUp();
    search.AddCandidate(Candidate(500, 600, 240, 250, {400, 200}, {700, 200}, true));
    search.AddCandidate(Candidate(520, 580, 180, 184, {480, 230}, {650, 230}, false));
    search.AddCandidate(Candidate(900, 980, 180, 184, {860, 230}, {1020, 230}, false));
    search.PruneArcs();
    ASSERT_EQ(search.Arcs().size(), 1u);
    EXPECT_EQ(search.Arcs()[0].seed.left, 900);
}

// Records the arcs and hairpins handed over; the arcs whose left end x is listed become ties.
class CArcRecorder : public ISymbolHandOver {
public:
    bool SelectStave(int, int) override { return true; }
    void AddClef(int, const TRect32&, int) override {}
    void AddKeySignature(int, const TRect32&, int, int) override {}
    void AddTimeSignature(int, const TRect32&, int, int) override {}
    void AddJump(int, const TRect32&, int) override {}
    void SetMultiMeasureRest(int, const TRect32&, int) override {}
    void AddGraceNote(int, const TRect32&, int) override {}
    void SetMeasureRepeat(int, const TRect32&, int) override {}
    void AddLongPedal(int, const TRect32&, const std::vector<int>&) override {}
    void AddHairpin(int, const TRect32& rect, bool opening) override { hairpins.push_back({rect, opening}); }
    bool AddArc(int, int startX, int, int, int, int, bool, int, int, bool slursAllowed, int& kind) override {
        offers.push_back({startX, slursAllowed});
        for (int x : ties)
            if (x == startX) {
                kind = kArcKindTie;
                return true;
            }
        if (!slursAllowed)
            return false;
        kind = kArcKindSlur;
        return true;
    }

    struct TOffer {
        int x;
        bool slursAllowed;
    };
    struct THairpin {
        TRect32 rect;
        bool opening;
    };
    std::vector<int> ties;
    std::vector<TOffer> offers;
    std::vector<THairpin> hairpins;
};

TEST(LongSymbolLocalizerTest, AnArcBetweenATieAboveAndATieBelowIsOfferedAsATieOnlyTwice) {
    CArcPage page;
    CLongSymbolLocalizer& search = page.SetUp();
    CArcheInfo above = Candidate(500, 560, 200, 204, {460, 220}, {600, 220}, false);
    above.kind = CArcheInfo::kTie;
    CArcheInfo middle = Candidate(500, 560, 230, 234, {462, 250}, {602, 250}, false);
    CArcheInfo below = Candidate(500, 560, 260, 264, {464, 280}, {604, 280}, false);
    below.kind = CArcheInfo::kTie;
    CArcheInfo alone = Candidate(900, 960, 230, 234, {860, 250}, {1000, 250}, false);
    for (const CArcheInfo& a : {above, middle, below, alone})
        search.AddCandidate(a);
    CArcRecorder recorder;
    recorder.ties = {460, 464};
    search.MakeScoreObjects(recorder, 0);
    std::vector<bool> middleOffers;
    std::vector<bool> aloneOffers;
    for (const auto& offer : recorder.offers) {
        if (offer.x == 462)
            middleOffers.push_back(offer.slursAllowed);
        if (offer.x == 860)
            aloneOffers.push_back(offer.slursAllowed);
    }
    EXPECT_EQ(middleOffers, (std::vector<bool>{false, false}));
    EXPECT_EQ(aloneOffers, (std::vector<bool>{false, true}));
    EXPECT_EQ(search.Arcs()[3].kind, CArcheInfo::kSlur);
    EXPECT_EQ(search.Arcs()[3].handedOver, 1);
    EXPECT_EQ(search.Arcs()[1].handedOver, 0);
}

TEST(LongSymbolLocalizerTest, HairpinsAreFoundWithTheirKindAndBox) {
    const struct {
        const char* name;
        int x0, x1, middle, opening;
        bool crescendo;
        int headWidth;
        bool found;
    } cases[] = {
        {"crescendo above the stave", 500, 800, 230, 24, true, 24, true},
        {"diminuendo above the stave", 500, 800, 230, 24, false, 24, true},
        {"crescendo below the stave", 500, 760, 440, 22, true, 24, true},
        {"diminuendo below the stave", 540, 820, 440, 22, false, 24, true},
        {"crescendo opening less than 0.6 s", 500, 800, 230, 10, true, 24, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CArcPage page({300}, c.headWidth);
        test::DrawHairpin(page.Plot(), c.x0, c.x1, c.middle, c.opening, c.crescendo);
        int hairpins = 0;
        for (const CArcheInfo& a : page.Search()) {
            if (!a.IsHairpin())
                continue;
            ++hairpins;
            EXPECT_EQ(a.kind, c.crescendo ? CArcheInfo::kCrescendo : CArcheInfo::kDiminuendo);
            EXPECT_NEAR(a.seed.left, c.x0, 6);
            EXPECT_NEAR(a.seed.right, c.x1, 6);
            EXPECT_NEAR((a.seed.top + a.seed.bottom) / 2, c.middle, 3);
            EXPECT_EQ(a.stave, 0);
        }
        EXPECT_EQ(hairpins, c.found ? 1 : 0) << Describe(page.localizer.LongSymbols().Arcs());
    }
}

TEST(LongSymbolLocalizerTest, HairpinLinesOfUnequalLengthAreNoHairpin) {
    // Lines of 100 and 55 pixels with T = 12: the tolerance is max(12, 0.4 * 55) = 22 and they differ by 45.
    const struct {
        const char* name;
        int lowerLength;
        bool found;
    } cases[] = {{"100 and 55 pixels", 55, false}, {"100 and 100 pixels", 100, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CArcPage page({300}, 12);
        test::DrawLine(page.Plot(), 500, 230, 600, 220, 2);
        test::DrawLine(page.Plot(), 500, 230, 500 + c.lowerLength, 230 + c.lowerLength / 10, 2);
        int hairpins = 0;
        for (const CArcheInfo& a : page.Search())
            hairpins += a.IsHairpin() ? 1 : 0;
        EXPECT_EQ(hairpins, c.found ? 1 : 0);
    }
}

TEST(LongSymbolLocalizerTest, AHairpinTooNearAStaffLineIsRejected) {
    // Staves at rows 200 and 500 (bottom lines 280 and 580); a tenth of the staff space is 2 pixels.
    const struct {
        const char* name;
        int top, bottom;
        bool rejected;
        int stave;
    } cases[] = {
        {"clear above the first stave", 150, 197, false, 0},
        {"within 0.1 d of the first stave's top line", 150, 198, true, 0},
        {"clear below the first stave, nearer it", 290, 330, false, 0},
        {"within 0.1 d of the first stave's bottom line", 282, 330, true, 0},
        {"nearer the second stave", 420, 470, false, 1},
        {"within 0.1 d of the second stave's top line", 420, 498, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CArcPage page({200, 500});
        CLongSymbolLocalizer& search = page.SetUp();
        CArcheInfo wedge;
        wedge.kind = CArcheInfo::kCrescendo;
        wedge.seed = {600, c.top, 800, c.bottom};
        EXPECT_EQ(wedge.PlaceHairpin(search.Staves(), 0), c.rejected);
        if (!c.rejected) {
            EXPECT_EQ(wedge.stave, c.stave);
        }
    }
}

TEST(LongSymbolLocalizerTest, RepeatedHairpinsLeaveOneAndACoveredCrescendoIsNotHandedOver) {
    CArcPage page;
    test::DrawHairpin(page.Plot(), 500, 800, 230, 24, false);
    CLongSymbolLocalizer& search = page.SetUp();
    search.SelectStave(0);
    // The diminuendo's upper line begins at its open end, the seed of its top row.
    TRect32 first{500, 218, 520, 218};
    int start = 0;
    int end = 0;
    page.image->GetRowRun(500, 218, start, end);
    first = {start, 218, end, 218};
    TRect32 second = first;
    EXPECT_TRUE(search.TryDiminuendo(first));
    EXPECT_TRUE(search.TryDiminuendo(second));
    EXPECT_EQ(search.Arcs().size(), 1u);

    search.RemoveAll();
    CArcheInfo small;
    small.kind = CArcheInfo::kCrescendo;
    small.seed = {500, 200, 700, 220};
    CArcheInfo large = small;
    large.seed = {495, 198, 705, 222};
    CArcheInfo twin = large;
    search.AddCandidate(small);
    search.AddCandidate(large);
    search.AddCandidate(twin);
    CArcRecorder recorder;
    search.MakeScoreObjects(recorder, 0);
    ASSERT_EQ(recorder.hairpins.size(), 1u);
    EXPECT_EQ(recorder.hairpins[0].rect.left, 495);
    EXPECT_TRUE(recorder.hairpins[0].opening);
}

TEST(LongSymbolLocalizerTest, AStaveWithoutParametersIsNotSearched) {
    // Without its stem table's parameters a stave has no scale figures: every run would be a seed.
    CArcPage page;
    test::DrawArc(page.Plot(), 400, 250, 700, 236, 30, 5);
    page.image.emplace(test::BuildImage(page.bitmap));
    CLongSymbolLocalizer& search = page.localizer.LongSymbols();
    search.Localize(*page.image, page.staves);
    EXPECT_TRUE(search.Arcs().empty());
    ASSERT_EQ(search.Staves().size(), 1u);
    EXPECT_FALSE(search.Staves()[0].valid);
}

}  // namespace
}  // namespace corv
