// A three-staff part of 40 bars on Letter paper, written to a DIZ file and opened again (which lays it out):
// its page and line breaks against a table worked out by hand, and pages 1 and 2 drawn to pictures whose
// pixels show the group bar, the curly brace, the staff names and the page numbers where they belong.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/PageRendering.h"
#include "layout/PainterSheets.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CStandaloneScoreDocument.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "platform/gdi/qt/CImageSurface.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"
#include "support/TempFolder.h"
#include "support/TestPart.h"
#include "symbols/CBarlineChunk.h"

namespace corv {
namespace {

constexpr int kBars = 40;
constexpr std::int32_t kBarWidth = 16000;
constexpr std::int32_t kFirstIndent = 6705;
constexpr std::int32_t kSystemSpacing = 1500;
constexpr std::int32_t kNameOffset = -3000;
constexpr std::int32_t kTallSpace = 30000;
constexpr int kPageBreakBefore = 20;   // "Break page at this barline" before this bar
constexpr int kKeptWithPrevious = 32;  // "Never break system at this barline" before this bar
constexpr int kTallBar = 35;           // its staves stand 30000 apart: its line is taller than a page
constexpr double kZoom = 2;            // 0.02 pixels per page unit

// Flute above a piano's two staves: one barline group and one group bar over all three, a grand staff (the
// curly brace) over the piano's two.
constexpr std::uint32_t kGroupings[3] = {
    CStaffLayout::kBarlineMember | CStaffLayout::kBarlineStart | CStaffLayout::kBraceMember | CStaffLayout::kBraceStart,
    CStaffLayout::kBarlineMember | CStaffLayout::kBraceMember | CStaffLayout::kGrandMember | CStaffLayout::kGrandStart,
    CStaffLayout::kBarlineMember | CStaffLayout::kBarlineEnd | CStaffLayout::kBraceMember | CStaffLayout::kBraceEnd |
        CStaffLayout::kGrandMember | CStaffLayout::kGrandEnd,
};
const char* const kNames[3][2] = {{"Flute", "Fl."}, {"Right", "R."}, {"Left", "L."}};

void WriteSample(CStandaloneScoreDocument& document, const std::string& path) {
    auto next = [&document] { return static_cast<TObjectId>(++document.m_counter); };
    CScore score;
    score.SetDocument(&document);
    score.SetTitle("Sonatina");
    score.SetComposer("Anon.");
    auto owned = std::make_unique<CPart>(next());
    CPart& part = *owned;
    part.Init(&score, next(), next(), next(), next(), next());
    score.AddPart(std::move(owned));
    part.SetParam(0, 1);  // title and composer shown on the first page
    part.SetParam(1, 1);
    CSystemManager& manager = *part.GetSystemManager();
    for (int s = 1; s < 3; ++s) {
        manager.CreateStaff(next(), CStaff::kNormal, s);
        manager.CreateMeasuresForStaff(s);
    }
    for (int i = 1; i < kBars; ++i)
        manager.CreateSystemAt(i, kBarWidth);
    manager.RenumberMeasures();
    for (int s = 0; s < 3; ++s) {
        CStaff& staff = *manager.GetStaff(s);
        staff.SetGrouping(kGroupings[s]);
        staff.SetName(kNames[s][0]);
        staff.SetAbbreviation(kNames[s][1]);
    }
    for (CSystem* system : manager.GetSystems()) {
        system->SetWidth(kBarWidth);
        system->SetSpacingParam(0, kSystemSpacing);
        system->SetSpacingParam(1, system->GetIndex() == 0 ? kFirstIndent : 0);
        system->SetSpacingParam(2, 0);
        system->SetSpacingParam(3, kNameOffset);
        system->SetSpacingParam(4, 0);
        for (CMeasure* measure : system->GetMeasures()) {
            measure->SetShown(true);
            if (system->GetIndex() == kTallBar)
                measure->SetParam(0, kTallSpace);
        }
    }
    manager.GetSystem(kPageBreakBefore)->GetStartBarline()->SetParam(2, 1);
    manager.GetSystem(kKeptWithPrevious)->GetStartBarline()->SetParam(2, 2);
    CDizWriteStream out(path);
    score.Save(out, false);
    std::string error;
    ASSERT_TRUE(out.SaveToFile(&error)) << error;
}

// The sample, written to a DIZ file and opened as a document is opened.
class SampleScore : public testing::Test {
protected:
    void SetUp() override {
        m_document.m_properties.SetPrefInt(kPropShowPartNames, 0);      // names, then abbreviations
        m_document.m_properties.SetPrefInt(kPropPageNumbersShown, 0);   // on every page
        m_document.m_properties.SetPrefInt(kPropPageNumbersAcross, 2);  // in the middle
        m_document.m_properties.SetPrefInt(kPropPageNumbersAtBottom, 1);
        const std::string path = (m_folder / "sample.diz").string();
        WriteSample(m_document, path);
        std::string error;
        CDizReadStream in(path, &m_document);
        ASSERT_TRUE(in.LoadFile(&error)) << error;
        ASSERT_EQ(m_opened.LoadFromStream(&m_document, in), ScoreLoadStatus::Loaded);
        ASSERT_EQ(m_opened.GetPartCount(), 1);
        m_part = &dynamic_cast<CPart&>(m_opened.GetPart(0)->GetPartObject());
    }

