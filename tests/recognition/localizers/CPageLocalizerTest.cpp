// The page localizer: the 64 stem-table slots and their bounds, the page's hand-over order, the near-duplicate
// filters, the symbols its stem search cuts strokes against, and a page state that is clear again however the page
// ends.

#include "recognition/localizers/CPageLocalizer.h"

#include "CRecordingHandOver.h"
#include "TestPages.h"
#include "recognition/driver/CLocExc.h"
#include "recognition/driver/CRleImage.h"
#include "recognition/driver/TSystemTable.h"
#include "recognition/notes/Articulations.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <string>
#include <vector>

namespace corv {
namespace {

TEST(CPageLocalizerTest, StemTableSlotsStopAtSixtyFour) {
    CPageLocalizer localizer;
    for (int bad : {64, -1, 1000}) {
        SCOPED_TRACE(bad);
        try {
            localizer.GetStemTable(bad);
            ADD_FAILURE() << "no exception";
        } catch (const CLocExc_BadNumStave& e) {
            EXPECT_EQ(e.value, bad);
        }
        EXPECT_THROW(localizer.GetStavePair(bad), CLocExc_BadNumStave);
    }
    EXPECT_EQ(localizer.StemTableCount(), 0);
    localizer.GetStemTable(63);
    EXPECT_EQ(localizer.StemTableCount(), 1);
    EXPECT_EQ(localizer.GetStavePair(63), std::make_pair(1, 1));
}

TEST(CPageLocalizerTest, TablesAreMadeOnFirstUseAndCountedFromStaveZero) {
    CPageLocalizer localizer;
    CStemTable& three = localizer.GetStemTable(3);
    EXPECT_EQ(&localizer.GetStemTable(3), &three);
    EXPECT_EQ(localizer.CountStemTables(), 0);  // table 0 is missing
    EXPECT_EQ(localizer.StemTableCount(), 1);
    localizer.GetStemTable(0);
    localizer.GetStemTable(1);
    EXPECT_EQ(localizer.CountStemTables(), 2);
    localizer.GetStemTable(2);
    EXPECT_EQ(localizer.CountStemTables(), 4);
    localizer.GetStavePair(2) = {0, 0};
    localizer.ResetStemTables();
    EXPECT_EQ(localizer.StemTableCount(), 0);
    EXPECT_EQ(localizer.CountStemTables(), 0);
    EXPECT_EQ(localizer.GetStavePair(2), std::make_pair(1, 1));
}

TEST(CPageLocalizerTest, AStemMarkOfAnyStaveClaimsARectangleAtItsFermata) {
    CPageLocalizer localizer;
    const TRect32 dot{108, 526, 112, 530};
    EXPECT_FALSE(localizer.HasStemMarkContaining(dot));
    localizer.GetStemTable(0).InsertAt(0, CLocStem{});
    // Tables 1 and 2 stay missing: the tables after them are asked all the same.
    CLocStem held;
    held.MarkFlags = kMarkFermataAbove;
    held.SetMarkRect(2, {100, 520, 120, 530});
    localizer.GetStemTable(3).InsertAt(0, held);
    EXPECT_TRUE(localizer.HasStemMarkContaining(dot));
    EXPECT_FALSE(localizer.HasStemMarkContaining({108, 26, 112, 30}));
    localizer.Clear();
    EXPECT_FALSE(localizer.HasStemMarkContaining(dot));
}

TEST(CPageLocalizerTest, StaveGeometrySetsUpTheStavesTable) {
    CPageLocalizer localizer;
    TStaveEntry entry;
    entry.leftX = 100;
    entry.rightX = 900;
    entry.spacing = 20;
    entry.sampleCount = 2;
    for (int k = 0; k < 2; ++k) {
        entry.samples[k].x = k ? 900 : 100;
        entry.samples[k].lineCount = 5;
        for (int j = 0; j < 5; ++j)
            entry.samples[k].y[j] = 200 + 20 * j;
    }
    TRleBitmapDesc desc;
    desc.width = 1000;
    desc.height = 1400;
    localizer.SetStaveGeometry(2, entry, desc, 0x11E, 25);  // sizes travel as one byte
    const CStaveParams& params = localizer.GetStemTable(2).Params();
    EXPECT_EQ(params.setUp, 1);
    EXPECT_EQ(params.staveHeight, 80);
    EXPECT_EQ(params.filledHeadWidth, 0x1E);

    entry.sampleCount = 1;
    EXPECT_THROW(localizer.SetStaveGeometry(4, entry, desc, 30, 25), CLocExc_BadStaveParamsCut);
}

TEST(CPageLocalizerTest, HandOverFollowsTheKindOrder) {
    CPageLocalizer localizer;
    localizer.LongPedals().AddLongPedal(0, {1, 1, 2, 2}, {1});
    localizer.MeasureRepeats().AddData(0, {1, 1, 2, 2}, 1);
    localizer.GraceNotes().AddData(0, {1, 1, 2, 2}, 1);
    localizer.MultiMeasureRests().AddData(0, {1, 1, 2, 2}, 4);
    localizer.Jumps().AddCharData(0, {1, 1, 2, 2}, 'C');
    localizer.Clefs().AddData(0, {1, 1, 2, 2}, 1);
    localizer.Rests().AddRest(0, {1, 1, 2, 2}, 4);
    for (CSymbol* verifier : localizer.Verifiers())
        verifier->AddBox(0, {1, 1, 2, 2});
    localizer.TimeSigns().AddSignature(true, 0, {1, 1, 2, 2}, 3, 4);
    const TRleRect flat{1, 1, 2, 2};
    localizer.KeySigns().AddKeySignature(0, true, 1, {&flat, 1});
    // Kept for erasing and queries only: never handed over.
    localizer.Barlines().AddBarline(0, {1, 1, 2, 2});
    localizer.AddTrash(0, {1, 1, 2, 2});
    localizer.AddGuitarRect(0, {1, 1, 2, 2});
    localizer.Ossias().AddData(0, {1, 1, 2, 2}, 0);
    localizer.GuitarChords().AddChordSymbol(0, {1, 1, 2, 2}, CGuitarChordData{});
    test::CRecordingHandOver builder;
    localizer.MakeScoreObjects(builder, 0);
    std::vector<std::string> kinds;
    for (const std::string& line : builder.lines)
        if (line.rfind("stave", 0) != 0)
            kinds.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(kinds, (std::vector<std::string>{"key", "time", "clef", "rest", "pedalmark", "pedalmark", "dynamic",
                                               "dynamic", "dynamic", "dynamic", "dynamic", "dynamic", "dynamic", "jump",
                                               "multirest", "grace", "repeat", "pedal"}));
}

TEST(CPageLocalizerTest, PedalAndDynamicsQueriesCoverEveryVerifier) {
    CPageLocalizer localizer;
    TRect32 free{100, 100, 110, 110};
    EXPECT_FALSE(localizer.IsPedalOrDynamic(free));
    std::array<CSymbol*, 15> verifiers = localizer.Verifiers();
    for (std::size_t k = 0; k < verifiers.size(); ++k) {
        SCOPED_TRACE(k);
        const int x = 200 * static_cast<int>(k);
        verifiers[k]->AddBox(0, {x, 0, x + 50, 40});
        TRect32 touching{x + 50, 40, x + 60, 50};  // corner to corner
        const bool fortepiano = verifiers[k]->KindCode() == CDynamicFP::kKindCode;
        EXPECT_EQ(localizer.IsPedalOrDynamic(touching), !fortepiano) << "only fp's boxes are not asked";
        if (fortepiano)
            continue;
        // A pedal mark's box replaces the rectangle asked about; a dynamic's leaves it.
        EXPECT_EQ(touching.left, k < 2 ? x : x + 50);
    }
    localizer.Clear();
    EXPECT_TRUE(localizer.IsClear());
}

// The mark a stem candidate runs into: any pedal mark or dynamic, fp among them, and the rectangle asked about
// becomes the mark's box; where two overlap it, the pedal mark is the one found.
TEST(CPageLocalizerTest, TheMarkOverlappingARectangleIsAnyPedalMarkOrDynamicWithItsBox) {
    CPageLocalizer localizer;
    std::array<CSymbol*, 15> verifiers = localizer.Verifiers();
    for (std::size_t k = 0; k < verifiers.size(); ++k)
        verifiers[k]->AddBox(0, {200 * static_cast<int>(k), 0, 200 * static_cast<int>(k) + 50, 40});
    for (std::size_t k = 0; k < verifiers.size(); ++k) {
        SCOPED_TRACE(k);
        const int x = 200 * static_cast<int>(k);
        TRect32 stroke{x + 20, 30, x + 23, 90};
        EXPECT_TRUE(localizer.FindMarkOverlapping(stroke));
        EXPECT_EQ(stroke.left, x);
        EXPECT_EQ(stroke.bottom, 40);
    }
    TRect32 free{100, 0, 110, 40};
    EXPECT_FALSE(localizer.FindMarkOverlapping(free));
    EXPECT_EQ(free.left, 100);
    verifiers[5]->AddBox(0, {200, 50, 260, 90});  // a dynamic over the star's lower edge
    TRect32 stroke{210, 35, 213, 60};
    EXPECT_TRUE(localizer.FindMarkOverlapping(stroke));
    EXPECT_EQ(stroke.bottom, 40);
}

// The stem search of a stave cuts its strokes against the clefs the page holds, whatever their stave: a stroke of
// rows 40 to 140 whose lower end runs into a clef change becomes a stem ending at the clef's top, and one the clef
// holds whole is no stem.
TEST(CPageLocalizerTest, TheStemSearchCutsStrokesAtTheClefsOfThePage) {
    const struct {
        const char* name;
        int clefStave;
        TRect32 clef;
        std::vector<std::pair<int, int>> stems;  // top and bottom of each stem the table takes
    } cases[] = {
        {"no clef", 0, {0, 0, 0, 0}, {{40, 140}}},
        {"a clef under its lower end", 0, {90, 120, 130, 200}, {{40, 120}}},
        {"a clef of another stave over its upper end", 1, {95, 10, 101, 60}, {{60, 140}}},
        {"a clef holding it whole", 0, {80, 30, 130, 150}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::CTestBitmap page(300, 300);
        page.Fill(100, 40, 103, 140);
        const CRleImage image = test::BuildImage(page);
        const TStaveEntry entry = test::StaveEntry(20, 280, 40);
        TRleBitmapDesc desc;
        desc.width = 300;
        desc.height = 300;
        CPageLocalizer localizer;
        localizer.SetStaveGeometry(0, entry, desc, 30, 25);
        if (c.clef.right > c.clef.left)
            localizer.Clefs().AddData(c.clefStave, c.clef, 0x82);
        localizer.BeginStemSearch(image, 0, nullptr, entry, nullptr,
                                  {TRleRect{20, 30, 280, 35}, TRleRect{20, 35, 280, 200}, TRleRect{20, 200, 280, 210}});
        localizer.AddStaveStems(image, 0);
        const CStemTable& table = localizer.GetStemTable(0);
        std::vector<std::pair<int, int>> stems;
        for (int i = 0; i < table.Count(); ++i)
            stems.emplace_back(table.GetStem(i).StemRect.top, table.GetStem(i).StemRect.bottom);
        EXPECT_EQ(stems, c.stems);
    }
}

TEST(CPageLocalizerTest, NearDuplicatesAreKeptOnce) {
    CPageLocalizer localizer;
    localizer.AddGuitarRect(0, {100, 100, 200, 160});
    localizer.AddGuitarRect(0, {104, 96, 196, 164});   // every edge within 4 pixels
    localizer.AddGuitarRect(0, {105, 100, 200, 160});  // left 5 pixels off: another diagram
    EXPECT_EQ(localizer.Guitar().GetCount(), 2);
    localizer.AddTrash(1, {10, 10, 20, 20});
    localizer.AddTrash(1, {12, 8, 24, 22});
    EXPECT_EQ(localizer.Trash().GetCount(), 1);

    // The guitar test reaches a sixth of a diagram's height above it.
    TRect32 above{150, 85, 160, 90};
    EXPECT_TRUE(localizer.FindGuitarCovering(above));
    EXPECT_EQ(above.top, 100);
    TRect32 higher{150, 70, 160, 80};
    EXPECT_FALSE(localizer.FindGuitarCovering(higher));
}

TEST(CPageLocalizerTest, TheGuardClearsThePageWhenAPassThrows) {
    CPageLocalizer localizer;
    EXPECT_TRUE(localizer.IsClear());
    localizer.Clear();  // harmless when clear, and again
    localizer.Clear();
    try {
        CPageLocalizer::TPageGuard guard(localizer);
        localizer.Clefs().AddData(0, {1, 1, 5, 5}, 1);
        localizer.Rests().AddRest(0, {1, 1, 5, 5}, 4);
        localizer.GuitarChords().AddChordSymbol(0, {1, 1, 5, 5}, CGuitarChordData{});
        localizer.GetStemTable(0);
        localizer.GetStemTable(7);
        EXPECT_FALSE(localizer.IsClear());
        localizer.GetStemTable(64);
    } catch (const CLocExc_BadNum&) {
    }
    EXPECT_TRUE(localizer.IsClear());
    EXPECT_EQ(localizer.StemTableCount(), 0);
}

}  // namespace
}  // namespace corv
