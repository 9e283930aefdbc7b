#include "model/ScoreLoading.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "base/CDizReadStream.h"
#include "base/CDizWriteStream.h"
#include "base/KindOrder.h"
#include "platform/CodePage.h"
#include "support/DamageHarness.h"

namespace corv {
namespace {

using testing::ElementsAre;

// Test-only kinds that exercise the loading protocol the way measures and their symbols do:
// a box owns leaves; a leaf names its box (row 0) and may need a partner leaf (row 1), like a tie its end.
constexpr TKindCode kBox = MakeKind("tbox");
constexpr TKindCode kLeaf = MakeKind("tlef");

class CTestContainer : public CScoreObject {
public:
    using CScoreObject::CScoreObject;
    ~CTestContainer() override {
        for (CScoreObject* child : m_children)
            delete child;
    }
    void Adopt(CScoreObject* child);
    void Remove(CScoreObject* child) { m_children.erase(std::find(m_children.begin(), m_children.end(), child)); }
    const std::vector<CScoreObject*>& Children() const { return m_children; }

private:
    std::vector<CScoreObject*> m_children;
};

class CTestLeaf : public CScoreObject {
public:
    CTestLeaf(TObjectId id) : CScoreObject(kLeaf, id) {}
    void Load(CDizReadStream& in) override {
        PrepareReferences(2);
        AddReference(0, in.ReadBE(4));
        const TObjectId partner = in.ReadBE(4);
        if (partner != 0) {
            m_needsPartner = true;
            AddReference(1, partner);
        }
        m_text = in.ReadString(kTextCodeUtf8);
    }
    void LinkByKind(CScoreObject* object) override {
        // A damaged file can name the box in both rows; a leaf joins one box, once.
        if (object->GetKind() == kBox && HasReference(0, object->GetId()) && !m_owner)
            static_cast<CTestContainer*>(object)->Adopt(this);
        else if (object->GetKind() == kLeaf && HasReference(1, object->GetId()))
            m_partner = object;
    }
    bool IsOrphan(std::vector<CScoreObject*>* deleted) override {
        // A "sweep" leaf stands for a marking dropped on load that takes its partner along, as a spanning
        // marking takes its anchors, and reports it.
        if (m_text == "sweep") {
            if (auto* partner = static_cast<CTestLeaf*>(m_partner)) {
                if (partner->m_owner)
                    partner->m_owner->Remove(partner);
                if (deleted)
                    deleted->push_back(partner);
                delete partner;
            }
            if (m_owner)
                m_owner->Remove(this);
            delete this;
            return true;
        }
        if (!m_needsPartner || m_partner)
            return false;
        if (m_owner)
            m_owner->Remove(this);
        delete this;
        return true;
    }
    CScoreObject* GetOwner() const override { return m_owner; }