    test::CTempFolder m_folder;
    CStandaloneScoreDocument m_document;
    CScore m_opened;
    CPart* m_part = nullptr;
};

// Letter paper with half-inch margins: 68580 x 91440 page units inside them. A bar is 16000 wide, so a line takes
// four (64000); the first line three, after its 6705 indent. Each line is three staves of 2286 + 2436 + 2286 plus
// twice 1500, 24024 in all, so a page takes three lines (72072), the first page too (7620 more for the title and
// composer: 79692). Then:
// - bar 19 ends its line early: bar 20 starts a new page;
// - bar 31 would still fit after 28-30 (64000), but it is kept with bar 32 and the two do not (80000): 31 starts
//   the next line with 32;
// - the line of bar 35 is 3 x (30000 + 2436 + 2286) + 3000 = 107166 high: it stands alone on page 5, squeezed
//   by 15726 out of its 96858 of spaces (factor 0.83763...: spaces 25129 above and 1914 below, 91437 high), and
//   bar 39 goes on to page 6.
TEST_F(SampleScore, BreaksFollowTheHandComputedTable) {
    EXPECT_EQ(test::LineBreaks(*m_part), "0-2|3-6|7-10 / 11-14|15-18|19 / 20-23|24-27|28-30 / 31-34 / 35-38 / 39");
    ASSERT_EQ(m_opened.GetPageCount(), 6);
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(m_opened.GetPageAt(p)->GetPageNumber(), p);
    EXPECT_EQ(m_part->GetPage(0)->GetTitleHeight() + m_part->GetPage(0)->GetComposerHeight(), 7620);
    EXPECT_EQ(m_part->GetPage(1)->GetTitleHeight() + m_part->GetPage(1)->GetComposerHeight(), 0);

    const CSystemLayout& tall = *m_part->GetPage(4)->GetLine(0);
    ASSERT_EQ(tall.GetStaffCount(), 3);
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(tall.GetStaff(s)->GetSpaceAbove(), 25129) << s;
        EXPECT_EQ(tall.GetStaff(s)->GetSpaceBelow(), 1914) << s;
    }
    EXPECT_EQ(tall.GetHeight(), 91437);
    // The saved spaces are the user's and stay as they were.
    EXPECT_EQ(m_part->GetSystemManager()->GetSystem(kTallBar)->GetMeasure(0)->GetParam(0), kTallSpace);
    // Every line fills the content width (each width truncated on its own).
    EXPECT_NEAR(m_part->GetSystemManager()->GetSystem(31)->GetScaledWidth(), 68580 / 4, 1);
    EXPECT_NEAR(m_part->GetSystemManager()->GetSystem(0)->GetScaledWidth(), (68580 - kFirstIndent) / 3, 1);
}

bool IsInk(ColorRef c) {
    return RedOf(c) < 128 && GreenOf(c) < 128 && BlueOf(c) < 128;
}

// Whether any pixel of the area is ink.
bool HasInk(CImageSurface& image, const CRect& area) {
    return test::InkBox(image, area, IsInk).has_value();
}

struct TDrawnPage {
    std::unique_ptr<CImageSurface> image;
    int width = 0;
    int height = 0;
};

class SamplePages : public SampleScore {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::PrepareQtDrawing(CORV_FONT_DIR)); }

    TDrawnPage Draw(int pageIndex, bool printing = true) {
        test::CPageRenderer renderer(m_opened, kZoom);
        const CScorePage& page = *m_opened.GetPageAt(pageIndex);
        TDrawnPage drawn;
        drawn.width = renderer.PixelWidth(page);
        drawn.height = renderer.PixelHeight(page);
        drawn.image = std::make_unique<CImageSurface>(drawn.width, drawn.height);
        renderer.Draw(page, drawn.image->DeviceContext(), printing);
        drawn.image->SavePng(std::filesystem::path(CORV_TEST_OUTPUT_DIR) /
                             ("sample-page-" + std::to_string(pageIndex + 1) + (printing ? "" : "-screen") + ".png"));
        return drawn;
    }
    // Device pixels of a page-unit length.
    static int Px(std::int64_t units) { return static_cast<int>(units * kZoom / 100); }
};

