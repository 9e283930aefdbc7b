// Groups of atom operations: merging on add (as a walk through every child would), execution order,
// inversion, and a child whose object is gone.

#include "base/CMultiOperation.h"

#include <gtest/gtest.h>

#include <random>

#include "base/CTestOperations.h"

namespace corv::test {
namespace {

constexpr std::int32_t kMerging = 4;

std::vector<std::string> Children(const CMultiOperation& group) {
    std::vector<std::string> rows;
    for (int i = 0; i < group.GetChildCount(); ++i) {
        const auto& op = static_cast<const COpSetCell&>(group.GetChild(i));
        rows.push_back(std::to_string(op.GetOld()) + ">" + std::to_string(op.GetNew()));
    }
    return rows;
}

TEST(CMultiOperationTest, AddMergesOrAppends) {
    struct TStep {
        const char* cell;
        int value;
        std::int32_t mergeKind;
        int changedBefore = -1;  // the cell's value is changed outside the group first, when not -1
    };
    const struct {
        const char* name;
        std::vector<TStep> steps;
        std::vector<std::string> children;
    } cases[] = {
        {"a to b then b to c folds into a to c", {{"x", 2, kMerging}, {"x", 3, kMerging}}, {"1>3"}},
        {"the search runs back past another target",
         {{"x", 2, kMerging}, {"y", 9, kMerging}, {"x", 3, kMerging}},
         {"1>3", "5>9"}},
        {"a change from another old value is appended", {{"x", 2, kMerging}, {"x", 7, kMerging, 3}}, {"1>2", "3>7"}},
        {"merge kind 0 never merges", {{"x", 2, 0}, {"x", 3, 0}}, {"1>2", "2>3"}},
        {"a newer child of the same target that refuses is passed over for an older one",
         {{"x", 2, kMerging}, {"x", 8, kMerging, 7}, {"x", 3, kMerging, 2}},
         {"1>3", "7>8"}},
        {"another merge kind on the same target is appended",
         {{"x", 2, kMerging}, {"x", 3, kMerging + 1}},
         {"1>2", "2>3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCellModel model{{{"x", 1}, {"y", 5}}, {}};
        CMultiOperation group(44000);
        for (const TStep& step : c.steps) {
            if (step.changedBefore >= 0)
                model.cells[step.cell] = step.changedBefore;
            auto op = std::make_unique<COpSetCell>(model, step.cell, step.value, step.mergeKind);
            ASSERT_TRUE(op->Execute());
            group.Add(std::move(op));
        }
        EXPECT_EQ(Children(group), c.children);
    }
}

// The group's merge rule as a walk over every child, newest first: what Add must keep doing, however it finds
// the candidates.
void AddByWalkingAllChildren(std::vector<std::unique_ptr<CAtomOperation>>& children,
                             std::unique_ptr<CAtomOperation> operation) {
    if (operation->GetMergeKind() != 0) {
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            if ((*child)->CanMerge(*operation)) {
                (*child)->Merge(*operation);
                return;
            }
        }
    }
    children.push_back(std::move(operation));
}

TEST(CMultiOperationTest, RandomEditsMergeAsAWalkThroughEveryChildWould) {
    std::mt19937 random(20261214);
    const std::vector<std::string> cells = {"a", "b", "c", "d", "e"};
    for (int run = 0; run < 200; ++run) {
        SCOPED_TRACE(run);
        TCellModel model;
        for (const std::string& cell : cells)
            model.cells[cell] = 0;
        CMultiOperation group(44000);
        std::vector<std::unique_ptr<CAtomOperation>> expected;
        const int steps = 1 + static_cast<int>(random() % 60);
        for (int step = 0; step < steps; ++step) {
            const std::string& cell = cells[random() % cells.size()];
            // Sometimes the cell changes behind the group's back, so that a later step starts from a value no
            // child ends with.
            if (random() % 5 == 0)
                model.cells[cell] = static_cast<int>(random() % 4);
            const int value = static_cast<int>(random() % 4);
            const std::int32_t kind = static_cast<std::int32_t>(random() % 3);  // 0 never merges
            auto op = std::make_unique<COpSetCell>(model, cell, value, kind);
            auto twin = std::make_unique<COpSetCell>(model, cell, value, kind);
            ASSERT_TRUE(op->Execute());
            group.Add(std::move(op));
            AddByWalkingAllChildren(expected, std::move(twin));
        }
        ASSERT_EQ(group.GetChildCount(), static_cast<int>(expected.size()));
        for (int i = 0; i < group.GetChildCount(); ++i) {
            const auto& got = static_cast<const COpSetCell&>(group.GetChild(i));
            const auto& want = static_cast<const COpSetCell&>(*expected[static_cast<std::size_t>(i)]);
            EXPECT_EQ(got.GetCell(), want.GetCell());
            EXPECT_EQ(got.GetMergeKind(), want.GetMergeKind());
            EXPECT_EQ(got.GetOld(), want.GetOld());
            EXPECT_EQ(got.GetNew(), want.GetNew());
        }
    }
}

// Cells a, b and c set to 1, each by one child of the group.
void SetAllToOne(TCellModel& model, CMultiOperation& group) {
    for (const char* cell : {"a", "b", "c"}) {
        auto op = std::make_unique<COpSetCell>(model, cell, 1);
        op->Execute();
        group.Add(std::move(op));
    }
    ASSERT_EQ(model.log.size(), 3U);
}

TEST(CMultiOperationTest, InverseRunsChildInversesNewestFirstAndRestores) {
    TCellModel model{{{"a", 0}, {"b", 0}, {"c", 0}}, {}};
    CMultiOperation group(44000);
    SetAllToOne(model, group);
    model.log.clear();
    std::unique_ptr<COperation> inverse = group.CreateInverse();
    ASSERT_TRUE(inverse);
    EXPECT_EQ(inverse->GetUndoNameId(), 0);
    EXPECT_EQ(inverse->GetDescription(), " - inverted");
    EXPECT_TRUE(inverse->Execute());
    EXPECT_EQ(model.log, (std::vector<std::string>{"c=0", "b=0", "a=0"}));
    // The group keeps its order and runs forward again.
    model.log.clear();
    EXPECT_TRUE(group.Execute());
    EXPECT_EQ(model.log, (std::vector<std::string>{"a=1", "b=1", "c=1"}));
}

TEST(CMultiOperationTest, AChildWhoseObjectIsGoneFailsTheGroupAndTakesBackTheRest) {
    TCellModel model{{{"a", 0}, {"b", 0}, {"c", 0}}, {}};
    CMultiOperation group(44000);
    SetAllToOne(model, group);
    std::unique_ptr<COperation> inverse = group.CreateInverse();
    model.cells.erase("b");
    model.log.clear();
    EXPECT_FALSE(inverse->Execute());
    // c was set back, b could not be, so c is applied again: the model is as it was.
    EXPECT_EQ(model.log, (std::vector<std::string>{"c=0", "c=1"}));
    EXPECT_EQ(model.cells, (std::map<std::string, int>{{"a", 1}, {"c", 1}}));
}

}  // namespace
}  // namespace corv::test
