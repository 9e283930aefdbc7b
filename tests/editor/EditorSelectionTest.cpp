// The score editor's hover test and selection on a laid-out score: bands of both buttons, the measure block a
// band selects, the edit mode's filter while hovering, the staff lock, and Copy, Delete and Paste on the
// selection through the document's undo history.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "base/CDizWriteStream.h"
#include "base/CMultiOperation.h"
#include "base/COperation.h"
#include "editor/EditorScore.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/ILayoutOwner.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "model/CScoreClipboard.h"
#include "model/CStaff.h"
#include "model/CSystem.h"
#include "spans/CAnchoredSpanData.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CClefChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {
namespace {

constexpr unsigned kRight = CScoreEditor::kMouseRight;
constexpr unsigned kLeft = CScoreEditor::kMouseLeft;

// (staff, system) of every selected measure.
std::set<std::pair<int, int>> Places(const CHitList& list) {
    std::set<std::pair<int, int>> places;
    for (const CMeasure* measure : list.Measures())
        places.insert({measure->GetStaff()->GetIndex(), measure->GetSystem()->GetIndex()});
    return places;
}

int EventCount(const CMeasure& measure) {
    int count = 0;
    for (const CMeasureChunk* chunk : measure.GetChunks())
        count += dynamic_cast<const CVerticalEventChunk*>(chunk) != nullptr ? 1 : 0;
    return count;
}

class EditorSelection : public ::testing::Test {
protected:
    void SetUp() override {
        line = editor.GetCurrentLine();
        ASSERT_NE(line, nullptr);
        ASSERT_GE(line->GetStaffCount(), 3);
        ASSERT_GE(static_cast<int>(line->GetStaff(0)->GetMeasures().size()), 4);
        s.host.SetMode(0x100);
    }

    const CStaffLayout& Staff(int index) const { return *line->GetStaff(index); }
    // A point inside bar `bar` of the first line, a quarter into it, on the staff's middle line.
    CPoint InBar(int staff, int bar) const {
        const CStaffLayout& entry = Staff(staff);
        const int width = entry.GetMeasures()[static_cast<std::size_t>(bar)]->GetSystemWidth();
        return s.OnStaff(0, entry, CEditorScore::BarX(entry, bar) + width / 4);
    }
    void RightBand(CPoint from, CPoint to) {
        editor.OnRButtonDown(from, kRight);
        editor.OnMouseMove(to, kRight);
        editor.OnRButtonUp(to);
    }
    void LeftBand(CPoint from, CPoint to) {
        editor.ShowSelectionRect(0);
        editor.OnLButtonDown(from, kLeft);
        editor.OnMouseMove(to, kLeft);
        editor.OnLButtonUp();
    }

    CEditorScore s{1, 3, 40, 1, [](CScoreBuilder& b) { b.Hairpin(0, 0, 0x1000, 1, 0x6000, 1); }};
    CScoreEditor& editor = s.Editor();
    const CSystemLayout* line = nullptr;
};

TEST_F(EditorSelection, ARightBandTouchingTwoStavesInThreeSystemsSelectsSixMeasures) {
    RightBand(InBar(0, 0), InBar(1, 2));
    ASSERT_NE(editor.GetSelection(), nullptr);
    EXPECT_EQ(editor.GetSelection()->GetState(), 2);
    const std::set<std::pair<int, int>> expected{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}};
    EXPECT_EQ(Places(*editor.GetSelection()), expected);
    for (const CMeasure* measure : editor.GetSelection()->Measures())
        EXPECT_TRUE(measure->IsMeasureSelected());
    EXPECT_EQ(editor.GetDragState(), CScoreEditor::kDragNone);
    EXPECT_EQ(editor.GetRubberBand(), nullptr);
}

TEST_F(EditorSelection, TheMeasureBlockFillsWhatTheBandMissed) {
    // A band across two lines touches the end of one staff and the start of another: the block holds both
    // staves over every system between.
    const CSystemManager& manager = *editor.ResyncAndGetCurrent()->GetSystemManager();
    CHitList list;
    list.AddMeasure(manager.GetSystem(0)->GetMeasure(1));
    list.AddMeasure(manager.GetSystem(2)->GetMeasure(0));
    EXPECT_EQ(list.ExpandToMeasureBlock(manager), 0);
    std::vector<std::pair<int, int>> order;
    for (const CMeasure* measure : list.Measures())
        order.push_back({measure->GetStaff()->GetIndex(), measure->GetSystem()->GetIndex()});
    const std::vector<std::pair<int, int>> expected{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}};
    EXPECT_EQ(order, expected);
    CHitList empty;
    EXPECT_EQ(empty.ExpandToMeasureBlock(manager), -1);
}