// Probes on one line: the staves' rows, the group bar left of the staff start, the curly brace further left over
// the piano staves only, the labels at the name offset.
// Labels stand in the left margin beside lines that start there, so only a line with an indent can show that the
// brace leaves the flute's row empty.
void ExpectGroupingSigns(CImageSurface& image, const CSystemLayout& line, int staffX, bool indented) {
    const CStaffLayout& flute = *line.GetStaff(0);
    const CStaffLayout& right = *line.GetStaff(1);
    const CStaffLayout& left = *line.GetStaff(2);
    auto px = [](std::int64_t units) { return static_cast<int>(units * kZoom / 100); };
    const int bar = std::max(1, static_cast<int>(kZoom * 274 / 100));
    // The group bar runs from the flute's top line to the left hand's bottom line, also between the staves.
    const int gapY = px((flute.StepToY(CStaffLayout::kBottomLineStep) + right.StepToY(CStaffLayout::kTopLineStep)) / 2);
    EXPECT_TRUE(HasInk(image, {staffX - 3 * bar, gapY - 1, staffX - 2 * bar, gapY + 1}));
    const int lowGapY =
        px((right.StepToY(CStaffLayout::kBottomLineStep) + left.StepToY(CStaffLayout::kTopLineStep)) / 2);
    EXPECT_TRUE(HasInk(image, {staffX - 3 * bar, lowGapY - 1, staffX - 2 * bar, lowGapY + 1}));
    // Nothing between the bar and the staff lines' start.
    EXPECT_FALSE(HasInk(image, {staffX - 2 * bar + 1, gapY - 1, staffX - 1, gapY + 1}));
    // The curly brace stands left of the bar (it is shifted, its staves being in the bar's group), beside the
    // piano staves and not beside the flute.
    const int braceRight = staffX - 4 * bar;
    EXPECT_TRUE(HasInk(image, {braceRight - px(1500), px(right.GetTopY()), braceRight, px(left.StepToY(0x8000))}));
    if (indented) {
        EXPECT_FALSE(HasInk(image, {braceRight - px(1500), px(flute.GetTopY()), braceRight,
                                    px(flute.StepToY(CStaffLayout::kBottomLineStep))}));
    }
    // Staff lines: the flute's top line is drawn where the layout put it.
    EXPECT_TRUE(HasInk(image, {staffX + 20, px(flute.GetTopY()) - 1, staffX + 40, px(flute.GetTopY()) + 2}));
}

// A label's ink left of the staff, level with the staff's middle line.
bool HasLabel(CImageSurface& image, const CStaffLayout& staff, int fromX, int toX) {
    const int middle = static_cast<int>(staff.GetMiddleY() * kZoom / 100);
    return HasInk(image, {fromX, middle - 8, toX, middle + 8});
}

