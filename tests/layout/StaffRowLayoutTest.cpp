// The staff rows of a laid-out page: the room the line keeps for the signs at its start, the boxes each row's
// measures build (sorted smallest first, barlines in their own list), hit tests and rubber bands over them, what
// an ossia row keeps, and the drag handles the owners make.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/ScoreKinds.h"
#include "interchange/musicxml/ScoreBuilder.h"
#include "layout/CDragHandle.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CScorePage.h"
#include "layout/CSymbolSignMeasurer.h"
#include "layout/CSystemLayout.h"
#include "layout/ILayoutOwner.h"
#include "layout/PageRendering.h"
#include "model/CMeasure.h"
#include "model/CScore.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "platform/gdi/qt/CImageSurface.h"
#include "properties/IPropertiesOwner.h"
#include "properties/PropertyIds.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CKeySignatureChunk.h"
#include "symbols/CNoteChunk.h"
#include "symbols/CStemChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv {
namespace {

using test::Treble;

// A line of four bars on two staves: chords across the first bar, a key of three sharps from the start.
class StaffRowLayout : public ::testing::Test {
protected:
    void SetUp() override {
        b.AddPart(2, 4);
        b.Key(0, 0, 3, CKeySignatureChunk::kSharps);
        b.Key(1, 0, 3, CKeySignatureChunk::kSharps);
        b.Clef(1, 0, CClefChunk::kBass);
        first = &b.Chord(0, 0, 0x0400, CDurationChunk::kQuarter, {Treble(0), Treble(2)});
        b.Chord(0, 0, 0x4000, CDurationChunk::kHalf, {Treble(4)});
        b.Chord(1, 1, 0x2000, CDurationChunk::kWhole, {Treble(1)});
        b.Finish();
        b.Score().Repaginate();
        page = b.Score().GetPageAt(0);
        line = page->GetLine(0);
        page->BuildLayoutBoxes(b.Score().GetLayoutBoxPool());
    }

    const CLayoutBox& Box(int index) { return b.Score().GetLayoutBoxPool()[index]; }

