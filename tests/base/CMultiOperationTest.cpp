// Groups of atom operations: merging on add, execution order, inversion, and a child whose object is gone.

#include "base/CMultiOperation.h"

#include <gtest/gtest.h>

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