TEST_F(SamplePages, PageOneShowsGroupingNamesAndItsNumber) {
    TDrawnPage page = Draw(0);
    CImageSurface& image = *page.image;
    ASSERT_EQ(page.width, Px(77724));
    const CScorePage& layout = *m_part->GetPage(0);
    const CSystemLayout& first = *layout.GetLine(0);
    const int firstX = Px(4572 + kFirstIndent);
    ExpectGroupingSigns(image, first, firstX, true);
    // Full names on the part's first line, at the left margin plus the name offset (1572 units = 31 pixels).
    const int nameX = Px(4572 + kNameOffset);
    for (int s = 0; s < 3; ++s)
        EXPECT_TRUE(HasLabel(image, *first.GetStaff(s), nameX, nameX + Px(4000))) << s;
    // The second line starts at the margin with abbreviations.
    const CSystemLayout& second = *layout.GetLine(1);
    ExpectGroupingSigns(image, second, Px(4572), false);
    EXPECT_TRUE(HasLabel(image, *second.GetStaff(0), nameX, nameX + Px(1500)));
    // The page number "1" centred in the bottom margin, nothing at its left or right end.
    const int numberY = Px(100584 - 4572);
    const CRect around{page.width / 2 - 30, numberY - 30, page.width / 2 + 30, numberY + 30};
    EXPECT_TRUE(HasInk(image, around));
    EXPECT_FALSE(HasInk(image, {0, Px(100584 - 4572) - 30, page.width / 2 - 40, page.height}));
    EXPECT_FALSE(HasInk(image, {page.width / 2 + 40, Px(100584 - 4572) - 30, page.width, page.height}));
    // The title sits in the header room above the first line.
    EXPECT_TRUE(HasInk(image, {0, Px(4572), page.width, Px(4572 + 4572)}));
}

TEST_F(SamplePages, PageTwoShowsGroupingAbbreviationsAndItsNumber) {
    TDrawnPage page = Draw(1);
    CImageSurface& image = *page.image;
    const CScorePage& layout = *m_part->GetPage(1);
    const int nameX = Px(4572 + kNameOffset);
    for (int l = 0; l < layout.GetLineCount(); ++l) {
        SCOPED_TRACE(l);
        const CSystemLayout& line = *layout.GetLine(l);
        ExpectGroupingSigns(image, line, Px(4572), false);
        EXPECT_TRUE(HasLabel(image, *line.GetStaff(0), nameX, nameX + Px(1500)));
    }
    // No header on page 2: nothing above the first line's top staff but the page's own top margin.
    const CStaffLayout& top = *layout.GetLine(0)->GetStaff(0);
    EXPECT_FALSE(HasInk(image, {0, 0, page.width, Px(top.GetTopY()) - Px(2286)}));
    // "2" is as wide as "1" and stands in the same place.
    const int numberY = Px(100584 - 4572);
    EXPECT_TRUE(HasInk(image, {page.width / 2 - 30, numberY - 30, page.width / 2 + 30, numberY + 30}));
    EXPECT_FALSE(HasInk(image, {0, numberY - 30, page.width / 2 - 40, page.height}));
}

