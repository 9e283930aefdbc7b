#pragma once
// The base of every object of the score model (score, parts, systems, staves, measures, every symbol): its
// kind code, its object id, three user-interface flags, and the steps by which objects saved as separate DIZ
// records find each other again after a load (see ScoreLoading.h for the protocol that runs them).
//
// Objects are owned by their container and deleted through the virtual destructor. Between Load and the end
// of a load, an object keeps the ids it refers to in its reference table; nothing else keeps file ids.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "base/KindCode.h"
#include "model/CScoreSyncObject.h"

namespace corv {

class CDizReadStream;
class CMidiTempo;
class CScoreObject;

using TObjectId = std::uint32_t;
// The fifteen bytes of a chord's articulation record, as GetLayoutRecord hands them out.
using TLayoutRecord = std::array<std::uint8_t, 15>;
// Id to object, built once per load: a load looks up every reference of every object. The ids a file holds
// are nearly dense, so they index a table directly; a file with far-flung ids gets a sorted list instead, so a
// hostile id never sizes the table. Of two objects with one id the later one is found. An open numbers the
// objects one by one in the order it reads them and a save writes them in that order, so a saved document's ids
// mostly run one by one along the list read: then the list itself answers, and no table is made.
class CIdMap {
public:
    using TEntry = std::pair<TObjectId, CScoreObject*>;

    CIdMap() = default;
    // The objects under the ids given, in this order.
    CIdMap(std::initializer_list<TEntry> entries);

    // Every object of the list under its own id.
    void Build(const std::vector<CScoreObject*>& list);
    // The same, with each object's id taken from `ids` (one per object, in list order). When the ids run one by
    // one, the map answers from `list`, which must then stay as it is while the map is used.
    void Build(const std::vector<CScoreObject*>& list, const std::vector<TObjectId>& ids);
    void Build(std::vector<CScoreObject*>&& list, const std::vector<TObjectId>& ids) = delete;
    CScoreObject* Find(TObjectId id) const;

private:
    template <class TEntryAt>
    void Fill(std::size_t count, TEntryAt entryAt);

    std::vector<CScoreObject*> m_byId;  // dense: index is the id
    std::vector<TEntry> m_sorted;       // sparse: by id, the later of equal ids last
    // Ids that run one by one: the object of id `m_runFirst + k` is `m_run[k]`, for k below `m_runCount`.
    CScoreObject* const* m_run = nullptr;
    std::size_t m_runCount = 0;
    TObjectId m_runFirst = 0;
};

// Memory for the reference tables of the objects a document load reads. While a TScope is open on a thread, the
// tables that grow on that thread take their room from the arena, a large block at a time, and are never freed
// one by one: a long document's load would otherwise free a million small blocks between its passes, leaving the
// heap to sort them out in the middle of the next pass. Every table taken from the arena is cleared
// (CScoreObject::ClearReferences), or its object deleted, before the arena goes.
class CReferenceArena {
public:
    CReferenceArena() = default;
    CReferenceArena(const CReferenceArena&) = delete;
    CReferenceArena& operator=(const CReferenceArena&) = delete;

    // Room for at least `needed` ids holding the `used` first ids of `table` (taken from this arena, or null),
    // `wanted` (at least `needed`) when the block has it. The arena's last table is extended where it stands,
    // which costs no copy; any other table moves behind it. Answers where the table now is.
    TObjectId* Grow(TObjectId* table, std::size_t used, std::size_t needed, std::size_t wanted);
    // The room of `table`, taken from this arena with `used` ids in use: the last table has the room taken for
    // it, any other is full (it can't grow where it stands).
    std::size_t Room(const TObjectId* table, std::size_t used) const;
    // Gives the unused end of `table` (`used` ids in use) back when it is the arena's last table.
    void Trim(const TObjectId* table, std::size_t used);
    // Frees every block once no table lives in them any more (every table taken from the arena cleared, or its
    // object deleted); the arena may hand out room again after.
    void Release();

    // The arena of the calling thread's open scope, or null.
    static CReferenceArena* Current();

    class TScope {
    public:
        explicit TScope(CReferenceArena& arena);
        ~TScope();
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;

    private:
        CReferenceArena* m_outer;
    };

private:
    std::vector<std::unique_ptr<TObjectId[]>> m_blocks;
    TObjectId* m_last = nullptr;  // the table handed out last, whose room reaches m_free
    TObjectId* m_free = nullptr;  // the unused end of the last block
    std::size_t m_left = 0;       // ids left there
};

class CScoreObject : public CScoreSyncObject {
public:
    CScoreObject(TKindCode kind, TObjectId id) : m_kind(kind), m_id(id) {}
    ~CScoreObject() override { ClearReferences(); }

    TKindCode GetKind() const { return m_kind; }
    TObjectId GetId() const { return m_id; }
    void SetId(TObjectId id) { m_id = id; }

    // The MIDI twin as a tempo event: a metronome mark's or a tempo symbol's; null for any other
    // (ScoreMidiTwins.cpp).
    CMidiTempo* GetMidiTempo() const;

    // Score-side MIDI event symbols answer their event subtype; others 0.
    virtual int GetEventSubtype() const { return 0; }
    // A chord copies its articulation record into `record` and answers true (byte meanings: CStemArticulations);
    // every other object leaves `record` alone and answers false.
    virtual bool GetLayoutRecord(TLayoutRecord& /*record*/) const { return false; }

