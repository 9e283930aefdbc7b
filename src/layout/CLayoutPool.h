#pragma once
// An index-addressed pool of layout records (layout boxes, drag handles). The score owns one per record kind;
// a re-layout hands out and takes back thousands of records, so the pool never allocates per record: it grows
// in steps of 1000 by moving every record into a larger array, and hands out free indices last in, first out.
// Because growth moves the records, nothing may keep a pointer to a record across an allocation; everything
// refers to records by index.
//
// TRecord is plain data (copied bit for bit on growth); a default-constructed record is a free one, and
// TRecord::Init(pool, index) prepares a record being handed out.

#include <cassert>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace corv {

template <typename TRecord>
class CLayoutPool {
public:
    static constexpr int kGrowthStep = 1000;

    CLayoutPool() { Grow(kGrowthStep); }
    // Records point back at their pool.
    CLayoutPool(const CLayoutPool&) = delete;
    CLayoutPool& operator=(const CLayoutPool&) = delete;

    // Makes room for n records; the new indices go on the free stack in ascending order, so the highest is
    // handed out first. Does nothing when n is not above the capacity.
    void Grow(int n) {
        static_assert(std::is_trivially_copyable_v<TRecord>, "pool records are moved bit for bit");
        const int old = Capacity();
        if (n <= old)
            return;
        m_records.reserve(static_cast<std::size_t>(n));
        m_records.resize(static_cast<std::size_t>(n));
        m_freeStack.resize(static_cast<std::size_t>(n));
        for (int index = old; index < n; ++index)
            m_freeStack[static_cast<std::size_t>(m_freeCount++)] = index;
    }

    // The index of a record made ready with TRecord::Init; the pool grows first when no record is free.
    int Alloc() {
        if (m_freeCount == 0)
            Grow(Capacity() + kGrowthStep);
        const int index = m_freeStack[static_cast<std::size_t>(--m_freeCount)];
        m_records[static_cast<std::size_t>(index)].Init(*this, index);
        return index;
    }

    // Puts a released record's index back on the free stack.
    void Free(int index) {
        assert(index >= 0 && index < Capacity() && m_freeCount < Capacity() && "freeing an index twice?");
        if (index < 0 || index >= Capacity() || m_freeCount >= Capacity())
            return;
        m_freeStack[static_cast<std::size_t>(m_freeCount++)] = index;
    }

    TRecord& operator[](int index) {
        assert(index >= 0 && index < Capacity());
        return m_records[static_cast<std::size_t>(index)];
    }
    const TRecord& operator[](int index) const {
        assert(index >= 0 && index < Capacity());
        return m_records[static_cast<std::size_t>(index)];
    }

    int Capacity() const { return static_cast<int>(m_records.size()); }
    int FreeCount() const { return m_freeCount; }

private:
    std::vector<TRecord> m_records;
    std::vector<std::int32_t> m_freeStack;  // the first m_freeCount entries are valid
    int m_freeCount = 0;
};

}  // namespace corv