// Each bar of a row draws its own staff marks: on the flute's row of page 1's second line (bars 3-6) bar 3 repeats
// the last bar, bar 4 is a multi-measure rest of 3 and bar 5 is selected; bar 6 is plain and shows none of them.
TEST_F(SamplePages, RowBarsShowRepeatSignMultiRestCountAndSelection) {
    CSystemManager& manager = *m_part->GetSystemManager();
    manager.GetSystem(3)->GetMeasure(0)->SetRepeatLast(true);
    manager.GetSystem(4)->SetMultiRestCount(3);
    manager.GetSystem(5)->GetMeasure(0)->SelectMeasure();
    const CStaffLayout& flute = *m_part->GetPage(0)->GetLine(1)->GetStaff(0);
    ASSERT_EQ(flute.GetMeasures().size(), 4U);
    // The pixel column range of the bar, and the pixel rows strictly between two staff lines.
    auto barColumns = [&flute](int index) {
        std::int64_t x = flute.GetLeftX();
        for (int i = 0; i < index; ++i)
            x += flute.GetMeasures()[i]->GetSystemWidth();
        return std::pair{Px(x) + 2, Px(x + flute.GetMeasures()[index]->GetSystemWidth()) - 2};
    };
    auto between = [&flute](std::int32_t upperLine, std::int32_t lowerLine) {
        return std::pair{Px(flute.StepToY(upperLine)) + 2, Px(flute.StepToY(lowerLine)) - 2};
    };
    auto area = [](std::pair<int, int> columns, std::pair<int, int> rows) {
        return CRect{columns.first, rows.first, columns.second, rows.second};
    };
    const auto middleSpace = between(0x8006, 0x8004);
    const auto aboveStaff = between(0x800C, 0x8008);
    const auto lowSpace = between(0x8002, 0x8000);

    TDrawnPage printed = Draw(0);
    EXPECT_TRUE(HasInk(*printed.image, area(barColumns(0), middleSpace)));  // the repeat-last sign
    EXPECT_TRUE(HasInk(*printed.image, area(barColumns(1), aboveStaff)));   // the count "3"
    EXPECT_TRUE(HasInk(*printed.image, area(barColumns(1), middleSpace)));  // the multi-rest bar
    // Above a bar the numbers of the barlines at its ends reach in; between them it stays white.
    const int numberRoom = Px(2 * flute.GetStaffSpace());
    for (int bar : {2, 3}) {
        EXPECT_FALSE(HasInk(*printed.image, area(barColumns(bar), middleSpace))) << bar;
        const auto [left, right] = barColumns(bar);
        EXPECT_FALSE(HasInk(*printed.image, area({left + numberRoom, right - numberRoom}, aboveStaff))) << bar;
    }
    // The selection is the screen's only: the printed page leaves the bar white, the screen fills it.
    auto notWhite = [](ColorRef c) { return RedOf(c) < 250 || GreenOf(c) < 250 || BlueOf(c) < 250; };
    EXPECT_FALSE(test::InkBox(*printed.image, area(barColumns(2), lowSpace), notWhite).has_value());
    TDrawnPage screen = Draw(0, false);
    EXPECT_TRUE(test::InkBox(*screen.image, area(barColumns(2), lowSpace), notWhite).has_value());
    EXPECT_FALSE(test::InkBox(*screen.image, area(barColumns(3), lowSpace), notWhite).has_value());
}

// A two-line staff is drawn as three lines with the middle one hidden: the flute's first bar set to two lines shows
// the lines a space above and below the middle line and none on it, while the next bar keeps its five.
TEST_F(SamplePages, TwoLineBarHidesItsMiddleLine) {
    m_part->GetSystemManager()->GetSystem(0)->GetMeasure(0)->SetStaffLineCount(2);
    const CStaffLayout& flute = *m_part->GetPage(0)->GetLine(0)->GetStaff(0);
    const std::int32_t firstWidth = flute.GetMeasures()[0]->GetSystemWidth();
    const int left = Px(flute.GetLeftX()) + 2;
    const int middle = Px(flute.GetLeftX() + firstWidth);
    const int right = Px(flute.GetLeftX() + firstWidth + flute.GetMeasures()[1]->GetSystemWidth()) - 2;
    auto line = [&flute](std::int32_t step) {
        const int y = Px(flute.StepToY(step));
        return std::pair{y - 1, y + 2};
    };
    TDrawnPage page = Draw(0);
    for (const std::int32_t step : {0x8000, 0x8002, 0x8004, 0x8006, 0x8008}) {
        SCOPED_TRACE(step);
        const auto [top, bottom] = line(step);
        const bool shown = step == 0x8002 || step == 0x8006;
        EXPECT_EQ(HasInk(*page.image, {left, top, middle - 2, bottom}), shown);
        EXPECT_TRUE(HasInk(*page.image, {middle + 2, top, right, bottom}));
    }
}

}  // namespace
}  // namespace corv