TEST_F(EditorSelection, AnEmptyBandLeavesNoSelection) {
    // The page's top margin holds no staff and no symbol.
    const CPoint from = s.Device(0, 200, 200);
    const CPoint to = s.Device(0, 800, 500);
    LeftBand(from, to);
    EXPECT_EQ(editor.GetSelection(), nullptr);
    RightBand(from, to);
    EXPECT_EQ(editor.GetSelection(), nullptr);
    // A band that meets a bar does select after one that did not.
    RightBand(InBar(2, 1), InBar(2, 1));
    ASSERT_NE(editor.GetSelection(), nullptr);
    EXPECT_EQ(editor.GetSelection()->Measures().size(), 1U);
}

// The hairpin's box on the first staff and the device point at its middle.
std::pair<CLayoutBox*, CPoint> HairpinBox(const CEditorScore& s, const CStaffLayout& entry, CLayoutBoxPool& pool) {
    for (const int index : entry.GetLayoutBoxIndices()) {
        CLayoutBox& box = pool[index];
        if (box.GetOwner() && dynamic_cast<CAnchoredSpanPiece*>(&box.GetOwner()->GetLayoutObject())) {
            const int x = entry.GetLeftX() + (box.GetX1() + box.GetX2()) / 2;
            const int step = ((box.GetY1() + box.GetY2()) / 2 >> 8) & 0xFFFF;
            return {&box, s.Device(0, x, entry.StepToY(step))};
        }
    }
    return {nullptr, {}};
}

TEST_F(EditorSelection, HoveringHighlightsOnlyWhatTheModesFilterPasses) {
    const auto [box, point] = HairpinBox(s, Staff(0), s.Score().GetLayoutBoxPool());
    ASSERT_NE(box, nullptr);
    struct TCase {
        const char* name;
        std::uint32_t mode;
        bool hit;
    };
    const TCase cases[] = {
        {"Select", 0x100, true},
        {"Hand", kModeHand, false},
        {"Zoom", kModeZoom, false},
        {"Insert without a tool", kModeInsert, false},
        {"Insert with Hidden Symbols", kModeInsert | 0x10000, true},
    };
    for (const TCase& c : cases) {
        s.host.SetMode(c.mode);
        editor.UpdateHover(InBar(2, 0), false, false);
        ASSERT_EQ(editor.GetCurrentStaffIndex(), 2) << c.name;
        // The staff is tracked in every mode; the box (below the staff, where the staff stays current) only
        // where the filter passes it.
        EXPECT_TRUE(editor.UpdateHover(InBar(0, 0), false, false)) << c.name;
        EXPECT_EQ(editor.GetCurrentStaffIndex(), 0) << c.name;
        EXPECT_FALSE(editor.UpdateHover(point, false, false)) << c.name;
        EXPECT_EQ(editor.GetHitBox() != nullptr, c.hit) << c.name;
        if (c.hit && editor.GetHitBox() != nullptr) {
            EXPECT_EQ(editor.GetHitBox()->GetOwner(), box->GetOwner()) << c.name;
            EXPECT_TRUE(box->GetOwner()->GetLayoutObject().IsHighlighted()) << c.name;
        }
    }
    // Leaving the window takes the highlight off.
    s.host.SetMode(0x100);
    editor.UpdateHover(InBar(0, 0), false, false);
    editor.UpdateHover(point, false, false);
    ASSERT_NE(editor.GetHitBox(), nullptr);
    const ILayoutOwner* owner = editor.GetHitBox()->GetOwner();
    editor.OnMouseLeave();
    EXPECT_EQ(editor.GetHitBox(), nullptr);
    EXPECT_FALSE(const_cast<ILayoutOwner*>(owner)->GetLayoutObject().IsHighlighted());
}

