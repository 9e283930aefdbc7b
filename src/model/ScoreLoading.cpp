#include "model/ScoreLoading.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_set>

#include "base/CDizReadStream.h"
#include "base/KindOrder.h"
#include "model/AskForMemory.h"
#include "model/CIdAssigner.h"

namespace corv {

bool LoadChunkList(std::vector<CScoreObject*>& list, CDizReadStream& in, const CKindFactory& factory,
                   std::vector<TObjectId>* ids) {
    TDizRecord record;
    while (in.BeginRecord(record)) {
        if (auto object = factory.Create(record.kind, record.id)) {
            object->Load(in);
            object->TrimReferences();
            if (ids)
                ids->push_back(object->GetId());
            list.push_back(object.release());
        }
        in.EndRecord(record);
    }
    return !in.IsDamaged();
}

namespace {

// Recent answers of DeleteUnownedOf's owner walk: for an object, the object at the top of its owner chain (an
// object without an owner) and whether the chain runs into a cycle instead. A table of fixed size indexed by
// the object's address, where a later answer replaces an earlier one; small enough to stay in the processor's
// caches however long the list is.
class CChainTops {
public:
    struct TTop {
        CScoreObject* top = nullptr;
        bool cycle = false;
    };

    void Keep(const CScoreObject* object, TTop top) { m_slots[SlotOf(object)] = {object, top}; }

    // The top of the chain that starts at `start` (`start` itself when it has no owner). A walk that takes more
    // than `maxSteps` owners is in a cycle. Every object the walk passes keeps its answer.
    TTop Walk(CScoreObject* start, std::size_t maxSteps) {
        m_path.clear();
        TTop found;
        CScoreObject* object = start;
        for (;;) {
            const TSlot& slot = m_slots[SlotOf(object)];
            if (slot.object == object) {
                found = slot.top;
                break;
            }
            m_path.push_back(object);
            if (m_path.size() > maxSteps) {
                found.cycle = true;
                break;
            }
            CScoreObject* const owner = object->GetOwner();
            if (!owner) {
                found.top = object;
                break;
            }
            object = owner;
        }
        for (const CScoreObject* passed : m_path)
            Keep(passed, found);
        return found;
    }

private:
    static constexpr std::size_t kSlots = std::size_t{1} << 12;

    struct TSlot {
        const CScoreObject* object = nullptr;
        TTop top;
    };

    static std::size_t SlotOf(const CScoreObject* object) {
        // Objects lie at least 16 bytes apart; the bits above those spread neighbours over the table.
        const auto address = reinterpret_cast<std::uintptr_t>(object);
        return static_cast<std::size_t>((address >> 4) ^ (address >> 16)) & (kSlots - 1);
    }

