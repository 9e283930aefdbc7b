// The undo history: counts and lists after pushes, undos and redos, the dropped redo tail, the list limit,
// autosave actions, and an edit whose objects are gone.

#include "base/COperationHistory.h"

#include <gtest/gtest.h>

#include "base/CTestOperations.h"

namespace corv::test {
namespace {

constexpr int kUndo = COperationHistory::kCommandUndo;
constexpr int kRedo = COperationHistory::kCommandRedo;

// The history is declared last and so destroyed first, while the model and the document its edits
// work on still exist.
struct THistoryFixture {
    TCellModel model{{{"x", 0}}, {}};
    CCountingDocument document;
    COperationHistory history;

    THistoryFixture() { history.SetDocument(&document); }
    // Applies x := value as one edit named `nameId`.
    void Push(std::int32_t nameId, int value) {
        // The change is made before the edit is handed over, so the history receives edits that
        // are already applied to the model.
        auto edit = std::make_unique<CMultiOperation>(nameId);
        auto op = std::make_unique<COpSetCell>(model, "x", value);
        op->Execute();
        edit->Add(std::move(op));
        history.Push(std::move(edit));
    }
};

TEST(COperationHistoryTest, FreshHistoryHasNothingToUndoOrRedo) {
    COperationHistory history;
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(history.GetRedoCount(), 0);
    EXPECT_EQ(history.GetCurrent(), nullptr);
    EXPECT_TRUE(history.GetListNameIds(kUndo).empty());
    EXPECT_TRUE(history.GetListNameIds(kRedo).empty());
    EXPECT_FALSE(history.Undo());
    EXPECT_FALSE(history.Redo());
}

TEST(COperationHistoryTest, ListsAndCountsFollowUndoRedoAndPush) {
    // Edits A, B, C named by the texts of 44009, 44013 and 44070.
    THistoryFixture f;
    f.Push(44009, 1);
    f.Push(44013, 2);
    f.Push(44070, 3);
    // The cases share one fixture and build on each other: the undo counts 0, 2 and 1 add up to
    // three. Each list starts with the edit that would be undone or redone next, so after two
    // undos the redo list begins with "Insert rest", the later one in the order of editing being
    // last.
    const struct {
        const char* name;
        int undos;
        std::vector<std::string> undoRows;
        std::vector<std::string> redoRows;
        int x;
    } cases[] = {
        {"after three pushes", 0, {"Insert clef", "Insert rest", "Insert note"}, {}, 3},
        {"undo twice", 2, {"Insert note"}, {"Insert rest", "Insert clef"}, 1},
        {"undo three times", 1, {}, {"Insert note", "Insert rest", "Insert clef"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.undos; ++i)
            EXPECT_TRUE(f.history.Undo());
        EXPECT_EQ(f.history.GetListTexts(kUndo), c.undoRows);
        EXPECT_EQ(f.history.GetListTexts(kRedo), c.redoRows);
        EXPECT_EQ(f.history.GetUndoCount(), static_cast<int>(c.undoRows.size()));
        EXPECT_EQ(f.history.GetRedoCount(), static_cast<int>(c.redoRows.size()));
        EXPECT_EQ(f.history.CanUndo(), !c.undoRows.empty());
        EXPECT_EQ(f.history.CanRedo(), !c.redoRows.empty());
        EXPECT_EQ(f.model.cells["x"], c.x);
    }
    // A command id that is neither undo nor redo gives an empty list.
    EXPECT_TRUE(f.history.GetListNameIds(0).empty());
    EXPECT_FALSE(f.history.Undo());
    EXPECT_TRUE(f.history.Redo());
    EXPECT_EQ(f.model.cells["x"], 1);
    EXPECT_EQ(f.history.GetCurrent()->GetUndoNameId(), 44009);
}

TEST(COperationHistoryTest, PushAfterUndoDropsTheRedoTail) {
    THistoryFixture f;
    f.Push(44009, 1);
    f.Push(44013, 2);
    f.Push(44070, 3);
    f.history.Undo();
    f.history.Undo();
    // After two undos only the first edit is still applied. The new one takes the place of the two
    // undone ones, leaving two edits with the newest first in the undo list.
    f.Push(44040, 4);
    EXPECT_EQ(f.history.GetEditCount(), 2);
    EXPECT_EQ(f.history.GetListNameIds(kUndo), (std::vector<std::int32_t>{44040, 44009}));
    EXPECT_FALSE(f.history.CanRedo());
    EXPECT_EQ(f.model.cells["x"], 4);
}

TEST(COperationHistoryTest, HasNoDepthLimitButListsShowTheNewestThousand) {
    THistoryFixture f;
    for (int i = 0; i < 1200; ++i)
        f.Push(44000 + i % 202, i + 1);
    EXPECT_EQ(f.history.GetUndoCount(), 1200);
    const std::vector<std::int32_t> rows = f.history.GetListNameIds(kUndo);
    ASSERT_EQ(rows.size(), 1000U);
    // The last push had i = 1199, and 1199 % 202 is 189, so the top row is 44189: the list drops
    // its oldest rows, not its newest.
    EXPECT_EQ(rows.front(), 44000 + 1199 % 202);
    // All 1200 edits can be undone, down to the starting value 0; the limit of 1000 cuts the lists
    // and not the history.
    for (int i = 0; i < 1200; ++i)
        ASSERT_TRUE(f.history.Undo());
    EXPECT_EQ(f.model.cells["x"], 0);
    EXPECT_EQ(f.history.GetListNameIds(kRedo).size(), 1000U);
}

// Two pushes, one undo and one redo make four ticks. Without a score the same steps give none.
TEST(COperationHistoryTest, EveryPushUndoAndRedoTicksAutosaveOnce) {
    const struct {
        const char* name;
        bool hasScore;
        int expected;
    } cases[] = {{"document with a score", true, 4}, {"document without a score", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        THistoryFixture f;
        f.document.m_hasScore = c.hasScore;
        f.Push(44009, 1);
        f.Push(44013, 2);
        f.history.Undo();
        f.history.Redo();
        // Refused undo and redo give no tick.
        f.history.Redo();
        EXPECT_EQ(f.document.m_actions, c.expected);
    }
    THistoryFixture empty;
    empty.history.Undo();
    EXPECT_EQ(empty.document.m_actions, 0);
}

// A refused undo or redo must not move the position, or the history and the model would disagree
// about which edits are applied. Once the cell is back, the same edit can be undone after all.
TEST(COperationHistoryTest, AnEditWhoseObjectIsGoneIsRefusedAndThePositionStays) {
    THistoryFixture f;
    f.Push(44009, 1);
    f.model.cells.erase("x");
    EXPECT_FALSE(f.history.Undo());
    EXPECT_TRUE(f.history.CanUndo());
    EXPECT_EQ(f.history.GetUndoCount(), 1);
    f.model.cells["x"] = 1;
    EXPECT_TRUE(f.history.Undo());
    f.model.cells.erase("x");
    EXPECT_FALSE(f.history.Redo());
    // The edit is still waiting to be redone after the refusal.
    EXPECT_EQ(f.history.GetRedoCount(), 1);
}

}  // namespace
}  // namespace corv::test