TEST_F(EditorSelection, CapsLockKeepsTheCurrentStaff) {
    editor.UpdateHover(InBar(0, 1), false, false);
    ASSERT_EQ(editor.GetCurrentStaffIndex(), 0);
    s.host.capsLock = true;
    EXPECT_FALSE(editor.UpdateHover(InBar(2, 1), false, false));
    EXPECT_EQ(editor.GetCurrentStaffIndex(), 0);
    EXPECT_EQ(editor.GetCurrentStaff(), &Staff(0));
    s.host.capsLock = false;
    EXPECT_TRUE(editor.UpdateHover(InBar(2, 1), false, false));
    EXPECT_EQ(editor.GetCurrentStaffIndex(), 2);
}

// Delete and Cut take the content of the selected bars as one undo step "Delete selection"; Cut also fills the
// score clipboard. Undo gives the notes back and the editor follows at its next query.
TEST_F(EditorSelection, DeleteAndCutTakeTheSelectedBarsContentAsOneUndoStep) {
    for (const bool cut : {false, true}) {
        const CSystemManager& manager = *editor.ResyncAndGetCurrent()->GetSystemManager();
        const CMeasure& first = *manager.GetSystem(0)->GetMeasure(0);
        const CMeasure& second = *manager.GetSystem(1)->GetMeasure(0);
        const CMeasure& untouched = *manager.GetSystem(2)->GetMeasure(0);
        const int before = EventCount(untouched);
        ASSERT_GT(EventCount(first), 0);
        line = editor.GetCurrentLine();
        RightBand(InBar(0, 0), InBar(0, 1));
        ASSERT_NE(editor.GetSelection(), nullptr);
        ASSERT_EQ(editor.GetSelection()->Measures().size(), 2U);

        const int steps = s.Document().m_history.GetUndoCount();
        if (cut)
            editor.Cut();
        else
            editor.DeleteSelection();
        EXPECT_EQ(EventCount(first), 0) << cut;
        EXPECT_EQ(EventCount(second), 0) << cut;
        EXPECT_EQ(EventCount(untouched), before) << cut;
        EXPECT_EQ(s.host.clipboard.HasContent(), cut);
        ASSERT_EQ(s.Document().m_history.GetUndoCount(), steps + 1) << cut;
        EXPECT_EQ(s.Document().m_history.GetCurrent()->GetUndoNameId(), CScoreEditor::kUndoDeleteSelection);
        EXPECT_EQ(s.Document().m_recorder.GetDepth(), 0);

        ASSERT_TRUE(s.Document().m_history.Undo());
        EXPECT_GT(EventCount(first), 0);
        s.Score().Repaginate();
        EXPECT_NE(editor.GetCurrentLine(), nullptr);
    }
}

std::vector<std::uint8_t> SavedBytes(CScore& score) {
    CDizWriteStream out;
    score.Save(out, false);
    return {out.Bytes().begin(), out.Bytes().end()};
}

// A band over a piece of the hairpin selects it; Delete takes the whole marking, its ends and pieces, in the one
// undo step, and undo gives the score's bytes back.
TEST_F(EditorSelection, DeletingASelectedPieceOfAMarkingDeletesTheWholeMarking) {
    const CStaff& staff = *editor.ResyncAndGetCurrent()->GetSystemManager()->GetStaff(0);
    ASSERT_EQ(staff.GetSpanningData().size(), 1U);
    const auto ends = [&staff] {
        int count = 0;
        for (const CMeasure* measure : staff.GetMeasures())
            for (const CMeasureChunk* chunk :
                 measure != nullptr ? measure->GetChunks() : std::span<CMeasureChunk* const>{})
                count += chunk->IsSpanAnchor() || chunk->IsSpanPiece() ? 1 : 0;
        return count;
    };
    ASSERT_GE(ends(), 3);
    const std::vector<std::uint8_t> before = SavedBytes(s.Score());
    const auto [box, point] = HairpinBox(s, Staff(0), s.Score().GetLayoutBoxPool());
    ASSERT_NE(box, nullptr);
    LeftBand({point.x - 2, point.y - 2}, {point.x + 2, point.y + 2});
    ASSERT_NE(editor.GetSelection(), nullptr);
    ASSERT_TRUE(box->GetOwner()->GetLayoutObject().IsSelected());

    const int steps = s.Document().m_history.GetUndoCount();
    editor.DeleteSelection();
    EXPECT_TRUE(staff.GetSpanningData().empty());
    EXPECT_EQ(ends(), 0);
    ASSERT_EQ(s.Document().m_history.GetUndoCount(), steps + 1);
    EXPECT_EQ(s.Document().m_recorder.GetDepth(), 0);

    ASSERT_TRUE(s.Document().m_history.Undo());
    EXPECT_EQ(staff.GetSpanningData().size(), 1U);
    EXPECT_TRUE(SavedBytes(s.Score()) == before);
}

