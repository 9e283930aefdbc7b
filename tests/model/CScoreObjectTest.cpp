#include "model/CScoreObject.h"

#include <gtest/gtest.h>

#include <memory>

namespace corv {
namespace {

class CReferringObject : public CScoreObject {
public:
    CReferringObject() : CScoreObject(MakeKind("test"), 1) {
        AddReference(0, 10);
        AddReference(2, 30);
        AddReference(2, 31);
    }
    void LinkByKind(CScoreObject* object) override { offered.push_back(object->GetId()); }
    std::vector<TObjectId> offered;

    using CScoreObject::AddReference;
    using CScoreObject::FirstReference;
    using CScoreObject::PrepareReferences;
    using CScoreObject::SetReference;
    // Every row as the table answers it.
    std::vector<std::vector<TObjectId>> Rows(int count) const {
        std::vector<std::vector<TObjectId>> rows(static_cast<std::size_t>(count));
        for (int row = 0; row < count; ++row)
            for (int k = 0; k < GetReferenceCount(row); ++k)
                rows[static_cast<std::size_t>(row)].push_back(GetReference(row, k));
        return rows;
    }
};

TEST(CScoreObjectTest, UpdateMarkedFollowsTheSelection) {
    CScoreObject plain(MakeKind("text"), 1);
    plain.Select();
    EXPECT_TRUE(plain.UpdateMarked());
    EXPECT_TRUE(plain.IsMarked());
    plain.Deselect();
    EXPECT_FALSE(plain.UpdateMarked());
    EXPECT_FALSE(plain.IsMarked());
}

TEST(CScoreObjectTest, ResolvesReferencesRowByRowAndSkipsMissingIds) {
    CReferringObject referring;
    CScoreObject a(MakeKind("meas"), 10), c(MakeKind("slu["), 31);
    const CIdMap map = {{10, &a}, {31, &c}};
    referring.ResolveReferences(map);
    EXPECT_EQ(referring.offered, (std::vector<TObjectId>{10, 31}));
    EXPECT_TRUE(referring.HasReference(2, 30));
    EXPECT_FALSE(referring.HasReference(1, 10));
    EXPECT_FALSE(referring.HasReference(7, 10));
    referring.ClearReferences();
    EXPECT_FALSE(referring.HasReference(0, 10));
}

TEST(CScoreObjectTest, IdMapFindsTheLaterOfEqualIdsWhetherIdsAreDenseOrFarFlung) {
    // A file's own ids index a table; a hostile file's huge ids go to the sorted list and size nothing.
    for (const TObjectId far : {TObjectId{7}, TObjectId{0xFFFFFFF0u}}) {
        CScoreObject first(MakeKind("meas"), 3), second(MakeKind("meas"), 3), other(MakeKind("slu["), far);
        CIdMap map;
        map.Build({&first, &other, &second});
        EXPECT_EQ(map.Find(3), &second) << far;
        EXPECT_EQ(map.Find(far), &other) << far;
        EXPECT_EQ(map.Find(4), nullptr) << far;
        EXPECT_EQ(map.Find(far + 1), nullptr) << far;
    }
    EXPECT_EQ(CIdMap().Find(0), nullptr);
}

TEST(CScoreObjectTest, RowsFilledInAnyOrderKeepTheirOwnEntries) {
    // Records add to earlier rows after later ones exist, and prepare rows they leave empty.
    CReferringObject referring;  // row 0: 10; row 2: 30, 31
    referring.AddReference(1, 20);
    referring.AddReference(0, 11);
    referring.PrepareReferences(5);
    referring.AddReference(4, 40);
    referring.AddReference(2, 32);
    referring.SetReference(2, 0, 33);
    referring.SetReference(3, 0, 99);  // row 3 is empty: nothing to replace
    referring.AddReference(-1, 7);     // no such row
    EXPECT_EQ(referring.Rows(6), (std::vector<std::vector<TObjectId>>{{10, 11}, {20}, {33, 31, 32}, {}, {40}, {}}));
    EXPECT_EQ(referring.FirstReference(2), 33u);
    EXPECT_EQ(referring.FirstReference(3), 0u);
    EXPECT_EQ(referring.GetReference(2, 3), 0u);
    EXPECT_EQ(referring.GetReference(-1, 0), 0u);
    EXPECT_TRUE(referring.HasReference(4, 40));
    EXPECT_FALSE(referring.HasReference(3, 40));
}

TEST(CScoreObjectTest, TablesGrownInALoadArenaHoldWhatTablesOnTheHeapHold) {
    // Two objects filled in turns, as a load's records are not: each table grows both at the arena's end (in
    // place) and behind the other's (moved). One grows on after the scope closed, as a link may, and moves to
    // the heap; the other is deleted with its table still in the arena.
    const auto fill = [](CReferringObject& first, CReferringObject& second) {
        for (TObjectId i = 0; i < 40; ++i) {
            first.AddReference(static_cast<int>(i % 3), 100 + i);
            second.AddReference(static_cast<int>(2 - i % 3), 200 + i);
            if (i == 20)
                first.PrepareReferences(6);
        }
    };
    CReferringObject heapFirst, heapSecond;
    fill(heapFirst, heapSecond);
    heapFirst.AddReference(4, 999);

    CReferenceArena arena;
    std::unique_ptr<CReferringObject> first, second;
    {
        const CReferenceArena::TScope scope(arena);
        first = std::make_unique<CReferringObject>();
        second = std::make_unique<CReferringObject>();
        fill(*first, *second);
    }
    EXPECT_EQ(CReferenceArena::Current(), nullptr);
    EXPECT_EQ(second->Rows(3), heapSecond.Rows(3));
    second.reset();
    first->AddReference(4, 999);
    EXPECT_EQ(first->Rows(6), heapFirst.Rows(6));
    first->ClearReferences();
    EXPECT_EQ(first->GetReferenceCount(0), 0);
}

}  // namespace
}  // namespace corv
