#include "model/CScoreObject.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "base/CDizReadStream.h"

namespace corv {

namespace {

thread_local CReferenceArena* t_referenceArena = nullptr;

constexpr std::size_t kArenaBlockIds = std::size_t{1} << 16;

}  // namespace

TObjectId* CReferenceArena::Grow(TObjectId* table, std::size_t used, std::size_t& capacity, std::size_t needed,
                                 std::size_t wanted) {
    if (table && table + capacity == m_free && needed - capacity <= m_left) {
        const std::size_t extended = wanted - capacity <= m_left ? wanted : needed;
        m_free += extended - capacity;
        m_left -= extended - capacity;
        capacity = extended;
        return table;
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
    capacity = wanted;
    if (used > 0)
        std::copy(table, table + used, room);
    return room;
}

void CReferenceArena::Trim(const TObjectId* table, std::size_t used, std::size_t& capacity) {
    if (!table || table + capacity != m_free || used >= capacity)
        return;
    m_free -= capacity - used;
    m_left += capacity - used;
    capacity = used;
}

void CReferenceArena::Release() {
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_free = nullptr;
    m_left = 0;
}

CReferenceArena* CReferenceArena::Current() {
    return t_referenceArena;
}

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
    TObjectId largest = 0;
    for (std::size_t i = 0; i < count; ++i)
        largest = std::max(largest, entryAt(i).first);
    // A table at most a few times the list's size; beyond that the ids are not the file's own count.
    if (largest <= 4 * count + 1024) {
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
    Fill(list.size(), [&list, &ids](std::size_t i) { return TEntry{ids[i], list[i]}; });
}

CScoreObject* CIdMap::Find(TObjectId id) const {
    if (m_sorted.empty())
        return id < m_byId.size() ? m_byId[id] : nullptr;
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

void CScoreObject::InsertReferences(std::size_t at, std::size_t count, TObjectId value) {
    const std::size_t size = m_referenceCount + count;
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("reference table too long");
    if (size > m_referenceCapacity) {
        const std::size_t wanted = std::max<std::size_t>({size, 2 * std::size_t{m_referenceCapacity}, 4});
        std::size_t capacity = m_referenceCapacity;
        TObjectId* room = nullptr;
        if (CReferenceArena* arena = CReferenceArena::Current()) {
            if (!m_referencesInArena)
                capacity = 0;
            room = arena->Grow(m_referencesInArena ? m_references : nullptr, m_referencesInArena ? m_referenceCount : 0,
                               capacity, size, wanted);
            if (!m_referencesInArena)
                std::copy(m_references, m_references + m_referenceCount, room);
        } else {
            room = new TObjectId[wanted];
            capacity = wanted;
            std::copy(m_references, m_references + m_referenceCount, room);
        }
        if (!m_referencesInArena)
            delete[] m_references;
        m_references = room;
        m_referenceCapacity =
            static_cast<std::uint32_t>(std::min<std::size_t>(capacity, std::numeric_limits<std::uint32_t>::max()));
        m_referencesInArena = CReferenceArena::Current() != nullptr;
    }
    std::copy_backward(m_references + at, m_references + m_referenceCount, m_references + m_referenceCount + count);
    std::fill(m_references + at, m_references + at + count, value);
    m_referenceCount = static_cast<std::uint32_t>(size);
}

void CScoreObject::PrepareReferences(int rows) {
    const int count = RowCount();
    if (rows <= count)
        return;
    if (m_referenceCount == 0) {
        // A new table (as every record's load starts one): the row count and `rows` empty rows, in one step.
        InsertReferences(0, static_cast<std::size_t>(1 + rows), 0);
        m_references[0] = static_cast<TObjectId>(rows);
        return;
    }
    // New rows are empty: each ends where the last row ends.
    const TObjectId idCount = count == 0 ? 0 : m_references[static_cast<std::size_t>(count)];
    InsertReferences(static_cast<std::size_t>(1 + count), static_cast<std::size_t>(rows - count), idCount);
    m_references[0] = static_cast<TObjectId>(rows);
}

TObjectId CScoreObject::FirstReference(int row) const {
    return GetReference(row, 0);
}

void CScoreObject::AddReference(int row, TObjectId id) {
    if (row < 0)
        return;
    PrepareReferences(row + 1);
    const std::size_t at = RowEnd(row);
    // A record's ids are read row after row, so nearly every id goes to the end of the table, into room that
    // the table already has: it is written there without the general insertion.
    if (at == m_referenceCount && m_referenceCount < m_referenceCapacity)
        m_references[m_referenceCount++] = id;
    else
        InsertReferences(at, 1, id);
    for (int later = row; later < RowCount(); ++later)
        ++m_references[static_cast<std::size_t>(later) + 1];
}

void CScoreObject::TrimReferences() {
    CReferenceArena* arena = CReferenceArena::Current();
    if (!arena || !m_referencesInArena)
        return;
    std::size_t capacity = m_referenceCapacity;
    arena->Trim(m_references, m_referenceCount, capacity);
    m_referenceCapacity = static_cast<std::uint32_t>(capacity);
}

int CScoreObject::ReadReferenceRow(CDizReadStream& in, int row) {
    const int count = in.ReadIdCount();
    if (row < 0) {
        for (int k = 0; k < count; ++k)
            in.ReadBE(4);
        return count;
    }
    if (count == 0)
        return 0;
    PrepareReferences(row + 1);
    const std::size_t at = RowEnd(row);
    InsertReferences(at, static_cast<std::size_t>(count), 0);
    for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k)
        m_references[at + k] = in.ReadBE(4);
    for (int later = row; later < RowCount(); ++later)
        m_references[static_cast<std::size_t>(later) + 1] += static_cast<TObjectId>(count);
    return count;
}

void CScoreObject::SetReference(int row, int index, TObjectId id) {
    if (index >= 0 && index < GetReferenceCount(row))
        m_references[RowBegin(row) + static_cast<std::size_t>(index)] = id;
}

}  // namespace corv
