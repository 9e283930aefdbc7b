// Symbol erasure through the page localizer: what the managers and the stems erase, the copy of the unerased
// page swapped in and out (and freed once however the page ends), the erasure of a page known by its runs only
// and the runs given back when the page ends, and the road's erasure of the stems, heads and beams of the corpus
// pages with their staff lines painted back.

#include "../driver/TestPages.h"
#include "../notes/CorpusPage.h"
#include "recognition/localizers/CPageLocalizer.h"
#include "recognition/localizers/CSignStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace corv {
namespace {

using test::CTestBitmap;

// True when both images hold the same runs, word for word.
bool SameRuns(const CRleImage& a, const CRleImage& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    auto same = [](TRleLine x, TRleLine y) {
        if (!x || !y)
            return x == y;
        return std::equal(x, x + x[0], y, y + y[0]);
    };
    for (int y = 0; y < a.Height(); ++y)
        if (!same(a.RowLine(y), b.RowLine(y)))
            return false;
    for (int x = 0; x < a.Width(); ++x)
        if (!same(a.ColumnLine(x), b.ColumnLine(x)))
            return false;
    return true;
}

// A stave over [10, 390) with 3-pixel lines centred on rows 41, 61, ... 121, and one symbol of each kind the
// erasure treats differently. `kept` is what must survive the erasure: the lines, the symbols of kinds that stay,
// and the ink between a key signature's accidentals.
struct TErasurePage {
    CTestBitmap drawn{400, 180};
    CTestBitmap kept{400, 180};
    TSystemTable staves;

    TErasurePage() {
        test::DrawStave(kept, 10, 390, 40, 20, 3);
        kept.Fill(300, 10, 310, 20);    // a jump sign: not erased
        kept.Fill(320, 150, 340, 160);  // pppp: not erased
        kept.Fill(66, 70, 68, 90);      // between the key's two accidentals
        drawn = kept;
        drawn.Fill(20, 32, 30, 137);  // treble clef reaching a sixth beyond its box at both ends
        drawn.Fill(60, 60, 66, 100);  // the key's accidentals
        drawn.Fill(68, 60, 74, 100);
        drawn.Fill(90, 60, 100, 120);    // time signature
        drawn.Fill(200, 40, 203, 123);   // barline
        drawn.Fill(230, 70, 240, 95);    // rest
        drawn.Fill(250, 150, 270, 160);  // pp
        drawn.Fill(160, 20, 163, 118);   // stem
        drawn.Fill(148, 112, 163, 124);  // its head, reaching below the stave
        drawn.Fill(136, 112, 144, 124);  // the head's accidental
        staves.count = 1;
        staves.entries[0] = test::StaveEntry(10, 390, 41);
        staves.entries[0].typicalBlack = 15;
    }

    // Records of every kind in the localizer, and the stem with its head in stave 0's table.
    void Locate(CPageLocalizer& localizer) const {
        localizer.Clefs().AddData(0, {20, 40, 30, 130}, 1);
        const TRleRect accidentals[] = {{60, 60, 66, 100}, {68, 60, 74, 100}};
        localizer.KeySigns().AddKeySignature(0, false, 2, accidentals);
        localizer.TimeSigns().AddSignature(true, 0, {90, 60, 100, 90}, 4, 4);
        localizer.TimeSigns().AddSignature(false, 0, {90, 90, 100, 120}, 4, 4);
        localizer.AddBarline(0, {200, 40, 203, 123});
        localizer.Rests().AddRest(0, {230, 70, 240, 95}, 0);
        localizer.Jumps().AddData(0, {300, 10, 310, 20}, 1);
        std::array<CSymbol*, 15> verifiers = localizer.Verifiers();
        verifiers[4]->AddData(0, {250, 150, 270, 160}, 0);  // pp
        verifiers[2]->AddData(0, {320, 150, 340, 160}, 0);  // pppp

        CStemTable& table = localizer.GetStemTable(0);
        table.Params().entry = &staves.entries[0];
        table.Params().staveHeight = 80;
        CLocStem stem;
        stem.Valid = 1;
        stem.StemRect = {160, 20, 163, 118};
        stem.NoteCount = 1;
        stem.GetNote(0).Init(kBottomLinePosition - 2, {148, 114, 163, 122});
        stem.GetNote(0).accidentalKind = 1;
        stem.GetNote(0).accidental = {136, 112, 144, 124};
        table.InsertAt(0, stem);
    }
};

TEST(SymbolErasureTest, ErasesTheLocatedSymbolsAndPaintsTheStaffLinesBack) {
    TErasurePage p;
    CPageLocalizer localizer;
    p.Locate(localizer);
    RasterImage page = test::ToRaster(p.drawn);
    CRleImage runs;
    ASSERT_TRUE(runs.Build(page, 1));

    localizer.EraseLocatedSymbols(page, runs, p.staves);
    EXPECT_EQ(test::RasterBits(page), p.kept.bits);
    // The runs are rebuilt from the erased page.
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 400; ++x)
            ASSERT_EQ(runs.IsBlack(x, y) != 0, p.kept.Get(x, y)) << x << "," << y;
    EXPECT_TRUE(localizer.HasSavedImage());
    localizer.Clear();
    EXPECT_FALSE(localizer.HasSavedImage());
    EXPECT_TRUE(localizer.IsClear());
}

