// MIDI operations find their objects by id paths through the MIDI root, afresh at every execution. A small
// stand-in MIDI model (parts holding systems and tracks, measures under both, events under measures) plays the
// MIDI model's part; each lookup is counted so that the tests see which levels a resolution visits.

#include "base/CMidiAtomOperation.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/CMultiOperation.h"
#include "base/IEditDocument.h"

namespace corv {
namespace {

using L = IMidiPathObject;

// GetPathOwner answers from `owners` alone and gives null for a level without an entry, so a scene
// has to fill that map before paths can be taken from its nodes. Nodes own their children; the
// pointers back up are plain ones.
struct TNode : IMidiPathObject {
    TNode(std::int32_t id, TNode* owner) : id(id), owner(owner) {}
    std::int32_t GetPathId() const override { return id; }
    IMidiPathObject* GetPathOwner(int level) const override {
        const auto found = owners.find(level);
        return found == owners.end() ? nullptr : found->second;
    }
    std::int32_t id;
    TNode* owner;
    std::map<int, TNode*> owners;
    // Each node has its own heap allocation, so references to it stay valid while the lists grow.
    std::map<int, std::vector<std::unique_ptr<TNode>>> children;  // by level
    int value = 0;
};

class CStandInMidi : public IMidiPathRoot {
public:
    // The lookup is noted before the search, so a miss is logged as well.
    IMidiPathObject* FindPartById(std::int32_t id) override {
        lookups.push_back("part " + std::to_string(id));
        for (auto& part : parts) {
            if (part->id == id)
                return part.get();
        }
        return nullptr;
    }
    // Entries read "level id in owner id": "2 3 in 1" is track 3 looked up in part 1. The cast
    // relies on every object of this model being a TNode.
    IMidiPathObject* FindChildById(IMidiPathObject& owner, int level, std::int32_t id) override {
        lookups.push_back(std::to_string(level) + " " + std::to_string(id) + " in " +
                          std::to_string(owner.GetPathId()));
        for (auto& child : static_cast<TNode&>(owner).children[level]) {
            if (child->id == id)
                return child.get();
        }
        return nullptr;
    }

    TNode& AddPart(std::int32_t id) { return *parts.emplace_back(std::make_unique<TNode>(id, nullptr)); }
    static TNode& Add(TNode& owner, int level, std::int32_t id) {
        return *owner.children[level].emplace_back(std::make_unique<TNode>(id, &owner));
    }

    std::vector<std::unique_ptr<TNode>> parts;
    std::vector<std::string> lookups;
};

// Part 1 holds system 2 and track 3; measure 4 sits in both, event 5 in the measure.
struct TStandInScene {
    // The order of these members matters: each reference is initialised from the ones above it,
    // and the nodes live in `midi`.
    CStandInMidi midi;
    TNode& part = midi.AddPart(1);
    TNode& system = CStandInMidi::Add(part, L::kSystem, 2);
    TNode& track = CStandInMidi::Add(part, L::kTrack, 3);
    TNode& measure = CStandInMidi::Add(system, L::kMeasure, 4);
    TNode& event = CStandInMidi::Add(measure, L::kEvent, 5);

