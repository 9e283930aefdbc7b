// The percussion map picture's rules: where the fields lie, what a drag between a position and a drum links,
// what a right click unlinks, and how the maps of the line counts keep their edits.

#include <gtest/gtest.h>

#include "editor/CDrumMapEditor.h"

#include <algorithm>

namespace corv {
namespace {

struct TPoint {
    int x;
    int y;
};

TPoint Middle(const CDrumField& field) {
    return {(field.left + field.right) / 2, (field.top + field.bottom) / 2};
}

class DrumMapEditor : public testing::Test {
protected:
    void SetUp() override {
        InitDrumKeyMaps(block);
        editor.Init(&block, 5);
        // Start from a map with drum 38 at position 4 only.
        editor.Link(4, 38);
    }
    TPoint Position(int index) { return Middle(editor.PositionFields()[static_cast<std::size_t>(index)]); }
    TPoint Drum(int key) { return Middle(*editor.DrumFieldOf(key)); }
    void Drag(TPoint from, TPoint to) {
        editor.Press(from.x, from.y);
        editor.Move(to.x, to.y);
        editor.Release();
    }
    int CountOf(int key) const {
        return static_cast<int>(std::count(editor.GetMap().begin(), editor.GetMap().end(), key));
    }

    TDrumKeyMaps block{};
    CDrumMapEditor editor;
};

TEST_F(DrumMapEditor, TheFieldsFillTheDrawingAreaAndTheHitTestFindsThem) {
    ASSERT_EQ(editor.DrumFields().size(), 47U);
    ASSERT_EQ(editor.PositionFields().size(), 25U);
    for (const auto* fields : {&editor.DrumFields(), &editor.PositionFields()})
        for (const CDrumField& field : *fields) {
            EXPECT_GE(field.left, 0);
            EXPECT_LE(field.right, CDrumMapEditor::kWidth);
            EXPECT_GE(field.top, 0);
            EXPECT_LE(field.bottom, CDrumMapEditor::kHeight);
            EXPECT_EQ(field.bottom - field.top, CDrumMapEditor::kRowHeight);
            const TPoint at = Middle(field);
            EXPECT_EQ(editor.HitTest(at.x, at.y), &field);
        }
    // Low drums on the right from the bottom up, high ones on the left; positions counted from the bottom.
    EXPECT_EQ(editor.DrumFieldOf(35)->left, 358);
    EXPECT_EQ(editor.DrumFieldOf(60)->left, 2);
    EXPECT_EQ(editor.DrumFieldOf(35)->top, editor.DrumFieldOf(60)->top);
    EXPECT_EQ(editor.DrumFieldOf(35)->top - editor.DrumFieldOf(36)->top, CDrumMapEditor::kRowPitch);
    EXPECT_GT(editor.PositionFields()[0].top, editor.PositionFields()[24].top);
    EXPECT_EQ(editor.DrumFieldOf(34), nullptr);
    EXPECT_EQ(editor.DrumFieldOf(82), nullptr);
    EXPECT_EQ(editor.HitTest(150, 5), nullptr);
    // The staff of five lines has eight positions below it; the two-line map draws three lines.
    EXPECT_EQ(editor.BottomLineRow(), 8);
    editor.SwitchTo(2);
    EXPECT_EQ(editor.StaffLines(), 3);
    EXPECT_EQ(editor.BottomLineRow(), 10);
}

TEST_F(DrumMapEditor, ADragLinksTheDrumToOnePositionFromEitherEnd) {
    // Drum 38 onto position 10 while position 4 holds it: 4 goes empty.
    Drag(Drum(38), Position(10));
    EXPECT_EQ(editor.GetMap()[10], 38);
    EXPECT_EQ(editor.GetMap()[4], 0);
    EXPECT_EQ(CountOf(38), 1);
    // From a position onto a drum name: the same link, the position's old drum leaves it.
    Drag(Position(4), Drum(42));
    EXPECT_EQ(editor.GetMap()[4], 42);
    EXPECT_EQ(CountOf(42), 1);
    Drag(Position(10), Drum(42));
    EXPECT_EQ(editor.GetMap()[10], 42);
    EXPECT_EQ(editor.GetMap()[4], 0);
    EXPECT_EQ(CountOf(38), 0);
    EXPECT_EQ(editor.PositionFields()[10].key, 42);
    // A drag between two fields of one kind, or into nothing, links nothing.
    const TDrumMap before = editor.GetMap();
    Drag(Position(10), Position(12));
    Drag(Drum(36), Drum(40));
    Drag(Drum(36), {150, 5});
    EXPECT_EQ(editor.GetMap(), before);
    EXPECT_EQ(editor.Dragged(), nullptr);
}

TEST_F(DrumMapEditor, ARightClickUnlinksAPositionAndCancelsADrag) {
    const TDrumMap before = editor.GetMap();
    const TPoint name = Drum(38);
    EXPECT_FALSE(editor.RightPress(name.x, name.y));
    EXPECT_EQ(editor.GetMap(), before);
    const TPoint linked = Position(4);
    EXPECT_TRUE(editor.RightPress(linked.x, linked.y));
    EXPECT_EQ(editor.GetMap()[4], 0);
    // During a drag the right button only cancels it.
    editor.Press(name.x, name.y);
    const TPoint to = Position(6);
    editor.Move(to.x, to.y);
    EXPECT_NE(editor.Target(), nullptr);
    EXPECT_TRUE(editor.RightPress(to.x, to.y));
    editor.Release();
    EXPECT_EQ(editor.GetMap()[6], before[6]);
}

TEST_F(DrumMapEditor, EachLineCountKeepsItsEditsAndDefaultRestoresOnlyItsOwn) {
    editor.SwitchTo(1);
    editor.Link(20, 49);
    editor.SwitchTo(3);
    editor.Link(2, 56);
    editor.SwitchTo(1);
    EXPECT_EQ(editor.GetMap()[20], 49);
    editor.SwitchTo(3);
    EXPECT_EQ(editor.GetMap()[2], 56);
    editor.RestoreDefault();
    EXPECT_EQ(editor.GetMap(), GetDefaultDrumKeyMap(3));
    editor.Store();
    editor.SwitchTo(1);
    EXPECT_EQ(editor.GetMap()[20], 49);
    // Line counts outside 1..5 are clamped.
    editor.Init(&block, 9);
    EXPECT_EQ(editor.GetLineCount(), 5);
    editor.Init(&block, 0);
    EXPECT_EQ(editor.GetLineCount(), 1);
}

}  // namespace
}  // namespace corv