TEST(SymbolErasureTest, OnlyATrebleClefAtTheStaveStartIsErasedTaller) {
    // The box covers rows 30 .. 89: a sixth of its height is 10 rows.
    const struct {
        const char* name;
        int code;
        int top, bottom;
    } cases[] = {
        {"treble clef at the stave's start", 1, 20, 100},
        {"treble clef inside a measure", 0x81, 30, 90},
        {"another clef kind", 2, 30, 90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTestBitmap drawn(60, 120);
        drawn.Fill(0, 0, 60, 120);
        CLocMgrClef clefs;
        clefs.AddData(0, {10, 30, 40, 90}, c.code);
        CTestBitmap expected = drawn;
        expected.Fill(10, c.top, 40, c.bottom, false);
        EXPECT_EQ(test::BitsAfterErasing(drawn, [&](CEraseMask& mask) { clefs.EraseFromImage(mask); }), expected.bits);
    }
}

TEST(SymbolErasureTest, AStemAddsOnlyItsLaterAccidentalsWithTheFlag) {
    TErasurePage p;
    CPageLocalizer localizer;
    p.Locate(localizer);
    RasterImage page = test::ToRaster(p.drawn);
    CRleImage runs;
    CEraseMask mask;
    mask.Setup(page, runs, p.staves, CEraseMask::kPageLevels);
    CStemTable& table = localizer.GetStemTable(0);
    table.GetStem(0).Erase(mask, 1, table.Params());
    EXPECT_EQ(test::RasterBits(page), p.drawn.bits);  // the accidental came with the first search (pass 0)

    table.GetStem(0).GetNote(0).accidentalPass = 1;
    table.GetStem(0).Erase(mask, 1, table.Params());
    CTestBitmap expected = p.drawn;
    expected.Fill(136, 112, 144, 124, false);
    EXPECT_EQ(test::RasterBits(page), expected.bits);
}

TEST(SymbolErasureTest, TheSavedPageIsFreedOnceWhenAPassThrowsBetweenTheSwaps) {
    // Run under AddressSanitizer: whichever bitmap is the saved one when the pass throws is freed by the page's
    // clearing, and the page keeps the other.
    TErasurePage p;
    CPageLocalizer localizer;
    RasterImage page = test::ToRaster(p.drawn);
    const std::vector<std::uint8_t> original = page.m_block;
    CRleImage runs;
    try {
        CPageLocalizer::TPageGuard guard(localizer);
        p.Locate(localizer);
        localizer.EraseLocatedSymbols(page, runs, p.staves);
        const std::vector<std::uint8_t> erased = page.m_block;
        ASSERT_TRUE(localizer.SwapSavedImage());
        EXPECT_EQ(page.m_block, original);
        ASSERT_TRUE(localizer.SwapSavedImage());
        EXPECT_EQ(page.m_block, erased);
        ASSERT_TRUE(localizer.SwapSavedImage());
        throw std::runtime_error("a stem pass failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(localizer.IsClear());
    EXPECT_FALSE(localizer.HasSavedImage());
    EXPECT_FALSE(localizer.SwapSavedImage());
    EXPECT_EQ(page.m_block, original);

    // The next page starts afresh and ends normally.
    RasterImage next = test::ToRaster(p.drawn);
    p.Locate(localizer);
    localizer.EraseLocatedSymbols(next, runs, p.staves);
    localizer.Clear();
    EXPECT_EQ(test::RasterBits(next), p.kept.bits);
}

TEST(SymbolErasureTest, LongSymbolsSeeTheUnerasedPage) {
    TErasurePage p;
    CPageLocalizer localizer;
    p.Locate(localizer);
    RasterImage page = test::ToRaster(p.drawn);
    const std::vector<std::uint8_t> original = page.m_block;
    CRleImage runs;
    localizer.EraseLocatedSymbols(page, runs, p.staves);
    const std::vector<std::uint8_t> erased = page.m_block;
    ASSERT_EQ(runs.IsBlack(161, 30), 0);

    int calls = 0;
    localizer.RunLongSymbols([&](const CRleImage& seen) {
        ++calls;
        EXPECT_EQ(&seen, &runs);
        EXPECT_EQ(seen.IsBlack(161, 30), 1);  // the stem is there again
        EXPECT_EQ(page.m_block, original);
    });
    EXPECT_EQ(calls, 1);
    // The erased page is live again; the runs stay those of the unerased one.
    EXPECT_EQ(page.m_block, erased);
    EXPECT_EQ(runs.IsBlack(161, 30), 1);
    ASSERT_TRUE(localizer.SwapSavedImage());
    EXPECT_EQ(page.m_block, original);
    ASSERT_TRUE(localizer.SwapSavedImage());

    // A localizer that throws leaves the erased page live again, as one that returns does; the page's clearing
    // frees the unerased copy.
    EXPECT_THROW(localizer.RunLongSymbols([](const CRleImage&) { throw std::runtime_error("bad arc"); }),
                 std::runtime_error);
    EXPECT_EQ(page.m_block, erased);
    localizer.Clear();
    EXPECT_FALSE(localizer.HasSavedImage());
}

TEST(SymbolErasureTest, APageKnownByItsRunsIsErasedAndGivenBackWhenThePageEnds) {
    TErasurePage p;
    const CRleImage original = test::BuildImage(p.drawn);
    CRleImage runs = original;
    CPageLocalizer localizer;
    try {
        CPageLocalizer::TPageGuard guard(localizer);
        p.Locate(localizer);
        ASSERT_TRUE(localizer.ErasePage(runs, p.staves));
        EXPECT_EQ(runs.IsBlack(161, 30), 0);  // the stem is gone
        EXPECT_EQ(runs.IsBlack(100, 61), 1);  // the staff line stays
        EXPECT_EQ(runs.IsBlack(300, 15), 1);  // the jump sign stays
        // A long-symbol pass swaps the unerased page in and fails before swapping it out again.
        ASSERT_TRUE(localizer.SwapSavedImage());
        throw std::runtime_error("a pass failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(SameRuns(runs, original));
    EXPECT_TRUE(localizer.IsClear());

    // A page that ends normally is given back too, and a second erasure starts from the page as it is.
    {
        CPageLocalizer::TPageGuard guard(localizer);
        p.Locate(localizer);
        ASSERT_TRUE(localizer.ErasePage(runs, p.staves));
        ASSERT_TRUE(localizer.ErasePage(runs, p.staves));
        EXPECT_EQ(runs.IsBlack(161, 30), 0);
    }
    EXPECT_TRUE(SameRuns(runs, original));
}

TEST(SymbolErasureTest, NothingRunsBeforeThePageIsErased) {
    CPageLocalizer localizer;
    EXPECT_FALSE(localizer.SwapSavedImage());
    int calls = 0;
    localizer.RunLongSymbols([&](const CRleImage&) { ++calls; });
    EXPECT_EQ(calls, 0);
}

// y of a truth line at x, between its two ends.
double TruthLineY(const test::TTruthLine& line, double x) {
    return line.x1 == line.x0 ? line.y0 : line.y0 + (line.y1 - line.y0) * (x - line.x0) / (line.x1 - line.x0);
}

// The ink the erasure is to take, and what of it is left: black pixels of the located stems, heads and beams,
// off the staff-line pieces the erasure paints back.
struct TPageErasure {
    int stems = 0;
    int heads = 0;
    int beams = 0;
    long inkBefore = 0;
    long inkAfter = 0;
    int linePoints = 0;  // staff-line centres at the stems' columns, black before erasing
    int linePointsBlack = 0;
    bool erased = false;    // the road's erasure ran and the runs changed
    bool restored = false;  // after the page the runs are those the road began with, word for word
    double Residue() const { return inkBefore > 0 ? 100.0 * static_cast<double>(inkAfter) / inkBefore : 100; }
};

// Runs the page road over a corpus page and measures, once the sign stage has erased the page, what is left of
// the stems, heads and beams it located, and after the page whether the runs came back.
TPageErasure MeasureErasure(const std::string& name) {
    TPageErasure result;
    const test::TCorpusTruth truth = test::LoadCorpusTruth(name);
    CPageRecognizer recognizer;
    CSignStage stage;
    recognizer.SetSignStage(&stage);
    CRleImage before;
    stage.SetStepHook([&](int step) {
        const std::string stepName = CSignStage::StepName(step);
        if (stepName == "erasure") {
            before = recognizer.Image();
            return;
        }
        if (stepName != "final passes")
            return;
        const CRleImage& after = recognizer.Image();
        const CPageLocalizer& localizer = stage.Localizer();
        result.erased = !SameRuns(before, after);
        const int width = before.Width();
        std::vector<std::uint8_t> onLine(static_cast<std::size_t>(width) * before.Height(), 0);
        for (const TRect32& g : localizer.EraseMask().Segments())
            for (int y = std::max(g.top, 0); y <= std::min(g.bottom, before.Height() - 1); ++y)
                for (int x = std::max(g.left, 0); x < std::min(g.right, width); ++x)
                    onLine[static_cast<std::size_t>(y) * width + x] = 1;
        // Each pixel counted once, however many symbols claim it.
        std::vector<std::uint8_t> counted(onLine.size(), 0);
        auto count = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= width || y >= before.Height())
                return;
            const std::size_t at = static_cast<std::size_t>(y) * width + x;
            if (onLine[at] || counted[at] || !before.IsBlack(x, y))
                return;
            counted[at] = 1;
            ++result.inkBefore;
            result.inkAfter += after.IsBlack(x, y);
        };
        auto countRect = [&](const TRect32& r) {
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    count(x, y);
        };
        for (int s = 0; s < localizer.CountStemTables(); ++s) {
            const CStemTable& table = const_cast<CPageLocalizer&>(localizer).GetStemTable(s);
            for (int i = 0; i < table.Count(); ++i) {
                const CLocStem& stem = table.GetStem(i);
                ++result.stems;
                countRect(stem.StemRect);
                for (int k = 0; k < stem.NoteCount; ++k) {
                    const TStemNote& note = stem.GetNote(k);
                    if (!note.used)
                        continue;
                    ++result.heads;
                    countRect(note.head);
                }
                if (static_cast<std::size_t>(s) >= truth.staves.size())
                    continue;
                const int x = (stem.StemRect.left + stem.StemRect.right) / 2;
                for (const test::TTruthLine& line : truth.staves[static_cast<std::size_t>(s)].lines) {
                    if (x < line.x0 || x > line.x1)
                        continue;
                    const int y = static_cast<int>(std::lround(TruthLineY(line, x)));
                    if (!before.IsBlack(x, y))
                        continue;
                    ++result.linePoints;
                    result.linePointsBlack += after.IsBlack(x, y);
                }
            }
        }
        // A beam's ink: at every column between its ends, the black run through each of its lines.
        const CLocMgrBeam& beams = localizer.Beams();
        for (int b = 0; b < beams.GetCount(); ++b) {
            const CLocBeamPage& beam = beams.GetBeam(b);
            ++result.beams;
            const TBeamStemRef& ref = beam.stems[0];
            const int inward = ref.end == 0 ? 1 : -1;
            const int spacing = truth.staves.empty() ? 20 : static_cast<int>(truth.staves[0].space);
            for (int x = std::min(beam.x0, beam.x1); x < std::max(beam.x0, beam.x1); ++x)
                for (int line = 0; line < std::max(1, beam.count); ++line) {
                    // The line runs along the top of the outermost beam; the others stack inwards from it.
                    const int y = beam.LineYAt(x) + beam.thickness / 2 + inward * (line * (3 * spacing) / 4);
                    int start = 0;
                    int end = 0;
                    if (before.GetColumnRun(y, x, start, end) != kRunBlack || end - start > 2 * spacing)
                        continue;  // white there, or a stem
                    for (int row = start; row < end; ++row)
                        count(x, row);
                }
        }
    });
    bool loaded = false;
    double turnedBy = 0;
    if (test::RunCorpusPage(name, recognizer, &loaded, &turnedBy) != PageResult::Recognised || !loaded || turnedBy != 0)
        return {};
    // The page's runs after the stage are the runs the stage began with.
    result.restored = SameRuns(before, recognizer.Image());
    EXPECT_FALSE(stage.Localizer().HasSavedImage());
    return result;
}

// The road erases what the sign stage located before the passes after it run: fewer than 2 percent of the ink of
// the stems, heads and beams found stays on the piano and melody pages at every resolution, the staff lines under
// the stems stay, and the page's runs come back word for word when the stage ends.
TEST(SymbolErasureTest, TheRoadErasesStemsHeadsAndBeamsAndRestoresThePage) {
    for (const char* name : {"piano-300", "melody-300", "piano-200", "melody-200", "piano-600", "melody-600"}) {
        SCOPED_TRACE(name);
        const TPageErasure r = MeasureErasure(name);
        std::printf(
            "%-11s %3d stems, %3d heads, %2d beams: ink %ld -> %ld (%.2f%% left), staff-line points at "
            "stems %d of %d black, runs restored: %s\n",
            name, r.stems, r.heads, r.beams, r.inkBefore, r.inkAfter, r.Residue(), r.linePointsBlack, r.linePoints,
            r.restored ? "yes" : "no");
        ASSERT_GT(r.stems, 50);
        EXPECT_TRUE(r.erased);
        EXPECT_LT(r.Residue(), 2.0);
        ASSERT_GT(r.linePoints, 2 * r.stems);
        EXPECT_EQ(r.linePointsBlack, r.linePoints);
        EXPECT_TRUE(r.restored);
    }
}

}  // namespace
}  // namespace corv