TEST_F(EditorSelection, CopyThenPasteAtAnotherBarInPasteMode) {
    const CSystemManager& manager = *editor.ResyncAndGetCurrent()->GetSystemManager();
    const CPoint corner = InBar(0, 0);
    RightBand(corner, {corner.x + 100, corner.y + 100});
    ASSERT_NE(editor.GetSelection(), nullptr);
    ASSERT_EQ(editor.GetSelection()->Measures().size(), 1U);
    editor.Copy();
    EXPECT_TRUE(s.host.clipboard.HasContent());
    EXPECT_EQ(editor.GetSelection(), nullptr);
    ASSERT_EQ(s.host.pictures.size(), 1U);

    const CMeasure& target = *manager.GetSystem(3)->GetMeasure(0);
    const int before = EventCount(target);
    const int steps = s.Document().m_history.GetUndoCount();
    s.host.SetMode(0x1000);
    const CStaffLayout& entry = Staff(0);
    const int width = entry.GetMeasures()[3]->GetSystemWidth();
    editor.OnLButtonDown(s.OnStaff(0, entry, CEditorScore::BarX(entry, 3) + width / 2), kLeft);
    editor.OnLButtonUp();
    EXPECT_GT(EventCount(*editor.ResyncAndGetCurrent()->GetSystemManager()->GetSystem(3)->GetMeasure(0)), before);
    ASSERT_EQ(s.Document().m_history.GetUndoCount(), steps + 1);
    EXPECT_EQ(s.Document().m_history.GetCurrent()->GetUndoNameId(), CScoreEditor::kUndoPaste);
    EXPECT_EQ(s.Document().m_recorder.GetDepth(), 0);
}

TEST_F(EditorSelection, BarsPastedInBetweenDropTheClefAlreadyInForce) {
    CSystemManager& manager = *editor.ResyncAndGetCurrent()->GetSystemManager();
    // Every staff starts in treble.
    const CClefChunk* clef = manager.GetSystem(0)->GetMeasure(0)->FindStartClefChunk();
    ASSERT_NE(clef, nullptr);
    ASSERT_EQ(clef->GetClefKind(), CClefChunk::kTreble);
    const CPoint corner = InBar(0, 0);
    RightBand(corner, {corner.x + 100, corner.y + 100});
    ASSERT_NE(editor.GetSelection(), nullptr);
    editor.Copy();
    ASSERT_TRUE(s.host.clipboard.HasContent());

    const int systems = manager.GetSystemCount();
    const auto before = SavedBytes(s.Score());
    const int steps = s.Document().m_history.GetUndoCount();
    s.host.clipboard.GetOptions().insertNewBars = 1;
    editor.PasteAtSymbol(manager.GetSystem(2)->GetStartBarline(), false);
    ASSERT_EQ(manager.GetSystemCount(), systems + 1);
    const CMeasure& pasted = *manager.GetSystem(2)->GetMeasure(0);
    EXPECT_GT(EventCount(pasted), 0);
    // The copied bar brought its treble clef; after bars in treble it goes, and the bar still reads treble.
    EXPECT_EQ(pasted.FindStartClefChunk(), nullptr);
    ASSERT_NE(pasted.GetClefAt(0), nullptr);
    EXPECT_EQ(pasted.GetClefAt(0)->GetClefKind(), CClefChunk::kTreble);
    ASSERT_EQ(s.Document().m_history.GetUndoCount(), steps + 1);
    ASSERT_TRUE(s.Document().m_history.Undo());
    EXPECT_TRUE(SavedBytes(s.Score()) == before);
}

