// The commands of a line of music and of a staff row: each joins the do/undo/redo check (undo gives the saved
// bytes of before, redo those of after), and the split and the width commands keep their figures.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/COperationHistory.h"
#include "base/COperationRecorder.h"
#include "interchange/musicxml/ScoreBuilder.h"
#include "layout/CScorePage.h"
#include "layout/CStaffLayout.h"
#include "layout/CSystemLayout.h"
#include "model/CMeasure.h"
#include "model/CPart.h"
#include "model/CSystem.h"
#include "model/CSystemManager.h"
#include "support/CUndoPropertyHarness.h"
#include "symbols/CBarlineChunk.h"
#include "symbols/CDurationChunk.h"

namespace corv::test {
namespace {

// A laid-out part of three staves and eight bars with a note in each bar.
struct TLaidOutPart {
    CScoreBuilder score;
    TLaidOutPart() {
        score.AddPart(3, 8);
        for (int staff = 0; staff < 3; ++staff)
            for (int bar = 0; bar < 8; ++bar)
                score.Chord(staff, bar, 0x2000, CDurationChunk::kWhole, {kG4});
        score.Finish();
        score.Part().Paginate(false);
    }
    CSystemLayout& Line() { return *score.Part().GetPage(0)->GetLine(0); }
    CSystem& System(int index) { return *score.Part().GetSystemManager()->GetSystem(index); }
};

struct TCommand {
    std::string name;
    std::function<bool(TLaidOutPart&, COperationRecorder&)> run;
    // What the part needs before the command, outside the undo history.
    std::function<void(TLaidOutPart&)> prepare = {};
};

TEST(SystemLayoutCommandsTest, EveryCommandUndoesAndRedoesToTheSavedBytes) {
    const std::vector<TCommand> commands = {
        {"staff geometry to the end",
         [](TLaidOutPart& p, COperationRecorder& r) {
             return p.Line().SetStaffGeometryWithUndo(&r, 1, 900, 700, 500, true);
         }},
        {"system spacing",
         [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().SetSystemSpacingWithUndo(&r, 1234, false); }},
        {"top offset", [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().SetTopOffsetWithUndo(&r, 300); }},
        {"top offset of all",
         [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().SetTopOffsetAllWithUndo(&r, 300); }},
        {"name offset", [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().SetNameOffsetWithUndo(&r, 77); }},
        {"freeze widths", [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().FreezeSystemWidths(&r); }},
        {"resize by 2000", [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().ResizeSystems(&r, 2000); }},
        {"show a hidden staff",
         [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().ShowStaffMeasures(&r, 2, true); },
         [](TLaidOutPart& p) { p.System(0).GetMeasure(2)->SetShown(false); }},
        {"split at the second barline",
         [](TLaidOutPart& p, COperationRecorder& r) {
             return p.Line().SplitAtBarline(&r, *p.System(1).GetStartBarline(), 5000);
         }},
        {"row space above",
         [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().GetStaff(0)->SetSpaceAboveWithUndo(&r, 1111); }},
        {"row space below",
         [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().GetStaff(1)->SetSpaceBelowWithUndo(&r, 1222); }},
        {"row staff space",
         [](TLaidOutPart& p, COperationRecorder& r) { return p.Line().GetStaff(2)->SetStaffSpaceWithUndo(&r, 500); }},
    };
    for (const TCommand& command : commands) {
        SCOPED_TRACE(command.name);
        TLaidOutPart part;
        if (command.prepare)
            command.prepare(part);
        CTestEditDocument& document = part.score.Document();
        const std::vector<std::uint8_t> before = SnapshotScore(part.score.Score());
        document.m_recorder.Begin(44164);
        EXPECT_TRUE(command.run(part, document.m_recorder));
        document.m_recorder.End();
        const std::vector<std::uint8_t> after = SnapshotScore(part.score.Score());
        EXPECT_NE(after, before) << "the command changed nothing";
        ASSERT_TRUE(document.m_history.Undo());
        EXPECT_EQ(SnapshotScore(part.score.Score()), before);
        ASSERT_TRUE(document.m_history.Redo());
        EXPECT_EQ(SnapshotScore(part.score.Score()), after);
    }
}

// A split at x = 0: the new line starts 1800 further in than the first system, and both systems at the barline
// lose 1800; the line that ends there ends w + 1800 before its margin.
TEST(SystemLayoutCommandsTest, ASplitAtTheLineStartIndentsTheNewLineByTheGap) {
    TLaidOutPart part;
    CSystemLayout& line = part.Line();
    ASSERT_GE(line.GetSystemCount(), 3);
    const std::int64_t w = line.GetSystemsWidth();
    const std::int32_t indent = part.System(0).GetSpacingParam(1);
    const std::int32_t leftWidth = part.System(0).GetNominalWidth();
    const std::int32_t rightWidth = part.System(1).GetNominalWidth();
    ASSERT_TRUE(line.SplitAtBarline(nullptr, *part.System(1).GetStartBarline(), 0));
    EXPECT_EQ(part.System(1).GetSpacingParam(1), indent + CSystemLayout::kSplitGap);
    EXPECT_EQ(part.System(0).GetSpacingParam(2), w + CSystemLayout::kSplitGap);
    EXPECT_EQ(part.System(0).GetNominalWidth(), leftWidth - CSystemLayout::kSplitGap);
    EXPECT_EQ(part.System(1).GetNominalWidth(), rightWidth - CSystemLayout::kSplitGap);
    EXPECT_EQ(part.System(1).GetSpacingParam(4), line.GetTopOffset() - line.GetHeight());
}

// Resizing by 0 records every system at its scaled width: the same as freezing the widths.
TEST(SystemLayoutCommandsTest, ResizingByNothingFreezesTheWidths) {
    TLaidOutPart resized;
    TLaidOutPart frozen;
    resized.Line().ResizeSystems(nullptr, 0);
    frozen.Line().FreezeSystemWidths(nullptr);
    for (int i = 0; i < resized.Line().GetSystemCount(); ++i) {
        EXPECT_EQ(resized.System(i).GetNominalWidth(), frozen.System(i).GetNominalWidth());
        EXPECT_EQ(resized.System(i).GetNominalWidth(), resized.System(i).GetScaledWidth());
    }
}

}  // namespace
}  // namespace corv::test
