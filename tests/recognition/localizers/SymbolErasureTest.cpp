// Symbol erasure through the page localizer: what the managers and the stems erase, the copy of the unerased
// page swapped in and out (and freed once however the page ends), and the erasure of a real corpus page's stems
// with its staff lines painted back.

#include "../driver/TestPages.h"
#include "../notes/CorpusPage.h"
#include "imaging/CGear.h"
#include "recognition/localizers/CPageLocalizer.h"
#include "recognition/localizers/CSignStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace corv {
namespace {

using test::CTestBitmap;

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
        localizer.TimeSigns().AddTimeSignaturePart(true, 0, {90, 60, 100, 90}, 4, 4);
        localizer.TimeSigns().AddTimeSignaturePart(false, 0, {90, 90, 100, 120}, 4, 4);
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
    table.GetStem(0).RegisterPixels(mask, true, table.Params());
    EXPECT_EQ(test::RasterBits(page), p.drawn.bits);  // the accidental came with the first search (pass 0)

    table.GetStem(0).GetNote(0).accidentalPass = 1;
    table.GetStem(0).RegisterPixels(mask, true, table.Params());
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

    // A localizer that throws leaves the unerased page live; the page's clearing frees the erased copy.
    EXPECT_THROW(localizer.RunLongSymbols([](const CRleImage&) { throw std::runtime_error("bad arc"); }),
                 std::runtime_error);
    EXPECT_EQ(page.m_block, original);
    localizer.Clear();
    EXPECT_FALSE(localizer.HasSavedImage());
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

struct TPianoErasure {
    int stems = 0;
    int stemInkBefore = 0;  // black pixels of the stems' rectangles off the staff lines, before erasing
    int stemInkAfter = 0;
    int linePoints = 0;  // staff-line centres at the stems' columns, black before erasing
    int linePointsBlack = 0;
    bool restored = false;  // the saved page swapped in gives the page back byte for byte
};

// Runs the page road over corpus page piano-300 and, where the sign stage erases, erases the located stems and
// the barlines from a copy of the page through the page localizer, then measures what is left.
TPianoErasure ErasePianoPage() {
    TPianoErasure result;
    const test::TCorpusTruth truth = test::LoadCorpusTruth("piano-300");
    const CGear* holder = nullptr;
    CPageRecognizer recognizer;
    CSignStage stage;
    recognizer.SetSignStage(&stage);
    RasterImage copy;
    CRleImage runs;
    stage.SetStepHook([&](int step) {
        if (std::string(CSignStage::StepName(step)) != "erasure")
            return;
        result = {};
        CPageLocalizer& localizer = stage.Localizer();
        const CRleImage& before = recognizer.Image();
        copy = *holder->Image();
        localizer.EraseLocatedSymbols(copy, runs, recognizer.Systems());
        for (int s = 0; s < localizer.CountStemTables(); ++s) {
            const CStemTable& table = localizer.GetStemTable(s);
            for (int i = 0; i < table.Count(); ++i) {
                const CLocStem& stem = table.GetStem(i);
                ++result.stems;
                // The staff-line pieces painted back inside the stem's rectangle.
                std::vector<TRect32> lines;
                for (const TRect32& g : localizer.EraseMask().Segments())
                    if (g.left < stem.StemRect.right && g.right > stem.StemRect.left && g.top < stem.StemRect.bottom &&
                        g.bottom >= stem.StemRect.top)
                        lines.push_back(g);
                auto onLine = [&](int x, int y) {
                    for (const TRect32& g : lines)
                        if (x >= g.left && x < g.right && y >= g.top && y <= g.bottom)
                            return true;
                    return false;
                };
                for (int y = stem.StemRect.top; y < stem.StemRect.bottom; ++y)
                    for (int x = stem.StemRect.left; x < stem.StemRect.right; ++x)
                        if (!onLine(x, y)) {
                            result.stemInkBefore += before.IsBlack(x, y);
                            result.stemInkAfter += runs.IsBlack(x, y);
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
                    result.linePointsBlack += runs.IsBlack(x, y);
                }
            }
        }
        const std::vector<std::uint8_t> erased = copy.m_block;
        result.restored = localizer.SwapSavedImage() && copy.m_block == holder->Image()->m_block &&
                          localizer.SwapSavedImage() && copy.m_block == erased;
    });
    double turnedBy = 0;
    if (test::RunCorpusPageWithHolder(
            "piano-300", recognizer, [&](const CGear& gear) { holder = &gear; }, &turnedBy) != PageResult::Recognised ||
        turnedBy != 0)
        return {};
    EXPECT_FALSE(stage.Localizer().HasSavedImage());
    return result;
}

TEST(SymbolErasureTest, StemsOfACorpusPageGoAndItsStaffLinesStay) {
    const TPianoErasure r = ErasePianoPage();
    std::printf("piano-300: %d stems, stem ink %d -> %d, staff-line points at stems %d of %d black\n", r.stems,
                r.stemInkBefore, r.stemInkAfter, r.linePointsBlack, r.linePoints);
    ASSERT_GT(r.stems, 50);
    EXPECT_GT(r.stemInkBefore, 20 * r.stems);
    EXPECT_EQ(r.stemInkAfter, 0);
    ASSERT_GT(r.linePoints, 2 * r.stems);
    EXPECT_EQ(r.linePointsBlack, r.linePoints);
    EXPECT_TRUE(r.restored);
}

}  // namespace
}  // namespace corv