    std::vector<TSlot> m_slots = std::vector<TSlot>(kSlots);
    std::vector<CScoreObject*> m_path;
};

// The links visit the objects of a long document long after they were read, and by then the records and objects
// read after them have pushed the first ones out of the processor's caches: each first visit would wait for
// memory. The link walk asks for the object a few places ahead while it links this one, so its memory is on its
// way when the walk gets there. The list holds an object mostly just before what it names (a chord before its
// heads, a measure before its symbols), so what a link reaches has mostly been asked for as well. The walks
// after the links (each object's after-load step, then the orphan test) visit every object again, and a long
// document's objects have left a core's own caches by the time each walk reaches them: they ask ahead the same
// way. A request for memory never faults, so an object the orphan test has deleted meanwhile may be asked for.
void AskAhead(const std::vector<CScoreObject*>& list, std::size_t at) {
    constexpr std::size_t kAhead = 24;
    if (at + kAhead >= list.size())
        return;
    AskForMemory(list[at + kAhead], 3 * 64);
}

// DeleteUnowned with each listed object's owner already asked (`owners[at]` for `list[at]`).
int DeleteUnownedOf(std::vector<CScoreObject*>& list, const std::vector<CScoreObject*>& owners) {
    // An owner chain that ends ends at an object without an owner: only those of the list can be roots here,
    // and there are few of them, where the list holds every object of the document.
    std::unordered_set<CScoreObject*> unownedInList;
    for (std::size_t at = 0; at < list.size(); ++at) {
        if (!owners[at])
            unownedInList.insert(list[at]);
    }
    // Owner chains are short (a note, its chord, measure, system manager, part, score); the bound only
    // stops a cycle of owners that a hostile file might make a class link.
    const std::size_t maxSteps = list.size() + 64;

    std::unordered_set<CScoreObject*> doomed;
    std::vector<CScoreObject*> roots;
    // The top of an owner chain is the top of the chain above the first owner, so each object's answer is kept
    // for the objects it owns: the list holds an owner before what it owns (a part, its staves and systems, a
    // measure, an event, a chord, its heads), mostly just before it, so a small table of recent answers finds
    // nearly every owner there, and the chains (whose owner tests search their containers' lists) are walked
    // once for all of their objects instead of up to the part for each run of objects with one owner.
    CChainTops tops;
    for (std::size_t at = 0; at < list.size(); ++at) {
        CScoreObject* const object = list[at];
        CScoreObject* top = object;
        bool cycle = false;
        if (CScoreObject* const firstOwner = owners[at]) {
            const CChainTops::TTop above = tops.Walk(firstOwner, maxSteps);
            top = above.top;
            cycle = above.cycle;
        }
        tops.Keep(object, {top, cycle});
        if (cycle) {
            // Dropped but not deleted: deleting inside an ownership cycle would free objects twice.
            doomed.insert(object);
        } else if (unownedInList.count(top)) {
            // The chain ends at a loaded object that nothing took: the whole subtree goes with its root.
            doomed.insert(object);
            if (top == object)
                roots.push_back(object);
        }
    }
    if (doomed.empty())
        return 0;

    list.erase(std::remove_if(list.begin(), list.end(), [&](CScoreObject* o) { return doomed.count(o) != 0; }),
               list.end());
    for (CScoreObject* root : roots)
        delete root;
    return static_cast<int>(roots.size());
}

}  // namespace

int DeleteUnowned(std::vector<CScoreObject*>& list) {
    // Each object is asked for its owner once: on a long document every visit of the list's objects misses the
    // processor's caches.
    std::vector<CScoreObject*> owners(list.size());
    for (std::size_t at = 0; at < list.size(); ++at)
        owners[at] = list[at]->GetOwner();
    return DeleteUnownedOf(list, owners);
}

int FinishLoad(std::vector<CScoreObject*>& list, std::int32_t& idCounter, std::vector<TObjectId>* ids,
               CReferenceArena* references) {
    int missing = 0;
    {
        CIdMap idMap;
        if (ids)
            idMap.Build(list, *ids);
        else
            idMap.Build(list);
        for (std::size_t at = 0; at < list.size(); ++at) {
            AskAhead(list, at);
            CScoreObject* const object = list[at];
            missing += object->ResolveReferences(idMap);
            object->ClearReferences();
        }
    }
    // Every table is cleared: the steps below run with the room the links took given back.
    if (ids)
        std::vector<TObjectId>().swap(*ids);
    if (references)
        references->Release();

    CIdAssigner assigner;
    assigner.SetCounter(&idCounter);
    assigner.AssignNewIds(list);

    for (std::size_t at = 0; at < list.size(); ++at) {
        AskAhead(list, at);
        list[at]->AfterLoad();
    }

    // An orphan may take others along (a dropped spanning marking deletes its anchors), which may come before
    // or after it in the list: what it reports deleted is never visited or kept. A survivor is asked for its
    // owner here, while the visit has it at hand, for the ownership check below: no orphan test changes the
    // owner of an object it leaves in place (an orphan deletes itself and reports what it takes along).
    std::vector<CScoreObject*> survivors;
    std::vector<CScoreObject*> owners;
    survivors.reserve(list.size());
    owners.reserve(list.size());
    std::unordered_set<CScoreObject*> gone;
    std::vector<CScoreObject*> deleted;
    for (std::size_t at = 0; at < list.size(); ++at) {
        AskAhead(list, at);
        CScoreObject* const object = list[at];
        if (gone.count(object))
            continue;
        deleted.clear();
        const bool orphan = object->IsOrphan(&deleted);
        gone.insert(deleted.begin(), deleted.end());
        if (!orphan) {
            survivors.push_back(object);
            owners.push_back(object->GetOwner());
        }
    }
    if (!gone.empty()) {
        std::size_t kept = 0;
        for (std::size_t at = 0; at < survivors.size(); ++at) {
            if (gone.count(survivors[at]))
                continue;
            survivors[kept] = survivors[at];
            owners[kept] = owners[at];
            ++kept;
        }
        survivors.resize(kept);
        owners.resize(kept);
    }
    list = std::move(survivors);
    return DeleteUnownedOf(list, owners) + missing;
}

void SortByKindOrder(std::vector<CScoreObject*>& list) {
    std::stable_sort(list.begin(), list.end(), [](const CScoreObject* a, const CScoreObject* b) {
        return ObjectKindOrder(a->GetKind()) < ObjectKindOrder(b->GetKind());
    });
}

}  // namespace corv