    virtual bool IsSelected() const { return m_selected; }
    virtual void Select() { m_selected = true; }
    virtual void Deselect() { m_selected = false; }
    virtual bool IsHighlighted() const { return m_highlighted; }
    virtual void Highlight() { m_highlighted = true; }
    virtual void Unhighlight() { m_highlighted = false; }
    // Marked objects are what saving or copying "only the selection" takes. Containers pass SetMarked on to
    // their children and compute UpdateMarked from them.
    virtual bool IsMarked() const { return m_marked; }
    virtual void SetMarked(bool marked) { m_marked = marked; }
    virtual bool UpdateMarked() {
        m_marked = IsSelected();
        return m_marked;
    }

    // Reads the record body, storing the ids it refers to in the reference table; links nothing yet.
    virtual void Load(CDizReadStream& in);
    // Offered each referenced object after the whole list is read; decides by its kind (and HasReference)
    // where it goes.
    virtual void LinkByKind(CScoreObject* object);
    // Asked once after linking. An object that can't live without its links removes itself from its owner,
    // deletes itself and answers true; it must then own nothing that is still in the load list, or append each
    // object of the list it deletes along with itself to `deleted`, which may be null.
    virtual bool IsOrphan(std::vector<CScoreObject*>* deleted);
    virtual void AfterLoad() {}
    // Appends the leaf objects this object stands for; containers forward to what they hold.
    virtual void CollectLeafObjects(std::vector<CScoreObject*>& list) { list.push_back(this); }

    // The container that owns this object, or null while nothing does. Every class whose objects are owned
    // by another object answers it: after a load, objects that no container took are deleted, with what they
    // own, instead of leaking or staying half-linked.
    virtual CScoreObject* GetOwner() const { return nullptr; }

    // Whether row `row` of the reference table holds id.
    bool HasReference(int row, TObjectId id) const;
    // Entry `index` of row `row`, 0 when there is none; for rows whose entries mean different things by place.
    TObjectId GetReference(int row, int index) const;
    int GetReferenceCount(int row) const;
    // Offers LinkByKind every object the reference table names, row by row, in order; ids that the map lacks
    // are passed over. Answers how many of those lie in rows of objects the file must hold with this one
    // (MustFindRow): a record naming chunks, spans or barlines that the file lacks (a file cut between two
    // records) is damage.
    int ResolveReferences(const CIdMap& idMap);
    // Gives the table's unused room back to the load arena it was taken from, when nothing was taken after it: a
    // load calls it once the object's record is read, so that tables sized for growth do not leave gaps.
    void TrimReferences();
    // Frees the reference table once the load has linked everything.
    void ClearReferences() {
        if (!m_referencesInArena && m_references != s_noTable)
            delete[] m_references;
        m_references = s_noTable;
        m_referencesInArena = false;
    }

protected:
    // The hidden flag of the kinds that can be hidden (symbols and span data). It is kept here, after the flags
    // above and before the table's pointer, where the padding holds it, instead of making each of those objects
    // eight bytes longer.
    bool IsHiddenFlagSet() const { return m_hidden; }
    void SetHiddenFlag(bool hidden) { m_hidden = hidden; }

    // Whether the non-zero ids of row `row` name objects that are saved with this one and must be in the file.
    virtual bool MustFindRow(int /*row*/) const { return false; }
    // Makes sure the table has at least `rows` rows.
    void PrepareReferences(int rows);
    void AddReference(int row, TObjectId id);
    // Reads an id list (CDizReadStream::ReadIdCount, then the ids) onto the end of row `row`, room for all of
    // them made in one step. Answers how many were read.
    int ReadReferenceRow(CDizReadStream& in, int row);
    // Replaces entry `index` of row `row` when it exists.
    void SetReference(int row, int index, TObjectId id);
    // The first id of row `row`, or 0 when the row is missing or empty.
    TObjectId FirstReference(int row) const;

private:
    TKindCode m_kind;
    TObjectId m_id;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_marked = false;
    bool m_referencesInArena = false;  // the table's room belongs to a CReferenceArena, not to the object
    bool m_hidden = false;
    // The reference table in one block, so that a load allocates once per object, not once per row: entry 0
    // is the row count n, entries 1..n where each row ends among the ids, and the ids follow, row after row, so
    // the entries in use are 1 + n + where the last row ends. The table's room is not kept with it: a table on the
    // heap has room for the power of two at or above its entries (at least 4), and one in a load arena is full
    // unless it is the arena's last, whose room the arena knows. An object without a table points at s_noTable
    // (no rows), which nothing writes: every object pays one pointer for its table, and its readers need no test.
    static inline TObjectId s_noTable[1] = {0};
    TObjectId* m_references = s_noTable;

    int RowCount() const { return static_cast<int>(m_references[0]); }
    std::size_t UsedEntries() const;
    std::size_t EntryRoom() const;
    // Puts `count` entries of `value` before entry `at`.
    void InsertReferences(std::size_t at, std::size_t count, TObjectId value);
    std::size_t RowBegin(int row) const;
    std::size_t RowEnd(int row) const;
};

}  // namespace corv
