/*
 * Gathers the ids that a record names into one compact table per object and later turns them into
 * links. While a record is read, rows are appended through InsertReferences, which takes its room
 * from the thread's open arena or, without one, from the heap. After that an id map is built over
 * the loaded objects, and ResolveReferences looks up each stored id and hands the object found to
 * LinkByKind. Table positions are handled as indexes because any insertion may move the table.
 */
#include "model/CScoreObject.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "base/CDizReadStream.h"

namespace corv {

namespace {

// Kept per thread, so a scope opened by one thread's load leaves tables that grow on other threads
// alone.
thread_local CReferenceArena* t_referenceArena = nullptr;

constexpr std::size_t kArenaBlockIds = std::size_t{1} << 16;

}  // namespace

// With room 4, 10 ids left, `needed` 5 and `wanted` 8, the last table grows in place: its room
// becomes 8, 6 ids are left, and the pointer stays the same. A table that moves leaves its old
// place unused until Release.
TObjectId* CReferenceArena::Grow(TObjectId* table, std::size_t used, std::size_t needed, std::size_t wanted) {
    if (table && table == m_last) {
        const auto room = static_cast<std::size_t>(m_free - table);
        if (needed <= room + m_left) {
            // Falls back to `needed` when the block can't give `wanted`; the maximum keeps a table
            // from losing room it already has.
            const std::size_t extended = std::max(room, wanted <= room + m_left ? wanted : needed);
            m_left -= extended - room;
            m_free = table + extended;
            return table;
        }
    }
    if (wanted > m_left) {
        // What is left of the last block stays unused: tables are small next to a block. A block is not
        // cleared: every entry a table hands out is written before it is read, and clearing a block ahead of
        // the tables would write it once more, long before the tables reach its end.
        const std::size_t size = std::max(kArenaBlockIds, wanted);
        m_blocks.push_back(std::make_unique_for_overwrite<TObjectId[]>(size));
        m_free = m_blocks.back().get();
        m_left = size;
    }
    TObjectId* room = m_free;
    m_free += wanted;
    m_left -= wanted;
    m_last = room;
    if (used > 0)
        std::copy(table, table + used, room);
    return room;
}

std::size_t CReferenceArena::Room(const TObjectId* table, std::size_t used) const {
    return table && table == m_last ? static_cast<std::size_t>(m_free - table) : used;
}

// With room 8 and 5 ids in use, 3 ids go back and the next table starts right behind the fifth.
void CReferenceArena::Trim(const TObjectId* table, std::size_t used) {
    if (!table || table != m_last)
        return;
    const auto room = static_cast<std::size_t>(m_free - table);
    if (used >= room)
        return;
    m_left += room - used;
    m_free = m_last + used;
}

void CReferenceArena::Release() {
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_last = nullptr;
    m_free = nullptr;
    // Zero room makes the next Grow start a new block instead of writing into a freed one.
    m_left = 0;
}

CReferenceArena* CReferenceArena::Current() {
    return t_referenceArena;
}

// Remembers the scope around it, so nested scopes must close in reverse order of opening.
CReferenceArena::TScope::TScope(CReferenceArena& arena) : m_outer(t_referenceArena) {
    t_referenceArena = &arena;
}

CReferenceArena::TScope::~TScope() {
    t_referenceArena = m_outer;
}

void CScoreObject::Load(CDizReadStream&) {}

void CScoreObject::LinkByKind(CScoreObject*) {}

bool CScoreObject::IsOrphan(std::vector<CScoreObject*>*) {
    return false;
}

// Rows {7, 9} and {4} are stored as 2, 2, 3, 7, 9, 4: the last row ends at 3, so 1 + 2 + 3 = 6
// entries are in use.
std::size_t CScoreObject::UsedEntries() const {
    const TObjectId rows = m_references[0];
    return rows == 0 ? 0 : 1 + std::size_t{rows} + m_references[rows];
}

// Room 0 for the shared empty table forces the first insertion to allocate, so nothing is written
// into it. The heap answer must match the size InsertReferences allocates: 5 to 8 entries in use
// both mean room for 8.
std::size_t CScoreObject::EntryRoom() const {
    const std::size_t used = UsedEntries();
    if (m_references == s_noTable)
        return 0;
    if (m_referencesInArena) {
        const CReferenceArena* arena = CReferenceArena::Current();
        return arena ? arena->Room(m_references, used) : used;
    }
    return std::bit_ceil(std::max<std::size_t>(used, 4));
}

// A row begins where the one before it ends. In the table 2, 2, 3, 7, 9, 4 row 1 begins at 1 + 2 +
// 2 = 5. The row isn't checked here; callers do that.
std::size_t CScoreObject::RowBegin(int row) const {
    return 1 + static_cast<std::size_t>(RowCount()) + (row == 0 ? 0 : m_references[static_cast<std::size_t>(row)]);
}

std::size_t CScoreObject::RowEnd(int row) const {
    return 1 + static_cast<std::size_t>(RowCount()) + m_references[static_cast<std::size_t>(row) + 1];
}

bool CScoreObject::HasReference(int row, TObjectId id) const {
    if (row < 0 || row >= RowCount())
        return false;
    const TObjectId* first = m_references + RowBegin(row);
    const TObjectId* last = m_references + RowEnd(row);
    return std::find(first, last, id) != last;
}

TObjectId CScoreObject::GetReference(int row, int index) const {
    if (index < 0 || index >= GetReferenceCount(row))
        return 0;
    return m_references[RowBegin(row) + static_cast<std::size_t>(index)];
}

int CScoreObject::GetReferenceCount(int row) const {
    if (row < 0 || row >= RowCount())
        return 0;
    return static_cast<int>(RowEnd(row) - RowBegin(row));
}

template <class TEntryAt>
void CIdMap::Fill(std::size_t count, TEntryAt entryAt) {
    m_byId.clear();
    m_sorted.clear();
    m_run = nullptr;
    m_runCount = 0;
    m_runFirst = 0;
    TObjectId largest = 0;
    for (std::size_t i = 0; i < count; ++i)
        largest = std::max(largest, entryAt(i).first);
    // A table at most a few times the list's size; beyond that the ids are not the file's own count.
    if (largest <= 4 * count + 1024) {
        // One entry more than the largest id, so that id is a valid index too; ids that no object
        // has stay null. For 100 objects this table is used up to a largest id of 1424.
        m_byId.assign(static_cast<std::size_t>(largest) + 1, nullptr);
        for (std::size_t i = 0; i < count; ++i) {
            const TEntry entry = entryAt(i);
            m_byId[entry.first] = entry.second;
        }
        return;
    }
    m_sorted.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        m_sorted.push_back(entryAt(i));
    // The sort must be stable: equal ids keep their list order, which lets Find pick the later
    // one.
    std::stable_sort(m_sorted.begin(), m_sorted.end(),
                     [](const TEntry& a, const TEntry& b) { return a.first < b.first; });
}

CIdMap::CIdMap(std::initializer_list<TEntry> entries) {
    Fill(entries.size(), [&entries](std::size_t i) { return entries.begin()[i]; });
}

void CIdMap::Build(const std::vector<CScoreObject*>& list) {
    Fill(list.size(), [&list](std::size_t i) { return TEntry{list[i]->GetId(), list[i]}; });
}

void CIdMap::Build(const std::vector<CScoreObject*>& list, const std::vector<TObjectId>& ids) {
    assert(ids.size() == list.size());
    // A run never wraps past the largest id, so no two of its ids are equal.
    const bool run =
        !ids.empty() && ids.size() - 1 <= std::numeric_limits<TObjectId>::max() - ids.front() &&
        std::adjacent_find(ids.begin(), ids.end(), [](TObjectId a, TObjectId b) { return b != a + 1; }) == ids.end();
    // An empty list, a gap or a repeated id ends up here, and Fill chooses between table and
    // sorted list.
    if (!run) {
        Fill(list.size(), [&list, &ids](std::size_t i) { return TEntry{ids[i], list[i]}; });
        return;
    }
    m_byId.clear();
    m_sorted.clear();
    m_run = list.data();
    m_runCount = list.size();
    m_runFirst = ids.front();
}

CScoreObject* CIdMap::Find(TObjectId id) const {
    if (m_run) {
        // With a first id of 10, id 9 gives 4294967295, which the single comparison below rejects
        // along with ids past the end.
        const TObjectId step = id - m_runFirst;  // wraps below the run's first id
        return step < m_runCount ? m_run[step] : nullptr;
    }
    if (m_sorted.empty())
        return id < m_byId.size() ? m_byId[id] : nullptr;
    // Among ids 5, 5, 9 a search for 5 stops at the 9, and the entry before it is the later 5.
    const auto after = std::upper_bound(m_sorted.begin(), m_sorted.end(), id,
                                        [](TObjectId value, const TEntry& entry) { return value < entry.first; });
    return after != m_sorted.begin() && std::prev(after)->first == id ? std::prev(after)->second : nullptr;
}

int CScoreObject::ResolveReferences(const CIdMap& idMap) {
    int missing = 0;
    // LinkByKind may not add rows or entries, but loops that ask the table each time stay valid even if it does.
    for (int row = 0; row < RowCount(); ++row) {
        for (int k = 0; k < GetReferenceCount(row); ++k) {
            const TObjectId id = GetReference(row, k);
            if (CScoreObject* found = idMap.Find(id))
                LinkByKind(found);
            else if (id != 0 && MustFindRow(row))
                ++missing;
        }
    }
    return missing;
}

// Works on raw entries and leaves the row count and row ends as they were, so the caller must
// correct them before rows are read again.
void CScoreObject::InsertReferences(std::size_t at, std::size_t count, TObjectId value) {
    if (count == 0)
        return;
    const std::size_t used = UsedEntries();
    const std::size_t size = used + count;
    // Row ends are stored as 32-bit entries, so a longer table could not describe itself.
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("reference table too long");
    if (size > EntryRoom()) {
        TObjectId* table = nullptr;
        if (CReferenceArena* arena = CReferenceArena::Current()) {
            TObjectId* own = m_referencesInArena ? m_references : nullptr;
            const std::size_t room = own ? arena->Room(own, used) : 0;
            // Asking for twice the old room keeps appending one id at a time from moving the table
            // on each call.
            table = arena->Grow(own, own ? used : 0, size, std::max<std::size_t>({size, 2 * room, 4}));
            if (!own)
                std::copy(m_references, m_references + used, table);
        } else {
            table = new TObjectId[std::bit_ceil(std::max<std::size_t>(size, 4))];
            std::copy(m_references, m_references + used, table);
        }
        // Tests the flag while it still describes the old table; it is updated only after this.
        if (!m_referencesInArena && m_references != s_noTable)
            delete[] m_references;
        m_references = table;
        m_referencesInArena = CReferenceArena::Current() != nullptr;
    }
    // Copies from the back because the old and new ranges overlap; a forward copy could overwrite
    // entries not yet moved.
    std::copy_backward(m_references + at, m_references + used, m_references + size);
    std::fill(m_references + at, m_references + at + count, value);
}

void CScoreObject::PrepareReferences(int rows) {
    const int count = RowCount();
    if (rows <= count)
        return;
    if (count == 0) {
        // A new table (as every record's load starts one): the row count and `rows` empty rows, in one step.
        InsertReferences(0, static_cast<std::size_t>(1 + rows), 0);
        m_references[0] = static_cast<TObjectId>(rows);
        return;
    }
    // New rows are empty: each ends where the last row ends.
    const TObjectId idCount = m_references[static_cast<std::size_t>(count)];
    // Growing 1, 2, 7, 9 to three rows puts two more ends of 2 after the first, giving 3, 2, 2, 2,
    // 7, 9. The row count is written last because the insertion uses the old one to find how many
    // entries are in use.
    InsertReferences(static_cast<std::size_t>(1 + count), static_cast<std::size_t>(rows - count), idCount);
    m_references[0] = static_cast<TObjectId>(rows);
}

TObjectId CScoreObject::FirstReference(int row) const {
    return GetReference(row, 0);
}

// Adding 5 to row 0 of 2, 2, 3, 7, 9, 4 gives 2, 3, 4, 7, 9, 5, 4: the end of this row and of each
// later one moves up by one. A negative row is ignored.
void CScoreObject::AddReference(int row, TObjectId id) {
    if (row < 0)
        return;
    PrepareReferences(row + 1);
    InsertReferences(RowEnd(row), 1, id);
    for (int later = row; later < RowCount(); ++later)
        ++m_references[static_cast<std::size_t>(later) + 1];
}

// Has an effect only while the scope of the table's arena is still open.
void CScoreObject::TrimReferences() {
    CReferenceArena* arena = CReferenceArena::Current();
    if (arena && m_referencesInArena)
        arena->Trim(m_references, UsedEntries());
}

int CScoreObject::ReadReferenceRow(CDizReadStream& in, int row) {
    const int count = in.ReadIdCount();
    if (row < 0) {
        // An unwanted list is still read to its end, so that the stream stands at whatever follows
        // it.
        for (int k = 0; k < count; ++k)
            in.ReadBE(4);
        return count;
    }
    if (count == 0)
        return 0;
    PrepareReferences(row + 1);
    // Taken after PrepareReferences, since added rows push the ids further back.
    const std::size_t at = RowEnd(row);
    InsertReferences(at, static_cast<std::size_t>(count), 0);
    for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k)
        m_references[at + k] = in.ReadBE(4);
    for (int later = row; later < RowCount(); ++later)
        m_references[static_cast<std::size_t>(later) + 1] += static_cast<TObjectId>(count);
    return count;
}

// A missing row counts as having no entries, so a bad row or index changes nothing, and the table
// never grows here.
void CScoreObject::SetReference(int row, int index, TObjectId id) {
    if (index >= 0 && index < GetReferenceCount(row))
        m_references[RowBegin(row) + static_cast<std::size_t>(index)] = id;
}

}  // namespace corv
