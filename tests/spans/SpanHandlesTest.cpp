// The layout boxes and drag handles of the span pieces, laid out by a real staff entry over three bars of one
// line: one box per piece, the handles each family makes, what a drag of each handle changes, the selection
// filter, and the boxes and handles drawn on an offscreen image of the editing view.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "layout/CDragHandle.h"
#include "layout/CLayoutBox.h"
#include "layout/CLayoutPool.h"
#include "layout/CStaffLayout.h"
#include "layout/PainterSheets.h"
#include "model/CLongChunkEnd.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CStaff.h"
#include "model/CSystemManager.h"
#include "model/ScoreUndoFixture.h"
#include "platform/gdi/qt/CImageSurface.h"
#include "spans/CAccelerandoChunkData.h"
#include "spans/CAll8ChunkData.h"
#include "spans/CDynamicsChunkData.h"
#include "spans/CLongPedalChunkData.h"
#include "spans/COssiaChunkData.h"
#include "spans/CSlurChunkData.h"
#include "spans/CTrillChunkData.h"
#include "spans/CTupletChunkData.h"
#include "support/CUndoPropertyHarness.h"

namespace corv {
namespace {

class SpanHandlesTest : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::PrepareQtDrawing(CORV_FONT_DIR)); }

    void SetUp() override {
        m_fixture = std::make_unique<test::TScoreUndoFixture>();
        m_entry = std::make_unique<CStaffLayout>(&Staff(), nullptr);
        for (int bar = 0; bar < 3; ++bar)
            m_entry->AddMeasure(Staff().GetMeasure(bar));
        m_entry->Place(0, 0);
    }
    // The handles go back before their staff entry, which gives back only its boxes; the chunks give back the
    // rest as they die.
    void TearDown() override {
        if (m_entry)
            ReleaseHandles();
        m_entry.reset();
        m_fixture.reset();
        m_handles.clear();
    }

    CStaff& Staff() { return *m_fixture->part->GetSystemManager()->GetStaff(0); }
    TObjectId NextId() { return m_fixture->document.Next(); }
    COperationRecorder& Recorder() { return m_fixture->Recorder(); }

    // One drag of the handle to entry x and staff position y, as one "Edit object's shape and position" step.
    void Drag(CDragHandle& handle, std::int32_t x, std::int32_t y) {
        Recorder().Begin(44090);
        handle.BeginDrag();
        handle.MoveTo(m_entry->GetLeftX() + x, y, &Recorder());
        Recorder().End();
    }

    // A marking from 0x4000 of bar 0 to 0x4000 of bar 2.
    template <typename T>
    T* Add() {
        auto* data = new T(NextId());
        data->SetStaff(&Staff());
        for (const auto& [kind, bar] : {std::pair{data->GetStartKind(), 0}, std::pair{data->GetEndKind(), 2}}) {
            auto* anchor = new CLongChunkEnd(kind, NextId());
            anchor->SetPosition(0x4000);
            anchor->AttachToMeasure(*Staff().GetMeasure(bar));
            data->AttachAnchor(*anchor);
        }
        data->RebuildPieces();
        return data;
    }

    // A pedal line with steps at 0x4000 of bar 0, 0x2000 of bar 1 and 0x4000 of bar 2.
    CLongPedalChunkData* AddPedalLine() {
        auto* line = new CLongPedalChunkData(NextId());
        line->SetStaff(&Staff());
        for (const auto& [bar, position] : {std::pair{0, 0x4000}, std::pair{1, 0x2000}, std::pair{2, 0x4000}}) {
            auto* step = new CLongPedalStepChunk(NextId());
            step->SetPosition(position);
            step->AttachToMeasure(*Staff().GetMeasure(bar));
            line->AddStep(*step);
        }
        line->RebuildPieces();
        return line;
    }

    // Handles of owners a drag deleted went back to the pool with them and left the entry's list.
    void ReleaseHandles() {
        const std::vector<int> listed = m_entry->GetDragHandleIndices();
        for (int index : listed) {
            m_handlePool[index].Release();
            m_handlePool.Free(index);
        }
        m_handles.clear();
    }

    // Lays the entry out and makes the handles of every box, as the staff entry does for the editor.
    void LayOut() {
        ReleaseHandles();
        m_entry->BuildLayoutBoxes(m_boxPool);
        for (int index : BoxesLeftToRight())
            m_boxPool[index].CreateOwnerHandles(m_handlePool, m_handles);
        for (int index : m_handles)
            m_entry->AddDragHandle(index);
        m_entry->SetHandlePool(&m_handlePool);
    }

    // The entry's symbol boxes from left to right (the entry keeps them smallest first, for hit testing).
    std::vector<int> BoxesLeftToRight() {
        std::vector<int> indices = m_entry->GetLayoutBoxIndices();
        std::stable_sort(indices.begin(), indices.end(),
                         [this](int a, int b) { return m_boxPool[a].GetX1() < m_boxPool[b].GetX1(); });
        return indices;
    }

    // The boxes whose owner is a piece of the marking, from left to right.
    std::vector<const CLayoutBox*> BoxesOf(const CAnchoredSpanData& data) {
        std::vector<const CLayoutBox*> boxes;
        for (int index : BoxesLeftToRight()) {
            const auto* piece =
                dynamic_cast<const CAnchoredSpanPiece*>(&m_boxPool[index].GetOwner()->GetLayoutObject());
            if (piece && piece->GetSpanData() == &data)
                boxes.push_back(&m_boxPool[index]);
        }
        return boxes;
    }

    // The kinds of the marking's handles (its pieces' or its steps'), in the order they were made.
    std::vector<std::int32_t> HandleKinds(const CAnchoredSpanData& data) {
        std::vector<std::int32_t> kinds;
        for (int index : m_handles) {
            CScoreObject& owner = m_handlePool[index].GetOwner()->GetLayoutObject();
            const auto* piece = dynamic_cast<const CAnchoredSpanPiece*>(&owner);
            const auto* step = dynamic_cast<const CLongPedalStepChunk*>(&owner);
            if ((piece && piece->GetSpanData() == &data) || (step && step->GetLine() == &data))
                kinds.push_back(m_handlePool[index].GetKind());
        }
        return kinds;
    }

    // The handle of the kind that a span piece owns.
    CDragHandle& HandleOfKind(std::int32_t kind) {
        for (int index : m_handles) {
            const bool ofPiece =
                dynamic_cast<const CAnchoredSpanPiece*>(&m_handlePool[index].GetOwner()->GetLayoutObject()) != nullptr;
            if (ofPiece && m_handlePool[index].GetKind() == kind)
                return m_handlePool[index];
        }
        ADD_FAILURE() << "no handle of kind " << kind;
        return m_handlePool[m_handles.front()];
    }

    // The handle of the kind that a span piece of the marking owns, or that its step of that index owns.
    CDragHandle& HandleOf(const CAnchoredSpanData& data, std::int32_t kind, int step) {
        const auto* line = dynamic_cast<const CLongPedalChunkData*>(&data);
        for (int index : m_handles) {
            CScoreObject& owner = m_handlePool[index].GetOwner()->GetLayoutObject();
            const auto* piece = dynamic_cast<const CAnchoredSpanPiece*>(&owner);
            const bool owned = step < 0 ? piece && piece->GetSpanData() == &data
                                        : line && &owner == line->GetSteps()[static_cast<std::size_t>(step)];
            if (owned && m_handlePool[index].GetKind() == kind)
                return m_handlePool[index];
        }
        ADD_FAILURE() << "no handle of kind " << kind;
        return m_handlePool[m_handles.front()];
    }

    // Entry x of a position of a bar.
    std::int32_t XAt(int bar, std::int32_t position) {
        std::int32_t x = 0;
        for (int b = 0; b < bar; ++b)
            x += Staff().GetMeasure(b)->GetSystemWidth();
        const CMeasure& measure = *Staff().GetMeasure(bar);
        return x + measure.GetContentLeft() +
               static_cast<std::int32_t>(std::int64_t{measure.GetContentWidth()} * position / 0x8000);
    }

    std::unique_ptr<test::TScoreUndoFixture> m_fixture;
    std::unique_ptr<CStaffLayout> m_entry;
    CLayoutBoxPool m_boxPool;
    CDragHandlePool m_handlePool;
    std::vector<int> m_handles;
};

