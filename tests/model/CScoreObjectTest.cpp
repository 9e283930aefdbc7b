#include "model/CScoreObject.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"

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
    using CScoreObject::ReadReferenceRow;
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

TEST(CScoreObjectTest, IdMapOverTheReadIdsAnswersEveryIdAsItsObjectsDo) {
    // Ids read in order, one by one, are answered from the list itself; any other ids from a table or a sorted
    // list. Every id near and at the ends must find the object a map built entry by entry finds.
    constexpr TObjectId kTop = 0xFFFFFFFFu;
    const std::vector<std::vector<TObjectId>> cases = {
        {5, 6, 7, 8},                // a run
        {0, 1, 2},                   // a run from id 0
        {kTop - 2, kTop - 1, kTop},  // a run that ends at the largest id
        {kTop - 1, kTop, 0, 1},      // wraps: not a run
        {5, 7, 6, 8},                // out of order
        {5, 6, 6, 7},                // an id twice: the later object is found
        {9},
        {},
    };
    for (const std::vector<TObjectId>& ids : cases) {
        std::vector<std::unique_ptr<CScoreObject>> objects;
        std::vector<CScoreObject*> list;
        std::vector<CIdMap::TEntry> entries;
        for (const TObjectId id : ids) {
            objects.push_back(std::make_unique<CScoreObject>(MakeKind("meas"), id));
            list.push_back(objects.back().get());
            entries.emplace_back(id, list.back());
        }
        CIdMap map;
        map.Build(list, ids);
        std::vector<TObjectId> asked = {0, 1, 2, 3, 4, 9, 10, kTop - 3, kTop - 2, kTop - 1, kTop};
        for (const TObjectId id : ids)
            asked.insert(asked.end(), {id - 1, id, id + 1});
        for (const TObjectId id : asked) {
            CScoreObject* expected = nullptr;
            for (const CIdMap::TEntry& entry : entries) {
                if (entry.first == id)
                    expected = entry.second;
            }
            EXPECT_EQ(map.Find(id), expected) << "id " << id << " of " << ::testing::PrintToString(ids);
        }
    }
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

TEST(CScoreObjectTest, IdListsReadIntoARowHoldWhatTheyHoldAddedOneByOne) {
    // Lists read into rows before, between and after the rows the constructor made, on the heap and in a load
    // arena, and behind a second table that keeps the first from growing where it stands.
    const std::vector<std::pair<int, std::vector<TObjectId>>> lists = {
        {1, {20, 21, 22}}, {4, {40}}, {2, {}}, {0, {11, 12, 13, 14, 15, 16, 17, 18, 19}}, {2, {32, 33}}};
    CDizWriteStream out;
    for (const auto& [row, ids] : lists)
        out.WriteIdList(ids);
    CReferringObject expected;
    for (const auto& [row, ids] : lists)
        for (const TObjectId id : ids)
            expected.AddReference(row, id);

    CReferenceArena arena;
    for (const bool inArena : {false, true}) {
        SCOPED_TRACE(inArena);
        std::unique_ptr<CReferenceArena::TScope> scope;
        if (inArena)
            scope = std::make_unique<CReferenceArena::TScope>(arena);
        CReferringObject read, between;
        CDizReadStream in(out);
        for (const auto& [row, ids] : lists) {
            EXPECT_EQ(read.ReadReferenceRow(in, row), static_cast<int>(ids.size()));
            between.AddReference(3, 99);
        }
        EXPECT_TRUE(in.AtEnd());
        EXPECT_FALSE(in.IsDamaged());
        EXPECT_EQ(read.Rows(6), expected.Rows(6));
        read.ClearReferences();
        between.ClearReferences();
    }
}

TEST(CScoreObjectTest, AnIdListRunningPastTheDataLeavesTheRowAsItWas) {
    CDizWriteStream out;
    out.WriteBE(3, 2);  // three ids announced, two written
    out.WriteBE(50, 4);
    out.WriteBE(51, 4);
    CDizReadStream in(out);
    CReferringObject read;  // row 0: 10; row 2: 30, 31
    EXPECT_EQ(read.ReadReferenceRow(in, 2), 0);
    EXPECT_TRUE(in.IsDamaged());
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(read.Rows(3), (std::vector<std::vector<TObjectId>>{{10}, {}, {30, 31}}));

    // A list for no row is read past, whole.
    CDizWriteStream two;
    two.WriteIdList(std::vector<std::uint32_t>{60, 61});
    two.WriteBE(0x77, 1);
    CDizReadStream past(two);
    EXPECT_EQ(read.ReadReferenceRow(past, -1), 2);
    EXPECT_EQ(past.ReadBE(1), 0x77u);
    EXPECT_FALSE(past.IsDamaged());
}

TEST(CScoreObjectTest, AReleasedArenaHandsOutFreshRoom) {
    // A load releases its arena once every table taken from it is cleared; tables begun after that must not
    // land in the blocks it freed (the address sanitizer reports a write there).
    CReferenceArena arena;
    const CReferenceArena::TScope scope(arena);
    for (int round = 0; round < 2; ++round) {
        CReferringObject referring;
        for (TObjectId i = 0; i < 300; ++i)
            referring.AddReference(1, i);
        EXPECT_EQ(referring.GetReferenceCount(1), 300);
        EXPECT_EQ(referring.GetReference(1, 299), 299u);
        referring.ClearReferences();
        arena.Release();
    }
}

TEST(CScoreObjectTest, ATrimmedTableGrowsOnWithoutReachingTheNextOne) {
    // A load trims each record's table; the next record's table then starts where the trimmed one ends, and a
    // link that grows the first again must move it instead of writing over the second.
    CReferenceArena arena;
    const CReferenceArena::TScope scope(arena);
    CReferringObject first;  // row 0: 10; row 2: 30, 31, in a table with room for one entry more
    first.TrimReferences();
    const CReferringObject second;
    first.AddReference(2, 32);
    first.AddReference(2, 33);
    first.AddReference(0, 11);
    using TRows = std::vector<std::vector<TObjectId>>;
    EXPECT_EQ(first.Rows(3), (TRows{{10, 11}, {}, {30, 31, 32, 33}}));
    EXPECT_EQ(second.Rows(3), (TRows{{10}, {}, {30, 31}}));
    first.ClearReferences();
}

}  // namespace
}  // namespace corv