// Bar 0 pasted at the middle of bar 3 through the editor's paste at a point: its chord lands after bar 3's own
// quarter and starts after it; the paste and the clean-up after it are one undo step, which takes it all back.
TEST_F(EditorSelection, AChordPastedInTheMiddleOfABarStartsAfterTheChordBeforeIt) {
    CSystemManager& manager = *editor.ResyncAndGetCurrent()->GetSystemManager();
    const CPoint corner = InBar(0, 0);
    RightBand(corner, {corner.x + 10, corner.y + 10});
    ASSERT_NE(editor.GetSelection(), nullptr);
    editor.Copy();
    ASSERT_TRUE(s.host.clipboard.HasContent());
    editor.ClearSelection(true);

    const auto before = SavedBytes(s.Score());
    const int steps = s.Document().m_history.GetUndoCount();
    const CStaffLayout& entry = Staff(0);
    editor.UpdateHover(InBar(0, 3), false, false);
    ASSERT_EQ(editor.GetCurrentStaff(), &entry);
    const int width = entry.GetMeasures()[3]->GetSystemWidth();
    editor.PasteAtPoint(entry.GetLeftX() + CEditorScore::BarX(entry, 3) + width / 2, false);

    std::vector<std::int32_t> times;
    for (const CMeasureChunk* chunk : manager.GetSystem(3)->GetMeasure(0)->GetChunks()) {
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            times.push_back(event->GetTime());
    }
    ASSERT_EQ(times.size(), 2U);
    EXPECT_EQ(times[0], 0);
    EXPECT_GT(times[1], 0);
    ASSERT_EQ(s.Document().m_history.GetUndoCount(), steps + 1);
    ASSERT_TRUE(s.Document().m_history.Undo());
    EXPECT_TRUE(SavedBytes(s.Score()) == before);
}

// The hover's hit test looks at every page of the part: a point on the second page, while the first is the
// current one, finds the staff under it there, and that page becomes the current one.
TEST(EditorHitTest, APointOnAnotherPageOfThePartFindsTheStaffThere) {
    CEditorScore s{1, 3, 160};
    CScoreEditor& editor = s.Editor();
    CPart& part = *editor.ResyncAndGetCurrent();
    ASSERT_GE(part.GetPageCount(), 2);
    ASSERT_EQ(editor.GetCurrentPage(), part.GetPage(0));
    const CScorePage& second = *part.GetPage(1);
    ASSERT_GT(second.GetLineCount(), 0);
    const CStaffLayout& entry = *second.GetLine(0)->GetStaff(1);
    const CPoint point = s.OnStaff(s.Score().GetPageIndex(&second), entry, CEditorScore::BarX(entry, 1) + 10);
    editor.UpdateHover(point, false, false);
    EXPECT_EQ(editor.GetCurrentStaff(), &entry);
    EXPECT_EQ(editor.GetCurrentPage(), &second);
    // Back on the first page's first staff.
    const CStaffLayout& first = *part.GetPage(0)->GetLine(0)->GetStaff(0);
    editor.UpdateHover(s.OnStaff(s.Score().GetPageIndex(part.GetPage(0)), first, CEditorScore::BarX(first, 1) + 10),
                       false, false);
    EXPECT_EQ(editor.GetCurrentStaff(), &first);
    EXPECT_EQ(editor.GetCurrentPage(), part.GetPage(0));
}

TEST_F(EditorSelection, ARangeOfSystemsGivesTheirSymbolsAndTheMeasuresHoldingThem) {
    CHitList* list = editor.SelectForTranspose(1, 2, 1);
    ASSERT_NE(list, nullptr);
    // One chord a bar on staff 1 of systems 1 and 2.
    EXPECT_EQ(list->Hits().size(), 2U);
    list->CollectMeasuresOfObjects();
    const std::set<std::pair<int, int>> expected{{1, 1}, {1, 2}};
    EXPECT_EQ(Places(*list), expected);
    // A range that holds nothing (a staff the part lacks) leaves no selection.
    EXPECT_EQ(editor.SelectForTranspose(1, 2, 7), nullptr);
}

TEST_F(EditorSelection, TheCopiedPictureIsAtMostThreeHundredDotsPerInch) {
    // One inch square at zoom 100 is 9144 pixels; the clipboard gets 300.
    editor.CopyAreaAsBitmap({0, 0, CScoreEditor::kUnitsPerInch, CScoreEditor::kUnitsPerInch});
    ASSERT_EQ(s.host.pictures.size(), 1U);
    EXPECT_EQ(s.host.pictures[0], (CSize{300, 300}));
    // At a zoom below the limit the picture keeps the window's size.
    editor.SetZoom(2);
    editor.CopyAreaAsBitmap({10, 10, 110, 60});
    EXPECT_EQ(s.host.pictures.back(), (CSize{100, 50}));
    EXPECT_DOUBLE_EQ(editor.GetZoom(), 2);
}

}  // namespace
}  // namespace corv::test
