// The graphical controllers drawn with the mouse: the velocity pen sets the velocities of the events under each
// stretch of its line, the tempo pen makes hidden tempo marks from the height it is pressed at and deletes the
// marks it passes, and the reset and normalise commands change the whole score as one undo step. Every drag is one
// undo step that gives back the part's saved bytes.

#include <gtest/gtest.h>

#include <vector>

#include "EditorScore.h"
#include "layout/CLayoutBox.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "layout/VelocityTempoLanes.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CScore.h"
#include "support/ScoreGridInvariants.h"
#include "symbols/CTempoMarkChunk.h"
#include "symbols/CVerticalEventChunk.h"

namespace corv::test {
namespace {

constexpr unsigned kLeft = CScoreEditor::kMouseLeft;
// The bar position of the second chord of a bar.
constexpr int kBeat = 0x2000;
// The band's bottom and top as staff steps.
constexpr int kBandBottomStep = kLaneBottom >> 8;
constexpr int kBandTopStep = kLaneTop >> 8;

class EditorControllers : public ::testing::Test {
protected:
    void SetUp() override {
        const CSystemLayout* line = editor.GetCurrentLine();
        ASSERT_NE(line, nullptr);
        entry = line->GetFirstStaff();
        const CPoint corner = s.Device(0, entry->GetLeftX() - 200, line->GetTop());
        s.host.visible = {corner.x, corner.y, corner.x + 30000, corner.y + 30000};
        s.host.SetMode(kModeInsert);
    }
    // The device point `xInRow` right of the row's left edge at a height the row reads as `step`.
    CPoint At(int xInRow, int step) const {
        int y = entry->StepToY(step);
        for (int d : {0, 1, -1, 2, -2})
            if ((entry->YToStep(y + d) & 0xFFFF) == step) {
                y += d;
                break;
            }
        return s.Device(0, entry->GetLeftX() + xInRow, y);
    }
    // Presses at the first point, moves through the others and releases.
    void Drag(const std::vector<CPoint>& points) {
        editor.OnLButtonDown(points.front(), kLeft);
        for (std::size_t k = 1; k < points.size(); ++k)
            editor.OnMouseMove(points[k], kLeft);
        editor.OnLButtonUp();
    }
    // Where the velocity pen reads the first events of the row: the centres of their bars.
    std::vector<int> BarCentres(std::size_t count) {
        entry->BuildVelocityItems();
        std::vector<int> centres;
        for (std::size_t k = 0; k < count && k < entry->GetVelocityItemIndices().size(); ++k)
            centres.push_back(entry->GetLaneItem(false, static_cast<int>(k))->GetX1() + 2);
        return centres;
    }
    std::vector<CTempoMarkChunk*> TempoMarks(int bar) const {
        std::vector<CTempoMarkChunk*> marks;
        for (CMeasureChunk* chunk : entry->GetMeasures()[static_cast<std::size_t>(bar)]->GetChunks())
            if (auto* mark = dynamic_cast<CTempoMarkChunk*>(chunk))
                marks.push_back(mark);
        return marks;
    }
    // The row x of a bar position (0 to 0x8000 across the bar's content).
    int BarPositionX(int bar, int position) const {
        const CMeasure& measure = *entry->GetMeasures()[static_cast<std::size_t>(bar)];
        return CEditorScore::BarX(*entry, bar) + measure.GetContentLeft() +
               static_cast<int>(static_cast<long long>(position) * measure.GetContentWidth() / 0x8000);
    }
    std::vector<std::uint8_t> Bytes() { return SavePartRecords(*dynamic_cast<CPart*>(s.Score().GetPart(0))); }