    test::CScoreBuilder b;
    CStemChunk* first = nullptr;
    CScorePage* page = nullptr;
    CSystemLayout* line = nullptr;
};

TEST_F(StaffRowLayout, TheLineKeepsRoomForTheSignsAtItsStart) {
    ASSERT_EQ(line->GetSystemCount(), 4);
    const CStaffLayout& top = *line->GetStaff(0);
    const std::int32_t space = top.GetStaffSpace();
    const TSystemRecord& record = line->GetRecords()[0];
    // Half a space, the clef and the half space after it, three sharps, the new 4/4.
    EXPECT_EQ(record.startGap, space / 2);
    EXPECT_EQ(record.barlineEnd, space / 2 + CClefChunk::GetWidth(space, false) + space / 2);
    EXPECT_EQ(record.signsEnd, record.barlineEnd + top.GetMeasures()[0]->GetKeySignature()->GetWidth(space, false));
    EXPECT_EQ(record.contentLeft, record.signsEnd + 2 * space);
    EXPECT_EQ(line->GetSystem(0)->GetLeftInset(), record.contentLeft);
    EXPECT_EQ(top.GetLeadingWidth(space), record.barlineEnd - record.startGap);
    EXPECT_EQ(top.GetKeyWidth(0, space), record.signsEnd - record.barlineEnd);
    EXPECT_EQ(top.GetKeyWidth(1, space), 0);  // the key goes on without a change
    // Inside the line nothing starts: half a space.
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(line->GetSystem(i)->GetLeftInset(), space / 2) << i;
    // The line is the score's last: no courtesy room.
    EXPECT_EQ(line->GetLastSystem()->GetRightInset(), 0);

    // Without a measurer the clef and the key take no room.
    line->ComputeInsets(nullptr);
    EXPECT_EQ(line->GetRecords()[0].contentLeft, space / 2 + 2 * space);
    line->ComputeInsets(&CSymbolSignMeasurer::Instance());
    EXPECT_EQ(line->GetRecords()[0].contentLeft, record.contentLeft);

    // The first chord stands after the signs.
    std::vector<int> chordBoxes;
    for (const int index : top.GetLayoutBoxIndices())
        if (&Box(index).GetOwner()->GetLayoutObject() == first)
            chordBoxes.push_back(index);
    ASSERT_FALSE(chordBoxes.empty());
    EXPECT_GT(Box(chordBoxes.front()).GetX1(), record.signsEnd);
}

TEST_F(StaffRowLayout, BoxesAreSortedSmallestFirstAndBarlinesListedApart) {
    for (int s = 0; s < line->GetStaffCount(); ++s) {
        const CStaffLayout& row = *line->GetStaff(s);
        EXPECT_TRUE(row.IsLaidOut());
        const auto area = [&](int index) {
            const CLayoutBox& box = Box(index);
            return std::min<std::int64_t>(std::int64_t{box.GetY2()} - box.GetY1(), 65535) *
                   std::min<std::int64_t>(std::int64_t{box.GetX2()} - box.GetX1(), 65535);
        };
        const std::vector<int>& boxes = row.GetLayoutBoxIndices();
        EXPECT_TRUE(std::is_sorted(boxes.begin(), boxes.end(), [&](int a, int c) { return area(a) < area(c); }));
        for (const int index : boxes) {
            EXPECT_EQ(Box(index).GetLayoutItem(), &row);
            EXPECT_EQ(Box(index).GetOwner()->GetLayoutObject().GetKind() == kBarlineKind, false);
        }
        // The line's start, the three barlines inside it and its end.
        ASSERT_EQ(row.GetBarlineBoxIndices().size(), 5U) << s;
        for (const int index : row.GetBarlineBoxIndices()) {
            EXPECT_EQ(Box(index).GetOwner()->GetLayoutObject().GetKind(), kBarlineKind);
            EXPECT_NE(Box(index).GetFlags() & kLayoutBoxBarlineList, 0);
        }
    }
}

TEST_F(StaffRowLayout, HitTestsPreferSymbolsAndRubberBandsSelectWhatTheyMeet) {
    CStaffLayout& top = *line->GetStaff(0);
    const int chordIndex = *std::find_if(top.GetLayoutBoxIndices().begin(), top.GetLayoutBoxIndices().end(),
                                         [&](int index) { return &Box(index).GetOwner()->GetLayoutObject() == first; });
    const CLayoutBox& chord = Box(chordIndex);
    const std::int32_t x = top.GetLeftX() + (chord.GetX1() + chord.GetX2()) / 2;
    const std::int32_t step = ((chord.GetY1() + chord.GetY2()) / 2) >> 8;
    CLayoutBox* hit = top.HitTestBox(x, step);
    ASSERT_NE(hit, nullptr);
    EXPECT_NE(hit->GetOwner()->GetLayoutObject().GetKind(), kBarlineKind);
    const std::vector<TKindCode> barlinesOnly{kBarlineKind};
    EXPECT_EQ(top.HitTestBox(x, step, &barlinesOnly), nullptr);

    // A barline box shares the point with a symbol box: the symbol wins, the barline answers alone.
    const CLayoutBox& end = Box(top.GetBarlineBoxIndices().back());
    const std::int32_t endX = top.GetLeftX() + end.GetX1();
    const std::int32_t middle = 0x88004;
    EXPECT_EQ(top.HitTestBox(endX, middle, &barlinesOnly), &Box(top.GetBarlineBoxIndices().back()));
    EXPECT_EQ(top.HitTestBox(top.GetLeftX() - 5000, middle), nullptr);

    // A band over the first chord's box selects it; the half note far right stays unselected.
    top.SelectBoxesInRect(x - 10, step - 1, x + 10, step + 1);
    EXPECT_TRUE(first->IsSelected());
    std::vector<CMeasure*> measures;
    top.CollectMeasuresInRect(x, 0x88000, x + 10, 0x88008, measures);
    ASSERT_EQ(measures.size(), 1U);
    EXPECT_EQ(measures[0], top.GetMeasures()[0]);
}

TEST_F(StaffRowLayout, AnOssiaRowKeepsOnlyWhatTouchesItsExtents) {
    CStaffLayout& top = *line->GetStaff(0);
    CLayoutBoxPool& pool = b.Score().GetLayoutBoxPool();
    const std::int32_t secondBar = top.GetMeasures()[0]->GetSystemWidth();
    const std::int32_t thirdBar = secondBar + top.GetMeasures()[1]->GetSystemWidth();
    std::vector<int> before = top.GetLayoutBoxIndices();
    top.OssiaExtents() = {{secondBar, thirdBar, 77}};
    const int freeBefore = pool.FreeCount();
    top.DropBoxesOutsideOssias();
    int dropped = 0;
    for (const int index : before) {
        const CLayoutBox& box = pool[index];
        const bool touches = (box.GetX1() >= secondBar && box.GetX1() <= thirdBar) ||
                             (box.GetX2() >= secondBar && box.GetX2() <= thirdBar) ||
                             (box.GetX1() < secondBar && box.GetX2() > thirdBar);
        const bool kept = std::find(top.GetLayoutBoxIndices().begin(), top.GetLayoutBoxIndices().end(), index) !=
                          top.GetLayoutBoxIndices().end();
        if (!kept) {
            EXPECT_TRUE(box.IsFree());
            ++dropped;
        } else {
            EXPECT_TRUE(touches) << index;
        }
    }
    EXPECT_GT(dropped, 0);  // the first bar's chords and signs
    EXPECT_EQ(pool.FreeCount(), freeBefore + dropped);
    EXPECT_EQ(top.FindOssiaAt(secondBar), 77);
}

// An ossia staff over the second of three bars: its row keeps only what stands over the ossia, and the page shows
// its staff lines there alone, in a row of their own above the main staff whose lines run through every bar.
TEST(OssiaRow, AnOssiaAboveABarIsDrawnInItsOwnRowOverThatBarOnly) {
    test::CScoreBuilder b;
    b.AddPart(2, 3);
    b.Staff(0).SetOssiaKind(CStaff::kOssiaAbove);
    std::vector<CStemChunk*> ossiaChords;
    for (int bar = 0; bar < 3; ++bar) {
        ossiaChords.push_back(&b.Chord(0, bar, 0x0400, CDurationChunk::kQuarter, {Treble(4)}));
        b.Chord(1, bar, 0x0400, CDurationChunk::kQuarter, {Treble(2)});
    }
    b.Ossia(0, 1, 0, 1, 0x7FFF);
    b.Finish();
    b.Score().Repaginate();
    test::CPageRenderer renderer(b.Score(), 2.5);
    const CScorePage& page = *b.Score().GetPageAt(0);
    const CSystemLayout& line = *page.GetLine(0);
    ASSERT_EQ(line.GetStaffCount(), 2);
    const CStaffLayout& ossia = *line.GetStaff(0);
    const CStaffLayout& main = *line.GetStaff(1);
    ASSERT_TRUE(ossia.IsOssia());
    EXPECT_EQ(line.CountVisibleStaves(), 1);
    const std::int32_t from = ossia.GetMeasures()[0]->GetSystemWidth();
    const std::int32_t to = from + ossia.GetMeasures()[1]->GetSystemWidth();
    ASSERT_EQ(ossia.GetOssiaExtents().size(), 1U);
    EXPECT_EQ(ossia.GetOssiaExtents()[0].from, from);
    EXPECT_EQ(ossia.GetOssiaExtents()[0].to, to);
    // Of the ossia's chords only the second bar's keeps a box in the row.
    std::vector<bool> boxed(3, false);
    for (const int index : ossia.GetLayoutBoxIndices()) {
        const CScoreObject* owner = &b.Score().GetLayoutBoxPool()[index].GetOwner()->GetLayoutObject();
        for (int bar = 0; bar < 3; ++bar)
            boxed[bar] = boxed[bar] || owner == ossiaChords[bar];
    }
    EXPECT_EQ(boxed, (std::vector<bool>{false, true, false}));

    CImageSurface image(renderer.PixelWidth(page), renderer.PixelHeight(page));
    renderer.Draw(page, image.DeviceContext());
    image.SavePng(std::filesystem::path(CORV_TEST_OUTPUT_DIR) / "ossia-row.png");
    CScorePainter& painter = renderer.Painter();
    // Ink on the top line of a row, two thirds into a bar (clear of the chords at its start).
    const auto lineInk = [&](const CStaffLayout& row, int bar) {
        painter.SetCurrentObject(&row);
        painter.UseStaffOrigin();
        std::int64_t left = 0;
        for (int i = 0; i < bar; ++i)
            left += row.GetMeasures()[static_cast<std::size_t>(i)]->GetSystemWidth();
        const int x = painter.DeviceX(
            static_cast<int>(left + 2 * row.GetMeasures()[static_cast<std::size_t>(bar)]->GetSystemWidth() / 3));
        const int y = painter.StepToY(row.GetTopStep());
        for (int dy = -1; dy <= 1; ++dy) {
            if ((image.Pixel(x, y + dy) & 0xFF) < 128)
                return true;
        }
        return false;
    };
    painter.SetCurrentObject(&ossia);
    const int ossiaBottom = painter.StepToY(ossia.GetBottomStep());
    painter.SetCurrentObject(&main);
    EXPECT_LT(ossiaBottom, painter.StepToY(main.GetTopStep())) << "the ossia's row stands above the main staff";
    const struct {
        const CStaffLayout* row;
        int bar;
        bool ink;
    } probes[] = {{&ossia, 0, false}, {&ossia, 1, true}, {&ossia, 2, false},
                  {&main, 0, true},   {&main, 1, true},  {&main, 2, true}};
    for (const auto& p : probes)
        EXPECT_EQ(lineInk(*p.row, p.bar), p.ink) << (p.row == &ossia ? "ossia" : "main") << " bar " << p.bar;
    // The barlines at the end of every bar go down through the main staff, the ossia's stretch included.
    painter.SetCurrentObject(&main);
    painter.UseStaffOrigin();
    const int top = painter.StepToY(main.GetTopStep());
    const int bottom = painter.StepToY(main.GetBottomStep());
    std::int64_t end = 0;
    for (int bar = 0; bar < 3; ++bar) {
        end += main.GetMeasures()[static_cast<std::size_t>(bar)]->GetSystemWidth();
        const int x = painter.DeviceX(static_cast<int>(end - line.GetRecords()[static_cast<std::size_t>(bar)].endRoom));
        int best = 0;
        for (int dx = -3; dx <= 2; ++dx) {
            int run = 0;
            for (int y = top; y <= bottom; ++y) {
                run = (image.Pixel(x + dx, y) & 0xFF) < 128 ? run + 1 : 0;
                best = std::max(best, run);
            }
        }
        EXPECT_GE(best, bottom - top) << "barline after bar " << bar;
    }
}

TEST_F(StaffRowLayout, OwnersMakeTheRowsHandlesAndTheRowGivesThemBack) {
    CStaffLayout& top = *line->GetStaff(0);
    CDragHandlePool& pool = b.Score().GetDragHandlePool();
    const int freeBefore = pool.FreeCount();
    top.BuildHandles(pool);
    EXPECT_TRUE(top.HandlesBuilt());
    ASSERT_FALSE(top.GetDragHandleIndices().empty());
    for (const int index : top.GetDragHandleIndices())
        EXPECT_EQ(pool[index].GetLayoutItem(), &top);
    const CDragHandle& some = pool[top.GetDragHandleIndices().back()];
    EXPECT_EQ(top.FindHandle(some.GetIdentity()), &some);

    const std::size_t count = top.GetDragHandleIndices().size();
    top.BuildHandles(pool);  // built again: the old ones go back first
    EXPECT_EQ(top.GetDragHandleIndices().size(), count);
    top.ReleaseHandles();
    EXPECT_FALSE(top.HandlesBuilt());
    EXPECT_TRUE(top.GetDragHandleIndices().empty());
    EXPECT_EQ(pool.FreeCount(), freeBefore);
}

TEST_F(StaffRowLayout, SungEventsGetLyricBoxesAndALyricsOnlyLayoutRebuildsJustThose) {
    CStaffLayout& top = *line->GetStaff(0);
    CLayoutBoxPool& pool = b.Score().GetLayoutBoxPool();
    EXPECT_TRUE(top.GetLyricBoxIndices().empty());
    const std::vector<int> symbols = top.GetLayoutBoxIndices();
    const std::vector<int> barlines = top.GetBarlineBoxIndices();
    b.Lyric(*first, 0, "la", ' ');
    b.Lyric(*first, 1, "lo", ' ');
    top.LayoutMeasures(pool, true);
    EXPECT_EQ(top.GetLayoutBoxIndices(), symbols);
    EXPECT_EQ(top.GetBarlineBoxIndices(), barlines);
    EXPECT_TRUE(top.IsLaidOut());
    ASSERT_EQ(top.GetLyricBoxIndices().size(), 1U);
    const int sung = top.GetLyricBoxIndices()[0];
    const CLayoutBox& box = pool[sung];
    EXPECT_EQ(&box.GetOwner()->GetLayoutObject(), first->GetVerticalEvent());
    EXPECT_EQ(box.GetLayoutItem(), &top);
    EXPECT_EQ(box.GetFlags() & kLayoutBoxLyricList, kLayoutBoxLyricList);
    // Its value is the event's x in the row; it reaches from the baseline, where the first line's text starts,
    // down two lines of two spaces.
    EXPECT_EQ(box.GetValue(), top.GetMeasures()[0]->GetLayoutX() + first->GetVerticalEvent()->GetX());
    EXPECT_EQ(box.GetY2(), CMeasure::kDefaultLowPosition);
    EXPECT_EQ(box.GetY1(), CMeasure::kDefaultLowPosition - 2 * 4 * 256);
    // A full layout lists it among the bar's boxes again, in the lyric list only.
    top.LayoutMeasures(pool, false);
    ASSERT_EQ(top.GetLyricBoxIndices().size(), 1U);
    EXPECT_EQ(top.GetLayoutBoxIndices().size(), symbols.size());
    // The first sung event carries the handle of the row's lyric baseline; dragging it moves the baseline of the
    // row's first bar.
    CDragHandlePool& handles = b.Score().GetDragHandlePool();
    top.BuildHandles(handles);
    const CDragHandle* baseline = nullptr;
    for (const int index : top.GetDragHandleIndices())
        if (handles[index].GetKind() == CVerticalEventChunk::kLyricBaselineHandle)
            baseline = &handles[index];
    ASSERT_NE(baseline, nullptr);
    EXPECT_EQ(baseline->GetX(), 0);
    EXPECT_EQ(baseline->GetY(), CMeasure::kDefaultLowPosition);
    handles[baseline->GetIndex()].MoveBy(0, -512, nullptr);
    EXPECT_EQ(top.GetMeasures()[0]->GetParam(CMeasure::kParamLowPosition), CMeasure::kDefaultLowPosition - 512);
    EXPECT_EQ(top.GetLyricBaseline(), CMeasure::kDefaultLowPosition - 512);
    top.ReleaseHandles();
    // Lyrics emptied since the layout: the box is still listed, but the row has no lyrics and no such handle.
    const CLyricItem la = first->GetVerticalEvent()->GetLyric(0);
    const CLyricItem lo = first->GetVerticalEvent()->GetLyric(1);
    b.Lyric(*first, 1, "", ' ');
    b.Lyric(*first, 0, "", ' ');
    ASSERT_FALSE(top.HasLyrics());
    top.BuildHandles(handles);
    for (const int index : top.GetDragHandleIndices())
        EXPECT_NE(handles[index].GetKind(), CVerticalEventChunk::kLyricBaselineHandle);
    top.ReleaseHandles();
    first->GetVerticalEvent()->SetLyric(0, la);
    first->GetVerticalEvent()->SetLyric(1, lo);
    // A released lyric box leaves the lyric list and no other.
    const int listed = top.GetLyricBoxIndices()[0];
    pool[listed].Release();
    pool.Free(listed);
    EXPECT_TRUE(top.GetLyricBoxIndices().empty());
    EXPECT_EQ(top.GetLayoutBoxIndices().size(), symbols.size());
    // With "Don't show or print" a lyrics-only layout builds none.
    b.Score().GetDocumentProperties()->SetPrefInt(kPropLyricAppearance, 1);
    top.LayoutMeasures(pool, true);
    EXPECT_TRUE(top.GetLyricBoxIndices().empty());
}

TEST_F(StaffRowLayout, QuestionsOfTheRowsMeasures) {
    const CStaffLayout& top = *line->GetStaff(0);
    EXPECT_TRUE(top.UsesVoice(0));  // the builder writes every chord in the first voice
    EXPECT_FALSE(top.UsesVoice(3));
    CMeasureChunk* event = top.FindFirstVerticalEvent();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetMeasure(), top.GetMeasures()[0]);
    CMeasureChunk* next = top.NextChunkOfKind(event, kVerticalEventKind);
    ASSERT_NE(next, nullptr);
    EXPECT_GT(next->GetPosition(), event->GetPosition());
    EXPECT_EQ(top.NextChunkOfKind(next, kVerticalEventKind), nullptr);
    // The lower row's only event is in its second bar.
    const CStaffLayout& bottom = *line->GetStaff(1);
    ASSERT_NE(bottom.FindFirstVerticalEvent(), nullptr);
    EXPECT_EQ(bottom.FindFirstVerticalEvent()->GetMeasure(), bottom.GetMeasures()[1]);
    EXPECT_FALSE(top.HasLyrics());
    EXPECT_EQ(top.GetLyricLineCount(), 0);
    EXPECT_TRUE(top.IsLyricLineEmpty(0));
    EXPECT_EQ(top.GetLyricBaseline(), 0x87FF900);
}

}  // namespace
}  // namespace corv