TEST_F(SpanHandlesTest, EveryFamilyHasABoxPerPieceAndItsHandles) {
    const struct {
        const char* name;
        std::function<CAnchoredSpanData*()> make;
        std::vector<std::int32_t> handleKinds;
    } cases[] = {
        {"accelerando", [this] { return Add<CAccelerandoChunkData>(); }, {5, 6}},
        {"crescendo words", [this] { return Add<CCrescendoChunkData>(); }, {5, 6}},
        // An opening hairpin: its point at the start, a handle on each leg at the open end.
        {"hairpin", [this] { return Add<CHairpinChunkData>(); }, {5, 0x1a, 0x2a}},
        {"octave line", [this] { return Add<CAll8ChunkData>(); }, {5, 6}},
        {"trill", [this] { return Add<CTrillChunkData>(); }, {5, 6}},
        {"ossia", [this] { return Add<COssiaChunkData>(); }, {5, 6}},
        {"slur", [this] { return Add<CSlurChunkData>(); }, {0, 1, 2, 3}},
        {"tuplet", [this] { return Add<CTupletChunkData>(); }, {1, 2}},
        // Two handles on each end step, one halfway up the inner one.
        {"pedal line", [this] { return AddPedalLine(); }, {3, 5, 1, 3, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        CAnchoredSpanData* data = c.make();
        ASSERT_EQ(data->GetPieces().size(), 3u);
        LayOut();
        const std::vector<const CLayoutBox*> boxes = BoxesOf(*data);
        ASSERT_EQ(boxes.size(), 3u);
        // The pieces' boxes follow each other along the entry: the first starts at the start anchor (less an
        // extension), the middle one spans its bar, the last ends at the end anchor (plus an extension).
        EXPECT_EQ(boxes[1]->GetX1(), Staff().GetMeasure(0)->GetSystemWidth());
        EXPECT_LE(boxes[0]->GetX2(), boxes[1]->GetX1());
        EXPECT_LE(boxes[1]->GetX2(), boxes[2]->GetX1());
        EXPECT_EQ(boxes[0]->GetValue(), XAt(0, 0x4000));
        EXPECT_LT(boxes[0]->GetY1(), boxes[0]->GetY2());
        EXPECT_EQ(HandleKinds(*data), c.handleKinds);
    }
}

TEST_F(SpanHandlesTest, DraggingTheEndHandleMovesTheEndAnchorAndUndoGivesTheMarkingBack) {
    auto* accelerando = Add<CAccelerandoChunkData>();
    LayOut();
    const std::vector<std::uint8_t> before = test::SnapshotScore(m_fixture->Score());
    CDragHandle& end = HandleOfKind(kSpanEndHandle);
    // The handle stands the end extension right of the anchor; dragging it to there in the middle of bar 1
    // brings the anchor to 0x4000 of bar 1, and the base position follows the drag a step up.
    const std::int32_t base = accelerando->GetBasePitch();
    Drag(end, XAt(1, 0x4000) + end.GetXOffset(), base + 256);
    CLongChunkEnd* anchor = accelerando->GetEndAnchor();
    EXPECT_EQ(anchor->GetMeasure(), Staff().GetMeasure(1));
    // Taken in bar 1's own frame, though bars 1 and 2 differ in width (only the division rounds).
    EXPECT_NEAR(anchor->GetPosition(), 0x4000, 1);
    EXPECT_EQ(accelerando->GetPieces().size(), 2u);
    EXPECT_EQ(accelerando->GetBasePitch(), base + 256);
    // One undo step gives back the marking as it was saved.
    ASSERT_TRUE(m_fixture->History().Undo());
    EXPECT_EQ(test::SnapshotScore(m_fixture->Score()), before);
    EXPECT_EQ(accelerando->GetEndAnchor()->GetMeasure(), Staff().GetMeasure(2));

    // The start handle dragged left of the line's first bar leaves the start anchor at its start.
    accelerando->RebuildPieces();
    LayOut();
    Drag(HandleOfKind(kSpanStartHandle), -5000, accelerando->GetBasePitch());
    EXPECT_EQ(accelerando->GetStartAnchor()->GetMeasure(), Staff().GetMeasure(0));
    EXPECT_EQ(accelerando->GetStartAnchor()->GetPosition(), 0);
}

// Every other kind of handle, dragged to (bar, position) at height y, moves what it stands for: a slur's end
// point its anchor and its height, a tuplet's end its anchor and its level bracket, an ossia's ends their
// anchors (snapping onto the bar's edge near it), a pedal step itself and the line's base or height.
TEST_F(SpanHandlesTest, EachFamilysHandlesMoveWhatTheyStandFor) {
    constexpr std::int32_t kY = 0x8801400;
    using TEnd = std::function<const CMeasureChunk*(const CAnchoredSpanData&)>;
    const TEnd endAnchor = [](const CAnchoredSpanData& data) { return data.GetEndAnchor(); };
    const TEnd startAnchor = [](const CAnchoredSpanData& data) { return data.GetStartAnchor(); };
    const auto stepOf = [](std::size_t index) {
        return TEnd([index](const CAnchoredSpanData& data) {
            return dynamic_cast<const CLongPedalChunkData&>(data).GetSteps()[index];
        });
    };
    const struct {
        const char* name;
        std::function<CAnchoredSpanData*()> make;
        std::int32_t kind;
        int step;  // -1: a handle of a piece
        int bar;
        std::int32_t position;
        TEnd moved;
        std::int32_t expectedPosition;
        std::function<bool(const CAnchoredSpanData&)> valuesFollow;
    } cases[] = {
        {"slur end point", [this] { return Add<CSlurChunkData>(); }, CSlurChunk::kEndPoint, -1, 1, 0x4000, endAnchor,
         0x4000,
         [](const CAnchoredSpanData& d) { return dynamic_cast<const CSlurChunkData&>(d).GetPoints()[3].y == kY; }},
        {"tuplet end", [this] { return Add<CTupletChunkData>(); }, kSpanHandleEndAnchor, -1, 1, 0x4000, endAnchor,
         0x4000,
         [](const CAnchoredSpanData& d) {
             const auto& tuplet = dynamic_cast<const CTupletChunkData&>(d);
             return tuplet.GetPosition(0) == kY && tuplet.GetPosition(1) == kY;
         }},
        {"ossia end near the bar's end", [this] { return Add<COssiaChunkData>(); }, kSpanEndHandle, -1, 2, 0x7E00,
         endAnchor, 0x7FFF, [](const CAnchoredSpanData&) { return true; }},
        {"ossia start near the bar's start", [this] { return Add<COssiaChunkData>(); }, kSpanStartHandle, -1, 0, 0x300,
         startAnchor, 0, [](const CAnchoredSpanData&) { return true; }},
        {"inner pedal step", [this] { return AddPedalLine(); }, CLongPedalStepChunk::kHandleMovesStep, 1, 1, 0x6000,
         stepOf(1), 0x6000, [](const CAnchoredSpanData& d) { return d.GetBasePitch() != kY; }},
        {"last pedal step and the base", [this] { return AddPedalLine(); },
         CLongPedalStepChunk::kHandleMovesStep | CLongPedalStepChunk::kHandleMovesBase, 2, 2, 0x2000, stepOf(2), 0x2000,
         [](const CAnchoredSpanData& d) { return d.GetBasePitch() == kY; }},
        {"first pedal step and the height", [this] { return AddPedalLine(); },
         CLongPedalStepChunk::kHandleMovesStep | CLongPedalStepChunk::kHandleMovesHeight, 0, 0, 0x2000, stepOf(0),
         0x2000, [](const CAnchoredSpanData& d) { return d.GetBasePitch() + d.GetProperty0() == kY; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        CAnchoredSpanData* data = c.make();
        LayOut();
        CDragHandle& handle = HandleOf(*data, c.kind, c.step);
        Drag(handle, XAt(c.bar, c.position) + handle.GetXOffset(), kY);
        const CMeasureChunk* moved = c.moved(*data);
        EXPECT_EQ(moved->GetMeasure(), Staff().GetMeasure(c.bar));
        EXPECT_NEAR(moved->GetPosition(), c.expectedPosition, 1);
        EXPECT_TRUE(c.valuesFollow(*data));
    }
}

TEST_F(SpanHandlesTest, HairpinLegsSetTheOpeningAndSlurControlsTheirOffsets) {
    auto* hairpin = Add<CHairpinChunkData>();
    LayOut();
    CDragHandle& upper = HandleOfKind(CHarpinChunk::kUpperLegAtEnd);
    Drag(upper, upper.GetX(), hairpin->GetBasePitch() + 900);
    EXPECT_EQ(hairpin->GetProperty0(), 900);
    EXPECT_EQ(hairpin->GetEndAnchor()->GetMeasure(), Staff().GetMeasure(2));
    // A leg dragged onto the base keeps the smallest opening.
    LayOut();
    CDragHandle& lower = HandleOfKind(CHarpinChunk::kLowerLegAtEnd);
    Drag(lower, lower.GetX(), hairpin->GetBasePitch());
    EXPECT_EQ(hairpin->GetProperty0(), CHairpinChunkData::kMinHalfOpening);

    auto* slur = Add<CSlurChunkData>();
    LayOut();
    const ArcPoint before = slur->GetPoints()[1];
    CDragHandle& control = HandleOfKind(CSlurChunk::kFirstControl);
    EXPECT_EQ(control.GetPartner(), &HandleOfKind(CSlurChunk::kStartPoint));
    Drag(control, control.GetX() + 300, slur->GetEndHeight(true) + 100);
    EXPECT_EQ(slur->GetPoints()[1], (ArcPoint{before.x + 300, 256}));
}

TEST_F(SpanHandlesTest, TheSelectionFilterOfThePieces) {
    auto* accelerando = Add<CAccelerandoChunkData>();
    auto* trill = Add<CTrillChunkData>();
    auto* ossia = Add<COssiaChunkData>();
    auto* pedal = AddPedalLine();
    const CAnchoredSpanPiece& acc = *accelerando->GetFirstCovered();
    const CAnchoredSpanPiece& tri = *trill->GetFirstCovered();
    const CAnchoredSpanPiece& oss = *ossia->GetFirstCovered();
    const CAnchoredSpanPiece& ped = *pedal->GetFirstCovered();
    const struct {
        const char* name;
        const CAnchoredSpanPiece& piece;
        int filter, tool, options;
        bool matches;
    } cases[] = {
        {"the all option", acc, 0, 0, 0x1, true},
        {"what the tool shows, own tool", acc, 0x40, 16527, 0, true},
        {"what the tool shows, another tool", acc, 0x40, 16504, 0, false},
        {"markings", acc, 0x100, 16504, 0, true},
        {"texts do not ask a tempo line", acc, 0x400, 0, 0, false},
        {"texts ask a trill", tri, 0x400, 0, 0, true},
        {"anything without a tool", acc, 0x10010, 0, 0, true},
        {"anything, but a tool is chosen", acc, 0x10010, 16527, 0, false},
        {"a sharp acts on a trill", tri, 0x10, 16416, 0, true},
        {"a sharp does not act on a tempo line", acc, 0x10, 16416, 0, false},
        {"an ossia ignores the all option", oss, 0, 0, 0x1, false},
        {"an ossia is a marking", oss, 0x100, 0, 0, true},
        {"an ossia is no text", oss, 0x400, 0, 0, false},
        {"the notched-pedal tool acts on a notched line", ped, 0x10, 16534, 0, true},
        {"pedal lines are no text", ped, 0x400, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.piece.MatchesFilter(c.filter, c.tool, c.options), c.matches);
    }
    // Through the layout box, and false for a box without owner.
    LayOut();
    const CLayoutBox& box = *BoxesOf(*ossia).front();
    EXPECT_TRUE(box.MatchesFilter(0x100, 0, 0));
    CLayoutBox detached;
    EXPECT_FALSE(detached.MatchesFilter(0x100, 0, 0x1));
}

TEST_F(SpanHandlesTest, TheEditingViewShowsEveryFamilysBoxesAndHandles) {
    Add<CAccelerandoChunkData>();
    Add<CHairpinChunkData>();
    Add<CSlurChunkData>();
    Add<CTupletChunkData>();
    AddPedalLine();
    LayOut();
    test::TSheet sheet{1200, 600, 1};
    CImageSurface image(1200, 600);
    sheet.painter.Begin(&image.DeviceContext(), false, false);
    sheet.UseStaff(0);
    // Every box draws its piece; a selected marking is drawn in the selection colour through its boxes.
    int drawn = 0;
    for (int index : m_entry->GetLayoutBoxIndices()) {
        m_boxPool[index].Draw(sheet.painter, 0, nullptr);
        ++drawn;
    }
    for (int index : m_handles)
        sheet.painter.DrawHandle(m_handlePool[index]);
    sheet.painter.End();
    EXPECT_GE(drawn, 15);
    const std::optional<CRect> ink = test::InkBox(image, {0, 0, 1200, 600});
    ASSERT_TRUE(ink.has_value());
    // Each handle is a small filled square at its device point.
    for (int index : m_handles) {
        const CDragHandle& handle = m_handlePool[index];
        SCOPED_TRACE(handle.GetKind());
        EXPECT_NE(image.Pixel(handle.GetDeviceX(), handle.GetDeviceY()), ColorRef{0xFFFFFF});
    }
}

}  // namespace
}  // namespace corv