    CEditorScore s{1, 1, 6, 4};
    CScoreEditor& editor = s.Editor();
    CStaffLayout* entry = nullptr;
};

TEST_F(EditorControllers, TheVelocityPenSetsEachStretchOfItsLine) {
    editor.SetControllerEditing(true, false);
    const std::vector<int> c = BarCentres(4);
    ASSERT_EQ(c.size(), 4U);
    const auto before = Bytes();

    // From the bottom of the band to its top across four events, in six moves along one straight line.
    std::vector<CPoint> rising;
    const int x0 = c[0] - 4;
    for (int k = 0; k <= 6; ++k)
        rising.push_back(At(x0 + (c[3] - x0) * k / 6, kBandBottomStep + (kBandTopStep - kBandBottomStep) * k / 6));
    Drag(rising);
    std::vector<int> v;
    for (int k = 0; k < 4; ++k)
        v.push_back(s.builder.Event(0, 0, k * kBeat).GetAverageVelocity());
    EXPECT_LT(v[0], v[1]);
    EXPECT_LT(v[1], v[2]);
    EXPECT_LT(v[2], v[3]);
    EXPECT_GE(v[3], 120) << "the line ends at the top of the band on the last event";
    EXPECT_EQ(s.builder.Event(0, 1, 0).GetAverageVelocity(), kDefaultNoteVelocity) << "past the line's end";
    ASSERT_TRUE(s.Document().m_history.Undo());
    EXPECT_EQ(Bytes(), before);

    // A level stroke gives every event it crosses the same velocity.
    const int level = kBandBottomStep + 10;
    Drag({At(c[0] - 4, level), At(c[1] + 1, level), At(c[3] + 1, level)});
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(s.builder.Event(0, 0, k * kBeat).GetAverageVelocity(), LevelVelocity(level << 8)) << k;
    ASSERT_TRUE(s.Document().m_history.Undo());
    EXPECT_EQ(Bytes(), before);
    editor.SetControllerEditing(false, false);
}

TEST_F(EditorControllers, ATempoPressMakesAHiddenQuarterMarkFromItsHeight) {
    editor.SetControllerEditing(false, true);
    const auto before = Bytes();
    const struct {
        const char* name;
        int position;
        int step;
        int bpm;  // 0: no mark
    } cases[] = {
        {"the top of the band", 0x4000, kBandTopStep, 200},
        {"the bottom of the band", 0x4000, kBandBottomStep, 30},
        {"the middle of the band", 0x4000, (kBandBottomStep + kBandTopStep) / 2, (11 * 256) / 33 + 30},
        {"the very start of the bar", 0, kBandTopStep, 0},
        {"below the band", 0x4000, kBandBottomStep - 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Drag({At(BarPositionX(1, c.position), c.step)});
        const std::vector<CTempoMarkChunk*> marks = TempoMarks(1);
        if (c.bpm == 0) {
            EXPECT_TRUE(marks.empty());
        } else {
            ASSERT_EQ(marks.size(), 1U);
            const TTempoMarkData& data = marks[0]->GetData();
            EXPECT_EQ(data.beatValue, 4);
            EXPECT_EQ(data.dots, 0);
            EXPECT_EQ(data.beatsPerMinute, c.bpm);
            EXPECT_FALSE(data.display);
            EXPECT_TRUE(marks[0]->IsHidden());
            ASSERT_TRUE(s.Document().m_history.Undo());
        }
        EXPECT_EQ(Bytes(), before);
    }
    editor.SetControllerEditing(false, false);
}

TEST_F(EditorControllers, TheTempoPenDeletesTheMarksItPassesAndLeavesOneWhereItTurnsBack) {
    editor.SetControllerEditing(false, true);
    const int press = kBandTopStep;
    // Marks in bars 2 and 3 to pass over.
    Drag({At(BarPositionX(2, 0x4000), kBandBottomStep)});
    Drag({At(BarPositionX(3, 0x4000), kBandBottomStep)});
    ASSERT_EQ(TempoMarks(2).size(), 1U);
    ASSERT_EQ(TempoMarks(3).size(), 1U);
    const auto before = Bytes();

    // Right from bar 1 over bars 2 and 3, then back left into bar 2.
    Drag({At(BarPositionX(1, 0x4000), press), At(BarPositionX(3, 0x6000), press),
          At(BarPositionX(2, 0x2000), kBandBottomStep)});
    ASSERT_EQ(TempoMarks(1).size(), 1U) << "the press's own mark";
    EXPECT_EQ(TempoMarks(1)[0]->GetData().beatsPerMinute, 200);
    ASSERT_EQ(TempoMarks(2).size(), 1U) << "the mark where the pen turned back";
    EXPECT_EQ(TempoMarks(2)[0]->GetData().beatsPerMinute, 200) << "at the height the pen was pressed at";
    EXPECT_TRUE(TempoMarks(3).empty());

    ASSERT_TRUE(s.Document().m_history.Undo()) << "the whole drag is one step";
    EXPECT_EQ(Bytes(), before);
    editor.SetControllerEditing(false, false);
}

TEST_F(EditorControllers, ResetAndNormaliseChangeTheWholeScoreAsOneStep) {
    editor.SetControllerEditing(true, false);
    const std::vector<int> c = BarCentres(2);
    ASSERT_EQ(c.size(), 2U);
    const auto plain = Bytes();
    // Nothing to reset or normalise yet: no step, no view update.
    const std::size_t updates = s.host.updates.size();
    EXPECT_FALSE(editor.ResetVelocities());
    EXPECT_FALSE(editor.NormalizeVelocities(0.4));
    EXPECT_FALSE(editor.ResetTempi());
    EXPECT_EQ(s.host.updates.size(), updates);
    EXPECT_FALSE(s.Document().m_history.CanUndo());

    Drag({At(c[0] - 4, kBandBottomStep + 2), At(c[1], kBandTopStep)});
    const int low = s.builder.Event(0, 0, 0).GetAverageVelocity();
    const int high = s.builder.Event(0, 0, kBeat).GetAverageVelocity();
    ASSERT_LT(low, high);
    const auto drawn = Bytes();

    EXPECT_TRUE(editor.NormalizeVelocities(0.4));
    EXPECT_GT(s.builder.Event(0, 0, 0).GetAverageVelocity(), low);
    EXPECT_LT(s.builder.Event(0, 0, kBeat).GetAverageVelocity(), high);
    EXPECT_GT(s.host.updates.size(), updates);
    ASSERT_TRUE(s.Document().m_history.Undo());
    EXPECT_EQ(Bytes(), drawn);

    EXPECT_TRUE(editor.ResetVelocities());
    EXPECT_EQ(s.builder.Event(0, 0, kBeat).GetAverageVelocity(), kDefaultNoteVelocity);
    ASSERT_TRUE(s.Document().m_history.Undo());
    EXPECT_EQ(Bytes(), drawn);
    ASSERT_TRUE(s.Document().m_history.Undo());
    EXPECT_EQ(Bytes(), plain);

    // A hidden mark the pen made goes with Reset Tempo.
    editor.SetControllerEditing(false, true);
    Drag({At(BarPositionX(1, 0x4000), kBandTopStep)});
    ASSERT_EQ(TempoMarks(1).size(), 1U);
    EXPECT_TRUE(editor.ResetTempi());
    EXPECT_TRUE(TempoMarks(1).empty());
    editor.SetControllerEditing(false, false);
}

}  // namespace
}  // namespace corv::test