    TStandInScene() {
        // The track holds the same measure (a second entry naming it), as the MIDI model's measures sit in
        // both their track and their system.
        track.children[L::kMeasure].push_back(std::make_unique<TNode>(4, &track));
        system.owners[L::kPart] = &part;
        track.owners[L::kPart] = &part;
        measure.owners = {{L::kPart, &part}, {L::kSystem, &system}, {L::kTrack, &track}};
        event.owners[L::kMeasure] = &measure;
    }
};

// Sets the value of the deepest object its path names.
class COpSetValue : public CMidiAtomOperation {
public:
    // Only ids are kept, no object pointers. `root` may be null, in which case Execute fails
    // unless a document supplies one.
    COpSetValue(IMidiPathRoot* root, const TIdPath& ids, int depth, int value, std::int32_t mergeKind = 0)
        : CMidiAtomOperation(mergeKind), m_new(value) {
        SetRoot(root);
        Ids() = ids;
        SetDepth(depth);
    }
    // The inverse has the same path, depth and merge kind with the two values swapped. m_old is
    // filled in by Apply, so the inverse is meaningful only once the operation has run.
    std::unique_ptr<CAtomOperation> CreateAtomInverse() const override {
        auto inverse = std::make_unique<COpSetValue>(GetRoot(), GetPath(), GetDepth(), m_old, GetMergeKind());
        inverse->m_old = m_new;
        return inverse;
    }
    // A later change continues this one only if it hits the same target and started from the value
    // this one left: 0 to 1 accepts 1 to 2, but not 5 to 2.
    bool CanMerge(const COperation& other) const override {
        const auto* same = dynamic_cast<const COpSetValue*>(&other);
        return same && IsSameTarget(*same) && same->m_old == m_new;
    }
    // m_old stays, so 0 to 1 followed by 1 to 2 becomes 0 to 2. The unchecked cast relies on
    // CanMerge having accepted `other` first.
    bool Merge(const COperation& other) override {
        m_new = static_cast<const COpSetValue&>(other).m_new;
        return true;
    }
    int m_new;
    int m_old = 0;

protected:
    // Walks from the event level up to the part and changes the first object found. With path {1,
    // 2, 3, 4, 0} there is no event, so the measure gets the value. If the path names nothing at
    // all, this still counts as success.
    bool Apply() override {
        for (int level = kLevelCount - 1; level >= 0; --level) {
            if (auto* node = static_cast<TNode*>(GetObject(level))) {
                m_old = node->value;
                node->value = m_new;
                return true;
            }
        }
        return true;
    }
};

// The expected logs fix the order of resolution: part, track, system, measure, event. A measure is
// looked up in the system when the path names one, otherwise in the track. An id of 0 skips its
// level, except that a part id of 0 ends the resolution at once with success, and a measure
// without system or track fails. The first miss stops everything below it.
TEST(CMidiAtomOperationTest, ResolutionVisitsTheLevelsThePathAndDepthName) {
    const struct {
        const char* name;
        CMidiAtomOperation::TIdPath ids;
        int depth;
        bool resolves;
        std::vector<std::string> lookups;
    } cases[] = {
        {"event through the system",
         {1, 2, 3, 4, 5},
         4,
         true,
         {"part 1", "2 3 in 1", "1 2 in 1", "3 4 in 2", "4 5 in 4"}},
        {"measure through the track", {1, 0, 3, 4, 0}, 4, true, {"part 1", "2 3 in 1", "3 4 in 3"}},
        {"depth 3 never looks the event up", {1, 2, 0, 4, 5}, 3, true, {"part 1", "1 2 in 1", "3 4 in 2"}},
        {"level 0 unused: no lookup", {0, 0, 0, 0, 0}, 4, true, {}},
        {"part gone", {9, 2, 3, 4, 5}, 4, false, {"part 9"}},
        {"track gone", {1, 2, 9, 4, 5}, 4, false, {"part 1", "2 9 in 1"}},
        {"measure gone", {1, 2, 0, 9, 0}, 4, false, {"part 1", "1 2 in 1", "3 9 in 2"}},
        {"event gone", {1, 2, 0, 4, 9}, 4, false, {"part 1", "1 2 in 1", "3 4 in 2", "4 9 in 4"}},
        {"measure with neither system nor track", {1, 0, 0, 4, 0}, 4, false, {"part 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TStandInScene scene;
        COpSetValue op(&scene.midi, c.ids, c.depth, 7);
        EXPECT_EQ(op.Execute(), c.resolves);
        EXPECT_EQ(scene.midi.lookups, c.lookups);
        if (!c.resolves) {
            // All values start at 0 and the operation would write 7, so a sum of 0 shows that
            // nothing was written.
            EXPECT_EQ(scene.event.value + scene.measure.value + scene.part.value, 0) << "a failed step changed data";
        }
    }
}

TEST(CMidiAtomOperationTest, WithoutARootNothingExecutes) {
    // The same empty path succeeds in the table above, so the missing root alone is what makes
    // this fail.
    COpSetValue op(nullptr, {0, 0, 0, 0, 0}, 4, 1);
    EXPECT_FALSE(op.Execute());
}

TEST(CMidiAtomOperationTest, PathSettersNameEveryOwnerOfTheObject) {
    TStandInScene scene;
    CMidiAtomOperation::TIdPath ids{};
    CMidiAtomOperation::SetPathFromMeasure(scene.measure, ids);
    EXPECT_EQ(ids, (CMidiAtomOperation::TIdPath{1, 2, 3, 4, 0}));
    ids = {};
    // The flag decides whether the system's part is entered too. `ids` is cleared beforehand so
    // that the part id from the measure's path cannot pass for a result of this call.
    CMidiAtomOperation::SetPathFromSystem(scene.system, ids, false);
    EXPECT_EQ(ids, (CMidiAtomOperation::TIdPath{0, 2, 0, 0, 0}));
    CMidiAtomOperation::SetPathFromSystem(scene.system, ids, true);
    EXPECT_EQ(ids, (CMidiAtomOperation::TIdPath{1, 2, 0, 0, 0}));
    ids = {};
    CMidiAtomOperation::SetPathFromTrack(scene.track, ids);
    EXPECT_EQ(ids, (CMidiAtomOperation::TIdPath{1, 0, 3, 0, 0}));
}

TEST(CMidiAtomOperationTest, AnEventReplacedUnderItsIdIsFoundAgainAndUndoIsExact) {
    TStandInScene scene;
    CMultiOperation group(44000);
    auto op = std::make_unique<COpSetValue>(&scene.midi, CMidiAtomOperation::TIdPath{1, 2, 3, 4, 5}, 4, 7);
    ASSERT_TRUE(op->Execute());
    group.Add(std::move(op));
    EXPECT_EQ(scene.event.value, 7);

    // The model rebuilds the event: a new object under the same id.
    scene.measure.children[L::kEvent].clear();
    // The old event is destroyed by now and `scene.event` refers to nothing, so from here on only
    // `rebuilt` may be read.
    TNode& rebuilt = CStandInMidi::Add(scene.measure, L::kEvent, 5);
    rebuilt.value = 7;
    // The inverse was built from ids, so it finds the new object and writes the old value 0 into
    // it; running the group again sets 7.
    auto undo = group.CreateInverse();
    ASSERT_TRUE(undo);
    undo->Execute();
    EXPECT_EQ(rebuilt.value, 0);
    group.Execute();
    EXPECT_EQ(rebuilt.value, 7);
}

TEST(CMidiAtomOperationTest, SuccessiveChangesOfOneTargetMergeOthersDoNot) {
    TStandInScene scene;
    constexpr std::int32_t kMerge = 8;
    const CMidiAtomOperation::TIdPath eventPath{1, 2, 3, 4, 5};
    const CMidiAtomOperation::TIdPath measurePath{1, 2, 3, 4, 0};
    CMultiOperation group(44000);
    // The event goes 0 to 1, 1 to 2 and 2 to 3 with a measure change in between. The later event
    // changes fold into the first child past the measure's, leaving 0 to 3 and 0 to 5, hence two
    // children, and one inverse brings both back to 0.
    for (const auto& [path, value] : {std::pair{eventPath, 1}, {measurePath, 5}, {eventPath, 2}, {eventPath, 3}}) {
        auto op = std::make_unique<COpSetValue>(&scene.midi, path, 4, value, kMerge);
        ASSERT_TRUE(op->Execute());
        group.Add(std::move(op));
    }
    EXPECT_EQ(group.GetChildCount(), 2);
    group.CreateInverse()->Execute();
    EXPECT_EQ(scene.event.value, 0);
    EXPECT_EQ(scene.measure.value, 0);
}

TEST(CMidiAtomOperationTest, TheDocumentGivesTheRoot) {
    struct TDocument : IEditDocument {
        IMidiPathRoot* GetMidiPathRoot() override { return root; }
        IMidiPathRoot* root = nullptr;
    };
    TStandInScene scene;
    TDocument document;
    document.root = &scene.midi;
    // Built without a root, this would fail as in the test above; SetDocument is what lets it
    // reach the scene.
    COpSetValue op(nullptr, {1, 2, 3, 4, 5}, 4, 4);
    op.SetDocument(&document);
    EXPECT_TRUE(op.Execute());
    EXPECT_EQ(scene.event.value, 4);
}

}  // namespace
}  // namespace corv
