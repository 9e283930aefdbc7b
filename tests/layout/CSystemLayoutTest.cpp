#include <gtest/gtest.h>

#include <utility>

#include "layout/CDragHandle.h"
#include "layout/CLayoutPool.h"
#include "layout/CScorePage.h"
#include "layout/CScorePainter.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/ISignMeasurer.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "platform/gdi/CRecordingDeviceContext.h"
#include "support/TestPart.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CTimeSignatureChunk.h"

namespace corv {
namespace {

using test::TestPart;

// Fixed widths: every clef 900, every key signature 700 (1000 with cancelling naturals).
class FixedSignMeasurer : public ISignMeasurer {
public:
    std::int32_t ClefWidth(const CMeasure&, std::int32_t) const override { return 900; }
    std::int32_t KeyWidth(const CKeySignatureChunk&, std::int32_t, bool cancelling) const override {
        return cancelling ? 1000 : 700;
    }
};

std::unique_ptr<CSystemLayout> LineOf(TestPart& part, int first, int last) {
    auto line = std::make_unique<CSystemLayout>();
    for (int i = first; i <= last; ++i)
        line->AddSystem(&part.System(i));
    return line;
}

TEST(SystemLayoutTest, JustificationTruncatesEachSystem) {
    TestPart part(1, 3, 10668);
    auto line = LineOf(part, 0, 2);
    line->SetWidth(16002);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(part.System(i).GetScaledWidth(), 5334);
    line->SetWidth(10000);  // 10000 / 3 per system
    EXPECT_EQ(part.System(0).GetScaledWidth(), 3333);
}

TEST(SystemLayoutTest, StaffEntriesTakeTheirGeometryFromTheFirstMeasure) {
    TestPart part(2, 2, 5000);
    part.System(0).GetMeasure(0)->SetParam(4, 1);  // a one-line staff takes a five-line staff's room
    part.System(1).GetMeasure(1)->SetParam(0, 9999);
    auto line = LineOf(part, 0, 1);
    line->BuildStaffEntries();
    ASSERT_EQ(line->GetStaffCount(), 2);
    EXPECT_EQ(line->GetStaff(0)->GetTopStep(), 0x8008);
    EXPECT_EQ(line->GetStaff(0)->GetBottomStep(), 0x8000);
    EXPECT_EQ(line->GetStaff(0)->GetStaffHeight(), 2436);
    EXPECT_EQ(line->GetStaff(1)->GetSpaceAbove(), 2286);  // the second measure's space is not read
    EXPECT_EQ(line->GetHeight(), 2 * 7008);

    // A line that shows no staff still shows the first one.
    for (int i = 0; i < 2; ++i) {
        part.System(i).GetMeasure(0)->SetShown(false);
        part.System(i).GetMeasure(1)->SetShown(false);
    }
    auto hidden = LineOf(part, 0, 1);
    hidden->BuildStaffEntries();
    ASSERT_EQ(hidden->GetStaffCount(), 1);
    EXPECT_EQ(hidden->GetStaff(0)->GetStaff(), part.Manager().GetStaff(0));
    EXPECT_TRUE(part.System(1).GetMeasure(0)->IsShown());
}

TEST(SystemLayoutTest, GroupStartsAndEndsMoveToTheShownMembers) {
    TestPart part(3, 1, 5000);
    // Brace over staves 0-1, grand staff over staves 1-2.
    part.Manager().GetStaff(0)->SetGrouping(1 | 2 | 16 | 32);
    part.Manager().GetStaff(1)->SetGrouping(1 | 16 | 64 | 256 | 512);
    part.Manager().GetStaff(2)->SetGrouping(1 | 4 | 256 | 1024);
    auto line = LineOf(part, 0, 0);
    line->BuildStaffEntries();
    ASSERT_EQ(line->GetStaffCount(), 3);
    EXPECT_EQ(line->GetStaff(0)->GetGroupFlags(), 1u | 2 | 16 | 32);
    EXPECT_EQ(line->GetStaff(1)->GetGroupFlags(), 1u | 16 | 64 | 256 | 512);
    EXPECT_EQ(line->GetStaff(2)->GetGroupFlags(), 1u | 4 | 256 | 1024);

    // With the top staff hidden, staff 1 starts the barline group and the brace.
    part.System(0).GetMeasure(0)->SetShown(false);
    auto hidden = LineOf(part, 0, 0);
    hidden->BuildStaffEntries();
    ASSERT_EQ(hidden->GetStaffCount(), 2);
    EXPECT_EQ(hidden->GetStaff(0)->GetGroupFlags(), 1u | 2 | 16 | 32 | 64 | 256 | 512);
}

TEST(SystemLayoutTest, SqueezeNeedsEnoughSpaceToTakeFrom) {
    TestPart part(2, 1, 5000);
    auto line = LineOf(part, 0, 0);
    line->BuildStaffEntries();
    line->Squeeze(4 * 2286 + 1);
    EXPECT_EQ(line->GetHeight(), 2 * 7008);
    line->Squeeze(2 * 2286);
    EXPECT_EQ(line->GetStaff(0)->GetSpaceAbove(), 1143);  // 2286 x (1 - 4572 / 9144)
    EXPECT_EQ(line->GetHeight(), 2 * (1143 + 1143 + 2436));
}

TEST(SystemLayoutTest, InsetsForSignsAndCourtesies) {
    TestPart part(1, 4, 5000);
    part.System(0).GetMeasure(0)->SetParam(2, 600);
    for (int i = 0; i < 4; ++i)
        part.System(i).GetMeasure(0)->SetParam(2, 600);

    // Plain barlines, no signatures: half a space on the left of every system, nothing on the right.
    auto line = LineOf(part, 0, 2);
    line->BuildStaffEntries();
    line->ComputeInsets(nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(part.System(i).GetLeftInset(), 300) << i;
        EXPECT_EQ(part.System(i).GetRightInset(), 0) << i;
    }

    // A left repeat inside the line: barline end 300 + 300 + 600.
    part.System(1).GetStartBarline()->SetParam(0, CBarlineChunk::kLeftRepeat);
    line->ComputeInsets(nullptr);
    EXPECT_EQ(part.System(1).GetLeftInset(), 1200);

    // A left repeat and a new time signature at the line's start: time end 300 + 1200 + 600, then room for
    // the repeat sign.
    part.System(0).GetStartBarline()->SetParam(0, CBarlineChunk::kLeftRepeat);
    auto* first = new CTimeSignatureChunk(800001);
    for (int i = 0; i < 3; ++i)
        first->AddSystem(&part.System(i), true);
    line->ComputeInsets(nullptr);
    EXPECT_EQ(line->GetRecords()[0].timeEnd, 2100);
    EXPECT_EQ(part.System(0).GetLeftInset(), 3300);

    // The next system changes the time signature: courtesy room of two spaces at the line's end.
    auto* next = new CTimeSignatureChunk(800002);
    next->AddSystem(&part.System(3), true);
    line->ComputeInsets(nullptr);
    EXPECT_EQ(part.System(2).GetRightInset(), 1200);
    EXPECT_EQ(part.System(1).GetRightInset(), 0);

    // With a clef measurer the line's first system also makes room for the clef.
    FixedSignMeasurer measurer;
    line->ComputeInsets(&measurer);
    EXPECT_EQ(line->GetRecords()[0].barlineEnd, 300 + 900);
}

TEST(SystemLayoutTest, HitTestsFindStavesMeasuresAndNearestRows) {
    TestPart part(2, 3, 3000);
    part.UsePage(TestPart::Page(20000, 40000, 1000));
    part.Part().Paginate(false);
    const CScorePage& page = *part.Part().GetPage(0);
    const CSystemLayout& line = *page.GetLine(0);
    const CStaffLayout& top = *line.GetStaff(0);
    const CStaffLayout& bottom = *line.GetStaff(1);
    // Rows start at the left margin; the top line of staff 0 lies at margin + space above.
    EXPECT_EQ(top.GetLeftX(), 1000);
    EXPECT_EQ(top.GetRightX(), 1000 + 18000);
    EXPECT_EQ(top.GetTopY(), 1000 + 2286);
    EXPECT_EQ(bottom.GetTopY(), 1000 + 7008 + 2286);

    CSystemLayout* found = nullptr;
    EXPECT_EQ(page.HitTestLine(5000, 1000 + 2286, &found), &top);  // on the top line, edge included
    EXPECT_EQ(found, &line);
    EXPECT_EQ(page.HitTestLine(5000, 1000 + 2286 + 2436, nullptr), &top);  // on the bottom line
    EXPECT_EQ(page.HitTestLine(5000, 1000 + 2286 + 2437, nullptr), nullptr);
    EXPECT_EQ(page.HitTestLine(999, 1000 + 2286, nullptr), nullptr);

    std::int64_t distance = 0;
    // Between the staves, nearer the lower one.
    EXPECT_EQ(line.FindNearestStaff(5000, bottom.GetTopY() - 100, distance), &bottom);
    EXPECT_EQ(distance, 100 * 100);
    EXPECT_EQ(page.FindNearestLine(0, 0, nullptr), &top);

    // Each system is 6000 wide on the 18000 content width.
    std::int32_t offset = -1;
    EXPECT_EQ(top.FindMeasureAtX(0, offset, false), part.System(0).GetMeasure(0));
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(top.FindMeasureAtX(5999, offset, false), part.System(0).GetMeasure(0));
    EXPECT_EQ(top.FindMeasureAtX(6000, offset, false), part.System(1).GetMeasure(0));
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(top.FindMeasureAtX(18000, offset, false), nullptr);
    EXPECT_EQ(top.FindMeasureAtX(18000, offset, true), part.System(2).GetMeasure(0));
    EXPECT_EQ(offset, 6000);
    EXPECT_EQ(top.FindMeasureAtX(-1, offset, false), nullptr);
    EXPECT_EQ(top.FindMeasureAtX(-1, offset, true), part.System(0).GetMeasure(0));
    EXPECT_EQ(offset, -1);
    std::int32_t x = 0;
    EXPECT_TRUE(top.GetXInMeasure(part.System(1).GetMeasure(0), 1000 + 6500, x));
    EXPECT_EQ(x, 500);
    EXPECT_FALSE(top.GetXInMeasure(part.System(1).GetMeasure(1), 1000 + 6500, x));

    // The caret asks the entry for the lines under a page x.
    int step = 0;
    int lines = 0;
    EXPECT_TRUE(top.MeasureLinesAt(1000 + 100, step, lines));
    EXPECT_EQ(step, 0x8000);
    EXPECT_EQ(lines, 5);
    EXPECT_FALSE(top.MeasureLinesAt(500, step, lines));
}

TEST(SystemLayoutTest, AHandleIsFoundWithinThreePixelsOfWhereItWasDrawn) {
    TestPart part(1, 1, 3000);
    CStaffLayout row(part.Manager().GetStaff(0), nullptr);
    CDragHandlePool pool;
    EXPECT_EQ(row.FindHandleAt(100, 200), nullptr);  // no pool, no handles
    row.SetHandlePool(&pool);
    const int far = pool.Alloc();
    const int near = pool.Alloc();
    pool[far].SetDevicePoint(400, 400);
    pool[near].SetDevicePoint(100, 200);
    row.AddDragHandle(far);
    row.AddDragHandle(near);
    const struct {
        int x;
        int y;
        CDragHandle* found;
    } cases[] = {
        {100, 200, &pool[near]}, {103, 197, &pool[near]}, {97, 203, &pool[near]},
        {104, 200, nullptr},     {100, 196, nullptr},     {402, 398, &pool[far]},
    };
    for (const auto& c : cases)
        EXPECT_EQ(row.FindHandleAt(c.x, c.y), c.found) << c.x << ", " << c.y;
}

// Rows of the default measure: 2286 above, a 2436 staff, 2286 below, so staves lie 7008 apart and the middle of
// the first is 1218 below its top line.
TEST(SystemLayoutTest, StaffHandlesStandAtTheStavesHiddenOnesBetweenTheirNeighbours) {
    const struct {
        const char* name;
        std::vector<int> hidden;
        int ossia;                                          // -1: none
        std::vector<std::pair<int, std::int32_t>> handles;  // (staff, y), in order
    } cases[] = {
        {"all shown", {}, -1, {{0, 1218}, {1, 8226}, {2, 15234}, {3, 22242}}},
        // Halfway between staves 0 and 2 by staff index.
        {"second hidden", {1}, -1, {{0, 1218}, {1, 4722}, {2, 8226}, {3, 15234}}},
        // Before the first shown staff: one row above it.
        {"first hidden", {0}, -1, {{0, -3504}, {1, 1218}, {2, 8226}, {3, 15234}}},
        // After the last shown staff: towards the bottom of the last row, 11730, a third of the way each.
        {"last two hidden", {2, 3}, -1, {{0, 1218}, {1, 8226}, {2, 9394}, {3, 10562}}},
        // The ossia staff is shown but has no handle.
        {"ossia", {}, 1, {{0, 1218}, {2, 15234}, {3, 22242}}},
    };
    for (const auto& c : cases) {
        TestPart part(4, 1, 5000);
        for (const int staff : c.hidden)
            part.System(0).GetMeasure(staff)->SetShown(false);
        if (c.ossia >= 0)
            part.Manager().GetStaff(c.ossia)->SetOssiaKind(CStaff::kOssiaAbove);
        CStaffHandlePool pool;
        auto line = LineOf(part, 0, 0);
        line->BuildStaffEntries();
        line->BuildStaffHandles();
        EXPECT_TRUE(line->GetStaffHandleIndices().empty()) << c.name << ": no pool, no handles";
        line->SetStaffHandlePool(&pool);
        line->BuildStaffHandles();
        line->BuildStaffHandles();  // the second build gives the first one's handles back
        EXPECT_EQ(pool.FreeCount(), pool.Capacity() - static_cast<int>(c.handles.size())) << c.name;
        ASSERT_EQ(line->GetStaffHandleIndices().size(), c.handles.size()) << c.name;
        for (std::size_t i = 0; i < c.handles.size(); ++i) {
            const CStaffHandle& handle = *line->GetStaffHandle(static_cast<int>(i));
            const CStaff* staff = part.Manager().GetStaff(c.handles[i].first);
            EXPECT_EQ(handle.staff, staff) << c.name << " " << i;
            EXPECT_EQ(handle.y, c.handles[i].second) << c.name << " " << i;
            EXPECT_EQ(handle.line, line.get());
            EXPECT_EQ(handle.entry, line->FindStaffEntry(staff)) << c.name << " " << i;
            EXPECT_EQ(line->FindStaffHandle(staff), &handle) << c.name << " " << i;
        }
        if (c.ossia >= 0) {
            EXPECT_EQ(line->FindStaffHandle(part.Manager().GetStaff(c.ossia)), nullptr) << c.name;
        }
        line.reset();
        EXPECT_EQ(pool.FreeCount(), pool.Capacity()) << c.name << ": the line gives its handles back";
    }
}

// In Properties mode the line draws an arrow at the left of every staff, hidden ones included, and a click finds
// the arrow's handle.
TEST(SystemLayoutTest, StaffHandleArrowsAreFoundWhereTheyWereDrawn) {
    CStaffHandlePool pool;  // outlives the part's lines, which give their handles back
    TestPart part(3, 2, 3000);
    part.System(0).GetMeasure(1)->SetShown(false);
    part.System(1).GetMeasure(1)->SetShown(false);
    part.UsePage(TestPart::Page(20000, 40000, 1000));
    part.Part().Paginate(false);
    CScorePage& page = *part.Part().GetPage(0);
    CSystemLayout& line = *page.GetLine(0);
    ASSERT_EQ(line.GetStaffCount(), 2);
    line.SetStaffHandlePool(&pool);
    CScorePainter painter(nullptr);
    painter.ResetLayout(0);
    page.RegisterLayout(painter);  // builds the handles
    ASSERT_EQ(line.GetStaffHandleIndices().size(), 3u);
    CRecordingDeviceContext dc;
    painter.Begin(&dc, false, false);
    page.Draw(painter, nullptr, &line);
    painter.End();
    std::vector<CRect> arrows;
    for (int i = 0; i < 3; ++i)
        arrows.push_back(line.GetStaffHandle(i)->rect);
    EXPECT_FALSE(arrows[0].IsEmpty());
    // Down the left edge, one above the other; the hidden staff's between the others.
    EXPECT_LT(arrows[0].bottom, arrows[1].top);
    EXPECT_LT(arrows[1].bottom, arrows[2].top);
    EXPECT_EQ(arrows[0].left, arrows[2].left);
    const struct {
        int x;
        int y;
        int handle;  // -1: none
    } clicks[] = {
        {arrows[0].left, arrows[0].top, 0},
        {arrows[0].right - 1, arrows[0].bottom - 1, 0},
        {(arrows[1].left + arrows[1].right) / 2, (arrows[1].top + arrows[1].bottom) / 2, 1},
        {arrows[2].left + 1, arrows[2].bottom - 1, 2},
        {arrows[0].right, arrows[0].top, -1},
        {arrows[0].left - 1, arrows[0].top, -1},
        {arrows[0].left, arrows[0].top - 1, -1},
    };
    for (const auto& c : clicks) {
        EXPECT_EQ(line.FindStaffHandleAt(c.x, c.y), c.handle < 0 ? nullptr : line.GetStaffHandle(c.handle))
            << c.x << ", " << c.y;
    }
    // The rows take their places from where the painter put them: as pagination placed them on the page, moved
    // by where the painter set the page down (the same in x and y).
    const std::int32_t top = line.GetStaff(1)->GetTopY();
    const std::int32_t middle = line.GetStaff(1)->GetMiddleY();
    page.PrepareStaffReferences(painter);
    const std::int32_t pageAt = line.GetStaff(1)->GetLeftX() - 1000;
    EXPECT_EQ(line.GetStaff(1)->GetTopY(), top + pageAt);
    EXPECT_EQ(line.GetStaff(1)->GetMiddleY(), middle + pageAt);
    EXPECT_EQ(line.GetStaff(1)->GetRightX(), line.GetStaff(1)->GetLeftX());
    EXPECT_EQ(line.GetStaff(0)->GetLeftX(), line.GetStaff(1)->GetLeftX());
    // A page drawn without a handle line draws no arrow: the handles keep where they were drawn last.
    dc.Clear();
    painter.Begin(&dc, false, false);
    page.Draw(painter, nullptr);
    painter.End();
    EXPECT_EQ(dc.Text().find("polygon"), std::string::npos);
}

// A rubber band in page units reaches the rows of every line under it; corners may come in any order.
TEST(SystemLayoutTest, ARubberBandOnThePageCollectsTheMeasuresOfEveryRowItMeets) {
    TestPart part(2, 3, 3000);
    part.UsePage(TestPart::Page(20000, 40000, 1000));
    part.Part().Paginate(false);
    const CScorePage& page = *part.Part().GetPage(0);
    const CStaffLayout& bottom = *page.GetLine(0)->GetStaff(1);
    const struct {
        const char* name;
        std::int32_t x1, y1, x2, y2;
        std::vector<std::pair<int, int>> measures;  // (system, staff) in row order
    } cases[] = {
        {"second bar of both staves", 7500, 1000, 8000, 20000, {{1, 0}, {1, 1}}},
        {"corners swapped", 8000, 20000, 7500, 1000, {{1, 0}, {1, 1}}},
        {"across two bars of the lower staff",
         6000,
         bottom.GetTopY() + 100,
         8000,
         bottom.GetTopY() + 200,
         {{0, 1}, {1, 1}}},
        {"between the staves", 5000, bottom.GetTopY() - 1000, 6000, bottom.GetTopY() - 900, {}},
    };
    for (const auto& c : cases) {
        std::vector<CMeasure*> found;
        page.CollectMeasuresInRect(c.x1, c.y1, c.x2, c.y2, found);
        std::vector<CMeasure*> expected;
        for (const auto& [system, staff] : c.measures)
            expected.push_back(part.System(system).GetMeasure(staff));
        EXPECT_EQ(found, expected) << c.name;
    }
}

TEST(SystemLayoutTest, LinesAndPagesLeadToTheirNeighbours) {
    TestPart part(2, 12, 6000);
    part.UsePage(TestPart::Page(20000, 40000, 1000));
    part.Part().Paginate(false);
    ASSERT_GE(part.Part().GetPageCount(), 2);
    CScorePage& first = *part.Part().GetPage(0);
    CScorePage& second = *part.Part().GetPage(1);
    ASSERT_GE(first.GetLineCount(), 2);
    ASSERT_GE(second.GetLineCount(), 1);
    CSystemLayout* top = first.GetLine(0);
    CSystemLayout* last = first.GetLine(first.GetLineCount() - 1);

    EXPECT_TRUE(first.IsFirstPage());
    EXPECT_FALSE(second.IsFirstPage());
    EXPECT_EQ(first.GetNextPage(), &second);
    EXPECT_EQ(second.GetPreviousPage(), &first);
    EXPECT_EQ(first.GetPreviousPage(), nullptr);
    EXPECT_EQ(first.GetNextLine(nullptr, false), top);
    EXPECT_EQ(first.GetPreviousLine(nullptr, false), last);
    EXPECT_EQ(first.GetNextLine(top, false), first.GetLine(1));
    // At the page's edge only with leave page.
    EXPECT_EQ(first.GetNextLine(last, false), nullptr);
    EXPECT_EQ(first.GetNextLine(last, true), second.GetLine(0));
    EXPECT_EQ(second.GetPreviousLine(second.GetLine(0), true), last);
    EXPECT_EQ(second.GetLine(0)->GetPreviousLine(), last);
    EXPECT_EQ(top->GetPreviousLine(), nullptr);

    EXPECT_TRUE(top->IsFirstOnPage());
    EXPECT_TRUE(top->IsFirstOfPart());
    EXPECT_TRUE(last->IsLastOnPage());
    EXPECT_FALSE(second.GetLine(0)->IsFirstOfPart());
    EXPECT_EQ(top->GetStaffAreaTop(), top->GetTop() + top->GetTopOffset());
    EXPECT_EQ(top->CountVisibleStaves(), 2);
    EXPECT_EQ(top->GetVisibleStaff(1), top->GetStaff(1));
    EXPECT_EQ(top->GetVisibleStaff(2), nullptr);
    EXPECT_EQ(first.GetSize(), std::make_pair(20000, 40000));

    // Bar numbers at the lines' first systems' start barlines find their lines.
    for (int i = 0; i < 12; ++i)
        part.System(i).GetBarline(true)->SetBarNumber(i + 1);
    const int firstOfSecondLine = first.GetLine(1)->GetFirstSystem()->GetIndex() + 1;
    EXPECT_EQ(first.FindLineByBarNumber(firstOfSecondLine), first.GetLine(1));
    EXPECT_EQ(first.FindLineByBarNumber(1), top);
    EXPECT_EQ(first.FindLineByBarNumber(99), nullptr);
}

}  // namespace
}  // namespace corv