    CTestContainer* m_owner = nullptr;
    CScoreObject* m_partner = nullptr;
    bool m_needsPartner = false;
    std::string m_text;
};

class CTestBox : public CTestContainer {
public:
    explicit CTestBox(TObjectId id) : CTestContainer(kBox, id) {}
    CScoreObject* GetOwner() const override { return m_owner; }
    void AfterLoad() override { m_afterLoadRuns++; }
    CScoreObject* m_owner = nullptr;
    int m_afterLoadRuns = 0;
};

void CTestContainer::Adopt(CScoreObject* child) {
    m_children.push_back(child);
    if (child->GetKind() == kLeaf)
        static_cast<CTestLeaf*>(child)->m_owner = this;
    else if (child->GetKind() == kBox)
        static_cast<CTestBox*>(child)->m_owner = this;
}

CKindFactory TestFactory() {
    CKindFactory factory;
    factory.Register(kBox, &CKindFactory::Make<CTestBox>);
    factory.Register(kLeaf, &CKindFactory::Make<CTestLeaf>);
    return factory;
}

// Builds a stream of records with a DIZ header.
class CStreamBuilder {
public:
    CStreamBuilder() { m_out.WriteHeader(); }
    CStreamBuilder& Box(TObjectId id) {
        m_out.BeginChunk(kBox, id);
        m_out.EndChunk();
        return *this;
    }
    CStreamBuilder& Leaf(TObjectId id, TObjectId box, const char* text = "", TObjectId partner = 0) {
        m_out.BeginChunk(kLeaf, id);
        m_out.WriteBE(box, 4);
        m_out.WriteBE(partner, 4);
        m_out.WriteString(text, kTextCodeUtf8);
        m_out.EndChunk();
        return *this;
    }
    CStreamBuilder& Unknown(TObjectId id) {
        m_out.BeginChunk(MakeKind("zzz?"), id);
        m_out.WriteBE(0xFFFFFFFF, 4);
        m_out.EndChunk();
        return *this;
    }
    std::vector<std::uint8_t> Bytes() const { return {m_out.Bytes().begin(), m_out.Bytes().end()}; }

private:
    CDizWriteStream m_out;
};

// A document load in miniature: records, boxes attached to the root, then the protocol.
struct TLoaded {
    CTestContainer root{MakeKind("scor"), 0};
    std::vector<CScoreObject*> list;
    std::int32_t counter = 0;
    bool streamOk = false;
    int unowned = 0;
};

void Load(TLoaded& loaded, const std::vector<std::uint8_t>& bytes) {
    CDizReadStream in(bytes);
    in.ReadHeader();
    loaded.streamOk = LoadChunkList(loaded.list, in, TestFactory());
    for (CScoreObject* object : loaded.list) {
        if (object->GetKind() == kBox)
            loaded.root.Adopt(object);
    }
    loaded.unowned = FinishLoad(loaded.list, loaded.counter);
}

std::vector<TObjectId> IdsOf(const std::vector<CScoreObject*>& objects) {
    std::vector<TObjectId> ids;
    for (const CScoreObject* o : objects)
        ids.push_back(o->GetId());
    return ids;
}

TEST(ScoreLoadingTest, LinksObjectsAndRenumbersThemFromTheDocumentCounter) {
    TLoaded loaded;
    loaded.counter = 100;
    Load(loaded, CStreamBuilder().Box(1).Leaf(2, 1, "Allegro").Leaf(3, 1, "Coda").Bytes());
    EXPECT_TRUE(loaded.streamOk);
    EXPECT_EQ(loaded.unowned, 0);
    EXPECT_THAT(IdsOf(loaded.list), ElementsAre(101u, 102u, 103u));
    EXPECT_EQ(loaded.counter, 103);
    ASSERT_EQ(loaded.root.Children().size(), 1u);
    auto* box = static_cast<CTestBox*>(loaded.root.Children()[0]);
    ASSERT_EQ(box->Children().size(), 2u);
    EXPECT_EQ(static_cast<CTestLeaf*>(box->Children()[0])->m_text, "Allegro");
    EXPECT_EQ(static_cast<CTestLeaf*>(box->Children()[1])->m_text, "Coda");
    EXPECT_EQ(box->m_afterLoadRuns, 1);
}

TEST(ScoreLoadingTest, SkipsRecordsOfUnknownKindsByTheirLength) {
    TLoaded loaded;
    Load(loaded, CStreamBuilder().Box(1).Unknown(9).Leaf(2, 1, "kept").Bytes());
    EXPECT_TRUE(loaded.streamOk);
    ASSERT_EQ(loaded.list.size(), 2u);
    EXPECT_EQ(static_cast<CTestLeaf*>(loaded.list[1])->m_text, "kept");
}

TEST(ScoreLoadingTest, OfTwoRecordsWithOneIdTheLaterIsReferenced) {
    TLoaded loaded;
    Load(loaded, CStreamBuilder().Box(5).Box(5).Leaf(2, 5).Bytes());
    ASSERT_EQ(loaded.root.Children().size(), 2u);
    EXPECT_TRUE(static_cast<CTestBox*>(loaded.root.Children()[0])->Children().empty());
    EXPECT_EQ(static_cast<CTestBox*>(loaded.root.Children()[1])->Children().size(), 1u);
}

TEST(ScoreLoadingTest, ObjectsMissingAPartnerRemoveThemselves) {
    TLoaded loaded;
    // Leaf 3 needs partner 4, which is not in the file; leaf 2 has its partner 6.
    Load(loaded, CStreamBuilder().Box(1).Leaf(2, 1, "tie start", 6).Leaf(3, 1, "lost", 4).Leaf(6, 1, "end").Bytes());
    EXPECT_EQ(loaded.unowned, 0);
    EXPECT_EQ(loaded.list.size(), 3u);
    auto* box = static_cast<CTestBox*>(loaded.root.Children()[0]);
    ASSERT_EQ(box->Children().size(), 2u);
    EXPECT_EQ(static_cast<CTestLeaf*>(box->Children()[0])->m_text, "tie start");
    EXPECT_EQ(static_cast<CTestLeaf*>(box->Children()[1])->m_text, "end");
}

TEST(ScoreLoadingTest, ObjectsNoContainerTookAreDeletedWithWhatTheyOwn) {
    TLoaded loaded;
    // Leaf 3 names a box that is not in the file; box 7 is never attached to the root (as if its owner's
    // record were lost), so it goes with its leaf.
    CDizReadStream in(CStreamBuilder().Box(1).Leaf(2, 1).Leaf(3, 99).Box(7).Leaf(8, 7).Bytes());
    in.ReadHeader();
    ASSERT_TRUE(LoadChunkList(loaded.list, in, TestFactory()));
    loaded.root.Adopt(loaded.list[0]);
    EXPECT_EQ(FinishLoad(loaded.list, loaded.counter), 2);
    EXPECT_EQ(loaded.list.size(), 2u);  // box 1 and leaf 2
    // LeakSanitizer checks that leaf 3, box 7 and leaf 8 were freed.
}

// Orphans that take a leaf along, one listed before them and one after, among leaves no box took: the check
// for unowned objects must see each object that stays with its own owner, so the strays go and the rest stay.
TEST(ScoreLoadingTest, WhatOrphansTakeAlongLeavesTheOwnershipCheckInStep) {
    TLoaded loaded;
    Load(loaded, CStreamBuilder()
                     .Box(1)
                     .Leaf(2, 1, "taken before")
                     .Leaf(3, 1, "sweep", 2)
                     .Leaf(4, 99, "stray")
                     .Leaf(5, 1, "kept")
                     .Leaf(6, 1, "sweep", 7)
                     .Leaf(7, 1, "taken after")
                     .Leaf(8, 99, "stray too")
                     .Leaf(9, 1, "last")
                     .Bytes());
    EXPECT_EQ(loaded.unowned, 2);
    ASSERT_EQ(loaded.list.size(), 3u);
    EXPECT_EQ(loaded.list[0]->GetKind(), kBox);
    EXPECT_EQ(static_cast<CTestLeaf*>(loaded.list[1])->m_text, "kept");
    EXPECT_EQ(static_cast<CTestLeaf*>(loaded.list[2])->m_text, "last");
    auto* box = static_cast<CTestBox*>(loaded.root.Children()[0]);
    EXPECT_EQ(box->Children().size(), 2u);
    // LeakSanitizer and AddressSanitizer check that every leaf that went was freed once.
}

TEST(ScoreLoadingTest, AbandonedLoadsFreeEverything) {
    std::vector<CScoreObject*> list;
    CDizReadStream in(CStreamBuilder().Box(1).Leaf(2, 1).Bytes());
    in.ReadHeader();
    LoadChunkList(list, in, TestFactory());
    EXPECT_EQ(DeleteUnowned(list), 2);
    EXPECT_TRUE(list.empty());
}

// Boxes in boxes, made by hand and listed in orders where an object's owner chain meets the chain of the object
// before it part way, or meets it only at an unowned end: what stays is what the root holds, whatever the order.
TEST(ScoreLoadingTest, UnownedObjectsGoWhereverTheirOwnerChainsMeet) {
    constexpr TObjectId kRoot = 0;
    constexpr TObjectId kNobody = 999;
    struct TCase {
        const char* name;
        std::vector<std::pair<TObjectId, TObjectId>> boxes;  // id and owner, in list order
        std::vector<TObjectId> kept;
        int deleted;
    };
    const std::vector<TCase> cases = {
        {"a deep chain, then siblings at each depth",
         {{1, kRoot}, {2, 1}, {3, 2}, {4, 3}, {5, 3}, {6, 2}, {7, 1}},
         {1, 2, 3, 4, 5, 6, 7},
         0},
        {"an unowned subtree listed among owned objects",
         {{1, kRoot}, {2, 1}, {10, kNobody}, {11, 10}, {3, 2}, {12, 11}, {4, 2}, {13, 10}},
         {1, 2, 3, 4},
         1},
        {"a chain that meets the last one part way up to an unowned end",
         {{10, kNobody}, {11, 10}, {12, 11}, {13, 12}, {14, 11}, {1, kRoot}, {15, 13}, {2, 1}},
         {1, 2},
         1},
        {"children listed before their owners", {{4, 3}, {3, 2}, {2, 1}, {1, kNobody}, {5, kRoot}, {6, 5}}, {5, 6}, 1},
        {"two unowned trees whose chains alternate",
         {{10, kNobody}, {20, kNobody}, {11, 10}, {21, 20}, {12, 11}, {22, 21}, {13, 12}, {1, kRoot}},
         {1},
         2},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        CTestContainer root(MakeKind("scor"), 0);
        std::map<TObjectId, CTestBox*> byId;
        std::vector<CScoreObject*> list;
        for (const auto& [id, owner] : test.boxes) {
            byId[id] = new CTestBox(id);
            list.push_back(byId[id]);
        }
        for (const auto& [id, owner] : test.boxes) {
            if (owner == kRoot)
                root.Adopt(byId[id]);
            else if (owner != kNobody)
                byId.at(owner)->Adopt(byId[id]);
        }
        EXPECT_EQ(DeleteUnowned(list), test.deleted);
        EXPECT_EQ(IdsOf(list), test.kept);
        // LeakSanitizer checks that every unowned tree went whole.
    }
}

// A long list in heap order (box i owned by box i / 2, so an owner stands far before most of what it owns)
// where box 3 is unowned: the loaded boxes whose chain passes box 3 go with it, all others stay.
TEST(ScoreLoadingTest, UnownedSubtreesOfALongListGoWhole) {
    constexpr TObjectId kBoxes = 20000;
    CTestContainer root(MakeKind("scor"), 0);
    std::vector<CTestBox*> boxes(kBoxes + 1);
    std::vector<CScoreObject*> list;
    for (TObjectId id = 1; id <= kBoxes; ++id) {
        boxes[id] = new CTestBox(id);
        list.push_back(boxes[id]);
    }
    root.Adopt(boxes[1]);
    for (TObjectId id = 4; id <= kBoxes; ++id)
        boxes[id / 2]->Adopt(boxes[id]);
    boxes[1]->Adopt(boxes[2]);
    std::vector<TObjectId> kept;
    for (TObjectId id = 1; id <= kBoxes; ++id) {
        TObjectId top = id;
        while (top > 3)
            top /= 2;
        if (top != 3)
            kept.push_back(id);
    }
    EXPECT_EQ(DeleteUnowned(list), 1);
    EXPECT_EQ(IdsOf(list), kept);
    // LeakSanitizer checks that box 3 went with everything under it.
}

// Owners that name each other make no end: the objects on such a chain leave the list but are not deleted
// (deleting them would free each twice), whichever of them the list gives first.
TEST(ScoreLoadingTest, ObjectsOnAnOwnerCycleLeaveTheListUndeleted) {
    for (const bool childFirst : {false, true}) {
        SCOPED_TRACE(childFirst ? "the child first" : "the cycle first");
        CTestContainer root(MakeKind("scor"), 0);
        auto* first = new CTestBox(1);
        auto* second = new CTestBox(2);
        auto* child = new CTestBox(3);
        auto* kept = new CTestBox(4);
        first->Adopt(second);
        second->Adopt(first);
        first->Adopt(child);
        root.Adopt(kept);
        std::vector<CScoreObject*> list = childFirst ? std::vector<CScoreObject*>{child, kept, first, second}
                                                     : std::vector<CScoreObject*>{first, second, kept, child};
        EXPECT_EQ(DeleteUnowned(list), 0);
        EXPECT_EQ(IdsOf(list), std::vector<TObjectId>{4});
        second->Remove(first);
        first->Remove(second);
        delete first;  // with the child
        delete second;
    }
}

TEST(ScoreLoadingTest, SortByKindOrderIsStable) {
    std::vector<std::unique_ptr<CScoreObject>> owned;
    std::vector<CScoreObject*> list;
    for (auto [kind, id] : std::initializer_list<std::pair<TKindCode, TObjectId>>{{MakeKind("pdv~"), 1},
                                                                                  {MakeKind("tnot"), 2},
                                                                                  {MakeKind("lpv~"), 3},
                                                                                  {MakeKind("temk"), 4},
                                                                                  {MakeKind("note"), 5},
                                                                                  {MakeKind("pchg"), 6},
                                                                                  {MakeKind("part"), 7}}) {
        owned.push_back(std::make_unique<CScoreObject>(kind, id));
        list.push_back(owned.back().get());
    }
    SortByKindOrder(list);
    EXPECT_THAT(IdsOf(list), ElementsAre(7u, 2u, 5u, 6u, 1u, 4u, 3u));
}

TEST(ScoreLoadingTest, SortByKindOrderKeepsStreamOrderAmongEqualOrders) {
    // A long paste-like list: kinds sharing an order ("stem"/"tstm", "note"/"tnot") and kinds outside the
    // table (sharing the order of "pdv~") are interleaved; ids give the stream position.
    const TKindCode kinds[] = {MakeKind("lpv~"), MakeKind("temk"), MakeKind("tstm"), MakeKind("pdv~"),
                               MakeKind("note"), MakeKind("stem"), MakeKind("vis~"), MakeKind("tnot"),
                               MakeKind("tre~"), MakeKind("tre-"), MakeKind("scor")};
    std::vector<std::unique_ptr<CScoreObject>> owned;
    std::vector<CScoreObject*> list;
    for (TObjectId id = 1; id <= 200; ++id) {
        owned.push_back(std::make_unique<CScoreObject>(kinds[(id * 7) % std::size(kinds)], id));
        list.push_back(owned.back().get());
    }
    SortByKindOrder(list);
    ASSERT_EQ(list.size(), 200u);
    for (std::size_t i = 1; i < list.size(); ++i) {
        const int before = ObjectKindOrder(list[i - 1]->GetKind());
        const int after = ObjectKindOrder(list[i]->GetKind());
        SCOPED_TRACE(i);
        ASSERT_LE(before, after);
        if (before == after) {
            EXPECT_LT(list[i - 1]->GetId(), list[i]->GetId());
        }
    }
    EXPECT_EQ(list.front()->GetKind(), MakeKind("scor"));
    EXPECT_EQ(list.back()->GetKind(), MakeKind("lpv~"));
}

TEST(ScoreLoadingTest, DamagedStreamsAreReportedAndNeverCrash) {
    const std::vector<std::uint8_t> valid = CStreamBuilder()
                                                .Box(1)
                                                .Leaf(2, 1, "Andante", 3)
                                                .Leaf(3, 1, "con moto")
                                                .Unknown(4)
                                                .Box(5)
                                                .Leaf(6, 5, "Fine")
                                                .Bytes();
    std::set<std::size_t> cleanCuts;
    {
        CDizReadStream in(valid);
        in.ReadHeader();
        TDizRecord record;
        cleanCuts.insert(static_cast<std::size_t>(in.Position()));
        while (in.BeginRecord(record)) {
            in.EndRecord(record);
            cleanCuts.insert(static_cast<std::size_t>(in.Position()));
        }
    }
    const auto read = [](std::span<const std::uint8_t> bytes) {
        TLoaded loaded;
        Load(loaded, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        return loaded.streamOk ? test::ReadVerdict::Loaded : test::ReadVerdict::Refused;
    };
    test::ExpectTruncationsRefused(valid, read, cleanCuts);
    test::RunSingleByteCorruptions(valid, read);
}

}  // namespace
}  // namespace corv
